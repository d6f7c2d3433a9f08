// The on-screen keyboard: its keys laid out in rows from the template, what each key types, and a
// keyboard whose references are missing (a log line, no keys or no effect, no crash).
#include <gtest/gtest.h>

#include "common/scene_fixture.h"
#include "game/frame/onscreen_keyboard.h"

namespace cw {
namespace {

// A field, a confirm button that counts its clicks through a keyboard operation of its own (Shift,
// visible as the keyboard's case), and a keyboard panel with `keyboard` as its component entry.
std::string gate(const std::string& keyboard) {
    return R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Code", "components": [{"type": "InputField"}]},
        {"name": "Ok", "components": [{"type": "Button",
            "onClick": [{"object": "/Canvas/Tastatur", "call": "OnScreenKeyboard.Shift"}]}]},
        {"name": "Tastatur", "position": [640, 120, 0], "components": [)" + keyboard + R"(],
         "children": [{"name": "Vorlage", "active": false, "position": [0, 60, 0],
                       "components": [{"type": "Button", "size": [50, 30]}],
                       "children": [{"name": "Text", "components": [{"type": "Text"}]}]}]}]}]})";
}

const char* kKeyboard = R"({"type": "OnScreenKeyboard", "inputField": "/Canvas/Code",
    "keyTemplate": "/Canvas/Tastatur/Vorlage", "confirmButton": "/Canvas/Ok", "rows": ["12", "ab"]})";

TEST(OnScreenKeyboard, LaysOutItsKeysInRowsAndTypesWhatTheyShow) {
    fixture::SceneWorld s;
    s.folder.scene("Tor", gate(kKeyboard)).build({"Tor"});
    ASSERT_TRUE(s.open("Tor"));
    s.frames(1);
    auto* keyboard = s.at<OnScreenKeyboard>("/Canvas/Tastatur");
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->key_count(), 7u); // four characters and the three function keys
    // Rows centred on the template, each a key height and the gap below the one before; the
    // function keys double wide under them.
    const float step_x = 50 + OnScreenKeyboard::kKeyGap, step_y = 30 + OnScreenKeyboard::kKeyGap;
    const struct {
        const char* key;
        float x, y, width;
    } layout[] = {{"1", -step_x / 2, 60, 50},
                  {"2", step_x / 2, 60, 50},
                  {"b", step_x / 2, 60 - step_y, 50},
                  {"Umschalt", -(100 + 2 * OnScreenKeyboard::kKeyGap), 60 - 2 * step_y, 100 + OnScreenKeyboard::kKeyGap},
                  {"OK", 100 + 2 * OnScreenKeyboard::kKeyGap, 60 - 2 * step_y, 100 + OnScreenKeyboard::kKeyGap}};
    for (const auto& k : layout) {
        GameObject* key = s.world.find_path(std::string("/Canvas/Tastatur/Taste ") + k.key);
        ASSERT_NE(key, nullptr) << k.key;
        EXPECT_TRUE(key->active_in_hierarchy()) << k.key;
        EXPECT_EQ(key->local_position(), glm::vec3(k.x, k.y, 0)) << k.key;
        EXPECT_EQ(key->get_component<Button>()->size.x, k.width) << k.key;
    }
    auto click = [&](const char* key) {
        s.world.ui().queue_click(s.world.find_path(std::string("/Canvas/Tastatur/Taste ") + key));
        s.frames(1);
    };
    auto* field = s.at<InputField>("/Canvas/Code");
    click("a");
    click("Umschalt");
    EXPECT_EQ(s.at<Text>("/Canvas/Tastatur/Taste b/Text")->text, "B");
    EXPECT_EQ(s.at<Text>("/Canvas/Tastatur/Taste 1/Text")->text, "1");
    click("b");
    click("1");
    EXPECT_EQ(field->text, "aB1");
    click("Löschen");
    EXPECT_EQ(field->text, "aB");
    // OK presses the confirm button: its call here switches the case back.
    click("OK");
    EXPECT_FALSE(keyboard->upperCase);
    EXPECT_EQ(s.at<Text>("/Canvas/Tastatur/Taste b/Text")->text, "b");
    EXPECT_EQ(s.logs.count(LogLevel::warning), 0u);
}

TEST(OnScreenKeyboard, MissingReferencesAreALogLineAndTheRestStillWorks) {
    const struct {
        const char* entry;
        size_t keys;
        const char* says;
    } cases[] = {
        {R"({"type": "OnScreenKeyboard", "inputField": "/Canvas/Code", "rows": ["ab"]})", 0, "keyTemplate"},
        {R"({"type": "OnScreenKeyboard", "keyTemplate": "/Canvas/Tastatur/Vorlage", "confirmButton": "/Canvas/Ok",
             "rows": ["ab"]})", 5, "inputField"},
        {R"({"type": "OnScreenKeyboard", "inputField": "/Canvas/Code", "keyTemplate": "/Canvas/Tastatur/Vorlage",
             "rows": ["ab"]})", 5, "confirmButton"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        fixture::SceneWorld s;
        s.folder.scene("Tor", gate(c.entry)).build({"Tor"});
        ASSERT_TRUE(s.open("Tor"));
        s.frames(1);
        EXPECT_EQ(s.at<OnScreenKeyboard>("/Canvas/Tastatur")->key_count(), c.keys);
        for (const char* key : {"a", "OK"})
            if (GameObject* o = s.world.find_path(std::string("/Canvas/Tastatur/Taste ") + key)) {
                s.world.ui().queue_click(o);
                s.frames(1);
            }
        ASSERT_EQ(s.logs.count(LogLevel::warning), 1u);
        EXPECT_NE(s.logs.lines().front().text.find(c.says), std::string::npos) << s.logs.lines().front().text;
        EXPECT_NE(s.logs.lines().front().text.find("/Canvas/Tastatur"), std::string::npos);
    }
}

} // namespace
} // namespace cw
