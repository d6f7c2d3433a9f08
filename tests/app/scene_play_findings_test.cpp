// What the scene play fuzzer (fuzz/scene_play_fuzz.cpp) found, each as the small scene and the
// step that showed it: the game must say one line and go on where it used to crash or hang.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/scene_fixture.h"
#include "engine/ui/ui.h"
#include "game/dialogue/vr/dialogue_buttons.h"
#include "game/frame/onscreen_keyboard.h"

namespace cw {
namespace {

using fixture::SceneWorld;

struct Finding {
    const char* what;
    const char* scene;
    std::function<void(SceneWorld&)> step;
    const char* line; // a part of the line the game says
};

void expect_one_line_and_the_game_goes_on(const Finding& f) {
    SCOPED_TRACE(f.what);
    SceneWorld s;
    s.folder.scene("S", f.scene).build({"S"});
    ASSERT_TRUE(s.open("S"));
    s.frames(2);
    f.step(s);
    s.frames(2);
    auto said = [&] {
        size_t n = 0;
        for (const LogLine& l : s.logs.lines()) n += l.text.find(f.line) != std::string::npos;
        return n;
    };
    EXPECT_EQ(said(), 1u) << "expected one line with: " << f.line;
    f.step(s); // again: the event runs again and is cut short again
    s.frames(2);
    EXPECT_EQ(said(), 2u);
}

// A button's click that fires the same click again, through an operation that submits or presses
// it, recursed until the stack overflowed.
TEST(ScenePlayFindings, AClickThatFiresItselfAgainIsCutShortWithOneLine) {
    const Finding cases[] = {
        {"a button whose click submits the selection, which is that button",
         R"({"objects": [
              {"name": "Navigation", "components": [{"type": "DialogueJoystickNavigation"}]},
              {"name": "Knopf", "components": [{"type": "Button", "onClick": [
                  {"object": "/Navigation", "call": "DialogueJoystickNavigation.SubmitSelection"}]}]}]})",
         [](SceneWorld& s) {
             s.world.ui().set_selected(s.at<Button>("/Knopf"));
             s.at<DialogueJoystickNavigation>("/Navigation")->SubmitSelection();
         },
         "DialogueJoystickNavigation.SubmitSelection on /Navigation fires the UI event that called it again"},
        {"an on-screen keyboard's OK button that confirms the keyboard",
         R"({"objects": [
              {"name": "Tastatur", "components": [{"type": "OnScreenKeyboard", "confirmButton": "/OK", "rows": []}]},
              {"name": "OK", "components": [{"type": "Button", "onClick": [
                  {"object": "/Tastatur", "call": "OnScreenKeyboard.Confirm"}]}]}]})",
         [](SceneWorld& s) { s.at<Button>("/OK")->press(); },
         "OnScreenKeyboard.Confirm on /Tastatur fires the UI event that called it again"},
        {"two keyboards whose OK buttons confirm each other",
         R"({"objects": [
              {"name": "A", "components": [{"type": "OnScreenKeyboard", "confirmButton": "/B", "rows": []},
                                           {"type": "Button", "onClick": [{"object": "/B", "call": "OnScreenKeyboard.Confirm"}]}]},
              {"name": "B", "components": [{"type": "OnScreenKeyboard", "confirmButton": "/A", "rows": []},
                                           {"type": "Button", "onClick": [{"object": "/A", "call": "OnScreenKeyboard.Confirm"}]}]}]})",
         [](SceneWorld& s) { s.at<Button>("/A")->press(); },
         "OnScreenKeyboard.Confirm on /B fires the UI event that called it again"},
    };
    for (const Finding& f : cases) expect_one_line_and_the_game_goes_on(f);
}

} // namespace
} // namespace cw
