#include "game/dialogue/vr/dialogue_canvas.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/world.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"
#include "packages/xr/xr.h"

namespace cw {

glm::quat canvas_facing(const glm::vec3& from, const glm::vec3& at, const glm::quat& current) {
    const glm::vec3 dir = at - from;
    const float len = glm::length(dir);
    if (len < 1e-6f) return current;
    const glm::vec3 f = dir / len;
    if (std::abs(f.y) > 0.9999f) return current; // straight up or down: no up axis to keep
    return glm::quatLookAtLH(f, glm::vec3(0, 1, 0));
}

glm::quat nlerp(const glm::quat& a, const glm::quat& b, float t) {
    const glm::quat target = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(a * (1.0f - t) + target * t);
}

// DialogueCanvasController -----------------------------------------------------------------------

void DialogueCanvasController::on_enable() {
    if (TeleportationProvider* p = teleportationProvider.get()) p->endLocomotion.add([this] { OnTeleport(); }, this);
}

void DialogueCanvasController::on_disable() {
    if (TeleportationProvider* p = teleportationProvider.get()) p->endLocomotion.remove_owner(this);
}

void DialogueCanvasController::on_start() {
    GameObject* canvas = nullptr;
    GameObject* camera = nullptr;
    compute_target(canvas, camera); // reports a missing camera or canvas now, not on a later frame
}

bool DialogueCanvasController::compute_target(GameObject*& canvas, GameObject*& camera) {
    // The canvas floats before the camera that renders: `cameraTransform` while it holds a live
    // camera, else the main camera (the desktop player's, when a headset rig's camera object
    // draws nothing).
    camera = cameraTransform.get();
    if (const Camera* own = camera ? camera->get_component<Camera>() : nullptr; !own || !own->is_active_and_enabled())
        if (Camera* main = Camera::main(world())) camera = &main->game_object();
    Canvas* c = dialogueCanvas.get();
    canvas = c ? &c->game_object() : nullptr;
    if (!camera || !canvas) {
        if (!warned_)
            log::warning("DialogueCanvasController auf \"" + game_object().path() + "\": " +
                         (!camera ? "keine Kamera (cameraTransform)" : "kein Canvas (dialogueCanvas)") + " gesetzt");
        warned_ = true;
        return false;
    }
    // The forward axis carries the camera's pitch: looking down lowers the target.
    desiredPosition = camera->position() + camera->forward() * distanceFromCamera + offset;
    return true;
}

void DialogueCanvasController::on_update() {
    GameObject* canvas = nullptr;
    GameObject* camera = nullptr;
    if (!compute_target(canvas, camera)) return;
    const float t = std::clamp(smoothSpeed, 0.0f, 1.0f);
    const glm::vec3 at = canvas->position();
    const glm::vec3 moved = at + (desiredPosition - at) * t;
    canvas->set_position(moved);
    const glm::quat current = canvas->rotation();
    canvas->set_rotation(nlerp(current, canvas_facing(camera->position(), moved, current), t));
}

void DialogueCanvasController::OnTeleport() {
    GameObject* canvas = nullptr;
    GameObject* camera = nullptr;
    if (!compute_target(canvas, camera)) return;
    canvas->set_position(desiredPosition);
    canvas->set_rotation(canvas_facing(camera->position(), desiredPosition, canvas->rotation()));
}

// MoveDialoguePanel ------------------------------------------------------------------------------

void MoveDialoguePanel::on_conversation_start(GameObject&) {
    GameObject& self = game_object();
    Camera* camera = Camera::main(world());
    if (!camera) {
        log::warning("MoveDialoguePanel auf \"" + self.path() + "\": keine Hauptkamera");
        return;
    }
    if (lookAtCamera) {
        // About the vertical axis only: the camera taken at the character's own height.
        glm::vec3 target = camera->game_object().position();
        target.y = self.position().y;
        self.look_at(target);
    }
    DialogueUi* ui = world().service<ConversationEngine>().dialogue_ui();
    GameObject* panel = ui ? ui->main_panel() : nullptr;
    if (!panel) {
        log::warning("MoveDialoguePanel auf \"" + self.path() + "\": kein Dialog-Panel");
        return;
    }
    Canvas* canvas = panel->get_component_in_parent<Canvas>();
    if (!canvas) {
        log::warning("MoveDialoguePanel: das Dialog-Panel \"" + panel->path() + "\" liegt in keinem Canvas");
        return;
    }
    GameObject& c = canvas->game_object();
    if (flip) {
        // Mirrored for good: a second conversation keeps the sign.
        glm::vec3 s = c.local_scale();
        s.x = -std::abs(s.x);
        c.set_local_scale(s);
    }
    const glm::quat r = self.rotation();
    c.set_rotation(r);
    c.set_position(self.position() + r * offset);
}

} // namespace cw
