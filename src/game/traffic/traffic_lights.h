// Traffic-light controllers: the light cycle of one crossing, run for ever from the first frame as a
// chain of timed routines (each starts the next), with the green's flashing driven every frame by
// a countdown. They switch the light heads; the heads tell the crossing sides who may go. The
// controller's own trigger volume marks the population's cars and bicycles inside the crossing.
//
// `OneWaySemaphoreSystem`: one group of car heads and the pedestrian heads take turns.
// `TogetherArrowSemaphoreSystem`: two ways of car heads (green and turn arrow together) and the
// pedestrians in a three-step rotation. Every step goes through the virtual operations, so a
// derived controller's versions run wherever it has them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/component.h"
#include "core/handle.h"
#include "core/routine.h"

namespace cw {

class ViewCarSemaphore;
class ViewPeopleSemaphore;

class SemaphoreSystem : public Component {
public:
    enum class FlickType : std::int32_t { CarGreen = 0, Arrow = 1, PeopleGreen = 2 };

    FlickType flickType = FlickType::CarGreen;
    std::int32_t currentFlickCount = 0;
    float currentFlickRate = 0;
    bool greenFlicking = false;
    bool currentFlickerState = false; // toggled at every flicker step, never reset
    std::vector<Handle<ViewPeopleSemaphore>> allPeopleLights;
    float greenTime = 0;
    float yellowTime = 0;
    float redTime = 0;   // all-red pause after every car and every pedestrian phase
    float peopleTime = 0;
    float flickRate = 0; // one on or one off period of the flashing
    std::int32_t maxFlickCount = 0; // off-switches of one flashing phase

    virtual void SetFlow() = 0;
    virtual void ChangeSemaphoreState() = 0;
    virtual void StartFlick() = 0;
    virtual void Flick() = 0;
    virtual void EndFlick() = 0;
    // These five each start a timed routine.
    virtual void YellowOn() = 0;
    virtual void Green() = 0;
    virtual void YellowOff() = 0;
    virtual void Red() = 0;
    virtual void PeopleLights() = 0;

protected:
    void on_start() override { SetFlow(); }
    // The flicker driver.
    void on_update() override;
    void on_trigger_stay(Collider& other) override;
    void on_trigger_exit(Collider& other) override;
};

class OneWaySemaphoreSystem : public SemaphoreSystem {
public:
    std::vector<Handle<ViewCarSemaphore>> curCarLights;
    bool peopleSemaphoreState = false; // the next SetFlow starts the pedestrian phase
    std::vector<Handle<ViewCarSemaphore>> firstWayCarLights;

    void SetFlow() override;
    void ChangeSemaphoreState() override;
    void StartFlick() override;
    void Flick() override;
    void EndFlick() override;
    void YellowOn() override;
    void Green() override;
    void YellowOff() override;
    void Red() override;
    void PeopleLights() override;

protected:
    // The creation step: every head red, the first way current.
    void on_create() override;

    Routine YellowOnRoutine();
    Routine GreenRoutine();
    Routine YellowOffRoutine();
    Routine RedRoutine();
    Routine PeopleLightsRoutine();
    // Glow of the heads that the current flashing phase flashes.
    virtual void flash(bool on);
};

// The two-way layer: a second way of car heads and the rotation's state.
class TwoWaySemaphoreSystem : public OneWaySemaphoreSystem {
public:
    std::int32_t semState = 0; // 1 first car phase, 2 second, 3 pedestrians; 0 after pedestrians
    bool cachedWay = false;    // blockFirstWay as authored
    std::vector<Handle<ViewCarSemaphore>> secondWayCarLights;
    bool blockFirstWay = false; // true: the first way is current

    void ChangeSemaphoreState() override;

protected:
    void on_create() override;
};

class TogetherArrowSemaphoreSystem : public TwoWaySemaphoreSystem {
public:
    void SetFlow() override;
    void Flick() override;
    void EndFlick() override;
    void Green() override;

protected:
    Routine ArrowGreenRoutine();
    void flash(bool on) override;
};

} // namespace cw
