// Small reactions that switch scene objects on and off: from UI buttons, input actions, trigger
// zones, keys, other objects' flags, UI presses and the UI selection. Every reference is set in
// the scene; "toggle" sets an object's own active flag to the opposite of its current own flag.
#pragma once

#include <vector>

#include "core/component.h"
#include "core/event.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "engine/input/input_bindings.h"

namespace cw {

class Button;
class Collider;
class EventTrigger;
template <class T>
class RecordFields;

// A UI button's target: each call toggles `objectToDeActivate` (a second click shows it again).
class ActivateGameobjectButton : public Component {
public:
    ObjectRef objectToDeActivate;
    void DeActivateObject();
};

// The "performed" event of `selectAction` toggles `targetObject`.
class ActivateObjectOnButtonPress : public Component {
public:
    ObjectRef targetObject;
    InputActionRef selectAction;

protected:
    void on_enable() override;

private:
    void Performed(const CallbackContext&);
    InputBindings input_{*this, {{selectAction, &InputAction::performed, &ActivateObjectOnButtonPress::Performed}}};
};

// The "performed" event of `toggleAction` toggles `targetObject`.
class ToggleObjectOnInputAction : public Component {
public:
    ObjectRef targetObject;
    InputActionRef toggleAction;

protected:
    void on_enable() override;

private:
    void Performed(const CallbackContext&);
    InputBindings input_{*this, {{toggleAction, &InputAction::performed, &ToggleObjectOnInputAction::Performed}}};
};

// A zone (a trigger collider on this object) that shows `pizzaObject` when a collider tagged
// `targetTag` enters; it never hides it again.
class ActivateOnTrigger : public Component {
public:
    std::string targetTag = "QuestP";
    ObjectRef pizzaObject;

protected:
    void on_trigger_enter(Collider& other) override;
};

// A zone that shows `targetObject` when any collider enters and hides it when one leaves.
class ActivationController : public Component {
public:
    ObjectRef targetObject;

protected:
    void on_trigger_enter(Collider&) override;
    void on_trigger_exit(Collider&) override;
};

// A zone that shows `TextObject` on enter and on every physics step a collider stays (so it comes
// back if something else hid it), and hides it on exit.
class ActivationText : public Component {
public:
    ObjectRef TextObject;

protected:
    void on_trigger_enter(Collider&) override;
    void on_trigger_stay(Collider&) override;
    void on_trigger_exit(Collider&) override;
};

// Every frame: while `erstesGameObject` is active, `zweitesGameObject` is kept hidden (it is never
// shown from here).
class AktivierungsSkript : public Component {
public:
    ObjectRef erstesGameObject;
    ObjectRef zweitesGameObject;

protected:
    void on_update() override;
};

// A desktop key that toggles an info panel with its lamp icon and a second panel, blocked while
// the other lamp `otherLampToDeactivate` is on.
class ToggleGameObject : public Component {
public:
    ObjectRef targetObject;
    ObjectRef lampIcon;
    ObjectRef otherInfoToDeactivate;
    ObjectRef otherLampToDeactivate;
    Key toggleKey = Key::space;

protected:
    void on_update() override;
};

// Two objects that show in turn: from the first frame on `gameObject2` shows exactly while
// `gameObject1` is hidden, following changes of `gameObject1`'s own flag.
class ToggleObjects : public Component {
public:
    ObjectRef gameObject1;
    ObjectRef gameObject2;

protected:
    void on_start() override;
    void on_update() override;

private:
    bool remembered_ = false; // gameObject1's own flag when last seen
};

// The key "f" fires the click event of the button on this object, as a click would.
class triggerButtonWithKey : public Component {
protected:
    void on_create() override;
    void on_update() override;

private:
    Handle<Button> button_;
};

// Pressing a pair's button (the press itself, not a completed click) toggles the pair's object.
// The pair's stored flag `isToggled`, taken from the object on the first frame, decides what the
// press does, not the object's state at the time.
class SpecificToggleGameObject : public Component {
public:
    struct ButtonGameObjectPair {
        Handle<Button> button;
        ObjectRef gameObject;
        bool isToggled = false;
        static void describe(RecordFields<ButtonGameObjectPair>& r);
    };
    std::vector<ButtonGameObjectPair> buttonGameObjectPairs;

protected:
    void on_start() override;
    void on_destroy() override;

private:
    void Pressed(size_t pair);
    struct Registration {
        Handle<EventTrigger> trigger;
        ListenerId id;
    };
    std::vector<Registration> registrations_;
};

// Every frame each pair's `targetObject` shows exactly while its button is interactable and is
// the UI's current selection (pointer press or controller navigation, not mere hovering). Pointer
// enter and exit on this component's own UI element are logged.
class SpecificToggleGameObjectOnHover : public Component {
public:
    struct ButtonGameObjectPair {
        Handle<Button> button;
        ObjectRef targetObject;
        static void describe(RecordFields<ButtonGameObjectPair>& r);
    };
    std::vector<ButtonGameObjectPair> buttonGameObjectPairs;

protected:
    void on_update() override;
    void on_pointer_enter(const PointerEvent& e) override;
    void on_pointer_exit(const PointerEvent& e) override;
};

} // namespace cw
