// The desktop first-person controller: walking with W, A, S, D or the arrow keys through the
// CharacterController on the same object (collision and sliding, gravity while in the air, an
// optional jump), and mouse look: the "Mouse X" axis turns the object about y, "Mouse Y" tilts the
// camera on a child about its x axis, both times `mouseSensitivity` (degrees per axis unit), the
// tilt kept within ±`maxLookAngle`. `playerCanMove` and `cameraCanMove` switch walking and looking.
// (The desktop window feeds the mouse axes only while the mouse looks, see app/controls.h.)
#pragma once

#include <glm/vec3.hpp>

#include "core/component.h"
#include "core/handle.h"
#include "engine/input/input.h"

namespace cw {

class Camera;
class CharacterController;
class TypeRegistry;

class FirstPersonController : public Component {
public:
    bool playerCanMove = true;
    bool cameraCanMove = true;
    float mouseSensitivity = 2.0f; // degrees per unit of "Mouse X" / "Mouse Y" (0.1 per pixel)
    float walkSpeed = 5.0f;        // metres per second
    Handle<Camera> playerCamera;   // on a child; empty: the first Camera below the object, on the first frame
    bool invertCamera = false;     // mouse up looks down
    float maxLookAngle = 89.0f;    // degrees above and below the horizon
    bool enableJump = false;
    float jumpPower = 5.0f;        // metres per second upwards at the jump
    Key jumpKey = Key::space;

    // The heading about y and the camera's tilt about x (positive looks down), degrees.
    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }
    // The speed downwards or upwards that gravity and jumps have built up, metres per second.
    float vertical_speed() const { return vertical_speed_; }
    bool grounded() const { return grounded_; }

    // The walking direction from W, A, S, D and the arrow keys in the object's axes (x right,
    // z forward), at most unit length (diagonals are no faster).
    static glm::vec3 walk_input(const Input& input);

protected:
    void on_start() override;
    void on_update() override;

private:
    void look(const Input& input);
    void walk(const Input& input, float dt);

    Handle<CharacterController> controller_;
    float yaw_ = 0, pitch_ = 0;
    float vertical_speed_ = 0;
    bool grounded_ = false;
};

// Registers FirstPersonController with its scene fields.
void register_first_person(TypeRegistry& registry);

} // namespace cw
