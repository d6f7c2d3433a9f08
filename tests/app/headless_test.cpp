// The headless runner: script parsing, the print forms, frame counting and script errors.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/runner/script.h"

namespace cw {
namespace {

// Checks the headless runner at two levels. The ScriptParser tests call parse_script in process
// and look at the commands, the numbers and the error it leaves behind. The HeadlessRun tests
// start the runner as a child process: SetUp writes a small set of scenes to a folder of the
// test's own, run() adds the script and returns the exit code with the captured text, and TearDown
// deletes the folder. The expected exit codes keep three outcomes apart: 0 for a completed run, 2
// for a script or option fault found before it, 1 for a command that fails during it.
TEST(ScriptParser, AcceptsTheCommandsAndReportsTheFirstFaultWithItsLine) {
    const char* good = R"(# a comment
frames 3
wait 0.5
key down return
key up keypad5
mouse down left
mouse move 3 -4
focus "/Canvas/Code Feld"
text "Lindwurm 4078"
click /Canvas/Ok
press RightPrimary
release RightPrimary
value LeftStick 0 1
rotation HeadRotation 0 0 0 1
place /Player 1 2 3
call /Gate LoadMainMenuPW.HauptmenuLoader
activate /A
deactivate /A
variable BudgetPlanung 5
print scene
print /A
print /A forward
print /A children
print /A Text.text   # trailing comment
)";
    std::vector<ScriptCommand> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script(good, commands, error)) << error.line << ": " << error.message;
    ASSERT_EQ(commands.size(), 23u);
    EXPECT_EQ(commands[0].line, 2);
    // Quotes join a path with a space into one word and are themselves dropped.
    EXPECT_EQ(commands[6].words, (std::vector<std::string>{"focus", "/Canvas/Code Feld"}));
    EXPECT_EQ(commands[7].words[1], "Lindwurm 4078");
    // Each line's verb, which the runner switches on.
    using V = ScriptVerb;
    // In script order: `key down` and `key up` are separate verbs although both begin with the
    // same word, while the five print forms share one. The loop below indexes this table by the
    // number of commands, so the ASSERT_EQ on 23 above also keeps it within bounds.
    const V verbs[] = {V::frames, V::wait,    V::key_down, V::key_up,     V::mouse_down, V::mouse_move,
                       V::focus,  V::text,    V::click,    V::press,      V::release,    V::value,
                       V::rotation, V::place, V::call,     V::activate,   V::deactivate, V::variable,
                       V::print,  V::print,   V::print,    V::print,      V::print};
    for (size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(commands[i].verb, verbs[i]) << "line " << commands[i].line;

    const std::pair<const char*, int> bad[] = {
        {"frames 1\njump 3\n", 2},          {"frames x\n", 1},         {"wait -1\n", 1},
        {"key press a\n", 1},               {"text \"open\n", 1},      {"place /A 1 2\n", 1},
        {"call /A Operation\n", 1},         {"print\n", 1},            {"frames 1\n\n# c\nmouse fly\n", 4},
        {"rotation HeadRotation 0 0 0\n", 1}};
    for (auto& [text, line] : bad) {
        EXPECT_FALSE(parse_script(text, commands, error)) << text;
        EXPECT_EQ(error.line, line) << text;
        EXPECT_FALSE(error.message.empty());
    }
}

// Every number is read and range-checked when the script is parsed: nothing beyond a double, no
// nan or inf, a wait of at most 24 h, positions within ±1e6 m. The message names the word.
TEST(ScriptParser, NumbersOutsideTheirRangesAreErrorsNamingTheWord) {
    // 1e400 is above the largest double (about 1.8e308) and 1e-400 below the smallest (about
    // 4.9e-324), so both fail on reading. 1e39 fits a double but not a float, whose limit is about
    // 3.4e38. 86401 is one second more than 24 h.
    const std::pair<const char*, const char*> bad[] = {
        {"wait 1e400", "1e400"},          {"wait 1e-400", "1e-400"},          {"wait nan", "nan"},
        {"wait inf", "inf"},              {"wait 1e300", "1e300"},            {"wait 86401", "86401"},
        {"wait 0x10", "0x10"},            {"frames 100000001", "100000001"},  {"frames 99999999999999999999", "999"},
        {"frames +5", "+5"},              {"mouse move 1e39 0", "1e39"},      {"mouse move 0 -inf", "-inf"},
        {"value LeftStick 1e39 0", "1e39"}, {"value LeftStick 0 nan", "nan"}, {"place /Canvas 1e39 0 0", "1e39"},
        {"place /A 0 0 1000001", "1000001"}, {"place /A 0 nan 0", "nan"},    {"rotation HeadRotation 1e39 0 0 1", "1e39"},
        {"rotation HeadRotation 0 0 0 inf", "inf"}, {"variable Budget 1e400", "1e400"}, {"variable Budget nan", "nan"}};
    std::vector<ScriptCommand> commands;
    ScriptError error;
    for (auto& [line, word] : bad) {
        EXPECT_FALSE(parse_script(std::string("frames 1\n") + line + "\n", commands, error)) << line;
        EXPECT_EQ(error.line, 2) << line;
        EXPECT_NE(error.message.find(word), std::string::npos) << line << ": " << error.message;
    }

    // The ends of the ranges are allowed, and the numbers arrive read.
    ASSERT_TRUE(parse_script("wait 86400\nframes 100000000\nplace /A -1000000 1e6 +2.5\n"
                             "rotation HeadRotation 0.7071068 0 0 -0.7071068\nmouse move -100000 1e-3\n"
                             "value LeftStick -1000 1000\nvariable Budget -0.25\nvariable Name inferno\n",
                             commands, error))
        << error.line << ": " << error.message;
    // The indices count from this script's first command, so nothing from the failed parses above
    // may remain in `commands`. That the parse succeeded also shows that `inferno` is accepted as
    // a variable's value although it begins with `inf`.
    EXPECT_EQ(commands[0].numbers[0], 86400);
    EXPECT_EQ(commands[1].numbers[0], 1e8);
    // `place` fills three of the four slots, and comparing the whole array requires the unused one
    // to be 0. The plus sign of +2.5 is accepted here, unlike in `frames +5`.
    EXPECT_EQ(commands[2].numbers, (std::array<double, 4>{-1e6, 1e6, 2.5, 0}));
    EXPECT_EQ(commands[3].numbers, (std::array<double, 4>{0.7071068, 0, 0, -0.7071068}));
    EXPECT_EQ(commands[4].numbers[1], 1e-3);
}

struct RunResult {
    // Stays -1 when the child did not exit normally, for example when a signal ended it, so a
    // crash matches none of the expected codes.
    int exit_code = -1;
    std::string out;
};

struct HeadlessRun : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override {
        // Named after the running test, so different tests do not share files.
        dir = std::filesystem::temp_directory_path() /
              (std::string("cw_headless_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run may have left if it ended before TearDown.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "scenes");
        std::ofstream(dir / "scenes" / "build.json") << R"({"scenes": ["Start", "Other"]})";
        // The objects serve the print forms: a name with a space that needs quoting, an empty
        // text, an Image without a Text beside it, and an inactive object turned 90 degrees. Tests
        // that need other objects overwrite this file before calling run().
        std::ofstream(dir / "scenes" / "Start.json") << R"({"objects": [
            {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
               {"name": "Label Feld", "position": [1, 2, 3], "components": [{"type": "Text", "text": ""}]},
               {"name": "Bar", "components": [{"type": "Image", "fillAmount": 0.25}]}]},
            {"name": "Turned", "rotation": [0, 90, 0], "active": false}]})";
        std::ofstream(dir / "scenes" / "Other.json") << R"({"objects": []})";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    RunResult run(const std::string& script, const std::string& extra = "") {
        // The temporary stream is closed at the end of the statement, so the script is complete on
        // disk before the child opens it.
        std::ofstream(dir / "script.txt") << script;
        // The shell splits this line at spaces, which lets `extra` carry several options but
        // requires paths without spaces. popen reads only standard output, so 2>&1 is what brings
        // error messages into `out`.
        std::string cmd = std::string(CITYWALK_RUNNER) + " --headless --scenes " + (dir / "scenes").string() +
                          " --script " + (dir / "script.txt").string() + " " + extra + " 2>&1";
        RunResult r;
        FILE* p = popen(cmd.c_str(), "r");
        std::array<char, 4096> buf;
        while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
        // pclose waits for the child and returns a wait status, not the exit code: on Linux an
        // exit with 2 arrives as 512. WEXITSTATUS is meaningful only when WIFEXITED holds.
        int status = pclose(p);
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
};

