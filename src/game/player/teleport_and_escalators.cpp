/*
 * Moves the player by teleport, elevator and escalator, and animates the escalator handrails. Free
 * functions do the calculations, while the components gather their input from rays, triggers and
 * the clock and apply the result. A teleport is queued with the provider, whereas the elevator and
 * the escalator set positions directly. The elevator's trigger events only start and stop the
 * ride; the physics step does the moving.
 */
#include "game/player/teleport_and_escalators.h"

#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/animation.h"
#include "engine/render/rendering.h"

namespace cw {

TeleportRequest teleport_request_to(const glm::vec3& point, double time) {
    TeleportRequest request;
    request.destinationPosition = point;
    // Not a usable rotation: a request with a matching mode that reads it would need a real one
    // here.
    request.destinationRotation = glm::quat(0.0f, 0.0f, 0.0f, 0.0f);
    request.requestTime = time;
    request.matchOrientation = MatchOrientation::WorldSpaceUp;
    return request;
}

bool is_teleport_area(const Collider& hit) {
    const TeleportationArea* area = TeleportationArea::of(hit);
    // Checks the whole hierarchy, so switching off a parent object closes all areas beneath it.
    return area && area->game_object().active_in_hierarchy();
}

glm::vec3 elevator_position(const glm::vec3& player, const glm::vec3& top, const glm::vec3& bottom) {
    const float shaft = glm::distance(bottom, top);
    if (shaft <= 0.0f) return player;
    // With the top at y 10, the bottom at y 0 and the player on the axis at y 4, the distance is
    // 6, r is 0.6 and the new height is 6. The distance is three-dimensional, so standing off the
    // axis raises r as well.
    const float r = glm::distance(player, top) / shaft;
    return {bottom.x, bottom.y + (top.y - bottom.y) * r, bottom.z};
}

std::optional<glm::vec3> escalator_landing(std::string_view tag, const glm::vec3& up, const glm::vec3& down) {
    if (tag == "EscalatorUp") return up;
    if (tag == "EscalatorDown") return down;
    return std::nullopt;
}

float handrail_offset_step(float offset, float dt, float speed, bool forward) {
    const float x = forward ? offset - dt * speed : offset + dt * speed;
    // The remainder keeps the sign of x: -0.99 less a step of 0.025 is -1.015 and becomes -0.015.
    // Dropping whole widths does not show on a repeating texture and keeps the number small enough
    // to stay precise.
    return std::fmod(x, 1.0f);
}

// MovementTeleport ---------------------------------------------------------------------------------

void MovementTeleport::OnTeleportSelect(const CallbackContext&) {
    XRRayInteractor* ray = rayInteractor.get();
    TeleportationProvider* provider = teleportationProvider.get();
    if (!ray || !provider) {
        log::warning(type_name() + " auf \"" + game_object().path() +
                     "\": rayInteractor oder teleportationProvider fehlt");
        return;
    }
    RaycastHit hit;
    if (!ray->TryGetCurrent3DRaycastHit(hit) || !hit.collider) return;
    // The one point where a subclass can narrow the destinations; a refused hit queues nothing and
    // logs nothing.
    if (!accepts(*hit.collider)) return;
    provider->QueueTeleportRequest(teleport_request_to(hit.point, world().clock().time()));
}

// elevatorRide -------------------------------------------------------------------------------------

void elevatorRide::on_trigger_enter(Collider& other) {
    if (!other.compare_tag("Player")) return;
    isMoving = true;
    // The object to move is looked up by tag rather than taken from the collider, which may sit on
    // a different object.
    player_ = world().find_with_tag("Player");
}

void elevatorRide::on_trigger_exit(Collider& other) {
    if (other.compare_tag("Player")) isMoving = false;
}

void elevatorRide::on_fixed_update() {
    if (!isMoving) return;
    GameObject* player = player_.get();
    if (!player) player_ = player = world().find_with_tag("Player"); // the first one was destroyed
    GameObject* top = escalatorTop.get();
    GameObject* bottom = escalatorBottom.get();
    // A missing marker pauses the ride without ending it: isMoving stays set until the trigger
    // exit.
    if (!player || !top || !bottom) return;
    player->set_position(elevator_position(player->position(), top->position(), bottom->position()));
}

// Escalator ----------------------------------------------------------------------------------------

void Escalator::on_trigger_enter(Collider& other) {
    // Here the other collider is the zone and its tag selects the landing, unlike in elevatorRide,
    // where the other collider is the player.
    if (auto landing = escalator_landing(other.tag(), upPosition, downPosition)) AdjustPosition(*landing);
}

void Escalator::AdjustPosition(const glm::vec3& newPosition) {
    GameObject* camera = vrCamera.get();
    if (!camera) {
        log::warning("Escalator auf \"" + game_object().path() + "\": keine Kamera (vrCamera) gesetzt");
        return;
    }
    camera->set_position(newPosition);
    log::info(fmt::format("Adjusted VR Camera position to: ({:.2f}, {:.2f}, {:.2f})", newPosition.x,
                          newPosition.y, newPosition.z));
}

// escalator_control --------------------------------------------------------------------------------

void escalator_control::on_start() {
    vecOffset = glm::vec2(0.0f);
    elevatorAnim = game_object().get_component<Animator>();
    if (!handrailMat)
        log::warning("escalator_control auf \"" + game_object().path() + "\": kein Handlauf-Material (handrailMat)");
}

// The parameter is the opposite of forward, so equal values mean they are out of step: with
// forward true and "reverse" true, "reverse" is set to false.
void escalator_control::on_update() {
    // The animation's direction follows `forward` in the same frame; the parameter is written only
    // when it differs.
    if (Animator* anim = elevatorAnim.get())
        if (anim->get_bool("reverse") == forward) anim->set_bool("reverse", !forward);
    vecOffset.x = handrail_offset_step(vecOffset.x, world().clock().delta_time(), speed, forward);
    if (Material* m = handrailMat.get()) {
        // All three maps get the same offset; otherwise the surface detail would slide against the
        // colour.
        m->set_texture_offset("_MainTex", vecOffset);
        m->set_texture_offset("_BumpMap", vecOffset);
        m->set_texture_offset("_SpecGlossMap", vecOffset);
    }
}

} // namespace cw
