// The input-action system: named actions (assets/input/actions.json) bound to gamepad, keyboard
// and XR-controller controls, with "started", "performed" and "canceled" events.
//
//   button:      press -> started, then performed; release -> canceled
//   value:       leaves rest -> started and performed; each further change -> performed;
//                back to rest -> canceled
//   pass-through (poses): each change -> performed
//
// Components keep their handlers on these events with InputBindings (engine/input/
// input_bindings.h), which connect while the component is enabled. Events are raised in the
// world's input phase, between frames.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>

#include "core/event.h"
#include "core/world.h"
#include "engine/input/input.h"

namespace cw {

class Input;
class InputAction;

enum class ActionType { button, value, pass_through };
enum class ActionPhase { waiting, started, performed, canceled };

struct CallbackContext {
    const InputAction& action;
    ActionPhase phase;
    float read_float() const;
    glm::vec2 read_vec2() const;
    glm::quat read_quat() const;
    glm::vec3 read_vec3() const;
};

// One of the three events of an action: an ordered list of listeners, called in the order added.
// add() hands out a token, the listener's identity for remove(); tokens are never reused within
// one event, so adding the same handler twice calls it twice and each token removes its own. A
// listener removed while the event is being raised is still called in that raise if it was
// present when the raise began (a raise nested in a handler begins after the removal and skips
// it); a listener added during a raise is first called by the next raise (the rule of
// core/event.h).
class ActionEvent {
public:
    using Fn = std::function<void(const CallbackContext&)>;

    ListenerId add(Fn fn);
    // Removes the listener of `token`; a token already removed, or 0, removes nothing.
    void remove(ListenerId token);
    size_t size() const;
    void raise(const CallbackContext& context);

private:
    struct Entry {
        ListenerId token;
        Fn fn;
        std::uint64_t removed_at = 0; // 0: present; else the removal's sequence number
    };
    // A deque keeps entries in place when entries are added during a raise; removed entries are
    // erased only once no raise is running.
    std::deque<Entry> entries_;
    ListenerId last_token_ = 0;
    std::uint64_t removals_ = 0;
    int depth_ = 0;
};

struct ActionBinding {
    std::string path;       // "<Keyboard>/space", "<Gamepad>/buttonSouth", "<XRController>{RightHand}/primaryButton"
    std::string composite;  // for 2D keyboard composites: "up", "down", "left", "right"; else empty

    // Resolved once, on the first dispatch, so that a frame looks nothing up by name.
    mutable bool resolved = false;
    mutable Key key = Key::none;                 // a keyboard key, or none
    mutable const glm::vec4* control = nullptr;  // else the value a front end feeds
    mutable glm::vec2 direction{0.0f};           // a composite part's direction
};

class InputAction {
public:
    InputAction(std::string name, ActionType type) : name_(std::move(name)), type_(type) {}

    const std::string& name() const { return name_; }
    ActionType type() const { return type_; }
    const std::vector<ActionBinding>& bindings() const { return bindings_; }
    void add_binding(ActionBinding b) { bindings_.push_back(std::move(b)); }

    ActionEvent started, performed, canceled;

    bool enabled() const { return enabled_; }
    void enable() { enabled_ = true; }
    void disable(); // cancels a running press or value

    // Current value: buttons read 0 or 1 in x; sticks x, y; poses rotation or position.
    glm::vec4 value() const { return value_; }
    bool is_pressed() const { return type_ == ActionType::button && value_.x >= 0.5f; }
    ActionPhase phase() const { return phase_; }

    // Sets the value directly, past any dead zone or processor (the headless script); takes
    // effect, with its events, in the next input phase. A button: 1 pressed, 0 released.
    void set_override(glm::vec4 value);
    void clear_override();

private:
    friend class InputActions;
    void apply(glm::vec4 value); // raise the events for a new value

    std::string name_;
    ActionType type_;
    std::vector<ActionBinding> bindings_;
    bool enabled_ = true;
    glm::vec4 value_{0.0f, 0.0f, 0.0f, 0.0f};
    ActionPhase phase_ = ActionPhase::waiting;
    bool has_override_ = false;
    glm::vec4 override_{0.0f};
};

// A field that references an action by its name in actions.json.
struct InputActionRef {
    std::string name;
    InputAction* action = nullptr;
    InputAction* operator->() const { return action; }
    explicit operator bool() const { return action != nullptr; }
};

class InputActions : public WorldService {
public:
    InputActions() = default;
    // Dispatched in the world's input phase, after the keys.
    explicit InputActions(World& world);
    int frame_order() const override { return 10; }
    bool goes_before_objects() const override { return false; }
    void frame_input() override;

    // Loads the actions file; returns false after logging an error naming file and field.
    bool load(const std::filesystem::path& file);
    // The same for text already read; `label` names the file in messages.
    bool load_text(const std::string& text, const std::string& label);
    InputAction* find(std::string_view name) const;
    const std::vector<std::unique_ptr<InputAction>>& all() const { return actions_; }
    InputAction& add(std::string name, ActionType type); // for tests and code-built set-ups

    // Control values fed by front ends ("<Gamepad>/buttonSouth" -> 1, "<XRController>{RightHand}/
    // devicePosition" -> x y z). Keyboard controls ("<Keyboard>/" + a key name) are read from the
    // keyboard itself; every other path, "<Keyboard>/" stand-ins for poses included, reads these.
    void set_control(const std::string& path, glm::vec4 value);
    glm::vec4 control(const std::string& path) const;
    // Where the value fed for `path` lives, for a front end that feeds it every frame: looked up
    // once, then written through the pointer (it stays valid while this set lives).
    glm::vec4* control_slot(const std::string& path);

    // The input phase: computes each enabled action's value from its bindings or override and
    // raises the events of the changes, in the order of the actions file.
    void dispatch(const Input& keyboard);

private:
    void resolve(const ActionBinding& binding);

    std::vector<std::unique_ptr<InputAction>> actions_;
    // The actions by name, so that loading and resolving references stay fast with many actions;
    // a name added twice finds its first action.
    std::map<std::string, InputAction*, std::less<>> by_name_;
    std::map<std::string, glm::vec4, std::less<>> controls_;
    World* world_ = nullptr;
};

inline InputActions& World::actions() { return service<InputActions>(); }

} // namespace cw