TEST_F(HeadlessRun, PrintFormsAsTheContractGivesThem) {
    RunResult r = run(R"(print scene
print "/Canvas/Label Feld"
print /Turned
print /Turned forward
print /Canvas children
print "/Canvas/Label Feld" Text.text
print /Canvas/Bar Image.fillAmount
print /Canvas/Bar Text.text
print /Nobody
)");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // Turning +z by 90 degrees about y gives (sin 90, 0, cos 90) = (1, 0, 0), and the tiny
    // remainder of the cosine must print as 0. The empty text leaves a space after the equals
    // sign. An absent component or object prints as missing and does not fail the run.
    EXPECT_EQ(r.out, "scene = Start\n"
                     "/Canvas/Label Feld active=True activeInHierarchy=True position=(1, 2, 3)\n"
                     "/Turned active=False activeInHierarchy=False position=(0, 0, 0)\n"
                     "/Turned forward = (1, 0, 0)\n"
                     "/Canvas children = 2\n"
                     "/Canvas/Label Feld Text.text = \n"
                     "/Canvas/Bar Image.fillAmount = 0.25\n"
                     "/Canvas/Bar Text.text missing\n"
                     "/Nobody missing\n");
}

// An animator prints the state that plays now and its bool parameters by name; a rotation field
// prints Euler degrees, as the scene file wrote it.
TEST_F(HeadlessRun, AnimatorStateParametersAndRotationsPrintLive) {
    std::ofstream(dir / "scenes" / "Start.json") << R"({"objects": [
        {"name": "Body", "components": [
           {"type": "Animator", "state": "idle1", "parameters": {"reverse": true}},
           {"type": "AnimateWalkingKeyDown"}]},
        {"name": "Rig", "active": false, "components": [
           {"type": "StickMovement", "headsetRotation": [10, 90, 0]}]}]})";
    // A frame runs after each key change, before the state is printed again. `open` is not among
    // the parameters in the scene file and reads as False; the rotation prints although its object
    // is inactive.
    RunResult r = run(R"(print /Body Animator.state
key down w
frames 1
print /Body Animator.state
print /Body Animator.reverse
print /Body Animator.open
key up w
frames 1
print /Body Animator.state
print /Rig StickMovement.headsetRotation
)");
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.out, "/Body Animator.state = idle1\n"
                     "/Body Animator.state = walk\n"
                     "/Body Animator.reverse = True\n"
                     "/Body Animator.open = False\n"
                     "/Body Animator.state = idle1\n"
                     "/Rig StickMovement.headsetRotation = (10, 90, 0)\n");
}

