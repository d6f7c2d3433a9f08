/*
 * Reacts to events and per-frame polling by reading and writing the own active flags of scene
 * objects. Most handlers go through the small helpers at the top, which do nothing when a
 * reference resolves to no object. Two components carry state between calls: `ToggleObjects`
 * remembers the last flag it saw, and `SpecificToggleGameObject` keeps a flag per pair together
 * with the listeners it added to other objects, which it removes again when destroyed.
 */
#include "game/ui/toggles.h"

#include <string>

#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"

namespace cw {

namespace {

// Works on the object's own flag, so under an inactive parent the flag still flips although the
// object stays invisible.
void toggle(const ObjectRef& ref) {
    if (GameObject* o = ref.get()) o->set_active(!o->active_self());
}

void set_active(const ObjectRef& ref, bool active) {
    if (GameObject* o = ref.get()) o->set_active(active);
}

// The performed event of an action toggles the target; a missing target is reported instead.
void toggle_target(const ObjectRef& target) {
    if (!target) {
        log::warning("Kein Ziel-GameObject zugewiesen.");
        return;
    }
    toggle(target);
}

} // namespace

// ActivateGameobjectButton ------------------------------------------------------------------------

void ActivateGameobjectButton::DeActivateObject() { toggle(objectToDeActivate); }

// ActivateObjectOnButtonPress, ToggleObjectOnInputAction -------------------------------------------

// An unset reference connects no binding; it is only reported.
void ActivateObjectOnButtonPress::on_enable() {
    if (!selectAction)
        log::warning("Select Action Reference ist nicht zugewiesen. Bitte setze die Input Action im Inspector.");
}

void ActivateObjectOnButtonPress::Performed(const CallbackContext&) { toggle_target(targetObject); }

void ToggleObjectOnInputAction::on_enable() {
    if (!toggleAction)
        log::warning("Toggle Action Reference ist nicht zugewiesen. Bitte setze die Input Action im Inspector.");
}

void ToggleObjectOnInputAction::Performed(const CallbackContext&) { toggle_target(targetObject); }

// Zones -------------------------------------------------------------------------------------------

void ActivateOnTrigger::on_trigger_enter(Collider& other) {
    if (other.compare_tag(targetTag)) set_active(pizzaObject, true);
}

// Colliders are not counted: with two inside, the first one to leave hides the target.
void ActivationController::on_trigger_enter(Collider&) { set_active(targetObject, true); }
void ActivationController::on_trigger_exit(Collider&) { set_active(targetObject, false); }

void ActivationText::on_trigger_enter(Collider&) { set_active(TextObject, true); }
// With two colliders inside, the exit of one hides the text and the next stay event of the other
// shows it again.
void ActivationText::on_trigger_stay(Collider&) { set_active(TextObject, true); }
void ActivationText::on_trigger_exit(Collider&) { set_active(TextObject, false); }

// AktivierungsSkript ------------------------------------------------------------------------------

void AktivierungsSkript::on_update() {
    GameObject* first = erstesGameObject.get();
    if (first && first->active_self()) set_active(zweitesGameObject, false);
}

// ToggleGameObject --------------------------------------------------------------------------------

void ToggleGameObject::on_update() {
    if (!world().input().key_down(toggleKey)) return;
    // The other lamp being on blocks the key; without another lamp nothing blocks it.
    if (GameObject* other = otherLampToDeactivate.get(); other && other->active_self()) return;
    // Without a main target the icon and the second panel stay untouched too, so one key press
    // changes the whole group or nothing.
    if (!targetObject) return;
    // Each object flips its own flag, so the group keeps the relation it had in the scene: a
    // hidden panel with a visible icon becomes a visible panel with a hidden icon.
    toggle(targetObject);
    toggle(lampIcon);
    toggle(otherInfoToDeactivate);
}

// ToggleObjects -----------------------------------------------------------------------------------

void ToggleObjects::on_start() {
    if (GameObject* first = gameObject1.get()) {
        first->set_active(false);
        // Matches the flag just written, so the first update does not take this hiding for a
        // change.
        remembered_ = false;
    }
    set_active(gameObject2, true);
}

void ToggleObjects::on_update() {
    GameObject* first = gameObject1.get();
    GameObject* second = gameObject2.get();
    if (!first || !second) return;
    const bool now = first->active_self();
    // Only a change of the first object's flag writes to the second. When the first is switched
    // on, `now` is true against a remembered false, the second is hidden and true is remembered;
    // later frames return here until the first changes again.
    if (now == remembered_) return;
    second->set_active(!now);
    remembered_ = now;
}

// triggerButtonWithKey ----------------------------------------------------------------------------

void triggerButtonWithKey::on_create() { button_ = game_object().get_component<Button>(); }

void triggerButtonWithKey::on_update() {
    if (!world().input().key_down(Key::f)) return;
    // The button's click event itself, as a click fires it.
    if (Button* b = button_.get()) b->onClick.invoke(world());
}

// SpecificToggleGameObject ------------------------------------------------------------------------

void SpecificToggleGameObject::on_start() {
    for (size_t i = 0; i < buttonGameObjectPairs.size(); ++i) {
        ButtonGameObjectPair& pair = buttonGameObjectPairs[i];
        if (!pair.button || !pair.gameObject) {
            log::error("Stelle sicher, dass sowohl der Button als auch das GameObject zugewiesen sind.");
            continue;
        }
        // Overwrites any flag stored in the scene, so the first press always reverses what is
        // visible at the start.
        pair.isToggled = pair.gameObject->active_self();
        GameObject& button_object = pair.button->game_object();
        EventTrigger* trigger = button_object.get_component<EventTrigger>();
        if (!trigger) trigger = button_object.add_component<EventTrigger>();
        // The listener outlives nothing: it checks that this component still exists.
        Handle<SpecificToggleGameObject> self(this);
        // The lambda captures the index and not a reference to the pair, because a reference would
        // dangle if the vector reallocated; `Pressed` checks the index against the current size.
        ListenerId id = trigger->pointerDown.listeners.add([self, i] {
            if (SpecificToggleGameObject* s = self.get()) s->Pressed(i);
        });
        // Kept so that `on_destroy` can remove exactly this listener from a trigger that may live
        // longer than this component.
        registrations_.push_back({trigger, id});
    }
}

void SpecificToggleGameObject::on_destroy() {
    for (Registration& r : registrations_)
        if (EventTrigger* t = r.trigger.get()) t->pointerDown.listeners.remove(r.id);
    registrations_.clear();
}

void SpecificToggleGameObject::Pressed(size_t index) {
    if (index >= buttonGameObjectPairs.size()) return;
    ButtonGameObjectPair& pair = buttonGameObjectPairs[index];
    // An object active at the start has the flag true, so the first press writes false and the
    // second true. If something else hid it before the first press, that press writes false again
    // and nothing visible changes.
    if (GameObject* o = pair.gameObject.get()) o->set_active(!pair.isToggled);
    pair.isToggled = !pair.isToggled;
}

// SpecificToggleGameObjectOnHover -----------------------------------------------------------------

void SpecificToggleGameObjectOnHover::on_update() {
    const Selectable* selected = world().ui().selected();
    for (ButtonGameObjectPair& pair : buttonGameObjectPairs) {
        Button* button = pair.button.get();
        if (!button) continue;
        GameObject* target = pair.targetObject.get();
        if (!target) continue;
        // With nothing selected the pointer is null and matches no button, so every pair's target
        // that still exists gets hidden.
        const bool show = button->interactable && selected == button;
        // Only a change touches the object, so a steady frame runs no lifecycle.
        if (target->active_self() != show) target->set_active(show);
    }
}

void SpecificToggleGameObjectOnHover::on_pointer_enter(const PointerEvent& e) {
    log::info(std::string("Pointer über Button: ") + (e.target ? e.target->name() : std::string()));
}

void SpecificToggleGameObjectOnHover::on_pointer_exit(const PointerEvent& e) {
    log::info(std::string("Pointer verlässt Button: ") + (e.target ? e.target->name() : std::string()));
}

} // namespace cw
