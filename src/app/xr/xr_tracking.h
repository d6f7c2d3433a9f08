// A headset's tracking in the engine's axes, for every headset front end (OpenXR natively,
// WebXR in the browser): poses of a right-handed tracking space (x right, y up, -z forward, as
// both APIs give them) in the engine's left-handed axes, an eye's view matrix in the rig's
// tracking space, the right stick's snap turn and the turned tracking space. Plain glm types
// only, and header-only: the web build compiles no OpenXR and no app/xr sources.
#pragma once

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace cw {

// A pose in the engine's axes (left-handed: x right, y up, z forward).
struct EnginePose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// The engine mirrors the tracking space's z. A point flips its z; a rotation keeps its angle
// about the mirrored axis, so its x and y turn round. The arguments are right-handed ("rh").
inline glm::vec3 engine_position_rh(const glm::vec3& p) { return {p.x, p.y, -p.z}; }
inline glm::quat engine_rotation_rh(const glm::quat& q) {
    const glm::quat r(q.w, -q.x, -q.y, q.z);
    const float len = glm::length(r);
    return len > 1e-6f ? r / len : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}
inline EnginePose engine_pose(const glm::vec3& position, const glm::quat& orientation) {
    return {engine_position_rh(position), engine_rotation_rh(orientation)};
}

// The eye's view matrix (world to OpenGL's eye space, as Camera::view_matrix gives it) for an eye
// at `eye` in the tracking space whose local-to-world matrix is `tracking_to_world` (the rig's
// camera offset object). The eye space is the tracking API's own view space again (x right, y
// up, -z forward), so the API's projections apply to it as they are.
inline glm::mat4 eye_view(const glm::mat4& tracking_to_world, const EnginePose& eye) {
    const glm::mat4 eye_to_world =
        tracking_to_world * glm::translate(glm::mat4(1.0f), eye.position) * glm::mat4_cast(eye.rotation);
    // The engine's eye looks along +z; OpenGL's along -z.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(eye_to_world);
}

// Turning with the right stick in steps: a push past kSnapPush on x turns once, the stick must
// come back within kSnapRearm before the next step.
inline constexpr float kSnapTurnDegrees = 30.0f;
inline constexpr float kSnapPush = 0.75f;
inline constexpr float kSnapRearm = 0.25f;
class SnapTurn {
  public:
    // The turn this stick position asks for, in degrees: +kSnapTurnDegrees to the right (the
    // engine's positive angle about up), -kSnapTurnDegrees to the left, else 0.
    float update(float x) {
        if (!armed_) {
            if (std::abs(x) < kSnapRearm) armed_ = true;
            return 0.0f;
        }
        if (std::abs(x) <= kSnapPush) return 0.0f;
        armed_ = false;
        return x > 0 ? kSnapTurnDegrees : -kSnapTurnDegrees;
    }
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
    void turn(float degrees, const glm::vec3& pivot) {
        const glm::quat step = glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f));
        rotation_ = glm::normalize(step * rotation_);
        offset_ = step * (offset_ - pivot) + pivot;
    }
    EnginePose apply(const EnginePose& pose) const {
        return {apply(pose.position), glm::normalize(rotation_ * pose.rotation)};
    }
    glm::vec3 apply(const glm::vec3& position) const { return rotation_ * position + offset_; }
    // Back to no turn (a new session).
    void reset() { *this = TrackingTurn(); }

  private:
    glm::quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 offset_{0.0f};
};

} // namespace cw