TEST_F(HeadlessRun, ScriptFaultsExitNonZeroWithTheLineNumber) {
    RunResult parse = run("frames 1\nfly away\n");
    EXPECT_EQ(parse.exit_code, 2);
    EXPECT_NE(parse.out.find("script error at line 2"), std::string::npos) << parse.out;
    EXPECT_EQ(parse.out.find("scene ="), std::string::npos) << "nothing runs before a parse fault";

    RunResult running = run("print scene\nactivate /Nowhere\nprint scene\n");
    EXPECT_EQ(running.exit_code, 1);
    EXPECT_NE(running.out.find("scene = Start\nscript error at line 2: no object at '/Nowhere'"), std::string::npos)
        << running.out;
    // The first and last match coincide only if the scene was printed once.
    EXPECT_EQ(running.out.rfind("scene ="), running.out.find("scene =")) << "later commands do not run";

    // Unlike an absent component, which prints as missing with exit code 0, an unknown field on a
    // component that exists is a script error.
    RunResult field = run("print /Canvas/Bar Image.nofield\n");
    EXPECT_EQ(field.exit_code, 1);

    // Numbers no run can use are found before the run, as a line, never an abort.
    RunResult huge = run("print scene\nplace /Canvas 1e39 0 0\nwait 1e400\n");
    EXPECT_EQ(huge.exit_code, 2) << huge.out;
    EXPECT_NE(huge.out.find("script error at line 2: 'place' takes PATH X Y Z, each a number from -1000000 to "
                            "1000000 m, not '1e39'"),
              std::string::npos)
        << huge.out;
    EXPECT_EQ(huge.out.find("scene ="), std::string::npos);
}

