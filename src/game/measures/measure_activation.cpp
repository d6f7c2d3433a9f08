/*
 * Handles the key presses that place measures and the objects that show the result. An on/off
 * press reads the holder's total and the shared budget label, lets book_on_off decide, then writes
 * the new number back to the label and switches the objects. The pie keys keep only a press
 * counter and build their segment on the fill of the segment before it, so the order of presses
 * matters. The information key sets fixed states, and the gate derives its state from the listed
 * objects every frame.
 */
#include "game/measures/measure_activation.h"

#include <string>

#include "core/log.h"
#include "core/world.h"
#include "engine/ui/ui.h"

namespace cw {

namespace {

// An unset reference is skipped, so scenes may leave out a symbol or a warning.
void set_active(const ObjectRef& ref, bool active) {
    if (GameObject* o = ref.get()) o->set_active(active);
}

} // namespace

// activateMassnahmen ------------------------------------------------------------------------------

void activateMassnahmen::on_update() {
    if (world().input().key_down(tastenCode)) Press();
}

void activateMassnahmen::Press() {
    const WerteAuswertungHolder* holder = werteSkript.get();
    Text* label = budgetCount.get();
    if (!holder || !label) {
        log::warning("activateMassnahmen on " + game_object().path() + ": no werteSkript or budgetCount, the key does nothing");
        return;
    }
    const float total = holder->total();
    log::info(format_float(total));
    // The object's own flag is the only record of the state, so switching it elsewhere changes
    // what the next press does. An unset object reads as off.
    const bool on = massnahmenHalter && massnahmenHalter->active_self();
    const OnOffBooking booking = book_on_off(total, label->text, on, kostenMassnahme);
    switch (booking.outcome) {
    // Leaves endwertCount and the label untouched, unlike a refusal, which still stores the number
    // it read.
    case OnOffOutcome::Ignored: return;
    case OnOffOutcome::SwitchOn:
    case OnOffOutcome::SwitchOff:
        endwertCount = booking.endwert;
        // The label is the shared account: the next press of any measure using it parses this
        // text, so it must stay a bare whole number.
        label->text = std::to_string(booking.budget);
        switch_to(booking.outcome == OnOffOutcome::SwitchOn);
        return;
    case OnOffOutcome::Refused:
        endwertCount = booking.endwert;
        log::info("Budget aufgebraucht");
        set_active(backgroundBalken, true);
        // Each refusal has its own timer; the first to end hides the warning.
        start_routine(HideWarning(deactivationTime));
        return;
    }
}

Routine activateMassnahmen::HideWarning(float seconds) {
    co_await wait_seconds(seconds);
    set_active(backgroundBalken, false);
}

// Both outcomes hide the warning at once; timers from earlier refusals still run to their end.
void activateMassnahmen::switch_to(bool on) {
    set_active(massnahmenHalter, on);
    set_active(symbolActiv, on);
    set_active(symbolInactiv, !on);
    set_active(backgroundBalken, false);
}

// ActivateauswertungNEU ---------------------------------------------------------------------------

void ActivateauswertungNEU::on_start() {
    // Resolved once, so a later change of nameMassnahme has no effect on the key.
    index_ = measure_index(nameMassnahme);
    if (index_ < 0)
        log::warning("ActivateauswertungNEU on " + game_object().path() + ": \"" + nameMassnahme +
                     "\" is no measure name, the key changes nothing");
    else if (!part(index_))
        log::warning("ActivateauswertungNEU on " + game_object().path() + ": no pie part for " + nameMassnahme);
}

void ActivateauswertungNEU::on_update() {
    if (world().input().key_down(tastenCode)) Press();
}

// Index -1 falls to the default, which is how security, having no predecessor, starts from a fill
// of 0.
Image* ActivateauswertungNEU::part(int index) const {
    switch (index) {
    case kSecurity: return piePartSicherheit.get();
    case kGreening: return piePartGruenung.get();
    case kWaste: return piePartAbfall.get();
    case kSolar: return piePartSolar.get();
    case kLighting: return piePartBeleuchtung.get();
    default: return nullptr;
    }
}

void ActivateauswertungNEU::Press() {
    if (index_ < 0) return;
    const Image* previous = part(index_ - 1);
    const float previous_fill = previous ? previous->fill_amount() : 0.0f;
    // For greening at 290000 after a security fill of 0.055, the presses give about 0.582, 0.055
    // and 0.318. The counter advances even when this measure's own image is unset.
    const std::optional<float> fill = pie_key_press(tastenDruckZahler, index_, kostenMassnahme, previous_fill);
    if (Image* own = part(index_); own && fill) own->set_fill_amount(*fill);
}

// ActivateMassnahmenInfo --------------------------------------------------------------------------

void ActivateMassnahmenInfo::on_update() {
    // Repeated presses set the same states again, so no counter is needed.
    if (!world().input().key_down(tastenCode)) return;
    set_active(massnahmenHalter, true);
    set_active(symbolActiv, true);
    set_active(symbolInactiv, false);
    set_active(infoTafel, true);
}

// CheckMassnahmenActivate -------------------------------------------------------------------------

void CheckMassnahmenActivate::on_start() {
    for (std::size_t i = 0; i < objectsToCheck.size(); ++i)
        if (!objectsToCheck[i])
            log::warning("CheckMassnahmenActivate on " + game_object().path() + ": objectsToCheck[" +
                         std::to_string(i) + "] is empty, it counts as inactive");
}

// Only each object's own flag counts, not its parents'. Once switched off, objectToDeactivate
// stays off when the condition fails again, until something else activates it.
void CheckMassnahmenActivate::on_update() {
    bool all = true;
    for (const ObjectRef& o : objectsToCheck)
        if (!o || !o->active_self()) {
            all = false;
            break;
        }
    if (all) {
        set_active(objectToActivate, true);
        set_active(objectToDeactivate, false);
    } else {
        set_active(objectToActivate, false);
    }
}

} // namespace cw
