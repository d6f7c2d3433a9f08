#include "game/counting/register_counting.h"

#include "engine/media/audio.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/counting/counters.h"
#include "game/counting/timers.h"
#include "scene/reflect_build.h"

namespace cw {

void register_counting(TypeRegistry& registry) {
    // Countdowns.
    registry.component<Timer>("Timer")
        .field("timeRemaining", &Timer::timeRemaining)
        .field("timerIsRunning", &Timer::timerIsRunning)
        .field("timeText", &Timer::timeText)
        .field("zeitAbgelaufenText", &Timer::zeitAbgelaufenText)
        .field("sounddata", &Timer::sounddata)
        .operation("StartTimer", &Timer::StartTimer)
        .operation("StopTimer", &Timer::StopTimer);
    registry.component<TimerZaehlungAutos>("TimerZaehlungAutos")
        .field("textDisplay", &TimerZaehlungAutos::textDisplay)
        .field("secondsLeft", &TimerZaehlungAutos::secondsLeft)
        .field("takingAway", &TimerZaehlungAutos::takingAway);

    // Counter mode and counters.
    registry.component<ActivateCounterMode>("ActivateCounterMode")
        .field("MyScript", &ActivateCounterMode::MyScript)
        .field("sounddata", &ActivateCounterMode::sounddata)
        .field("AButton", &ActivateCounterMode::AButton)
        .field("BButton", &ActivateCounterMode::BButton)
        .field("StartText", &ActivateCounterMode::StartText);
    registry.component<CounterController>("CounterController")
        .field("counterText", &CounterController::counterText)
        .field("increaseAction", &CounterController::increaseAction)
        .field("decreaseAction", &CounterController::decreaseAction)
        .field("counter", &CounterController::counter);
    registry.component<CarCounter>("CarCounter")
        .field("autoanzahl", &CarCounter::autoanzahl)
        .field("autoanzahlText", &CarCounter::autoanzahlText)
        .field("Trigger", &CarCounter::Trigger)
        .field("Grip", &CarCounter::Grip)
        .field("triggerButtonPressed", &CarCounter::triggerButtonPressed)
        .field("gripButtonPressed", &CarCounter::gripButtonPressed)
        .operation("CheckForZero", &CarCounter::CheckForZero);
    registry.component<CounterActivateAndReset>("CounterActivateAndReset")
        .field("timerSkript", &CounterActivateAndReset::timerSkript)
        .field("counterText", &CounterActivateAndReset::counterText)
        .field("controllerSkript", &CounterActivateAndReset::controllerSkript)
        .operation("StartTimer", &CounterActivateAndReset::StartTimer)
        .operation("ResetCounting", &CounterActivateAndReset::ResetCounting);
    registry.component<CountActivator>("CountActivator")
        .field("textfeld", &CountActivator::textfeld)
        .field("textfeldBeginnen", &CountActivator::textfeldBeginnen);

    // Zones.
    registry.component<ChairCarCounter>("ChairCarCounter")
        .field("lampe", &ChairCarCounter::lampe)
        .field("aufgabenText", &ChairCarCounter::aufgabenText)
        .field("otherGameobject", &ChairCarCounter::otherGameobject);
    registry.component<detectTrain>("detectTrain").field("trainBlocker", &detectTrain::trainBlocker);
}

} // namespace cw
