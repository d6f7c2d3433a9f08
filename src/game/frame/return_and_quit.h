// Returning to a menu and quitting: controller chords (two buttons held together) and the keys of
// the desktop and web builds. Returning to the mall menu also cleans up the conversation engine,
// so that the next scene starts its dialogues from scratch.
#pragma once

#include <string>

#include "core/component.h"
#include "engine/input/button_chord.h"
#include "engine/input/input_actions.h"
#include "engine/input/input_bindings.h"
#include "game/shared/scene_names.h"

namespace cw {

class World;

inline constexpr const char* kMallMenuScene = scene_names::kMallMenu;
inline constexpr const char* kMainMenuScene = scene_names::kMainMenu;
inline constexpr const char* kDialogueManagerName = "Dialogue Manager";

// The menu cleanup sequence, in this order and within the calling handler: ask for the mall menu
// (the load takes effect when the frame ends, so the next steps still reach the running engine),
// stop every conversation, reset the dialogue database keeping the loaded databases, destroy the
// active "Dialogue Manager" object if there is one.
void menu_cleanup(World& world);
// The last step alone: destroys the active object named "Dialogue Manager"; none, nothing.
void destroy_dialogue_manager(World& world);

// Grip + primary, held together in any order and any time apart: the menu cleanup sequence.
// Expects `Grip` and `Primary` to name button actions.
class BacktoMenu : public Component {
public:
    InputActionRef Grip;
    InputActionRef Primary;
    bool gripButtonPressed = false;
    bool primaryButtonPressed = false;

    void CheckForMenu();
    void DestroyDialogueManager();

private:
    ButtonChord chord_{*this, {{Grip, gripButtonPressed}, {Primary, primaryButtonPressed}}, &BacktoMenu::CheckForMenu};
};

// Grip + primary pressed at most `timeWindow` seconds apart: loads "Hauptmenu" and nothing else.
class BacktoMenuMobility : public Component {
public:
    InputActionRef Grip;
    InputActionRef Primary;
    bool gripButtonPressed = false;
    bool primaryButtonPressed = false;
    double gripButtonPressedTime = 0;    // game time of the latest press, kept over the release
    double primaryButtonPressedTime = 0;
    float timeWindow = 0.5f;

    void CheckForMenu();

private:
    ButtonChord chord_{*this,
                       {{Grip, gripButtonPressed, &gripButtonPressedTime},
                        {Primary, primaryButtonPressed, &primaryButtonPressedTime}},
                       &BacktoMenuMobility::CheckForMenu};
};

// Grip + secondary pressed at most `timeWindow` seconds apart: ends the application after this
// frame. Nothing is saved or cleaned up first.
class QuitGame : public Component {
public:
    InputActionRef Grip;
    InputActionRef Secondary;
    bool gripButtonPressed = false;
    bool secondaryButtonPressed = false;
    double gripButtonPressedTime = 0;
    double secondaryButtonPressedTime = 0;
    float timeWindow = 0.5f;

    void CheckForQuit();

private:
    ButtonChord chord_{*this,
                       {{Grip, gripButtonPressed, &gripButtonPressedTime},
                        {Secondary, secondaryButtonPressed, &secondaryButtonPressedTime}},
                       &QuitGame::CheckForQuit};
};

// The secondary button ("started"): the menu cleanup sequence.
class LoadMallMenu : public Component {
public:
    InputActionRef secondaryButton;

    void DestroyDialogueManager();

private:
    void Secondary(const CallbackContext&);
    InputBindings input_{*this, {{secondaryButton, &InputAction::started, &LoadMallMenu::Secondary}}};
};

// Web builds: in the frame in which "m" goes down, frees and shows the cursor, then runs the menu
// cleanup sequence.
class LoadMainMenuWebGL : public Component {
public:
    void DestroyDialogueManager();

protected:
    void on_update() override;
};

// Desktop builds: every frame in which "m" is held, loads `sceneToLoad`, shows and frees the
// cursor and destroys the "Dialogue Manager" (conversations are not stopped, the database is not
// reset). On its first frame it puts the system cursor back.
class Quit : public Component {
public:
    std::string sceneToLoad;

    void DestroyDialogueManager();

protected:
    void on_start() override;
    void on_update() override;
};

} // namespace cw
