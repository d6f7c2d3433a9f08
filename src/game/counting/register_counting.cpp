/*
 * Describes the counting components to a type registry, giving each a name, its fields and, where
 * it has them, the methods offered as operations. No component is created here. Private
 * bookkeeping, such as warning flags and poll states, is left out.
 */
#include "game/counting/register_counting.h"

#include "engine/media/audio.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/counting/counters.h"
#include "game/counting/timers.h"
#include "scene/reflect_build.h"

namespace cw {

// Nothing here picks up members by itself: a field or operation added to one of these classes
// needs its own entry in the chain.
void register_counting(TypeRegistry& registry) {
    // Countdowns.
    registry.component<Timer>("Timer")
        .field(CW_MEMBER(Timer, timeRemaining))
        .field(CW_MEMBER(Timer, timerIsRunning))
        .field(CW_MEMBER(Timer, timeText))
        .field(CW_MEMBER(Timer, zeitAbgelaufenText))
        .field(CW_MEMBER(Timer, sounddata))
        .operation(CW_MEMBER(Timer, StartTimer))
        .operation(CW_MEMBER(Timer, StopTimer));
    // This countdown starts by itself and so lists no operation. While `takingAway` is true its
    // update starts no step, so the field should begin false.
    registry.component<TimerZaehlungAutos>("TimerZaehlungAutos")
        .field(CW_MEMBER(TimerZaehlungAutos, textDisplay))
        .field(CW_MEMBER(TimerZaehlungAutos, secondsLeft))
        .field(CW_MEMBER(TimerZaehlungAutos, takingAway));

    // Counter mode and counters.
    registry.component<ActivateCounterMode>("ActivateCounterMode")
        .field(CW_MEMBER(ActivateCounterMode, MyScript))
        .field(CW_MEMBER(ActivateCounterMode, sounddata))
        .field(CW_MEMBER(ActivateCounterMode, AButton))
        .field(CW_MEMBER(ActivateCounterMode, BButton))
        .field(CW_MEMBER(ActivateCounterMode, StartText));
    // The poll baselines need no entry, because `on_enable` takes them anew from the actions.
    registry.component<CounterController>("CounterController")
        .field(CW_MEMBER(CounterController, counterText))
        .field(CW_MEMBER(CounterController, increaseAction))
        .field(CW_MEMBER(CounterController, decreaseAction))
        .field(CW_MEMBER(CounterController, counter));
    // `CheckForZero` is the public way in; `Pressed` and `count` are driven by the button chord
    // and stay out.
    registry.component<CarCounter>("CarCounter")
        .field(CW_MEMBER(CarCounter, autoanzahl))
        .field(CW_MEMBER(CarCounter, autoanzahlText))
        .field(CW_MEMBER(CarCounter, Trigger))
        .field(CW_MEMBER(CarCounter, Grip))
        .field(CW_MEMBER(CarCounter, triggerButtonPressed))
        .field(CW_MEMBER(CarCounter, gripButtonPressed))
        .operation(CW_MEMBER(CarCounter, CheckForZero));
    // Both operations take no arguments, and each copes with an empty timer reference by logging a
    // warning.
    registry.component<CounterActivateAndReset>("CounterActivateAndReset")
        .field(CW_MEMBER(CounterActivateAndReset, timerSkript))
        .field(CW_MEMBER(CounterActivateAndReset, counterText))
        .field(CW_MEMBER(CounterActivateAndReset, controllerSkript))
        .operation(CW_MEMBER(CounterActivateAndReset, StartTimer))
        .operation(CW_MEMBER(CounterActivateAndReset, ResetCounting));
    registry.component<CountActivator>("CountActivator")
        .field(CW_MEMBER(CountActivator, textfeld))
        .field(CW_MEMBER(CountActivator, textfeldBeginnen));

    // Zones.
    registry.component<ChairCarCounter>("ChairCarCounter")
        .field(CW_MEMBER(ChairCarCounter, lampe))
        .field(CW_MEMBER(ChairCarCounter, aufgabenText))
        .field(CW_MEMBER(ChairCarCounter, otherGameobject));
    // Like `ChairCarCounter`, this zone acts through overridden engine callbacks, so it has a
    // field to wire and no operation.
    registry.component<detectTrain>("detectTrain").field(CW_MEMBER(detectTrain, trainBlocker));
}

} // namespace cw
