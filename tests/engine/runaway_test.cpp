// Small files that would make runaway work: templates that use themselves or multiply, a copy
// that holds the component making it, and counts that create objects. Each ends as a line or two,
// with the scene loaded and the object count bounded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "packages/crowd/crowd.h"
#include "scene/assets.h"
#include "scene/scene_file.h"

namespace cw {
namespace {

struct RunawayTest : ::testing::Test {
    fixture::SceneWorld s;
    std::filesystem::path templates = s.folder.path() / "assets" / "templates";
    RunawayTest() {
        std::filesystem::create_directories(templates);
        s.world.assets().set_root(s.folder.path() / "assets");
    }
    void write_template(const std::string& name, const std::string& text) {
        std::ofstream(templates / (name + ".json")) << text;
    }
    size_t errors() const { return s.logs.count(LogLevel::error); }
};

// A tiny template that uses itself eight times used to lay out 8^8 objects with an error line for
// each; one that multiplies through other templates runs into the budget of a template use.
TEST_F(RunawayTest, TemplatesThatUseThemselvesOrMultiplyStopAtOnce) {
    std::string self = R"({"object": {"name": "S", "children": [)";
    for (int i = 0; i < 8; ++i) self += std::string(i ? ", " : "") + R"({"template": "s"})";
    write_template("s", self + "]}}");
    // t1 uses t2 ten times, ..., t5 is one object: 11111 objects for one use of t1, 1111 for t2.
    for (int level = 1; level <= 5; ++level) {
        std::string t = R"({"object": {"name": "L)" + std::to_string(level) + R"(", "children": [)";
        for (int i = 0; level < 5 && i < 10; ++i)
            t += std::string(i ? ", " : "") + R"({"template": "t)" + std::to_string(level + 1) + R"("})";
        write_template("t" + std::to_string(level), t + "]}}");
    }
    s.folder.scene("Selbst", R"({"objects": [{"template": "s"}, {"name": "Danach"}]})")
        .scene("Breit", R"({"objects": [{"template": "t1"}, {"template": "t2", "name": "Klein"}, {"name": "Danach"}]})")
        .build({"Selbst", "Breit"});

    ASSERT_TRUE(s.open("Selbst"));
    EXPECT_EQ(errors(), 8u) << "one line for each use of the template inside itself";
    EXPECT_TRUE(s.logs.contains("the template \"s\" uses itself"));
    EXPECT_NE(s.world.find_path("/Danach"), nullptr);
    EXPECT_EQ(s.world.object_count(), 2u) << "S and Danach; the nameless self-uses are skipped";

    s.logs.clear();
    ASSERT_TRUE(s.world.scenes().load_now("Breit"));
    EXPECT_EQ(errors(), 1u);
    EXPECT_TRUE(s.logs.contains("a template use lays out more than 10000 objects"));
    // The big use stops at its budget; the next use and the rest of the scene still load.
    EXPECT_NE(s.world.find_path("/Klein/L3/L4/L5"), nullptr);
    EXPECT_NE(s.world.find_path("/Danach"), nullptr);
    // 10000 finished objects, the few whose children were being laid out, 1111 of Klein, Danach.
    EXPECT_GE(s.world.object_count(), kMaxObjectsPerTemplateUse + 1111u + 1u);
    EXPECT_LE(s.world.object_count(), kMaxObjectsPerTemplateUse + 1111u + 1u + 4u);
}

// A file of nothing but broken entries says a bounded number of lines and counts the rest, both
// for the scene's structure and for its fields.
TEST_F(RunawayTest, ErrorLinesOfOneSceneAreBounded) {
    std::string nameless, bad_fields;
    for (int i = 0; i < 300; ++i) {
        nameless += std::string(i ? ", " : "") + "{}";
        bad_fields += std::string(i ? ", " : "") + R"({"name": "O)" + std::to_string(i) +
                      R"(", "components": [{"type": "Camera", "gibtEsNicht": 1}]})";
    }
    s.folder.scene("Leer", R"({"objects": [)" + nameless + R"(, {"name": "Danach"}]})")
        .scene("Felder", R"({"objects": [)" + bad_fields + "]}")
        .build({"Leer", "Felder"});
    ASSERT_TRUE(s.open("Leer"));
    EXPECT_EQ(errors(), kMaxSceneErrorLines + 1);
    EXPECT_TRUE(s.logs.contains("100 more errors in the file are not shown"));
    EXPECT_NE(s.world.find_path("/Danach"), nullptr);
    s.logs.clear();
    ASSERT_TRUE(s.world.scenes().load_now("Felder"));
    EXPECT_EQ(errors(), kMaxSceneErrorLines + 1);
    EXPECT_TRUE(s.logs.contains("100 more errors in the fields are not shown"));
    EXPECT_EQ(s.world.object_count(), 300u);
}

