/*
 * Computes the value of named actions from keys and fed controls and raises their events.
 * load_text() checks a whole JSON file before it touches the action set. Each frame dispatch()
 * picks one value for each enabled action, from its override or its bindings, and passes it to
 * apply(), which compares it with the stored value and raises what changed. Bindings are resolved
 * to a key or a value pointer on first use. Handlers run inside these calls and may add or remove
 * listeners, disable the action or add actions, so state is written before a raise and checked
 * again after it.
 */
#include "engine/input/input_actions.h"
#include "core/world.h"

#include <set>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "core/json_load.h"
#include "core/json_path.h"
#include "core/log.h"
#include "engine/input/input.h"

namespace cw {

// ActionEvent ---------------------------------------------------------------------------------

ListenerId ActionEvent::add(Fn fn) {
    // The counter is raised first, so the first token is 1 and 0 stays free to mean no listener.
    entries_.push_back(Entry{++last_token_, std::move(fn), 0});
    return last_token_;
}

void ActionEvent::remove(ListenerId token) {
    for (Entry& e : entries_) {
        // An entry already marked keeps its first removal number. Renumbering it would make it
        // look removed later, and a nested raise that should skip it would call it.
        if (e.token == token && e.removed_at == 0) {
            e.removed_at = ++removals_;
            break;
        }
    }
    // Erasing during a raise would shift the indexes raise() walks and could destroy the handler
    // that is running, so a nested removal only leaves its mark.
    if (depth_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.removed_at != 0; });
}

size_t ActionEvent::size() const {
    size_t n = 0;
    // Entries marked as removed may still be in the list while a raise runs, so they are not
    // counted.
    for (const Entry& e : entries_) n += e.removed_at == 0 ? 1 : 0;
    return n;
}

void ActionEvent::raise(const CallbackContext& context) {
    ++depth_;
    // The count is fixed before any handler runs, which keeps listeners added during this raise
    // out of it.
    const size_t count = entries_.size();
    const std::uint64_t began = removals_;
    for (size_t i = 0; i < count; ++i) {
        // Present when this raise began: not removed, or removed after it began.
        const Entry& e = entries_[i];
        // Example: a raise begins with removals_ at 0 and its first handler removes the third
        // listener, which gets number 1. This raise still calls it, as 1 is above 0. A raise
        // nested after the removal begins at 1 and skips it.
        if (e.removed_at != 0 && e.removed_at <= began) continue;
        e.fn(context);
    }
    --depth_;
    // Only the outermost raise erases the marked entries, when no loop further up still depends on
    // their indexes.
    if (depth_ == 0) std::erase_if(entries_, [](const Entry& e) { return e.removed_at != 0; });
}

// CallbackContext -----------------------------------------------------------------------------

float CallbackContext::read_float() const { return action.value().x; }
// The context refers to the action rather than holding a copy, so the readers return the value at
// the moment of the call. If an earlier handler disabled the action, later ones read zero.
glm::vec2 CallbackContext::read_vec2() const {
    const glm::vec4 v = action.value();
    return {v.x, v.y};
}
glm::vec3 CallbackContext::read_vec3() const {
    const glm::vec4 v = action.value();
    return {v.x, v.y, v.z};
}
glm::quat CallbackContext::read_quat() const {
    const glm::vec4 v = action.value();
    if (v == glm::vec4(0.0f)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f); // no pose yet: identity
    return glm::quat(v.w, v.x, v.y, v.z);                             // stored x, y, z, w
}

// InputAction ---------------------------------------------------------------------------------

namespace {
bool at_rest(const glm::vec4& v) { return v == glm::vec4(0.0f); }
} // namespace

void InputAction::disable() {
    if (!enabled_) return;
    // Cleared before the event, so a canceled handler that calls disable() again returns at once
    // instead of raising a second time.
    enabled_ = false;
    const bool running = phase_ == ActionPhase::started || phase_ == ActionPhase::performed;
    // Zeroed before the raise, so canceled handlers already read the rest value. The phase was
    // taken first to know whether something was running.
    value_ = glm::vec4(0.0f);
    // Pass-through actions have no canceled event; they stay in performed after a change and go
    // back to waiting silently.
    if (running && type_ != ActionType::pass_through) {
        phase_ = ActionPhase::canceled;
        canceled.raise(CallbackContext{*this, ActionPhase::canceled});
    }
    phase_ = ActionPhase::waiting;
}

// Only stores the value. While it is set, dispatch() uses it in place of all bindings, every
// frame; after clear_override() the next dispatch reads the bindings again and raises whatever
// change results.
void InputAction::set_override(glm::vec4 value) {
    has_override_ = true;
    override_ = value;
}

