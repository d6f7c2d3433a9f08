// Bad files the loaders' fuzzers (fuzz/) or their set-up turned up: each is reported, naming the
// file (and the object and field where there is one), and nothing is thrown past the loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/assets.h"
#include "platform/conversation.h"
#include "platform/input_actions.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene_file.h"
#include "platform/settings.h"
#include "platform/world.h"

namespace cw {
namespace {

struct QuietLog {
    QuietLog() { log::set_stdout_enabled(false); }
    ~QuietLog() { log::set_stdout_enabled(true); }
};

// A number past the range of a double makes the JSON parser throw an out-of-range error rather
// than a syntax error; every loader reports it as a broken file.
TEST(BadFiles, ANumberTooLargeIsABrokenFileForEveryLoader) {
    TypeRegistry types;
    World world(types);
    struct Case {
        const char* loader;
        const char* text;
        const char* file;
        std::function<bool(const std::string&)> load; // true: read
    };
    const Case cases[] = {
        {"settings", R"({"fixedTimestep": 1e400})", "settings.json",
         [](const std::string& t) { return Settings().load_text(t, "settings.json"); }},
        {"settings, syntax", "[11e3082[", "settings.json",
         [](const std::string& t) { return Settings().load_text(t, "settings.json"); }},
        {"input actions", R"({"actions": [{"name": "A", "type": "button", "bindings": [], "x": 1e999}]})",
         "actions.json", [](const std::string& t) { return InputActions().load_text(t, "actions.json"); }},
        {"scene", R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})", "scenes/Big.json",
         [](const std::string& t) { return parse_scene_text(t, "scenes/Big.json").readable; }},
        {"conversation", R"({"variables": [{"name": "Budget", "value": -1e400}]})", "dialogue/big.json",
         [](const std::string& t) { return parse_dialogue_database(t, "dialogue/big.json") != nullptr; }},
        {"data asset", R"({"type": "Material", "floats": {"_Glossiness": 1e400}})", "materials/big.json",
         [&](const std::string& t) {
             std::string error;
             bool read = AssetStore(world).load_text("materials/big", t, "materials/big.json", nullptr, &error);
             if (!error.empty()) log::error(error);
             return read;
         }},
    };
    QuietLog quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loader);
        LogCapture cap;
        bool read = true;
        EXPECT_NO_THROW(read = c.load(c.text));
        EXPECT_FALSE(read);
        // The scene reader hands its errors to the loader, which logs them.
        if (std::string(c.loader) == "scene") EXPECT_FALSE(parse_scene_text(c.text, c.file).errors.empty());
        else EXPECT_TRUE(cap.contains(c.file)) << "the message names the file";
    }
}

// Objects or values nested tens of thousands of levels deep overflowed the stack of the scene
// reader (it recurses into children, copies the sky and templates): such a file is refused.
TEST(BadFiles, AScenePastTheNestingLimitIsRefused) {
    auto nested = [](const std::string& open, const std::string& close, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += open;
        for (int i = 0; i < n; ++i) s += close;
        return s;
    };
    const std::string deep_objects =
        R"({"objects": [)" + nested(R"({"name": "a", "children": [)", "]}", 50000) + "]}";
    const std::string deep_sky = R"({"objects": [], "sky": )" + nested("[", "]", 100000) + "}";
    const std::string deep_template = R"({"object": {"name": "T", "x": )" + nested("[", "]", 100000) + "}}";
    // At the limit, a scene still reads.
    const std::string at_limit = R"({"objects": [{"name": "A", "x": )" + nested("[", "]", 253) + "}]}";

    for (const std::string* text : {&deep_objects, &deep_sky}) {
        SceneDesc desc = parse_scene_text(*text, "scenes/Deep.json");
        EXPECT_FALSE(desc.readable);
        ASSERT_EQ(desc.errors.size(), 1u);
        EXPECT_EQ(desc.errors[0], "scenes/Deep.json: arrays and objects nest deeper than 256 levels");
    }
    SceneDesc ok = parse_scene_text(at_limit, "scenes/Ok.json");
    EXPECT_TRUE(ok.readable);
    ASSERT_EQ(ok.roots.size(), 1u);

    auto dir = std::filesystem::temp_directory_path() / "cw_deep_template_test";
    std::filesystem::create_directories(dir / "templates");
    std::ofstream(dir / "templates" / "deep.json") << deep_template;
    SceneDesc desc = parse_scene_text(R"({"objects": [{"name": "D", "template": "deep"}]})", "scenes/T.json", dir);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(desc.errors.size(), 1u);
    EXPECT_NE(desc.errors[0].find("object [0], field \"template\": "), std::string::npos) << desc.errors[0];
    EXPECT_NE(desc.errors[0].find("deep.json: arrays and objects nest deeper than 256 levels"), std::string::npos);
    ASSERT_EQ(desc.roots.size(), 1u) << "the object stays, without the template";
}

// A template file whose object has a name that is no string: the entry is reported under the
// file, object and field, instead of the template's name being read as a string (which threw).
TEST(BadFiles, ATemplateWhoseNameIsNoStringIsReported) {
    auto dir = std::filesystem::temp_directory_path() / "cw_bad_template_test";
    std::filesystem::create_directories(dir / "templates");
    std::ofstream(dir / "templates" / "odd.json") << R"({"object": {"name": 5, "tag": "Player"}})";
    SceneDesc desc;
    EXPECT_NO_THROW(desc = parse_scene_text(R"({"objects": [{"template": "odd"}, {"name": "Next"}]})",
                                            "scenes/T.json", dir));
    std::filesystem::remove_all(dir);
    ASSERT_EQ(desc.roots.size(), 1u) << "the rest of the scene still loads";
    EXPECT_EQ(desc.roots[0].name, "Next");
    ASSERT_EQ(desc.errors.size(), 1u);
    EXPECT_EQ(desc.errors[0], "scenes/T.json: object [0], field \"name\": expected a string; object skipped");
}

} // namespace
} // namespace cw
