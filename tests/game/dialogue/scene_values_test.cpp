// Conversation values from the scene that index its lines: where it stands and the jumps of a
// line's condition.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/bad_values.h"
#include "game/dialogue/parlo_convo.h"
#include "game/dialogue/parlo_dialogue.h"

namespace cw {
namespace {

using fixture::BadValue;
using fixture::SceneWorld;

// Loads small scenes whose conversation holds an index outside its list and checks that each gives
// the one expected message. lines() writes the dialogue assets into the scene's folder, convo()
// builds the scene objects that refer to them, and a table pairs each bad value with its message.
// The dialogue state is shared by the whole program, so it is reset before and after, or one
// test's lines could reach the next.
struct ConvoSceneValues : ::testing::Test {
    ConvoSceneValues() { ParloDialogue::reset_program_state(); }
    ~ConvoSceneValues() override { ParloDialogue::reset_program_state(); }
};

// Pauses of 0.1 s ("a", "b") and a pause whose condition always holds and jumps `jump` lines on.
void lines(SceneWorld& w, const std::string& jump) {
    const std::filesystem::path dir = w.folder.path() / "assets" / "dialogue";
    std::filesystem::create_directories(dir);
    for (const char* name : {"a", "b"})
        std::ofstream(dir / (std::string(name) + ".json")) << R"({"type": "ParloLine", "speakerIdentity": "", "length": 0.1})";
    std::ofstream(dir / "immer.json") << R"({"type": "ParloCondition", "condType": 2, "condFloat": -1})";
    // The jump is pasted in as a bare JSON number, so a row can choose any value, up to the
    // largest int.
    std::ofstream(dir / "sprung.json") << R"({"type": "ParloLine", "speakerIdentity": "", "length": 0.1,
        "condition": "dialogue/immer", "condJump0": )" + jump + "}";
    // Scene and line files name assets relative to this root without the ending, as in
    // "dialogue/a".
    w.world.assets().set_root(w.folder.path() / "assets");
}

// Gives two objects joined by a comma, without enclosing brackets, for use inside a scene's object
// list. The manager is included because lines cannot be said without one.
std::string convo(const std::string& fields) {
    return R"({"name": "Dialog", "components": [{"type": "ParloDialogue"}]},
              {"name": "Gespraech", "components": [{"type": "ParloConvo", )" + fields + "}]}";
}

TEST_F(ConvoSceneValues, EachBadIndexIsOneLineAndTheConversationStaysSafe) {
    const auto two_lines = [](SceneWorld& w) { lines(w, "1"); };
    // With two entries the valid indices are 0 and 1. A bad prevLineNum is treated as nothing
    // said, so the conversation still runs and ends with 1. In the last row the jump starts at
    // index 1, and 1 + 2147483647 does not fit an int; it must still be reported as outside the
    // list.
    const BadValue rows[] = {
        {convo(R"("lines": ["dialogue/a", "dialogue/b"], "prevLineNum": 7)"),
         "/Gespraech: ParloConvo.prevLineNum is 7, but lines has 2 entries; it counts as no line said yet", {},
         two_lines, [](SceneWorld& w) { EXPECT_EQ(w.at<ParloConvo>("/Gespraech")->prevLineNum, 1); }},
        {convo(R"("lines": ["dialogue/a", "dialogue/b"], "lineNum": 5)"),
         "/Gespraech: ParloConvo.lineNum is 5, but lines has 2 entries; the conversation says nothing", {}, two_lines},
        {convo(R"("lines": ["dialogue/a", "dialogue/b"], "lineNum": -3)"),
         "/Gespraech: ParloConvo.lineNum is -3, but lines has 2 entries", {}, two_lines},
        {convo(R"("lines": ["dialogue/a", "dialogue/sprung", "dialogue/b"])"),
         "Jumped outside of conversation through branching condition dialogue/immer (ParloCondition). Stopping "
         "convo in /Gespraech (line 1)",
         {}, [](SceneWorld& w) { lines(w, "2147483647"); }},
    };
    for (const BadValue& row : rows) fixture::expect_one_line(row);
}

} // namespace
} // namespace cw
