// The access-code gate's on-screen keyboard, for players without a keyboard (a headset): keys
// clicked with the pointer type into the code field.
#pragma once

#include <string>
#include <vector>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "engine/ui/ui.h"

namespace cw {

// On the keyboard's panel. On its first frame (the first time the panel shows) it makes one key
// per character of `rows` from `keyTemplate` (an inactive Button with a Text child; its button
// size is one key), the rows centred on the template's x and stacked downwards from its y, and
// under them a row of three double-width keys: "⇧" switches the letters between lower and upper
// case, "←" removes the character before the caret and "OK" presses `confirmButton` (the gate's
// own button, so the code is checked as a click there checks it). A character key types its
// character, in the current case, into `inputField` through InputField::type. The keys are the
// panel's children "Taste " + the lower-case character, "Taste Umschalt", "Taste Löschen" and
// "Taste OK". Nothing runs per frame.
class OnScreenKeyboard : public Component {
public:
    static constexpr float kKeyGap = 6.0f; // canvas units between two keys

    Handle<InputField> inputField;
    ObjectRef keyTemplate;
    Handle<Button> confirmButton;
    std::vector<std::string> rows{"1234567890", "qwertzuiop", "asdfghjkl", "yxcvbnm"};
    bool upperCase = false;

    // What the keys do, as operations of their own (a scene's buttons may call them too).
    void Shift();
    void Backspace();
    void Confirm();
    // Types one character key's text (UTF-8), in the current case.
    void type_key(const std::string& character);

    size_t key_count() const { return keys_.size(); }

protected:
    void on_start() override;

private:
    struct Key {
        std::string character; // empty for the three function keys
        Handle<Text> label;
    };
    Button* make_key(const GameObject& tmpl, const std::string& name, const std::string& label, glm::vec3 at,
                     float width);
    void relabel();

    std::vector<Key> keys_;
};

// The text a character key shows and types: the character itself, or while `upper` the
// capital of a letter a to z (every other character stays as it is).
std::string key_character(const std::string& character, bool upper);

} // namespace cw
