// Bad files the loaders' fuzzers (fuzz/) or their set-up turned up: each is reported, naming the
// file (and the object and field where there is one), and nothing is thrown past the loader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>

#include "common/scene_fixture.h"
#include "core/json_load.h"
#include "core/log.h"
#include "core/reflect.h"
#include "core/settings.h"
#include "core/world.h"
#include "engine/input/input_actions.h"
#include "packages/conversation/conversation.h"
#include "scene/assets.h"
#include "scene/scene_file.h"
#include "scene/scene_manager.h"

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
        EXPECT_TRUE(desc.errors[0].starts_with("scenes/Deep.json: arrays and objects nest deeper than 256 levels (at "))
            << desc.errors[0];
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

// A game folder (scenes/, assets/, settings.json) and each JSON reader of the game, driven as the
// game drives it, with the file it reads there. Each reader hands back the lines it reported.
class GameFiles {
public:
    GameFiles() {
        dir_ = std::filesystem::temp_directory_path() /
               ("cw_bad_files_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        for (const char* sub : {"scenes", "assets/templates", "assets/dialogue", "assets/input", "elsewhere"})
            std::filesystem::create_directories(dir_ / sub);
        world_.assets().set_root(dir_ / "assets");
    }
    ~GameFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& dir() const { return dir_; }
    World& world() { return world_; }

    struct Reader {
        const char* name;
        const char* file; // under the game folder
        std::function<std::vector<std::string>(GameFiles&)> read;
    };
    static const std::vector<Reader>& readers() {
        static const std::vector<Reader> all = {
            {"scene", "scenes/Big.json",
             [](GameFiles& g) {
                 SceneDesc d = parse_scene_file(g.dir_ / "scenes/Big.json");
                 EXPECT_FALSE(d.readable);
                 return d.errors;
             }},
            {"build order", "scenes/build.json",
             [](GameFiles& g) { return g.logged([&] { g.world_.scenes().set_scenes_folder(g.dir_ / "scenes"); }); }},
            {"template", "assets/templates/big.json",
             [](GameFiles& g) {
                 return parse_scene_text(R"({"objects": [{"name": "D", "template": "big"}]})", "scenes/T.json",
                                         g.dir_ / "assets")
                     .errors;
             }},
            {"data asset", "assets/big.json",
             [](GameFiles& g) {
                 std::string error;
                 EXPECT_EQ(g.world_.assets().load("big", nullptr, &error), nullptr);
                 return std::vector<std::string>{error};
             }},
            {"dialogue database", "assets/dialogue/big.json",
             [](GameFiles& g) {
                 return g.logged([&] { EXPECT_FALSE(g.world_.service<ConversationEngine>().load_database("dialogue/big")); });
             }},
            {"input actions", "assets/input/actions.json",
             [](GameFiles& g) {
                 return g.logged([&] { EXPECT_FALSE(InputActions().load(g.dir_ / "assets/input/actions.json")); });
             }},
            {"settings", "settings.json",
             [](GameFiles& g) { return g.logged([&] { EXPECT_FALSE(Settings().load(g.dir_ / "settings.json")); }); }},
        };
        return all;
    }

    void write(const std::string& file, const std::string& text) const {
        std::ofstream(dir_ / file, std::ios::binary) << text;
    }
    // What one reader makes of `text` in its file: the lines it reported.
    std::vector<std::string> read(const Reader& r, const std::string& text) {
        write(r.file, text);
        std::vector<std::string> lines = r.read(*this);
        std::filesystem::remove(dir_ / r.file);
        return lines;
    }

private:
    std::vector<std::string> logged(const std::function<void()>& run) {
        LogCapture cap;
        run();
        std::vector<std::string> lines;
        for (const LogLine& l : cap.lines()) lines.push_back(l.text);
        return lines;
    }

    QuietLog quiet_;
    std::filesystem::path dir_;
    World world_{fixture::game_types()};
};

// One line that names the file and says `what`.
void expect_one_line(const std::vector<std::string>& lines, const std::string& file, const std::string& what) {
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "no line" : lines[0] + " ...");
    EXPECT_NE(lines[0].find(file), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(what), std::string::npos) << lines[0];
}

