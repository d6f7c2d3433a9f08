// Helpers that keep UI in view or react to the mouse: the mouse over an object's collider on the
// desktop, a canvas held in front of a camera, and a screen-space marker pinned onto a world object.
#pragma once

#include <string>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"

namespace cw {

class Camera;
class Collider;
class Image;

// Desktop: while the mouse pointer is over this object's collider the system cursor shows and an
// info line is logged every frame; when it leaves, the cursor hides. The component finds the
// pointer itself: each frame it casts a ray from the main camera through the cursor and raises its
// own mouse-over and mouse-exit steps when the nearest collider hit (triggers included) is on this
// object. Needs a collider on this object and a main camera in the scene.
class OnMouseOver : public Component {
protected:
    void on_start() override;
    void on_update() override;
    void on_mouse_over() override;
    void on_mouse_exit() override;

private:
    Handle<Camera> camera_;
    bool over_ = false;
    std::string over_line_, left_line_; // made once: the messages name this object
};

// Every frame: places this object `distance` metres in front of `cameraTransform` and turns it so
// that the canvas's front faces the camera.
class CanvasViewer : public Component {
public:
    ObjectRef cameraTransform;
    float distance = 2.0f;

protected:
    void on_update() override;
};

// A marker on a screen-space canvas that follows `targetTransform` as the main camera sees it: the
// marker moves to the target's screen point, and its image shows while the target lies within 0.3
// of the view centre (in viewport units). Behind the camera the image keeps its last state.
// Expects an Image on this object.
class HoverOverObject : public Component {
public:
    ObjectRef targetTransform;

protected:
    void on_create() override;
    void on_update() override;

private:
    Handle<Image> image_;
    Handle<Camera> camera_;
};

// Whether a target at viewport point (x, y) lies near enough to the view centre for the marker.
bool hover_marker_visible(float viewport_x, float viewport_y);

} // namespace cw