// Each numeric option outside its range is one line naming the option, and nothing runs.
TEST_F(HeadlessRun, NumericOptionsOutsideTheirRangesAreOptionErrors) {
    // Where several cases share an option, the first checks the wording and the others only that
    // the option is named. 18446744073709551616 is 2^64, one more than an unsigned 64-bit seed
    // holds, and must be refused rather than wrap to 0. `1e3` is refused for a frame count
    // although its value is whole.
    const std::pair<const char*, const char*> bad[] = {
        {"--frame-time nan", "--frame-time: must be a number of seconds from 0.0001 to 1, not 'nan'"},
        {"--frame-time inf", "--frame-time"},
        {"--frame-time 0", "--frame-time"},
        {"--frame-time 1e400", "--frame-time"},
        {"--frames 100000001", "--frames: must be a whole number of frames from 0 to 100000000"},
        {"--frames 1e3", "--frames"},
        {"--frames -1", "--frames"},
        {"--seconds nan", "--seconds: must be a number of seconds from 0 to 86400"},
        {"--seconds 86401", "--seconds"},
        {"--seed -1", "--seed: must be a whole number from 0 to 18446744073709551615"},
        {"--seed 18446744073709551616", "--seed"},
        {"--seed nan", "--seed"},
        {"--local-time 2026-02-30T10:00:00", "--local-time: must be a date and time YYYY-MM-DDTHH:MM:SS"},
        {"--local-time 2026-05-04T24:00:00", "--local-time"},
        {"--local-time 2026-05-04T10:00:00x", "--local-time"},
        {"--local-time -999-05-04T10:00:00", "--local-time"}};
    for (auto& [option, message] : bad) {
        // The script itself is valid, so exit code 2 can only come from the option.
        RunResult r = run("print scene\n", option);
        EXPECT_EQ(r.exit_code, 2) << option << "\n" << r.out;
        EXPECT_NE(r.out.find(message), std::string::npos) << option << "\n" << r.out;
        EXPECT_EQ(r.out.find("scene ="), std::string::npos) << option;
    }
    // The ends of the ranges run.
    RunResult edge = run("wait 3\nprint scene\n", "--frame-time 1 --seed 18446744073709551615 "
                                                        "--local-time 2024-02-29T23:59:59");
    EXPECT_EQ(edge.exit_code, 0) << edge.out;
    // Comparing the entire output also requires that the runner prints nothing of its own on a
    // good run.
    EXPECT_EQ(edge.out, "scene = Start\n");
}

TEST_F(HeadlessRun, StartSceneOptionAndUnknownScene) {
    RunResult other = run("print scene\n", "--scene Other");
    EXPECT_EQ(other.out, "scene = Other\n");
    RunResult unknown = run("print scene\n", "--scene ../Start");
    EXPECT_NE(unknown.exit_code, 0);
    // SetUp puts no Start.json above the scenes folder, so matching this message tells a refusal
    // of the name from a file that was merely not found.
    EXPECT_NE(unknown.out.find("[error] Scene name \"../Start\" leaves the scenes folder and is refused"), std::string::npos)
        << unknown.out;
}

} // namespace
} // namespace cw
