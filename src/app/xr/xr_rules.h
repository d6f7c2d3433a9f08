// The headset front end's rules that need no runtime, as plain functions: OpenXR's poses in the
// engine's axes, an eye's projection, the head pose a script sets, and where the mirror sits in
// the window. The rules any headset API shares (poses, eye views, the snap turn) are in
// xr_tracking.h.
#pragma once

#include <openxr/openxr.h>

#include <glm/mat4x4.hpp>

#include "app/xr/xr_tracking.h"

namespace cw {

// OpenXR's spaces are right-handed (x right, y up, -z forward); xr_tracking.h turns their poses
// into the engine's axes.
glm::vec3 engine_position(const XrVector3f& p);
glm::quat engine_rotation(const XrQuaternionf& q);
EnginePose engine_pose(const XrPosef& pose);
// And back, for poses the front end hands to the runtime.
XrPosef openxr_pose(const EnginePose& pose);

// The eye's projection from its field of view, between the main camera's clip planes.
glm::mat4 eye_projection(const XrFovf& fov, float near_plane, float far_plane);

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