// 50 MB of "[" cost every reader gigabytes and seconds: the file's size is checked before it is
// read, and the line says so with the size (a parse of it would report nesting instead).
TEST(BadFiles, EveryReaderRefusesAFileOverItsSizeLimitBeforeReadingIt) {
    GameFiles g;
    const std::string brackets(50u << 20, '[');
    g.write("elsewhere/brackets.json", brackets);
    for (const auto& r : GameFiles::readers()) {
        SCOPED_TRACE(r.name);
        std::filesystem::create_hard_link(g.dir() / "elsewhere/brackets.json", g.dir() / r.file);
        const std::vector<std::string> lines = r.read(g);
        std::filesystem::remove(g.dir() / r.file);
        expect_one_line(lines, r.file, "is 52428800 bytes; ");
        EXPECT_NE(lines.at(0).find(" MiB"), std::string::npos) << lines[0];
    }
}

// The limit itself still reads: settings of exactly the limit, one byte more is refused.
TEST(BadFiles, AFileAtItsSizeLimitStillReads) {
    GameFiles g;
    const auto& settings = GameFiles::readers().back();
    ASSERT_STREQ(settings.name, "settings");
    const std::size_t limit = json_size_limit(JsonKind::settings);
    std::string text = "{\"accessCode\": \"Neu\"}";
    g.write("settings.json", text + std::string(limit - text.size(), ' '));
    Settings s;
    EXPECT_TRUE(s.load(g.dir() / "settings.json"));
    EXPECT_EQ(s.access_code(), "Neu");
    expect_one_line(g.read(settings, text + std::string(limit + 1 - text.size(), ' ')), "settings.json",
                    "is " + std::to_string(limit + 1) + " bytes; the settings file may have at most 1 MiB");
}

// The nesting limit is checked as each array or object opens: 300 unclosed "[" are refused at
// the 257th, not reported as a file cut short once the whole document was read.
TEST(BadFiles, EveryReaderRefusesDeepNestingAsItIsRead) {
    GameFiles g;
    for (const auto& r : GameFiles::readers()) {
        SCOPED_TRACE(r.name);
        const bool settings = std::string(r.name) == "settings";
        expect_one_line(g.read(r, std::string(300, '[')), r.file,
                        std::string("arrays and objects nest deeper than 256 levels (at ") +
                            (settings ? "byte 257)" : "line 1, column 257)"));
    }
}

// A key twice in one object was read as its last value without a word (a scene with two "objects"
// lists loaded the second): every reader refuses the file, naming it and the key.
TEST(BadFiles, EveryReaderRefusesAKeyTwiceInOneObject) {
    GameFiles g;
    struct Twice {
        const char* reader;
        const char* text;
        const char* key;
    };
    const Twice cases[] = {
        {"scene", R"({"objects": [], "objects": [{"name": "A"}]})", "objects"},
        {"build order", R"({"scenes": [], "scenes": ["Big"]})", "scenes"},
        {"template", R"({"object": {"name": "T", "tag": "A", "tag": "B"}})", "tag"},
        {"data asset", R"({"type": "Material", "color": [1, 0, 0, 1], "color": [0, 1, 0, 1]})", "color"},
        {"dialogue database", R"({"variables": [{"name": "A", "value": 1, "value": 2}]})", "value"},
        {"input actions", "{\"actions\": [],\n \"actions\": []}", "actions"},
        {"settings", R"({"accessCode": "A", "accessCode": "B"})", "accessCode"},
    };
    ASSERT_EQ(std::size(cases), GameFiles::readers().size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& r = GameFiles::readers()[i];
        ASSERT_STREQ(cases[i].reader, r.name);
        SCOPED_TRACE(r.name);
        expect_one_line(g.read(r, cases[i].text), r.file,
                        std::string("the key \"") + cases[i].key + "\" appears twice in one object");
    }
    // The position points at the second key.
    EXPECT_NE(g.read(GameFiles::readers()[5], cases[5].text).at(0).find("(at line 2, column 10)"), std::string::npos);
}

// A pipe in a file's place blocked the game for ever, and a folder was "syntax error at byte 1":
// each is one line saying what it is.
TEST(BadFiles, EveryReaderNamesAFolderOrAPipeInPlaceOfItsFile) {
    GameFiles g;
    for (const auto& r : GameFiles::readers()) {
        SCOPED_TRACE(r.name);
        const std::filesystem::path file = g.dir() / r.file;
        std::filesystem::create_directory(file);
        expect_one_line(r.read(g), r.file, "is a folder, not a file");
        std::filesystem::remove(file);
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        expect_one_line(r.read(g), r.file, "is not a regular file");
        std::filesystem::remove(file);
    }
}

