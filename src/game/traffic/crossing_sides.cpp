/*
 * Links the light heads of a crosswalk with the agents inside its trigger volume. Head events
 * arrive through callbacks and set the three go states, while trigger callbacks mark agents and
 * maintain the pedestrian list. The pedestrian go state meets the agents in the stay callback,
 * which copies it to them as a red-light flag. Leaving clears a car or bicycle at once, but a
 * pedestrian only through a delayed routine.
 */
#include "game/traffic/crossing_sides.h"

#include "engine/physics/physics.h"
#include "game/traffic/light_heads.h"

namespace cw {

void SemaphoreMovementSide::on_create() {
    for (auto& head : carSemaphores) {
        if (!head) continue;
        // Passing this as the owner is what lets on_destroy remove the callbacks. With several
        // heads, the last one to announce a change decides the state.
        head->OnCarGreenChanged.add([this](bool go) { ChangeForwardMoveState(go); }, this);
        head->OnArrowChanged.add([this](bool go) { ChangeArrowMoveState(go); }, this);
    }
    for (auto& head : peopleSemaphores)
        if (head) head->OnPeopleGreenChanged.add([this](bool go) { ChangePeopleMoveState(go); }, this);
}

void SemaphoreMovementSide::on_destroy() {
    // Heads may outlive this side; they must not call into it afterwards.
    for (auto& head : carSemaphores)
        if (head) head->OnCarGreenChanged.remove_owner(this), head->OnArrowChanged.remove_owner(this);
    for (auto& head : peopleSemaphores)
        if (head) head->OnPeopleGreenChanged.remove_owner(this);
}

bool SemaphoreMovementSide::IsPassersbiesMoving() const {
    // The handle is tested first because a listed pedestrian may be gone; such entries count as
    // not moving.
    for (auto& p : passersbies)
        if (p && p->currentMoveSpeed >= 0.1f) return true;
    return false;
}

void SemaphoreMovementSide::on_trigger_enter(Collider& other) {
    if (!other.compare_tag("People")) return;
    if (Passersby* agent = other.get_component_in_parent<Passersby>()) passersbies.push_back(agent);
}

void SemaphoreMovementSide::on_trigger_stay(Collider& other) {
    if (other.compare_tag("People"))
        if (Passersby* agent = other.get_component_in_parent<Passersby>()) {
            // Written on every stay rather than once on entry, so a light that changes while the
            // pedestrian is on the crosswalk still reaches it.
            agent->insideCrossing = true;
            agent->redLight = !peopleMoveState;
        }
    if (other.compare_tag("Car"))
        if (CrowdCar* car = other.get_component_in_parent<CrowdCar>()) car->insideCrossing = true;
    if (other.compare_tag("Bcycle"))
        if (CrowdBicycle* bike = other.get_component_in_parent<CrowdBicycle>()) bike->insideCrossing = true;
}

void SemaphoreMovementSide::on_trigger_exit(Collider& other) {
    if (other.compare_tag("Car"))
        if (CrowdCar* car = other.get_component_in_parent<CrowdCar>()) car->insideCrossing = false;
    if (other.compare_tag("Bcycle"))
        if (CrowdBicycle* bike = other.get_component_in_parent<CrowdBicycle>()) bike->insideCrossing = false;
    if (other.compare_tag("People"))
        if (Passersby* agent = other.get_component_in_parent<Passersby>()) {
            start_routine(StopInside(agent));
            // Removes one entry per exit, matching the one that each enter adds; the break also
            // avoids using the iterator that erase invalidated.
            for (auto it = passersbies.begin(); it != passersbies.end(); ++it)
                if (it->get() == agent) {
                    passersbies.erase(it);
                    break;
                }
        }
}

Routine SemaphoreMovementSide::StopInside(Handle<Passersby> agent) {
    co_await wait_seconds(1.0);
    // The pedestrian may have been destroyed during the wait, so the handle is resolved only now.
    if (Passersby* a = agent.get()) {
        a->redLight = false;
        a->insideCrossing = false;
        a->animState = a->lastAnimState;
    }
}

} // namespace cw