void InputAction::clear_override() {
    has_override_ = false;
    override_ = glm::vec4(0.0f);
}

// Each case stores value and phase before raising, so handlers see the new state, and returns
// early when nothing changed. It is called every frame, so that early return is what keeps a held
// control from repeating its events.
void InputAction::apply(glm::vec4 v) {
    switch (type_) {
    case ActionType::button: {
        // The length turns any control into a press: a trigger at 0.6 counts as pressed, one at
        // 0.4 as released.
        const bool pressed = glm::length(v) >= 0.5f;
        if (pressed == is_pressed()) return;
        if (pressed) {
            // Stores a full 1 instead of the analog amount; is_pressed() compares this with 0.5.
            value_ = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
            phase_ = ActionPhase::started;
            started.raise(CallbackContext{*this, ActionPhase::started});
            // A started handler may have disabled the action (which cancels the press).
            if (phase_ != ActionPhase::started || !enabled_) return;
            phase_ = ActionPhase::performed;
            performed.raise(CallbackContext{*this, ActionPhase::performed});
        } else {
            value_ = glm::vec4(0.0f);
            phase_ = ActionPhase::canceled;
            canceled.raise(CallbackContext{*this, ActionPhase::canceled});
            // Goes back to waiting only if no handler changed the phase in the meantime.
            if (phase_ == ActionPhase::canceled) phase_ = ActionPhase::waiting;
        }
        return;
    }
    case ActionType::value: {
        // The comparison is exact: a stick held at (0.7, 0) performs once, and any difference
        // performs again.
        if (v == value_) return;
        // Has to be read before value_ is overwritten, since it decides whether started is due.
        const bool was_rest = at_rest(value_);
        value_ = v;
        if (at_rest(v)) {
            phase_ = ActionPhase::canceled;
            canceled.raise(CallbackContext{*this, ActionPhase::canceled});
            if (phase_ == ActionPhase::canceled) phase_ = ActionPhase::waiting;
            return;
        }
        // From (0, 0) to (0.5, 0) raises started and performed, on to (0.7, 0) only performed, and
        // back to (0, 0) only canceled.
        if (was_rest) {
            phase_ = ActionPhase::started;
            started.raise(CallbackContext{*this, ActionPhase::started});
            // Both tests are needed: a started handler that disables the action and enables it
            // again leaves enabled_ true, but the phase is then waiting and performed must not
            // follow.
            if (phase_ != ActionPhase::started || !enabled_) return;
        }
        phase_ = ActionPhase::performed;
        performed.raise(CallbackContext{*this, ActionPhase::performed});
        return;
    }
    case ActionType::pass_through:
        // There is no rest value here: a change to zero is performed like any other.
        if (v == value_) return;
        value_ = v;
        phase_ = ActionPhase::performed;
        performed.raise(CallbackContext{*this, ActionPhase::performed});
        return;
    }
}

// InputActions --------------------------------------------------------------------------------

namespace {

constexpr std::string_view kKeyboard = "<Keyboard>/";

// The spellings match those load_text() accepts, so an error message quotes the type as the file
// writes it.
const char* type_word(ActionType t) {
    switch (t) {
    case ActionType::button: return "button";
    case ActionType::value: return "value";
    case ActionType::pass_through: return "passThrough";
    }
    return "?";
}

// Holds one checked action until the whole list has been read, so an error in a later action
// leaves the existing set unchanged.
struct Parsed {
    std::string name;
    ActionType type;
    std::vector<ActionBinding> bindings;
};

} // namespace

bool InputActions::load(const std::filesystem::path& file) {
    std::string text, error;
    if (!read_json_bytes(file, JsonKind::input_actions, text, error)) {
        log::error("Input actions file " + file.string() + ": " + error + "; no action is loaded from it");
        return false;
    }
    return load_text(text, file.string());
}

