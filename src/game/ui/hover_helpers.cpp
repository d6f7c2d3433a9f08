/*
 * Holds three per-frame helpers that tie objects to the main camera, a given camera or the mouse.
 * Each one recomputes its result from current positions on every update, so nothing has to be told
 * when a camera or target moves. A missing camera or target makes the canvas and the marker keep
 * their last placement, whereas the mouse helper treats a missing camera as the pointer having
 * left.
 */
#include "game/ui/hover_helpers.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"

namespace cw {

// OnMouseOver -------------------------------------------------------------------------------------

void OnMouseOver::on_start() {
    over_line_ = "Mouse is over " + game_object().name();
    left_line_ = "Mouse is no longer on " + game_object().name();
}

void OnMouseOver::on_update() {
    bool over = false;
    if (Camera* camera = Camera::main_cached(world(), camera_)) {
        const Ray ray = camera->screen_point_to_ray(world().input().mouse_position());
        RaycastHit hit;
        // The ray reaches as far as the camera draws. Anything nearer that is hit hides this
        // object, and a collider on a child does not count, because the objects are compared by
        // address.
        if (world().physics().raycast(ray.origin, ray.direction, hit, camera->farClipPlane, true))
            over = hit.collider && &hit.collider->game_object() == &game_object();
    }
    if (over) {
        // Enter is raised only on the change from outside to inside, so it comes before over_ is
        // set.
        if (!over_) on_mouse_enter();
        over_ = true;
        on_mouse_over();
    } else if (over_) {
        // Raised once per departure, as over_ is cleared here.
        over_ = false;
        on_mouse_exit();
    }
}

void OnMouseOver::on_mouse_over() {
    log::info(over_line_);
    world().input().set_cursor_visible(true);
}

void OnMouseOver::on_mouse_exit() {
    log::info(left_line_);
    world().input().set_cursor_visible(false);
}

// CanvasViewer ------------------------------------------------------------------------------------

void CanvasViewer::on_update() {
    GameObject* camera = cameraTransform.get();
    if (!camera) return;
    const glm::vec3 eye = camera->position();
    game_object().set_position(eye + camera->forward() * distance);
    game_object().look_at(eye);
    // Looking at the camera shows it the canvas's back; half a turn about the own vertical axis.
    game_object().rotate(glm::vec3(0.0f, 180.0f, 0.0f));
}

// HoverOverObject ---------------------------------------------------------------------------------

bool hover_marker_visible(float viewport_x, float viewport_y) {
    // The point (0.7, 0.7) is about 0.28 from the centre and passes; (0.5, 0.85) is 0.35 away and
    // fails. Viewport units span 0 to 1 on both axes, so on a wide screen the region is an
    // ellipse.
    return glm::distance(glm::vec2(viewport_x, viewport_y), glm::vec2(0.5f, 0.5f)) < 0.3f;
}

void HoverOverObject::on_create() { image_ = game_object().get_component<Image>(); }

void HoverOverObject::on_update() {
    GameObject* target = targetTransform.get();
    if (!target) return;
    Camera* camera = Camera::main_cached(world(), camera_);
    if (!camera) return;
    const glm::vec3 world_point = target->position();
    const glm::vec3 screen = camera->world_to_screen_point(world_point);
    // Also behind the camera, where the point comes out mirrored.
    game_object().set_position(screen);
    // Returns before the image is touched, since a mirrored point could otherwise pass the centre
    // test.
    if (screen.z < 0.0f) return;
    const glm::vec3 viewport = camera->world_to_viewport_point(world_point);
    if (Image* image = image_.get()) {
        const bool show = hover_marker_visible(viewport.x, viewport.y);
        // Written only on a change, not on every frame.
        if (image->enabled() != show) image->set_enabled(show);
    }
}

} // namespace cw
