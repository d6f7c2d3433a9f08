/*
 * Keeps the keyboard and mouse state of one frame and translates between key names and keys.
 * Device events are only appended by the queue functions; begin_frame() clears the previous
 * frame's edges and replays the queue in order, and the queries then read that result until the
 * next begin_frame(). Key names go through one table that is built on first use and serves both
 * directions. The queue functions drop keys and buttons outside their range, which lets
 * begin_frame() index its state unchecked.
 */
#include "engine/input/input.h"

#include <array>
#include <cctype>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

namespace cw {
namespace {

constexpr size_t kKeyCount = static_cast<size_t>(Key::count);

// Heterogeneous lookup: names are found by string_view without building a string.
struct NameHash {
    using is_transparent = void;
    // A std::string key converts to a view here, so a stored name and a searched view with the
    // same characters hash alike, as the transparent lookup requires.
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Canonical names, indexed by key.
struct NameTable {
    std::array<std::string, kKeyCount> canonical;
    std::unordered_map<std::string, Key, NameHash, std::equal_to<>> lookup; // lower-case names and aliases

    void set(Key k, std::string name) {
        // emplace keeps an existing entry, so the first key registered under a name wins. For a
        // name without spaces the second emplace below therefore changes nothing.
        lookup.emplace(name, k);
        // The same name without spaces ("left shift" -> "leftshift", "page up" -> "pageup").
        std::string joined;
        for (char c : name)
            if (c != ' ') joined += c;
        lookup.emplace(joined, k);
        // Moved last, because the lookups above still read the name. The spaced form is what
        // key_name() returns: "left shift", not "leftshift".
        canonical[static_cast<size_t>(k)] = std::move(name);
    }
    // Adds one exact spelling for reading and leaves the canonical name alone. It must be lower
    // case because key_from_name() lowers its input before searching; an upper-case alias would
    // not be found.
    void alias(Key k, const std::string& name) { lookup.emplace(name, k); } // lower case

