/*
 * Converts between OpenXR's and the engine's poses, builds projections and head poses, and fits a
 * picture into a window, all as functions without state.
 */
#include "app/xr/xr_rules.h"

#include <algorithm>
#include <cmath>

#include "app/desktop/render_rules.h"

namespace cw {

glm::vec3 engine_position(const XrVector3f& p) { return engine_position_rh(glm::vec3(p.x, p.y, p.z)); }

// glm's constructor takes w first, while XrQuaternionf stores it last.
glm::quat engine_rotation(const XrQuaternionf& q) { return engine_rotation_rh(glm::quat(q.w, q.x, q.y, q.z)); }

EnginePose engine_pose(const XrPosef& pose) {
    return {engine_position(pose.position), engine_rotation(pose.orientation)};
}

// Mirrors z: position (1, 2, 3) becomes (1, 2, -3), and the mirrored rotation changes the sign of
// x and y.
XrPosef openxr_pose(const EnginePose& pose) {
    XrPosef p;
    p.position = {pose.position.x, pose.position.y, -pose.position.z};
    p.orientation = {-pose.rotation.x, -pose.rotation.y, pose.rotation.z, pose.rotation.w};
    return p;
}

glm::mat4 eye_projection(const XrFovf& fov, float near_plane, float far_plane) {
    // eye_view's eye space is OpenXR's own view space again (x right, y up, -z forward), so the
    // runtime's angles apply as they are.
    return projection_from_fov(fov.angleLeft, fov.angleRight, fov.angleUp, fov.angleDown, near_plane,
                               far_plane);
}

XrPosef head_pose(double yaw_degrees, const XrVector3f& position) {
    // A quaternion takes half the angle, hence 360: for 90 degrees y and w are both about 0.707.
    const double half = yaw_degrees * 3.14159265358979323846 / 360.0;
    XrPosef p;
    p.orientation = {0.0f, static_cast<float>(std::sin(half)), 0.0f, static_cast<float>(std::cos(half))};
    p.position = position;
    return p;
}

PixelRect letterbox(int width, int height, int window_width, int window_height) {
    if (width <= 0 || height <= 0 || window_width <= 0 || window_height <= 0) return {};
    // Whole pixels, the picture's aspect within a pixel, never beyond the window.
    PixelRect r;
    // Compares aspects without division, in 64 bits against overflow. 1000x500 in 800x600 gives
    // 400000 <= 600000, so width 800, height 400 and y 100.
    if (static_cast<long long>(window_width) * height <= static_cast<long long>(window_height) * width) {
        r.width = window_width;
        // A very flat picture could round to 0; it keeps one pixel.
        r.height = std::max(1, static_cast<int>(std::lround(double(window_width) * height / width)));
    } else {
        r.height = window_height;
        r.width = std::max(1, static_cast<int>(std::lround(double(window_height) * width / height)));
    }
    r.width = std::min(r.width, window_width);
    r.height = std::min(r.height, window_height);
    r.x = (window_width - r.width) / 2;
    r.y = (window_height - r.height) / 2;
    return r;
}

} // namespace cw