bool InputActions::load_text(const std::string& text, const std::string& label) {
    using nlohmann::json;
    // Logs and returns false, so that each check below can report and leave in one statement.
    auto fail = [&](const std::string& what) {
        log::error("Input actions file " + label + ": " + what + "; no action is loaded from it");
        return false;
    };

    JsonDocument read = parse_json(text, JsonKind::input_actions);
    if (!read.ok()) return fail(read.error);
    const json& doc = read.value;
    if (!doc.is_object()) return fail("expected an object with \"actions\"");
    // Checked before the list is looked up, so a misspelled "action" is reported as an unknown
    // field rather than as a missing "actions".
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "actions") return fail("unknown field \"" + json_excerpt(it.key()) + "\"");
    auto list = doc.find("actions");
    const JsonPath actions = JsonPath::of("actions");
    if (list == doc.end()) return fail(actions.field() + " is missing");
    if (!list->is_array()) return fail(actions.field() + ": expected a list");

    std::vector<Parsed> parsed;
    // Catches repeats within this file only. A name that exists from an earlier load is not an
    // error; it is updated at the end.
    std::set<std::string, std::less<>> seen;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& a = (*list)[i];
        // Errors name the action by its place in the list until its name is read, then by name.
        std::string where = JsonPath::of("actions", i).str();
        // Captures the location text by reference, so errors after the name is read use the name
        // without a new lambda.
        auto fail_at = [&](const JsonPath& field, const std::string& what) {
            return fail(field.line(where, what));
        };
        if (!a.is_object()) return fail(where + ": expected an object");
        auto name = a.find("name");
        if (name == a.end() || !name->is_string() || name->get<std::string>().empty())
            return fail_at(JsonPath::of("name"), "expected the action's name");
        Parsed p;
        p.name = name->get<std::string>();
        where = "action \"" + p.name + "\"";
        if (!seen.insert(p.name).second) return fail_at(JsonPath::of("name"), "defined twice");
        for (auto it = a.begin(); it != a.end(); ++it)
            if (it.key() != "name" && it.key() != "type" && it.key() != "bindings")
                return fail(where + ": unknown field \"" + it.key() + "\"");

        auto type = a.find("type");
        if (type == a.end()) return fail_at(JsonPath::of("type"), "missing");
        // A type that is not a string becomes empty text, matches none of the words and ends in
        // the same error as an unknown word.
        const std::string t = type->is_string() ? type->get<std::string>() : std::string();
        if (t == "button") p.type = ActionType::button;
        else if (t == "value") p.type = ActionType::value;
        else if (t == "passThrough") p.type = ActionType::pass_through;
        else return fail_at(JsonPath::of("type"), "expected \"button\", \"value\" or \"passThrough\"");

        auto bindings = a.find("bindings");
        if (bindings == a.end()) return fail_at(JsonPath::of("bindings"), "missing");
        // The list must be present but may be empty; such an action rests at zero unless it is
        // overridden.
        if (!bindings->is_array()) return fail_at(JsonPath::of("bindings"), "expected a list");
        for (size_t j = 0; j < bindings->size(); ++j) {
            const json& b = (*bindings)[j];
            const JsonPath binding = JsonPath::of("bindings", j);
            // A composite's part is named after the quoted binding: field "bindings[0]".up
            auto fail_part = [&](const std::string& key, const std::string& what) {
                return fail(where + ", " + binding.field() + "." + key + ": " + what);
            };
            if (b.is_string()) {
                if (b.get<std::string>().empty()) return fail_at(binding, "empty control path");
                // The empty composite marks a plain binding, which dispatch() compares by strength
                // instead of adding it to a vector.
                p.bindings.push_back({b.get<std::string>(), ""});
                continue;
            }
            if (!b.is_object()) return fail_at(binding, "expected a control path or a composite");
            auto kind = b.find("composite");
            if (kind == b.end() || !kind->is_string() || kind->get<std::string>() != "2DVector")
                return fail_part("composite", "expected \"2DVector\"");
            if (p.type != ActionType::value)
                return fail_at(binding, std::string("a 2DVector composite needs a \"value\" action, not \"") +
                                            type_word(p.type) + "\"");
            // One part is enough: left and right alone make a horizontal axis. Each part becomes
            // its own binding, with nothing to tell which composite it came from.
            size_t parts = 0;
            for (auto it = b.begin(); it != b.end(); ++it) {
                if (it.key() == "composite") continue;
                if (it.key() != "up" && it.key() != "down" && it.key() != "left" && it.key() != "right")
                    return fail_at(binding, "unknown part \"" + it.key() + "\" (up, down, left, right)");
                if (!it->is_string() || it->get<std::string>().empty())
                    return fail_part(it.key(), "expected a control path");
                ++parts;
            }
            if (parts == 0) return fail_at(binding, "a 2DVector composite needs up, down, left or right");
            // In the order up, down, left, right, whatever the file's order.
            for (const char* part : {"up", "down", "left", "right"})
                if (auto it = b.find(part); it != b.end()) p.bindings.push_back({it->get<std::string>(), part});
        }
        parsed.push_back(std::move(p));
    }

    // Everything read: take it over. An action that already exists keeps its object (references
    // and registered handlers stay valid) and gets the file's type and bindings.
    for (Parsed& p : parsed) {
        // Enabled state, current value and override are kept too. The new bindings start
        // unresolved, so the next dispatch looks up their controls.
        if (InputAction* existing = find(p.name)) {
            existing->type_ = p.type;
            existing->bindings_ = std::move(p.bindings);
        } else {
            InputAction& a = add(p.name, p.type);
            a.bindings_ = std::move(p.bindings);
        }
    }
    return true;
}