    NameTable() {
        set(Key::none, "none");
        // Relies on a to z being consecutive in Key: i = 2 gives Key::c and "c".
        for (int i = 0; i < 26; ++i) {
            Key k = static_cast<Key>(static_cast<int>(Key::a) + i);
            set(k, std::string(1, static_cast<char>('a' + i)));
        }
        // The digit row and the number pad are each consecutive in Key, so one offset serves both.
        // For i = 5, "5" is the digit key, while "[5]" and "keypad5" are the pad key.
        for (int i = 0; i < 10; ++i) {
            const std::string d(1, static_cast<char>('0' + i));
            Key digit = static_cast<Key>(static_cast<int>(Key::alpha0) + i);
            Key pad = static_cast<Key>(static_cast<int>(Key::keypad0) + i);
            set(digit, d);
            alias(digit, "alpha" + d);  // KeyCode.Alpha5
            alias(digit, "digit" + d);  // Key.Digit5
            set(pad, "keypad" + d);     // also KeyCode.Keypad5
            alias(pad, "[" + d + "]");  // Input.GetKey("[5]")
            alias(pad, "numpad" + d);   // <Keyboard>/numpad5
        }
        struct Pad {
            Key k;
            const char* word;
            const char* symbol;
        };
        // Plus, for example, becomes readable as "keypad plus", "keypadplus", "numpadplus" and
        // "[+]".
        for (const Pad& p : {Pad{Key::keypad_enter, "enter", "enter"}, Pad{Key::keypad_plus, "plus", "+"},
                             Pad{Key::keypad_minus, "minus", "-"}, Pad{Key::keypad_multiply, "multiply", "*"},
                             Pad{Key::keypad_divide, "divide", "/"}, Pad{Key::keypad_period, "period", "."}}) {
            set(p.k, std::string("keypad ") + p.word);
            alias(p.k, std::string("numpad") + p.word);
            alias(p.k, std::string("[") + p.symbol + "]");
        }

        set(Key::return_, "return");
        // Plain "enter" means the main return key; the one on the pad needs "keypad enter",
        // "numpadenter" or "[enter]".
        alias(Key::return_, "enter");
        set(Key::space, "space");
        alias(Key::space, " ");
        set(Key::backspace, "backspace");
        set(Key::escape, "escape");
        alias(Key::escape, "esc");
        set(Key::tab, "tab");
        set(Key::delete_, "delete");
        set(Key::insert, "insert");
        set(Key::home, "home");
        set(Key::end, "end");
        set(Key::page_up, "page up");
        set(Key::page_down, "page down");

        set(Key::up, "up");
        set(Key::down, "down");
        set(Key::left, "left");
        set(Key::right, "right");
        alias(Key::up, "uparrow");
        alias(Key::down, "downarrow");
        alias(Key::left, "leftarrow");
        alias(Key::right, "rightarrow");

        struct Sym {
            Key k;
            const char* name;
            const char* symbol;
        };
        for (const Sym& s : {Sym{Key::equals, "equals", "="}, Sym{Key::minus, "minus", "-"},
                             Sym{Key::comma, "comma", ","}, Sym{Key::period, "period", "."},
                             Sym{Key::slash, "slash", "/"}, Sym{Key::backslash, "backslash", "\\"},
                             Sym{Key::semicolon, "semicolon", ";"}, Sym{Key::quote, "quote", "'"},
                             Sym{Key::left_bracket, "left bracket", "["},
                             Sym{Key::right_bracket, "right bracket", "]"},
                             Sym{Key::backquote, "backquote", "`"}}) {
            set(s.k, s.name);
            // The symbol is for reading only: "," finds the comma key, but key_name() gives
            // "comma".
            alias(s.k, s.symbol);
        }

        set(Key::left_shift, "left shift");
        set(Key::right_shift, "right shift");
        set(Key::left_ctrl, "left ctrl");
        set(Key::right_ctrl, "right ctrl");
        set(Key::left_alt, "left alt");
        set(Key::right_alt, "right alt");
        alias(Key::left_ctrl, "leftcontrol");
        alias(Key::right_ctrl, "rightcontrol");
        // The spaced spelling needs its own entry, since alias() does not derive joined forms as
        // set() does.
        alias(Key::left_ctrl, "left control");
        alias(Key::right_ctrl, "right control");

        for (int i = 1; i <= 12; ++i)
            set(static_cast<Key>(static_cast<int>(Key::f1) + i - 1), "f" + std::to_string(i));
    }
};

// A function-local static is built on the first call, so lookups work even while other globals are
// still being constructed. Afterwards the table is only read.
const NameTable& names() {
    static const NameTable table;
    return table;
}

} // namespace

std::optional<Key> key_from_name(std::string_view name) {
    // Lower-cased on the stack: the input phase looks names up every frame and allocates nothing.
    char buffer[32];
    // A name of exactly 32 characters still fits: the view below carries the length, so no
    // terminator is stored.
    if (name.size() > sizeof(buffer)) return std::nullopt; // longer than any key name
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (size_t i = 0; i < name.size(); ++i)
        buffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    const auto& table = names().lookup;
    auto it = table.find(std::string_view(buffer, name.size()));
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// The view points into the static table, so it stays valid without a copy. Key::count and anything
// above it give an empty view.
std::string_view key_name(Key key) {
    const size_t i = static_cast<size_t>(key);
    if (i >= kKeyCount) return {};
    return names().canonical[i];
}

// The name "none" does resolve, to Key::none, but queue_key() drops that key, so its bit stays
// clear and the result is false.
bool Input::key(std::string_view name) const {
    auto k = key_from_name(name);
    return k && key(*k);
}
bool Input::key_down(std::string_view name) const {
    auto k = key_from_name(name);
    return k && key_down(*k);
}
bool Input::key_up(std::string_view name) const {
    auto k = key_from_name(name);
    return k && key_up(*k);
}

// The range test must come first: && stops there, so a button such as -1 or 3 reads false without
// touching the array.
bool Input::mouse_button(int button) const { return button >= 0 && button < 3 && buttons_[button]; }
bool Input::mouse_button_down(int button) const { return button >= 0 && button < 3 && buttons_down_[button]; }
bool Input::mouse_button_up(int button) const { return button >= 0 && button < 3 && buttons_up_[button]; }

// Names must match exactly, including case, unlike key names. A frame's movement of 25 pixels
// reads as 2.5.
float Input::axis(std::string_view name) const {
    if (name == "Mouse X") return mouse_delta_.x * 0.1f;
    if (name == "Mouse Y") return mouse_delta_.y * 0.1f;
    if (name == "Mouse ScrollWheel") return scroll_ * 0.1f;
    return 0.0f;
}

void Input::queue_key(Key k, bool down) {
    // begin_frame() uses the key as a bitset index without checking it, so values outside the real
    // keys have to stop here.
    if (k == Key::none || k >= Key::count) return;
    Event e{};
    e.kind = Event::key_event;
    e.k = k;
    e.down = down;
    queue_.push_back(std::move(e));
}

void Input::queue_mouse_button(int button, bool down) {
    // Guards the three-element button arrays that begin_frame() indexes directly.
    if (button < 0 || button >= 3) return;
    Event e{};
    e.kind = Event::button_event;
    e.button = button;
    e.down = down;
    queue_.push_back(std::move(e));
}

void Input::queue_mouse_move(float dx, float dy) {
    Event e{};
    e.kind = Event::move_event;
    e.v = {dx, dy};
    queue_.push_back(std::move(e));
}

void Input::queue_mouse_position(glm::vec2 position) {
    Event e{};
    e.kind = Event::position_event;
    e.v = position;
    queue_.push_back(std::move(e));
}

void Input::queue_scroll(float dy) {
    Event e{};
    e.kind = Event::scroll_event;
    e.v = {0.0f, dy};
    queue_.push_back(std::move(e));
}

void Input::queue_text(std::string_view utf8) {
    if (utf8.empty()) return;
    Event e{};
    e.kind = Event::text_event;
    // Copied, because the event is applied later and the caller's text may be gone by then.
    e.text = std::string(utf8);
    queue_.push_back(std::move(e));
}

void Input::begin_frame() {
    // Last frame's edges and movement end here.
    went_down_.reset();
    released_.reset();
    for (int b = 0; b < 3; ++b) buttons_down_[b] = buttons_up_[b] = false;
    mouse_delta_ = glm::vec2(0.0f);
    scroll_ = 0.0f;
    typed_.clear();

    // Apply the queued events in order. The queue is swapped out first, so events queued while
    // applying (none today) wait for the next frame.
    work_.clear();
    // work_ was just emptied, so the swap also hands its storage back to the queue and both
    // vectors reuse their capacity.
    std::swap(work_, queue_);
    for (const Event& e : work_) {
        switch (e.kind) {
        case Event::key_event: {
            const size_t i = idx(e.k);
            if (e.down) {
                if (!held_[i]) went_down_[i] = true; // a repeat of a held key is no new press
                held_[i] = true;
            } else {
                // Only a held key can be released. A press and a release queued in the same frame
                // set both edges and leave the key up: key_down() and key_up() are true, key() is
                // false.
                if (held_[i]) released_[i] = true;
                held_[i] = false;
            }
            break;
        }
        case Event::button_event:
            if (e.down) {
                if (!buttons_[e.button]) buttons_down_[e.button] = true;
                buttons_[e.button] = true;
            } else {
                if (buttons_[e.button]) buttons_up_[e.button] = true;
                buttons_[e.button] = false;
            }
            break;
        case Event::move_event:
            // Moves add up within a frame: 3 and then 4 pixels give a delta of 7.
            mouse_delta_ += e.v;
            mouse_position_ += e.v;
            break;
        case Event::position_event:
            // Replaces the position, so order counts. Position (100, 50) followed by move (5, 0)
            // ends at (105, 50); the other way round it ends at (100, 50). The delta is 5 in both
            // cases.
            mouse_position_ = e.v;
            break;
        case Event::scroll_event:
            scroll_ += e.v.y;
            break;
        case Event::text_event:
            typed_ += e.text;
            break;
        }
    }
    work_.clear();
}

} // namespace cw
