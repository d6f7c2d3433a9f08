// The crossing side: a trigger volume over one crosswalk of a crossing. It follows the heads that
// govern it (car green, car arrow, pedestrian green) in three go states, marks the population's
// pedestrians, cars and bicycles inside it, tells pedestrians whether their light is red, and keeps
// the list of pedestrians on the crosswalk. Expects a trigger collider on its object; the agents
// (or their parents) carry the colliders tagged "People", "Car" and "Bcycle".
#pragma once

#include <vector>

#include "core/component.h"
#include "core/handle.h"
#include "core/routine.h"
#include "packages/crowd/crowd.h"

namespace cw {

class ViewCarSemaphore;
class ViewPeopleSemaphore;

class SemaphoreMovementSide : public Component, public CrossingSignals {
public:
    std::vector<Handle<Passersby>> passersbies;
    bool arrowMoveState = false;
    bool forwardMoveState = false;
    bool peopleMoveState = false;
    std::vector<Handle<ViewCarSemaphore>> carSemaphores;
    std::vector<Handle<ViewPeopleSemaphore>> peopleSemaphores;

    SemaphoreMovementSide() { passersbies.reserve(16); }

    int PassersbiesOnCrosswalk() const override { return static_cast<int>(passersbies.size()); }
    bool ArrowMoveState() const override { return arrowMoveState; }
    bool ForwardMoveState() const override { return forwardMoveState; }
    bool PeopleMoveState() const { return peopleMoveState; }
    // Offered to the drivers' logic; nothing in the game sets it.
    bool get_flicker() const override { return flicker_; }
    void set_flicker(bool on) { flicker_ = on; }

    void ChangeForwardMoveState(bool go) { forwardMoveState = go; }
    void ChangeArrowMoveState(bool go) { arrowMoveState = go; }
    void ChangePeopleMoveState(bool go) { peopleMoveState = go; }
    // True when a listed pedestrian moves at 0.1 m/s or more.
    bool IsPassersbiesMoving() const;
    // A pedestrian that left keeps its red-light and inside-crossing flags for one more second.
    Routine StopInside(Handle<Passersby> agent);

protected:
    void on_create() override;
    void on_destroy() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_stay(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

private:
    bool flicker_ = false;
};

} // namespace cw
