/*
 * Turns keyboard and mouse input into a body heading, a camera tilt and a move of the character
 * controller. `on_start` finds the controller and camera and takes over their authored angles;
 * each `on_update` then looks first and walks second, so a step already follows this frame's
 * heading. The vertical speed and the grounded flag persist between frames and pass through
 * `move_falling`, which joins walking, jumping and falling in one move.
 */
#include "packages/first_person/first_person.h"
#include "scene/reflect_build.h"

#include <algorithm>
#include <cmath>

#include "core/game_object.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"

namespace cw {
namespace {
// Degrees into (-180, 180].
float signed_degrees(float d) {
    // `fmod` keeps the sign and leaves less than a full turn, so one correction is enough: 350
    // becomes -10 and -190 becomes 170, while -180 becomes 180.
    d = std::fmod(d, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}
} // namespace

glm::vec3 FirstPersonController::walk_input(const Input& input) {
    glm::vec3 v{0.0f};
    // The letters and the arrows are the same four directions: both held count once.
    if (input.key(Key::d) || input.key(Key::right)) v.x += 1.0f;
    if (input.key(Key::a) || input.key(Key::left)) v.x -= 1.0f;
    if (input.key(Key::w) || input.key(Key::up)) v.z += 1.0f;
    if (input.key(Key::s) || input.key(Key::down)) v.z -= 1.0f;
    // W and D together give length 1.41, scaled back to about 0.71 on each axis. Opposite keys
    // cancel to a zero vector, which is returned without a division.
    const float len = glm::length(v);
    return len > 1.0f ? v / len : v;
}

void FirstPersonController::on_start() {
    GameObject& self = game_object();
    controller_ = self.get_component<CharacterController>();
    if (!controller_)
        log::warning("FirstPersonController on " + self.path() + " has no CharacterController; it does not walk");
    if (!playerCamera) {
        // Only the children are searched: `look` writes the heading to this object and the tilt to
        // the camera's object, and on one shared object the second write would replace the first.
        for (GameObject* child : self.children())
            if (Camera* cam = child->get_component_in_children<Camera>()) {
                playerCamera = cam;
                break;
            }
        if (!playerCamera)
            log::warning("FirstPersonController on " + self.path() + " has no camera below it; the mouse turns the body only");
    }
    yaw_ = self.local_euler_angles().y;
    // Made signed before the clamp: a camera authored 10 degrees upwards may read as 350, which
    // the clamp would otherwise turn into the lowest downward look.
    if (Camera* cam = playerCamera.get()) pitch_ = signed_degrees(cam->game_object().local_euler_angles().x);
    pitch_ = std::clamp(pitch_, -maxLookAngle, maxLookAngle);
}

void FirstPersonController::on_update() {
    const Input& input = world().input();
    if (cameraCanMove) look(input);
    walk(input, world().clock().delta_time());
}

void FirstPersonController::look(const Input& input) {
    GameObject& self = game_object();
    // The heading is read back from the object each frame, so that whatever else turns the body
    // (a teleport, a script) is kept; the tilt lives here.
    yaw_ = self.local_euler_angles().y + input.axis("Mouse X") * mouseSensitivity;
    const float dy = input.axis("Mouse Y") * mouseSensitivity;
    // Positive tilt looks down, so moving the mouse up subtracts unless inverted. There is no dt
    // here, as the axis follows the distance the mouse moved, not a rate.
    pitch_ = std::clamp(pitch_ + (invertCamera ? dy : -dy), -maxLookAngle, maxLookAngle);
    self.set_local_euler_angles({0.0f, yaw_, 0.0f});
    if (Camera* cam = playerCamera.get()) cam->game_object().set_local_euler_angles({pitch_, 0.0f, 0.0f});
}

void FirstPersonController::walk(const Input& input, float dt) {
    CharacterController* cc = controller_.get();
    if (!cc || !cc->is_active_and_enabled() || dt <= 0) return;
    glm::vec3 horizontal{0.0f};
    // Switching movement off stops only walking and jumping; `move_falling` below still runs, so a
    // player in the air goes on falling.
    if (playerCanMove) {
        const glm::vec3 local = walk_input(input);
        const float len = glm::length(local);
        if (len > 0) {
            // Along the ground whatever the body's tilt: the world direction flattened, keeping the
            // input's length.
            glm::vec3 dir = game_object().rotation() * local;
            dir.y = 0;
            const float flat = glm::length(dir);
            // Dividing by the flattened length undoes the shortening by a tilt: a unit direction
            // tilted 60 degrees flattens to 0.5 and is scaled back to full speed. A direction that
            // is practically vertical has no heading on the ground and gives no walk.
            if (flat > 1e-6f) horizontal = dir / flat * (len * walkSpeed);
        }
        // `grounded_` is still the state from the previous move. Setting the speed before
        // `move_falling` makes the jump start in this frame.
        if (enableJump && grounded_ && input.key_down(jumpKey)) vertical_speed_ = jumpPower;
    }
    cc->move_falling(horizontal * dt, vertical_speed_, grounded_, dt);
}

void register_first_person(TypeRegistry& registry) {
    registry.component<FirstPersonController>("FirstPersonController")
        .field(CW_MEMBER(FirstPersonController, playerCanMove))
        .field(CW_MEMBER(FirstPersonController, cameraCanMove))
        .field(CW_MEMBER(FirstPersonController, mouseSensitivity))
        .field(CW_MEMBER(FirstPersonController, walkSpeed))
        .field(CW_MEMBER(FirstPersonController, playerCamera))
        .field(CW_MEMBER(FirstPersonController, invertCamera))
        .field(CW_MEMBER(FirstPersonController, maxLookAngle))
        .field(CW_MEMBER(FirstPersonController, enableJump))
        .field(CW_MEMBER(FirstPersonController, jumpPower))
        .field(CW_MEMBER(FirstPersonController, jumpKey));
}

} // namespace cw
