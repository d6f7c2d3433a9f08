/*
 * Drives the lights of a crossing as a closed loop. SetFlow picks the phase, a routine switches
 * the heads and waits, and StartFlick then hands control to the per-frame update, which counts
 * flashes until EndFlick starts the closing routines. Red ends in ChangeSemaphoreState, which
 * calls SetFlow again. The phases share flickType, which says whose green is flashing, and
 * curCarLights, which says which car heads the routines switch; both must be set before a phase
 * starts.
 */
#include "game/traffic/traffic_lights.h"

#include "core/world.h"
#include "engine/physics/physics.h"
#include "game/traffic/light_heads.h"
#include "packages/crowd/crowd.h"

namespace cw {

namespace {
// Calls fn on the heads that still exist; a handle that yields null is skipped, so a removed head
// does not stop the cycle.
template <class Head, class Fn>
void each(const std::vector<Handle<Head>>& heads, Fn fn) {
    for (auto& h : heads)
        if (Head* head = h.get()) fn(*head);
}
} // namespace

// ---- SemaphoreSystem -------------------------------------------------------------------------

void SemaphoreSystem::on_update() {
    // Outside the flashing part the timed routines own the cycle and there is nothing to count
    // here.
    if (!greenFlicking) return;
    // Tested before the countdown, so the phase ends on the update after the last off-switch. With
    // maxFlickCount at 0 it ends on the first update without a single flash.
    if (currentFlickCount >= maxFlickCount) {
        EndFlick();
        return;
    }
    // At most one step a frame: time lost in a long frame is not made up.
    currentFlickRate -= world().clock().delta_time();
    if (currentFlickRate < 0) Flick();
}

// Sets the flag on every stay event, not just on entry. If one collider of a vehicle leaves and
// clears the flag, a stay event from another one still inside sets it again.
void SemaphoreSystem::on_trigger_stay(Collider& other) {
    if (other.compare_tag("Car"))
        if (CrowdCar* car = other.get_component_in_parent<CrowdCar>()) car->insideCrossing = true;
    if (other.compare_tag("Bcycle"))
        if (CrowdBicycle* bike = other.get_component_in_parent<CrowdBicycle>()) bike->insideCrossing = true;
}

void SemaphoreSystem::on_trigger_exit(Collider& other) {
    if (other.compare_tag("Car"))
        if (CrowdCar* car = other.get_component_in_parent<CrowdCar>()) car->insideCrossing = false;
    if (other.compare_tag("Bcycle"))
        if (CrowdBicycle* bike = other.get_component_in_parent<CrowdBicycle>()) bike->insideCrossing = false;
}

// ---- OneWaySemaphoreSystem -------------------------------------------------------------------

void OneWaySemaphoreSystem::on_create() {
    each(firstWayCarLights, [](ViewCarSemaphore& h) { h.ChangeRed(true); });
    each(allPeopleLights, [](ViewPeopleSemaphore& h) { h.ChangeRed(true); });
    // Copies the handles, not the heads: both lists refer to the same lights.
    curCarLights = firstWayCarLights;
}

void OneWaySemaphoreSystem::SetFlow() {
    if (peopleSemaphoreState) {
        flickType = FlickType::PeopleGreen;
        PeopleLights();
    } else {
        flickType = FlickType::CarGreen;
        YellowOn();
    }
}

void OneWaySemaphoreSystem::ChangeSemaphoreState() {
    // Flipping the flag alternates the phases: false runs the cars, true the pedestrians.
    peopleSemaphoreState = !peopleSemaphoreState;
    SetFlow();
}

// The countdown starts full, so the green stays steady for one more flickRate before the first
// step.
void OneWaySemaphoreSystem::StartFlick() {
    greenFlicking = true;
    currentFlickCount = 0;
    currentFlickRate = flickRate;
}

// Changes only the emission. The green switched on by the phase's routine is not switched off
// until EndFlick.
void OneWaySemaphoreSystem::flash(bool on) {
    if (flickType == FlickType::CarGreen)
        each(curCarLights, [on](ViewCarSemaphore& h) { h.ChangeGreenEmission(on); });
    else if (flickType == FlickType::PeopleGreen)
        each(allPeopleLights, [on](ViewPeopleSemaphore& h) { h.ChangeGreenEmission(on); });
}

// One flash takes two steps, and only the off step is counted. With maxFlickCount 3 the steps run
// on, off, on, off, on, off, which is six periods: about 3 seconds at a flickRate of 0.5. The last
// step leaves the state false again, which is what the next phase relies on.
void OneWaySemaphoreSystem::Flick() {
    currentFlickRate = flickRate;
    const bool was = currentFlickerState;
    currentFlickerState = !currentFlickerState;
    // The state is false when a phase begins, so its first step lights the lit green again.
    flash(!was);
    if (was) ++currentFlickCount;
}

void OneWaySemaphoreSystem::EndFlick() {
    // Cleared first, so that on_update does not end the same phase again on the next frame.
    greenFlicking = false;
    if (flickType == FlickType::PeopleGreen) {
        each(allPeopleLights, [](ViewPeopleSemaphore& h) { h.ChangeGreen(false), h.ChangeRed(true); });
        Red();
    } else if (flickType == FlickType::CarGreen) {
        each(curCarLights, [](ViewCarSemaphore& h) { h.ChangeGreen(false), h.ChangeYellow(true); });
        YellowOff();
    }
}

// Each step is reached through its virtual starter, so a derived controller can replace one
// routine and leave the rest of the chain as it is.
void OneWaySemaphoreSystem::YellowOn() { start_routine(YellowOnRoutine()); }
void OneWaySemaphoreSystem::Green() { start_routine(GreenRoutine()); }
void OneWaySemaphoreSystem::YellowOff() { start_routine(YellowOffRoutine()); }
void OneWaySemaphoreSystem::Red() { start_routine(RedRoutine()); }
void OneWaySemaphoreSystem::PeopleLights() { start_routine(PeopleLightsRoutine()); }

Routine OneWaySemaphoreSystem::YellowOnRoutine() {
    // Red stays lit: the heads show red and yellow.
    each(curCarLights, [](ViewCarSemaphore& h) { h.ChangeYellow(true); });
    co_await wait_seconds(yellowTime);
    // A virtual call: in the arrow controller it starts ArrowGreenRoutine.
    Green();
}

Routine OneWaySemaphoreSystem::GreenRoutine() {
    each(curCarLights, [](ViewCarSemaphore& h) { h.ChangeRed(false), h.ChangeYellow(false), h.ChangeGreen(true); });
    co_await wait_seconds(greenTime);
    StartFlick();
}

Routine OneWaySemaphoreSystem::YellowOffRoutine() {
    each(curCarLights, [](ViewCarSemaphore& h) { h.ChangeYellow(true); });
    co_await wait_seconds(yellowTime);
    each(curCarLights, [](ViewCarSemaphore& h) { h.ChangeYellow(false); });
    Red();
}

// Closes both kinds of phase. After a pedestrian phase the car heads are already red and only the
// pause matters.
Routine OneWaySemaphoreSystem::RedRoutine() {
    each(curCarLights, [](ViewCarSemaphore& h) { h.ChangeRed(true); });
    co_await wait_seconds(redTime);
    // Closes the loop. With yellowTime 2, greenTime 10, 3 seconds of flashing and redTime 1, a car
    // phase takes about 2 + 10 + 3 + 2 + 1 = 18 seconds.
    ChangeSemaphoreState();
}

Routine OneWaySemaphoreSystem::PeopleLightsRoutine() {
    each(allPeopleLights, [](ViewPeopleSemaphore& h) { h.ChangeRed(false), h.ChangeGreen(true); });
    co_await wait_seconds(peopleTime);
    StartFlick();
}

// ---- TwoWaySemaphoreSystem -------------------------------------------------------------------

void TwoWaySemaphoreSystem::on_create() {
    OneWaySemaphoreSystem::on_create();
    each(secondWayCarLights, [](ViewCarSemaphore& h) { h.ChangeRed(true); });
    // Saved before the rotation first flips blockFirstWay.
    cachedWay = blockFirstWay;
}

void TwoWaySemaphoreSystem::ChangeSemaphoreState() {
    // After the pedestrians (semState 0) the rotation starts again on the authored way.
    blockFirstWay = semState >= 1 ? !blockFirstWay : cachedWay;
    SetFlow();
}

// ---- TogetherArrowSemaphoreSystem ------------------------------------------------------------

void TogetherArrowSemaphoreSystem::SetFlow() {
    // Steps 1, 2 and 3 each start a phase, but 0 starts none. EndFlick therefore resets the step
    // after the pedestrians, so that this line yields 1.
    semState = (semState + 1) % 4;
    // Chosen before YellowOn, because the routines work on whatever curCarLights holds.
    curCarLights = blockFirstWay ? firstWayCarLights : secondWayCarLights;
    if (semState == 1 || semState == 2) {
        flickType = FlickType::CarGreen;
        YellowOn();
    } else if (semState == 3) {
        flickType = FlickType::PeopleGreen;
        PeopleLights();
    }
}

void TogetherArrowSemaphoreSystem::flash(bool on) {
    if (flickType == FlickType::CarGreen)
        each(curCarLights, [on](ViewCarSemaphore& h) { h.ChangeGreenEmission(on), h.ChangeArrowEmission(on); });
    else
        OneWaySemaphoreSystem::flash(on);
}

// The arrow's part of the flashing lies in flash(), which the base version calls virtually.
void TogetherArrowSemaphoreSystem::Flick() { OneWaySemaphoreSystem::Flick(); }

void TogetherArrowSemaphoreSystem::EndFlick() {
    greenFlicking = false;
    if (flickType == FlickType::PeopleGreen) {
        each(allPeopleLights, [](ViewPeopleSemaphore& h) { h.ChangeGreen(false), h.ChangeRed(true); });
        // Must happen before the red pause ends. If it stayed 3, the next SetFlow would step to 0,
        // start no routine and leave the crossing red.
        semState = 0;
        Red();
    } else if (flickType == FlickType::CarGreen) {
        each(curCarLights, [](ViewCarSemaphore& h) { h.ChangeGreen(false), h.ChangeArrow(false), h.ChangeYellow(true); });
        YellowOff();
    }
}

void TogetherArrowSemaphoreSystem::Green() { start_routine(ArrowGreenRoutine()); }

Routine TogetherArrowSemaphoreSystem::ArrowGreenRoutine() {
    each(curCarLights, [](ViewCarSemaphore& h) {
        h.ChangeRed(false), h.ChangeYellow(false), h.ChangeGreen(true), h.ChangeArrow(true);
    });
    co_await wait_seconds(greenTime);
    StartFlick();
}

} // namespace cw
