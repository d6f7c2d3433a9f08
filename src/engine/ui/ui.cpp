#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/reflect.h"
#include "core/world.h"
#include "engine/input/input.h"

namespace cw {
namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the UTF-8 sequence that starts at s[i]; 0 where none starts (a stray continuation
// byte, a byte that never leads, a truncated sequence).
size_t sequence_length(std::string_view s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    if (b < 0x80) n = 1;
    else if (b >= 0xC2 && b <= 0xDF) n = 2;
    else if (b >= 0xE0 && b <= 0xEF) n = 3;
    else if (b >= 0xF0 && b <= 0xF4) n = 4;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if (!is_continuation(static_cast<unsigned char>(s[i + k]))) return 0;
    return n;
}

size_t code_points(std::string_view s) {
    size_t n = 0;
    for (char b : s) n += is_continuation(static_cast<unsigned char>(b)) ? 0 : 1;
    return n;
}

// Control characters (C0, DEL and C1) are not typed into a field.
bool is_control(std::string_view s, size_t i, size_t n) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (n == 1) return b < 0x20 || b == 0x7F;
    return n == 2 && b == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0;
}

void collect_selectables(const GameObject& o, std::vector<Selectable*>& out) {
    if (!o.active_in_hierarchy()) return;
    for (auto& c : o.components())
        if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->alive() && s->can_select()) out.push_back(s);
    for (const GameObject* child : o.children()) collect_selectables(*child, out);
}

} // namespace

// Calls and events ------------------------------------------------------------------------------

void PersistentCall::invoke(World& world) const {
    GameObject* o = object.get();
    if (!o) {
        log::warning("UI call " + call + ": its object is missing");
        return;
    }
    const size_t dot = call.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == call.size()) {
        log::warning("UI call \"" + call + "\" on " + o->path() + ": expected Type.Operation");
        return;
    }
    const std::string_view type_name(call.data(), dot);
    const std::string_view op_name = std::string_view(call).substr(dot + 1);
    const TypeInfo* type = world.types().find(type_name);
    if (!type || !type->is_instance) {
        log::warning("UI call " + call + " on " + o->path() + ": no component type " + std::string(type_name));
        return;
    }
    const auto* operation = type->operation(op_name);
    if (!operation) {
        log::warning("UI call " + call + " on " + o->path() + ": " + type->name + " has no operation " +
                     std::string(op_name));
        return;
    }
    for (auto& c : o->components()) {
        if (c->alive() && type->is_instance(*c)) {
            (*operation)(*c);
            return;
        }
    }
    log::warning("UI call " + call + ": no " + type->name + " on " + o->path());
}

void UiEvent::invoke(World& world) {
    if (running_ != kNotRunning) {
        if (running_ < calls.size()) {
            const PersistentCall& c = calls[running_];
            GameObject* o = c.object.get();
            log::warning("UI call " + c.call + " on " + (o ? o->path() : std::string("(missing)")) +
                         " fires the UI event that called it again; the repeat is skipped");
        } else {
            log::warning("A listener of a UI event fires that event again; the repeat is skipped");
        }
        return;
    }
    // By index: a call may add calls; those run too.
    for (running_ = 0; running_ < calls.size(); ++running_) calls[running_].invoke(world);
    listeners.raise();
    running_ = kNotRunning;
}

// Graphics --------------------------------------------------------------------------------------

