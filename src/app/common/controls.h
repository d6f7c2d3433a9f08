// The desktop's control scheme, the parts that need no window: the head pose the mouse turns, and
// the F1 help with the keys that the current scene's components read.
//
// One scheme in every scene: W, A, S, D and the arrow keys walk (forward is where the view looks);
// the mouse looks around while it is captured (a left click into the view captures it) or while the
// right button is held; Tab or Escape frees the cursor for the UI.
#pragma once

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

namespace cw {

class World;

// The head pose of the mouse look: yaw about the world's up axis, then pitch about the turned
// right axis, 0.2 degrees a pixel (as fast as the first-person controller at its sensitivity 2);
// moving the mouse down looks down, the pitch stays within ±85.
struct MouseLook {
    static constexpr float kDegreesPerPixel = 0.2f;
    static constexpr float kMaxPitch = 85.0f;
    float yaw = 0, pitch = 0; // degrees

    void turn(float dx_pixels, float dy_pixels_down);
    glm::quat rotation() const;
};

// One row of the help: the keys and what they do.
struct HelpRow {
    std::string keys; // "J", "V + X", "W A S D, Pfeiltasten"
    std::string what;
};

// The keys the components of the world read, from every object (inactive ones too, so the keys
// of a rig show before the player switches into it), each with what it does. Controller buttons
// show as their keyboard keys with the controller's name in brackets. Rows with the same text are
// one row with their keys joined ("1 2 3 4 5"), then rows with the same keys one row; walking and
// the rigs come first, the props last.
struct SceneKeys {
    std::vector<HelpRow> to_menu; // the ways back to a menu
    std::vector<HelpRow> rows;    // everything else
};
SceneKeys scene_keys(World& world);

// The help's sections in order: the desktop controls, the controller buttons on the keyboard (from
// the actions file), the current scene's ways back to a menu (a row that says so where it has
// none) and its other keys.
struct HelpSection {
    std::string title;
    std::vector<HelpRow> rows;
};
std::vector<HelpSection> help_sections(World& world);

// The component types and fields the key table names, for a check that none has gone missing:
// "Type" or "Type.field".
std::vector<std::string> key_table_names();

} // namespace cw
