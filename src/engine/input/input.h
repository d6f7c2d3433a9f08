// Keyboard, mouse and cursor. Front ends and the headless runner queue device events; the world
// applies them at the start of each frame's input phase, so "went down this frame" and "released
// this frame" hold for exactly one frame.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include "core/world.h"

namespace cw {

// Keys. The digit row (alpha0..alpha9) and the number pad (keypad0..keypad9) are different keys.
enum class Key : std::uint16_t {
    none,
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    alpha0, alpha1, alpha2, alpha3, alpha4, alpha5, alpha6, alpha7, alpha8, alpha9,
    keypad0, keypad1, keypad2, keypad3, keypad4, keypad5, keypad6, keypad7, keypad8, keypad9,
    keypad_enter, keypad_plus, keypad_minus, keypad_multiply, keypad_divide, keypad_period,
    return_, space, backspace, escape, tab, delete_, insert, home, end, page_up, page_down,
    up, down, left, right,
    equals, minus, comma, period, slash, backslash, semicolon, quote, left_bracket, right_bracket,
    backquote,
    left_shift, right_shift, left_ctrl, right_ctrl, left_alt, right_alt,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    count
};

// Key names: the canonical lower-case names ("a", "5", "keypad5", "return", "space",
// "backspace", "escape", "equals", "minus", "up", "left shift", ...). Also accepted when reading:
// key-code style names ("Alpha5", "Keypad5", "Return", "Backspace", "Space", "LeftShift"),
// case-insensitively, and "[5]" for the number pad.
std::optional<Key> key_from_name(std::string_view name);
std::string_view key_name(Key key);

enum class CursorLockMode { None, Locked, Confined };
enum class CursorMode { Auto, ForceSoftware };
enum class MouseButton { left = 0, right = 1, middle = 2 };

class Input : public WorldService {
public:
    int frame_order() const override { return 0; }
    bool goes_before_objects() const override { return false; }
    void frame_input() override { begin_frame(); }

public:
    // Keyboard, by key or by key name (an unknown name reads as not pressed).
    bool key(Key k) const { return held_[idx(k)]; }
    bool key_down(Key k) const { return went_down_[idx(k)]; }
    bool key_up(Key k) const { return released_[idx(k)]; }
    bool key(std::string_view name) const;
    bool key_down(std::string_view name) const;
    bool key_up(std::string_view name) const;
    bool any_key_down() const { return went_down_.any(); }

    // Mouse buttons 0 (left), 1 (right), 2 (middle).
    bool mouse_button(int button) const;
    bool mouse_button_down(int button) const;
    bool mouse_button_up(int button) const;
    // Screen position in pixels, origin bottom left.
    glm::vec2 mouse_position() const { return mouse_position_; }
    // "Mouse X", "Mouse Y": this frame's mouse movement in pixels times 0.1; "Mouse ScrollWheel":
    // this frame's scrolling in notches times 0.1. Other names read 0.
    float axis(std::string_view name) const;

    // Cursor.
    CursorLockMode cursor_lock() const { return lock_; }
    void set_cursor_lock(CursorLockMode mode) { lock_ = mode; }
    bool cursor_visible() const { return cursor_visible_; }
    void set_cursor_visible(bool visible) { cursor_visible_ = visible; }
    // The cursor image: an image file under assets/ (empty: the system arrow), the hotspot (the
    // pixel of the image that points, from its top left corner) and how it is drawn: Auto lets
    // the front end use a hardware cursor where it can, ForceSoftware draws it as an image on top
    // of the frame.
    const std::string& cursor_image() const { return cursor_image_; }
    glm::ivec2 cursor_hotspot() const { return cursor_hotspot_; }
    CursorMode cursor_mode() const { return cursor_mode_; }
    void set_cursor_image(std::string image, glm::ivec2 hotspot = glm::ivec2(0), CursorMode mode = CursorMode::Auto) {
        cursor_image_ = std::move(image);
        cursor_hotspot_ = hotspot;
        cursor_mode_ = mode;
    }

    // Text typed this frame (for the focused input field).
    const std::string& typed_text() const { return typed_; }

    // Feeding: queued now, applied by begin_frame() in the next input phase, in order. A mouse
    // move also moves the position; a position event moves it without movement (axes read 0).
    void queue_key(Key k, bool down);
    void queue_mouse_button(int button, bool down);
    void queue_mouse_move(float dx, float dy);
    void queue_mouse_position(glm::vec2 position);
    void queue_scroll(float dy);
    void queue_text(std::string_view utf8);

    // Called by the world at the start of the input phase.
    void begin_frame();

private:
    static size_t idx(Key k) { return static_cast<size_t>(k); }
    struct Event {
        enum Kind : std::uint8_t { key_event, button_event, move_event, position_event, scroll_event, text_event } kind;
        Key k = Key::none;
        int button = 0;
        bool down = false;
        glm::vec2 v{0.0f};
        std::string text;
    };

    std::bitset<static_cast<size_t>(Key::count)> held_, went_down_, released_;
    bool buttons_[3] = {false, false, false};
    bool buttons_down_[3] = {false, false, false};
    bool buttons_up_[3] = {false, false, false};
    glm::vec2 mouse_position_{640.0f, 360.0f};
    glm::vec2 mouse_delta_{0.0f};
    float scroll_ = 0;
    std::string typed_;
    std::vector<Event> queue_;
    std::vector<Event> work_;
    CursorLockMode lock_ = CursorLockMode::None;
    bool cursor_visible_ = true;
    std::string cursor_image_;
    glm::ivec2 cursor_hotspot_{0};
    CursorMode cursor_mode_ = CursorMode::Auto;
};

inline Input& World::input() { return service<Input>(); }

} // namespace cw
