// Teleporting with the controller's ray, the elevator ride, the mall's escalator zones and the
// escalators' moving handrails.
#pragma once

#include <optional>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "core/component.h"
#include "core/game_object.h"
#include "engine/input/input_actions.h"
#include "engine/input/input_bindings.h"
#include "packages/xr/xr.h"

namespace cw {

class Animator;
class Collider;
class Material;

// The mall's escalator landings: the upper floor's and the lower floor's camera positions.
inline constexpr glm::vec3 kEscalatorUpLanding{-7.236023f, -6.5f, 13.535f};
inline constexpr glm::vec3 kEscalatorDownLanding{-3.236023f, -11.5f, 5.535004f};

// The teleport request for a ray hit at `point`: the rotation is all zero, which world-space-up
// matching never reads (the rig's up axis is aligned with the world's, its facing stays).
TeleportRequest teleport_request_to(const glm::vec3& point, double time);

// In the smart city only authored areas are destinations: the hit collider's object carries a
// TeleportationArea whose object is active in the hierarchy.
bool is_teleport_area(const Collider& hit);

// Where the elevator puts the player at `player`: on the shaft's axis (the bottom marker's x and
// z), at a height that follows the ratio r = |player - top| / |bottom - top|, unclamped: at the
// top marker the bottom's height, at the bottom marker the top's. A shaft of no length leaves the
// player where it is.
glm::vec3 elevator_position(const glm::vec3& player, const glm::vec3& top, const glm::vec3& bottom);

// The camera landing for an escalator zone's tag: "EscalatorUp" the up landing, "EscalatorDown"
// the down landing, anything else none.
std::optional<glm::vec3> escalator_landing(std::string_view tag, const glm::vec3& up, const glm::vec3& down);

// The handrail texture's x offset one frame on: it runs by dt × speed texture widths, towards
// negative x while running forward, and wraps with a truncating remainder (stays in (-1, 1)).
float handrail_offset_step(float offset, float dt, float speed, bool forward);

// Teleports the rig onto any point the controller's ray hits when `TeleportSelect` starts.
// Expects the ray interactor of that controller and the rig's teleportation provider.
class MovementTeleport : public Component {
public:
    InputActionRef TeleportSelect;
    Handle<XRRayInteractor> rayInteractor;
    Handle<TeleportationProvider> teleportationProvider;

    void OnTeleportSelect(const CallbackContext& context);

protected:
    // Whether the ray's hit may be a destination; any hit may.
    virtual bool accepts(const Collider&) const { return true; }

private:
    InputBindings input_{*this, {{TeleportSelect, &InputAction::started, &MovementTeleport::OnTeleportSelect}}};
};

// The smart city's teleport: only onto active teleportation areas.
class MovementTeleportSmartCity : public MovementTeleport {
protected:
    bool accepts(const Collider& hit) const override { return is_teleport_area(hit); }
};

// An elevator shaft: a trigger volume that, while an object tagged "Player" is inside, sets the
// player's height every physics step from its distance to the top marker (see elevator_position).
// The player's collider needs a CharacterController or Rigidbody for the trigger events.
class elevatorRide : public Component {
public:
    ObjectRef escalatorTop;
    ObjectRef escalatorBottom;
    float speed = 0; // not read: the height follows the position, not a speed
    bool isMoving = false;

protected:
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
    void on_fixed_update() override;

private:
    // The scene's first "Player", found when a ride starts rather than every physics step.
    ObjectRef player_;
};

// Carries the player between the mall floors: entering a zone tagged "EscalatorUp" or
// "EscalatorDown" puts the camera at once at that landing; there is no ride. Sits on an object
// whose collider meets the zones (with a CharacterController or Rigidbody for trigger events).
class Escalator : public Component {
public:
    ObjectRef xrOriginTransform; // not read
    ObjectRef vrCamera;          // the camera's object
    glm::vec3 upPosition = kEscalatorUpLanding;
    glm::vec3 downPosition = kEscalatorDownLanding;

    void AdjustPosition(const glm::vec3& newPosition);

protected:
    void on_trigger_enter(Collider& other) override;
};

// Runs an escalator's handrail by shifting its texture every frame ("_MainTex", "_BumpMap" and
// "_SpecGlossMap" of `handrailMat`, so every renderer drawing that material moves alike), and keeps
// the "reverse" parameter of the Animator on the same object in step with the direction.
class escalator_control : public Component {
public:
    Handle<Material> handrailMat;
    float speed = 0.25f; // texture widths per second
    bool forward = true;
    glm::vec2 vecOffset{0.0f};
    Handle<Animator> elevatorAnim; // found on the first frame

protected:
    void on_start() override;
    void on_update() override;
};

} // namespace cw
