// The headset front end's rules that need no runtime, as plain functions: OpenXR's poses in the
// engine's axes, an eye's view and projection, the right stick's snap turn, the head pose a
// script sets, and where the mirror sits in the window.
#pragma once

#include <openxr/openxr.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace cw {

// A pose in the engine's axes (left-handed: x right, y up, z forward).
struct EnginePose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// OpenXR's spaces are right-handed (x right, y up, -z forward); the engine's mirror z. A point
// flips its z; a rotation keeps its angle about the mirrored axis, so its x and y turn round.
glm::vec3 engine_position(const XrVector3f& p);
glm::quat engine_rotation(const XrQuaternionf& q);
EnginePose engine_pose(const XrPosef& pose);
// And back, for poses the front end hands to the runtime.
XrPosef openxr_pose(const EnginePose& pose);

// The eye's view matrix (world to OpenGL's eye space, as Camera::view_matrix gives it) for an eye
// at `eye` in the tracking space whose local-to-world matrix is `tracking_to_world` (the rig's
// camera offset object).
glm::mat4 eye_view(const glm::mat4& tracking_to_world, const EnginePose& eye);
// The eye's projection from its field of view, between the main camera's clip planes.
glm::mat4 eye_projection(const XrFovf& fov, float near_plane, float far_plane);

// Turning with the right stick in steps: a push past kSnapPush on x turns once, the stick must
// come back within kSnapRearm before the next step.
inline constexpr float kSnapTurnDegrees = 30.0f;
inline constexpr float kSnapPush = 0.75f;
inline constexpr float kSnapRearm = 0.25f;
class SnapTurn {
  public:
    // The turn this stick position asks for, in degrees: +kSnapTurnDegrees to the right (the
    // engine's positive angle about up), -kSnapTurnDegrees to the left, else 0.
    float update(float stick_x);
    // Forget a push in progress (the input went away: focus lost).
    void reset() { armed_ = true; }

  private:
    bool armed_ = true;
};

// The turns the player made with the stick, as a turn of the tracking space about the up axis
// through the head: every tracked pose (head, hands, eyes) goes through it before the game sees
// it. The rig itself stays unturned, so whatever walks along the head's rotation (the stick
// walking) walks where the turned view looks.
class TrackingTurn {
  public:
    // Adds a turn of `degrees` (positive to the right: the engine's positive angle about up)
    // about `pivot`, a point of the turned tracking space (where the head is now).
    void turn(float degrees, const glm::vec3& pivot);
    EnginePose apply(const EnginePose& pose) const;
    glm::vec3 apply(const glm::vec3& position) const { return rotation_ * position + offset_; }

  private:
    glm::quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 offset_{0.0f};
};

// The head pose of the script's xr-head, in OpenXR's stage axes: turned by `yaw_degrees` about
// up (positive turns left, counter-clockwise seen from above), at `position`.
XrPosef head_pose(double yaw_degrees, const XrVector3f& position);

// Where a picture of `width` x `height` pixels goes in a window of `window_width` x
// `window_height`: as large as fits, its aspect kept, centred (bars above and below, or at the
// sides).
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};
PixelRect letterbox(int width, int height, int window_width, int window_height);

} // namespace cw