InputAction* InputActions::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

InputAction& InputActions::add(std::string name, ActionType type) {
    actions_.push_back(std::make_unique<InputAction>(std::move(name), type));
    // The action lives behind a unique_ptr, so this reference and the pointer in by_name_ stay
    // valid when the vector grows.
    InputAction& a = *actions_.back();
    by_name_.emplace(a.name(), &a);
    return a;
}

// Writes into the same map node that resolved bindings point to, so they see the new value at the
// next dispatch. Feeding and resolving may come in either order, as each creates the entry if it
// is not there.
void InputActions::set_control(const std::string& path, glm::vec4 value) { controls_[path] = value; }

glm::vec4* InputActions::control_slot(const std::string& path) { return &controls_[path]; }

// Reading does not create an entry; a path that was neither fed nor resolved gives zero.
glm::vec4 InputActions::control(const std::string& path) const {
    auto it = controls_.find(path);
    return it == controls_.end() ? glm::vec4(0.0f) : it->second;
}

// Fills the mutable fields of a const binding. Afterwards either key is a real key or control
// points to a value, which dispatch() relies on when it dereferences the pointer.
// "<Keyboard>/space" gets Key::space; a "<Keyboard>/" path with an unknown key name falls through
// to the controls.
void InputActions::resolve(const ActionBinding& b) {
    b.resolved = true;
    if (b.path.starts_with(kKeyboard))
        if (auto k = key_from_name(std::string_view(b.path).substr(kKeyboard.size()))) b.key = *k;
    // Map nodes stay put, so the binding can keep a pointer to its control's value.
    if (b.key == Key::none) b.control = &controls_[b.path];
    // Up is positive y and right positive x. A plain binding keeps the zero direction, which is
    // not used for it.
    if (b.composite == "up") b.direction = {0.0f, 1.0f};
    else if (b.composite == "down") b.direction = {0.0f, -1.0f};
    else if (b.composite == "left") b.direction = {-1.0f, 0.0f};
    else if (b.composite == "right") b.direction = {1.0f, 0.0f};
}

InputActions::InputActions(World& world) : world_(&world) {
    world.input(); // the keys are read before the actions in each frame
}

void InputActions::frame_input() {
    // A set made with the default constructor has no world, so this does nothing and its owner
    // calls dispatch() directly.
    if (world_) dispatch(world_->input());
}

void InputActions::dispatch(const Input& keyboard) {
    // By index: a handler may add actions.
    for (size_t i = 0; i < actions_.size(); ++i) {
        InputAction& a = *actions_[i];
        if (!a.enabled()) continue;
        glm::vec4 v(0.0f);
        if (a.has_override_) {
            v = a.override_;
        } else {
            // Starts below any length, so the first plain binding is taken even at zero. After
            // that only a strictly stronger one replaces it, and equal ones leave the earlier in
            // place.
            float best = -1.0f;
            glm::vec2 composite(0.0f);
            bool has_composite = false;
            // No handler runs inside this loop; events are raised in apply() after it, so the
            // bindings cannot change while they are being walked.
            for (const ActionBinding& b : a.bindings()) {
                if (!b.resolved) resolve(b);
                const glm::vec4 c = b.key != Key::none ? glm::vec4(keyboard.key(b.key) ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f)
                                                       : *b.control;
                if (!b.composite.empty()) {
                    has_composite = true;
                    // All parts of the action add into one vector: opposite keys cancel out, and
                    // up with right gives (1, 1), which is shortened to about (0.71, 0.71) below.
                    // With two composites, two "up" keys together give length 2 and end at 1.
                    composite += b.direction * glm::length(c);
                    continue;
                }
                const float m = glm::length(c);
                if (m > best) best = m, v = c;
            }
            if (has_composite) {
                // Diagonals are normalised, so two keys never make a vector longer than 1.
                if (glm::length(composite) > 1.0f) composite = glm::normalize(composite);
                const glm::vec4 c(composite, 0.0f, 0.0f);
                // The composite competes with the plain bindings as a single control and loses a
                // tie: a stick at full length 1 wins over a key. Without plain bindings best is
                // still -1, so even a zero composite is taken.
                if (glm::length(c) > best) v = c;
            }
        }
        // Buttons read 0 or 1; sticks are 2D values.
        if (a.type() == ActionType::value) v.z = v.w = 0.0f;
        a.apply(v);
    }
}

} // namespace cw
