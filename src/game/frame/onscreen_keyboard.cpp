/*
 * Builds a clickable keyboard by copying one template button, then turns clicks into typed text.
 * on_start lays out the character rows and the function row through make_key, which records each
 * key in keys_, and adds the click listeners. Clicks on characters go through type_key, while
 * Shift flips upperCase and calls relabel to redraw the labels from keys_. Typing and labelling
 * share key_character, so a key shows what it types.
 */
#include "game/frame/onscreen_keyboard.h"

#include "core/log.h"
#include "core/world.h"

namespace cw {

// For "q" the sum is 'q' - 'a' + 'A' = 'Q'. A letter such as "ü" takes two bytes in UTF-8, fails
// the size test and is returned unchanged.
std::string key_character(const std::string& character, bool upper) {
    if (upper && character.size() == 1 && character[0] >= 'a' && character[0] <= 'z')
        return std::string(1, static_cast<char>(character[0] - 'a' + 'A'));
    return character;
}

namespace {

// The UTF-8 code points of a row, one key each.
std::vector<std::string> code_points(const std::string& row) {
    std::vector<std::string> out;
    for (size_t i = 0; i < row.size();) {
        // Continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80 for them.
        // "aü" is the bytes 61 C3 BC: the first pass takes one byte, the second two. Starting n at
        // 1 makes the loop advance even on a stray continuation byte.
        size_t n = 1;
        while (i + n < row.size() && (static_cast<unsigned char>(row[i + n]) & 0xC0) == 0x80) ++n;
        out.push_back(row.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace

void OnScreenKeyboard::on_start() {
    const GameObject* tmpl = keyTemplate.get();
    if (!tmpl || !tmpl->get_component<Button>()) {
        log::warning("OnScreenKeyboard on " + game_object().path() +
                     ": keyTemplate must name an object with a Button; the keyboard has no keys");
        return;
    }
    if (!inputField) log::warning("OnScreenKeyboard on " + game_object().path() + ": no inputField, the keys type nowhere");
    const glm::vec2 key = tmpl->get_component<Button>()->size;
    const glm::vec3 top = tmpl->local_position();
    const float step_x = key.x + kKeyGap, step_y = key.y + kKeyGap;
    // A keyboard is a few rows of a dozen keys; scene rows that would make a flood of key copies
    // are cut, with one warning.
    constexpr size_t kMaxKeys = 200;
    size_t made = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::string> chars = code_points(rows[r]);
        if (made + chars.size() > kMaxKeys) {
            log::warning("OnScreenKeyboard on " + game_object().path() + ": rows hold more than " +
                         std::to_string(kMaxKeys) + " keys; the rest are left out");
            // Cannot wrap below zero, since made never exceeds kMaxKeys: with 195 made and a row
            // of 10, 5 are kept.
            chars.resize(kMaxKeys - made);
            r = rows.size() - 1; // this is the last row laid out
        }
        made += chars.size();
        // Half the distance between the first and last key centre. With keys 60 wide the step is
        // 66, so ten keys run from 297 left of the template's x to 297 right of it. The size is
        // cast before the subtraction, so an empty row gives -1 instead of a huge unsigned number.
        const float left = top.x - step_x * (static_cast<float>(chars.size()) - 1) / 2;
        for (size_t i = 0; i < chars.size(); ++i) {
            const glm::vec3 at(left + step_x * static_cast<float>(i), top.y - step_y * static_cast<float>(r), top.z);
            Button* b = make_key(*tmpl, "Taste " + chars[i], chars[i], at, key.x);
            if (!b) return;
            // make_key has just appended this key's entry with an empty character, so back() is
            // the right one until the next call.
            keys_.back().character = chars[i];
            Handle<OnScreenKeyboard> self(this);
            // The character is copied into the listener because chars is gone after this row, long
            // before a click. The handle is tested in case the keyboard no longer exists by then.
            b->onClick.listeners.add([self, c = chars[i]] { if (self) self->type_key(c); }, this);
        }
    }
    // The function keys: three double keys under the rows, centred.
    const float wide = 2 * key.x + kKeyGap, y = top.y - step_y * static_cast<float>(rows.size());
    const struct {
        const char* name;
        const char* label;
        void (OnScreenKeyboard::*op)();
    } functions[] = {{"Taste Umschalt", "⇧", &OnScreenKeyboard::Shift},
                     {"Taste Löschen", "←", &OnScreenKeyboard::Backspace},
                     {"Taste OK", "OK", &OnScreenKeyboard::Confirm}};
    for (int i = 0; i < 3; ++i) {
        // i - 1 gives -1, 0 and 1, so the table order is the order from left to right. With keys
        // 60 wide, wide is 126 and the centres lie 132 apart.
        const glm::vec3 at(top.x + (wide + kKeyGap) * static_cast<float>(i - 1), y, top.z);
        Button* b = make_key(*tmpl, functions[i].name, functions[i].label, at, wide);
        if (!b) return;
        Handle<OnScreenKeyboard> self(this);
        b->onClick.listeners.add([self, op = functions[i].op] { if (self) (self.get()->*op)(); }, this);
    }
    // make_key wrote the characters as they stand in rows; this applies the case when upperCase is
    // already set at the start.
    relabel();
}

Button* OnScreenKeyboard::make_key(const GameObject& tmpl, const std::string& name, const std::string& label,
                                   glm::vec3 at, float width) {
    GameObject* copy = world().instantiate_for(*this, "keyTemplate", tmpl, &game_object());
    if (!copy) return nullptr;
    copy->set_name(name);
    copy->set_local_position(at);
    // Used without a null test: on_start has checked that the template carries a Button.
    Button* b = copy->get_component<Button>();
    b->size.x = width;
    Text* text = copy->get_component_in_children<Text>(true);
    if (text) {
        text->size.x = width;
        text->text = label;
    }
    // Switched on last, so the key appears with its final place, width and label.
    copy->set_active(true);
    // text may be null; the key then still works, and relabel skips it.
    keys_.push_back({std::string(), text});
    return b;
}

void OnScreenKeyboard::type_key(const std::string& character) {
    // The case is applied at the click, so Shift never has to touch the listeners.
    if (InputField* field = inputField.get()) field->type(key_character(character, upperCase));
}

void OnScreenKeyboard::Shift() {
    upperCase = !upperCase;
    relabel();
}

void OnScreenKeyboard::Backspace() {
    if (InputField* field = inputField.get()) field->type("\b");
}

void OnScreenKeyboard::Confirm() {
    if (Button* b = confirmButton.get())
        b->press();
    else
        log::warning("OnScreenKeyboard on " + game_object().path() + ": no confirmButton, OK does nothing");
}

void OnScreenKeyboard::relabel() {
    // Function keys have an empty character; without that test their labels would be replaced by
    // empty text.
    for (Key& k : keys_)
        if (Text* t = k.label.get(); t && !k.character.empty()) t->text = key_character(k.character, upperCase);
}

} // namespace cw