// An unterminated string copied the rest of the file into the line (52 MB for a 50 MB file), with
// its raw bytes: a line quotes at most a short excerpt, other bytes than UTF-8 written as \xNN.
// Settings quote nothing of the text.
TEST(BadFiles, ErrorLinesQuoteAShortEscapedExcerpt) {
    GameFiles g;
    const std::string unterminated = "{\"k\": \"" + std::string(100000, 'a');
    const std::string odd_byte = "{\"k\": \"ab\xff\"}";
    for (const auto& r : GameFiles::readers()) {
        SCOPED_TRACE(r.name);
        const bool settings = std::string(r.name) == "settings";
        const std::vector<std::string> cut = g.read(r, unterminated);
        ASSERT_EQ(cut.size(), 1u);
        EXPECT_EQ(cut[0].find(std::string(41, 'a')), std::string::npos) << cut[0].substr(0, 300);
        EXPECT_EQ(cut[0].find("aaaa") != std::string::npos, !settings) << cut[0];
        const std::vector<std::string> odd = g.read(r, odd_byte);
        ASSERT_EQ(odd.size(), 1u);
        EXPECT_EQ(odd[0].find('\xff'), std::string::npos) << odd[0];
        EXPECT_EQ(odd[0].find("'\"ab\\xFF'") != std::string::npos, !settings) << odd[0];
    }
    EXPECT_EQ(json_excerpt("ab\x01\xff\x80\x80\xc3\xa4z", 40), "ab\\x01\\xFF\\x80\\x80\xc3\xa4z")
        << "a whole UTF-8 sequence stays";
    EXPECT_EQ(json_excerpt("abc\xc3\xa4", 4), "abc...") << "a cut never splits a sequence";
}

// Links in the assets folder were followed wherever they led: one that leads out of the folder
// is refused, one that stays inside still loads.
TEST(BadFiles, AssetLinksThatLeaveTheAssetsFolderAreRefused) {
    GameFiles g;
    namespace fs = std::filesystem;
    g.write("elsewhere/asset.json", R"({"type": "Material", "color": [1, 0, 0, 1]})");
    g.write("elsewhere/template.json", R"({"object": {"name": "T"}})");
    g.write("elsewhere/db.json", R"({"variables": []})");
    g.write("elsewhere/bild.png", "not really a png");
    fs::create_symlink(g.dir() / "elsewhere/asset.json", g.dir() / "assets/big.json");
    fs::create_symlink("../../elsewhere/template.json", g.dir() / "assets/templates/big.json");
    fs::create_symlink(g.dir() / "elsewhere/db.json", g.dir() / "assets/dialogue/big.json");
    fs::create_directory_symlink(g.dir() / "elsewhere", g.dir() / "assets/drueben");
    for (const auto& r : GameFiles::readers()) {
        if (!fs::is_symlink(g.dir() / r.file)) continue;
        SCOPED_TRACE(r.name);
        const std::vector<std::string> lines = r.read(g);
        expect_one_line(lines, r.file, "links outside the assets folder; refused");
    }
    std::string error;
    EXPECT_EQ(g.world().assets().load("drueben/asset", nullptr, &error), nullptr);
    EXPECT_NE(error.find("drueben/asset.json links outside the assets folder; refused"), std::string::npos) << error;
    EXPECT_TRUE(g.world().assets().file("drueben/bild.png").empty());

    // Inside the folder, a link is as good as the file.
    g.write("assets/echt.json", R"({"type": "Material", "color": [0, 1, 0, 1]})");
    fs::create_symlink("echt.json", g.dir() / "assets/alias.json");
    fs::create_symlink(g.dir() / "assets/echt.json", g.dir() / "assets/alias2.json");
    EXPECT_NE(g.world().assets().load("alias", nullptr, &error), nullptr) << error;
    EXPECT_NE(g.world().assets().load("alias2", nullptr, &error), nullptr) << error;
}

} // namespace
} // namespace cw