void Image::set_fill_amount(float amount) {
    fillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

// Selectable controls ---------------------------------------------------------------------------

SelectionState Selectable::state() const {
    if (!can_select()) return SelectionState::Disabled;
    if (pressed_) return SelectionState::Pressed;
    if (is_selected()) return SelectionState::Selected;
    if (hovered_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

bool Selectable::is_selected() const { return world().ui().selected() == this; }

void Selectable::select() { world().ui().set_selected(this); }

void Selectable::on_enable() {
    hovered_ = false;
    pressed_ = false;
}

void Selectable::on_disable() {
    // The pointer's enter and press end with the control; so does its selection.
    hovered_ = false;
    pressed_ = false;
    UiSystem& ui = world().ui();
    if (ui.selected() == this) ui.set_selected(nullptr);
}

void Selectable::on_pointer_down(const PointerEvent& e) {
    if (e.button != 0) return;
    pressed_ = true;
    if (can_select()) select();
}

void Button::press() {
    if (!can_select()) return;
    onClick.invoke(world());
}

void InputField::focus() {
    if (!can_select()) return;
    UiSystem& ui = world().ui();
    select(); // ends editing in any other field
    if (InputField* other = ui.focused_.get(); other && other != this) other->unfocus();
    ui.focused_ = this;
    if (!focused_) {
        focused_ = true;
        after_caret_ = 0;
    }
}

void InputField::unfocus() {
    if (!focused_) return;
    focused_ = false;
    UiSystem& ui = world().ui();
    if (ui.focused_ == this) ui.focused_.reset();
    onEndEdit.raise(text);
}

void InputField::set_text(std::string value) {
    after_caret_ = 0;
    shown_in_clear_ = false;
    if (value == text) return;
    text = std::move(value);
    onValueChanged.raise(text);
}

void InputField::show_message(std::string message) {
    set_text(std::move(message));
    shown_in_clear_ = true;
}

size_t InputField::caret() const {
    size_t at = text.size() - std::min(after_caret_, text.size());
    while (at > 0 && at < text.size() && is_continuation(static_cast<unsigned char>(text[at]))) --at;
    return at;
}

void InputField::type(std::string_view utf8) {
    size_t at = caret();
    size_t count = code_points(text);
    bool changed = false;
    for (size_t i = 0; i < utf8.size();) {
        if (utf8[i] == '\b') {
            if (at > 0) {
                size_t from = at - 1;
                while (from > 0 && is_continuation(static_cast<unsigned char>(text[from]))) --from;
                text.erase(from, at - from);
                at = from;
                --count;
                changed = true;
            }
            ++i;
            continue;
        }
        const size_t n = sequence_length(utf8, i);
        if (n == 0) { // not UTF-8: the byte is dropped
            ++i;
            continue;
        }
        const bool full = characterLimit > 0 && count >= static_cast<size_t>(characterLimit);
        if (!full && !is_control(utf8, i, n)) {
            text.insert(at, utf8.data() + i, n);
            at += n;
            ++count;
            changed = true;
        }
        i += n;
    }
    after_caret_ = text.size() - at;
    if (!changed) return;
    shown_in_clear_ = false;
    onValueChanged.raise(text);
}

std::string InputField::display_text() const {
    if (contentType != ContentType::Password || shown_in_clear_) return text;
    std::string dots;
    const size_t n = code_points(text);
    dots.reserve(n * 3);
    for (size_t i = 0; i < n; ++i) dots += "\u2022";
    return dots;
}

void InputField::on_disable() {
    unfocus();
    Selectable::on_disable();
}

void InputField::on_pointer_down(const PointerEvent& e) {
    Selectable::on_pointer_down(e);
    if (e.button == 0) focus();
}

void Slider::set_value(float v) {
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    if (v == value) return;
    value = v;
    onValueChanged.raise(v);
}

// Event triggers --------------------------------------------------------------------------------

void EventTrigger::on_pointer_enter(const PointerEvent&) { pointerEnter.invoke(world()); }
void EventTrigger::on_pointer_exit(const PointerEvent&) { pointerExit.invoke(world()); }
void EventTrigger::on_pointer_down(const PointerEvent&) { pointerDown.invoke(world()); }
void EventTrigger::on_pointer_up(const PointerEvent&) { pointerUp.invoke(world()); }
void EventTrigger::on_pointer_click(const PointerEvent&) { pointerClick.invoke(world()); }

// The event system ------------------------------------------------------------------------------

void UiSystem::set_selected(Selectable* s) {
    if (s && !s->is_active_and_enabled()) return; // its on_disable would never clear it
    if (selected_.get() == s) return;
    selected_ = s;
    // Selecting another control ends editing, as a deselected field does.
    if (InputField* f = focused_.get(); f && f != s) f->unfocus();
}

void UiSystem::set_focused(InputField* f) {
    if (f) f->focus();
    else if (InputField* current = focused_.get()) current->unfocus();
}

void UiSystem::selectables(std::vector<Selectable*>& out) const {
    out.clear();
    for (const GameObject* root : world_.roots()) collect_selectables(*root, out);
}

namespace {
bool navigate(UiSystem& ui, Handle<Selectable> Selectable::*neighbour) {
    Selectable* current = ui.selected();
    if (!current) return false;
    Selectable* next = (current->*neighbour).get();
    if (!next || !next->can_select()) return false;
    next->select();
    return true;
}
} // namespace

bool UiSystem::navigate_up() { return navigate(*this, &Selectable::selectOnUp); }
bool UiSystem::navigate_down() { return navigate(*this, &Selectable::selectOnDown); }

void UiSystem::submit() {
    Selectable* s = selected();
    if (!s) return;
    if (auto* button = dynamic_cast<Button*>(s)) button->press();
    else if (auto* field = dynamic_cast<InputField*>(s)) field->focus();
}

void UiSystem::queue_click(GameObject* target) {
    if (target) queue_.push_back({Queued::click, target});
}
void UiSystem::queue_pointer_enter(GameObject* target) {
    if (target) queue_.push_back({Queued::enter, target});
}
void UiSystem::queue_pointer_exit(GameObject* target) {
    if (target) queue_.push_back({Queued::exit, target});
}
void UiSystem::queue_focus(GameObject* target) {
    if (target) queue_.push_back({Queued::focus, target});
}

bool UiSystem::deliver(GameObject& target, void (*hook)(Component&, const PointerEvent&), const PointerEvent& e) {
    if (!target.alive() || target.destroyed() || !target.active_in_hierarchy()) return false;
    const auto& components = target.components();
    // Components added by a hook get the next event, not this one.
    const size_t n = components.size();
    for (size_t i = 0; i < n && i < components.size(); ++i) {
        Component& c = *components[i];
        if (c.alive() && c.is_active_and_enabled()) hook(c, e);
    }
    return true;
}

void UiSystem::move_pointer_to(GameObject* target, const PointerEvent& e) {
    GameObject* old = hovered_.get();
    if (old == target) return; // already over it: no second enter
    hovered_ = target;
    if (old) {
        PointerEvent left = e;
        left.target = old;
        deliver(*old, &Hooks::pointer_exit, left); // dropped if it went inactive meanwhile
    }
    if (target) deliver(*target, &Hooks::pointer_enter, e);
}

void UiSystem::click(GameObject& target, const PointerEvent& e) {
    move_pointer_to(&target, e);
    if (!target.alive() || !target.active_in_hierarchy()) return;
    // A press elsewhere ends the current selection (and editing); a selectable control pressed
    // selects itself in its pointer-down step.
    Selectable* pressed = target.get_component<Selectable>();
    if (Selectable* current = selected(); current && current != pressed) set_selected(nullptr);
    if (!deliver(target, &Hooks::pointer_down, e)) return;
    if (!deliver(target, &Hooks::pointer_up, e)) return;
    deliver(target, &Hooks::pointer_click, e);
}

UiSystem::UiSystem(World& world) : world_(world) {
    world.input(); // the keys are read before the UI pointer in each frame
}

void UiSystem::frame_input() { dispatch(world_.input()); }

void UiSystem::dispatch(const Input& input) {
    if (!queue_.empty()) {
        // Events queued by the handlers below are delivered in the next input phase.
        work_.swap(queue_);
        PointerEvent e;
        e.position = input.mouse_position();
        for (const Queued& q : work_) {
            GameObject* target = q.target.get();
            if (!target || target->destroyed() || !target->active_in_hierarchy()) continue;
            e.target = target;
            switch (q.kind) {
            case Queued::click: click(*target, e); break;
            case Queued::enter: move_pointer_to(target, e); break;
            case Queued::exit:
                if (hovered_ == target) hovered_.reset();
                deliver(*target, &Hooks::pointer_exit, e);
                break;
            case Queued::focus: {
                auto* field = target->get_component<InputField>();
                if (!field)
                    log::warning("No input field to focus on " + target->path());
                else if (!field->can_select())
                    log::warning("The input field on " + target->path() + " cannot be focused");
                else
                    field->focus();
                break;
            }
            }
        }
        work_.clear();
    }

    const std::string& typed = input.typed_text();
    if (InputField* f = focused_.get(); f && f->can_select() && !typed.empty()) f->type(typed);
    // The backspace key, unless the front end already sent it as "\b" in the typed text.
    if (input.key_down(Key::backspace) && typed.find('\b') == std::string::npos)
        if (InputField* f = focused_.get(); f && f->can_select()) f->type("\b");
}

} // namespace cw