// A controller whose model prefab is its own rig would copy the rig, whose copy copies again.
TEST_F(RunawayTest, ACopyThatHoldsItsOwnMakerIsRefused) {
    s.folder.scene("Rig", R"({"objects": [{"name": "Rig", "children": [
        {"name": "Hand", "components": [{"type": "XRController", "modelPrefab": "/Rig"}]}]}]})")
        .build({"Rig"});
    ASSERT_TRUE(s.open("Rig"));
    const size_t before = s.world.object_count();
    s.frames(3);
    EXPECT_EQ(errors(), 1u);
    EXPECT_TRUE(s.logs.contains("XRController on /Rig/Hand, field \"modelPrefab\": /Rig holds this object"));
    EXPECT_LE(s.world.object_count(), before + 1) << "at most the empty model parent";
}

// A copy put under a part of its own original (a controller's model parent inside its prefab)
// would meet itself among the original's children and copy itself without end.
TEST_F(RunawayTest, ACopyUnderItsOwnOriginalIsRefused) {
    s.folder.scene("Modell", R"({"objects": [{"name": "Modell", "children": [{"name": "Halter"}]},
        {"name": "Hand", "components": [{"type": "XRController", "modelPrefab": "/Modell", "modelParent": "/Modell/Halter"}]}]})")
        .build({"Modell"});
    ASSERT_TRUE(s.open("Modell"));
    const size_t before = s.world.object_count();
    s.frames(3);
    EXPECT_EQ(errors(), 1u);
    EXPECT_TRUE(s.logs.contains("A copy of /Modell cannot go under /Modell/Halter, which is part of the original"));
    EXPECT_EQ(s.world.object_count(), before);
}

// Keyboard rows thousands of characters long would make a key copy per character.
TEST_F(RunawayTest, AKeyboardMakesABoundedNumberOfKeys) {
    const std::string row(5000, 'a');
    s.folder.scene("Tasten", R"({"objects": [{"name": "Feld", "components": [{"type": "InputField"}]},
        {"name": "Tastatur", "components": [{"type": "Canvas"}, {"type": "OnScreenKeyboard", "inputField": "/Feld",
          "keyTemplate": "/Tastatur/Vorlage", "rows": [")" + row + R"(", ")" + row + R"("]}],
         "children": [{"name": "Vorlage", "active": false, "components": [{"type": "Button", "size": [40, 40]}],
                       "children": [{"name": "Beschriftung", "components": [{"type": "Text"}]}]}]}]})")
        .build({"Tasten"});
    ASSERT_TRUE(s.open("Tasten"));
    s.frames(2);
    EXPECT_TRUE(s.logs.contains("rows hold more than 200 keys; the rest are left out"));
    EXPECT_EQ(s.logs.count(LogLevel::warning), 1u);
    EXPECT_LT(s.world.object_count(), 2u + 2u * (200u + 3u) + 10u);
}

// A huge count of figures is cut to what a spawn point makes at once, with one warning; a point
// that cannot spawn says so once, not once per figure.
TEST_F(RunawayTest, SpawnCountsAreCappedAndABrokenPointReportsOnce) {
    s.folder.scene("Menge", R"({"objects": [
        {"name": "Figur", "active": false},
        {"name": "Weg", "components": [{"type": "CrowdPath", "points": [[0, 0, 0], [10, 0, 0]]}]},
        {"name": "Viele", "components": [{"type": "CrowdSpawnPoint", "path": "/Weg", "prefab": "/Figur",
                                          "initialCount": 2147483647, "spacing": 0}]},
        {"name": "Kaputt", "components": [{"type": "CrowdSpawnPoint", "initialCount": 2147483647}]}]})")
        .build({"Menge"});
    ASSERT_TRUE(s.open("Menge"));
    s.frames(1);
    auto* many = s.at<CrowdSpawnPoint>("/Viele");
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->spawned, CrowdSpawnPoint::kMaxSpawnsAtOnce);
    EXPECT_TRUE(s.logs.contains("/Viele: CrowdSpawnPoint initialCount 2147483647 is more than 500 at once"));
    EXPECT_EQ(s.logs.count(LogLevel::warning), 3u) << "one cap each, and one for the point without prefab";
    EXPECT_TRUE(s.logs.contains("/Kaputt: CrowdSpawnPoint needs a prefab and a path"));
}

// A line that repeats a few times is said each time; a flood of the same line is said ten times
// and then counted in one line when another line comes.
TEST(LogRepeats, AFloodOfOneLineIsCountedInOneLine) {
    LogCapture logs;
    log::set_stdout_enabled(false);
    for (int i = 0; i < 3; ++i) log::warning("Slot leer");
    log::info("dazwischen");
    for (int i = 0; i < 1000000; ++i) log::error("Kein Weg");
    log::flush_repeats();
    log::warning("Slot leer");
    log::set_stdout_enabled(true);
    std::vector<std::string> lines;
    for (const LogLine& l : logs.lines()) lines.push_back(l.text);
    std::vector<std::string> expected(3, "Slot leer");
    expected.push_back("dazwischen");
    for (int i = 0; i < 10; ++i) expected.push_back("Kein Weg");
    expected.push_back("999990 more times: Kein Weg");
    expected.push_back("Slot leer");
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(logs.count(LogLevel::error), 11u) << "the count keeps the level of its line";
}

} // namespace
} // namespace cw
