// Bad input through the built runner, as a player or operator meets it: each fault gives the one
// log line it should, the run goes on to its last command, and the access code never reaches the
// output, whatever the script prints and however the settings file is broken.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/runner.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

// A temporary game folder: scenes/, an assets folder with the shipped input actions, a settings file.
struct GameFolder {
    // The process id keeps test processes running at the same time apart, and the test's name
    // keeps tests within one process apart. The initialiser runs before the constructor's body and
    // asks GoogleTest for the running test, which is null outside one, so a GameFolder must be
    // created inside a test body. Rounds of one test share the same path, so each must be
    // destroyed before the next is made.
    fs::path dir = fs::temp_directory_path() /
                   ("cw_faults_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clearing first removes what an earlier, aborted process with the same id may have left; a
    // folder that does not exist is no error here.
    GameFolder() {
        fs::remove_all(dir);
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "assets" / "input");
        // copy_file creates no folders and throws if the target already exists, so it relies on
        // the cleared folder and on the directories made just before.
        fs::copy_file(fs::path(CITYWALK_SOURCE_DIR) / "assets" / "input" / "actions.json",
                      dir / "assets" / "input" / "actions.json");
    }
    ~GameFolder() { fs::remove_all(dir); }
    // Puts a file at a path relative to the game folder, making its parent folders and replacing
    // an earlier file of that name. Binary mode keeps the bytes as given, and the temporary stream
    // closes at the end of its statement, so the text is on disk before a runner starts.
    void write(const fs::path& relative, const std::string& text) {
        fs::create_directories((dir / relative).parent_path());
        std::ofstream(dir / relative, std::ios::binary) << text;
    }
    // Plays a script against this folder only. The settings path is passed each time but the file
    // is not made here, so tests write settings.json, scenes and build order first. `extra` lands
    // at the end of the command line, as with "--scene Kaputt".
    testing_support::RunnerOutput run(const std::string& script, const std::string& extra = "") {
        write("script.txt", script);
        return testing_support::run_citywalk("--headless --scenes " + (dir / "scenes").string() + " --assets " +
                                             (dir / "assets").string() + " --settings " +
                                             (dir / "settings.json").string() + " --script " +
                                             (dir / "script.txt").string() + " " + extra);
    }
};

// Splits the output at newlines and keeps the lines that open with a bracket, in order. For
// example "scene = Start\n[error] x\n" gives the single entry "[error] x", so printed values do
// not count as log lines.
std::vector<std::string> log_lines(const std::string& output) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        // A last line without a newline ends at the output's end; `at` then becomes size + 1 and
        // the loop stops.
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(at, end - at);
        if (line.starts_with("[")) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Start loads its targets on keys: a = the scene named by `target`, b = build index 1.
std::string start_scene(const std::string& target, const std::string& extra_objects = "") {
    // The target goes into the JSON text unescaped, so it must hold no quote or backslash. The
    // object "Danach" stands after the loader and is what the test prints to see that the scene is
    // still there.
    return R"({"objects": [{"name": "Lader", "components": [
        {"type": "LoadKeyOnCertainPress", "toggleKey": "a", "sceneToLoad": ")" + target + R"("},
        {"type": "LoadSceneOnKeyPress", "sceneToLoad": ")" + target + R"("}]}, {"name": "Danach"})" +
           extra_objects + "]}";
}

TEST(Faults, EachIsOneLineAndTheRunGoesOn) {
    struct Case {
        const char* name;
        // The position in this list is the build index: with Start, Fehlt, Liste, index 1 is
        // Fehlt, for which no file is written.
        std::vector<std::string> build;    // scenes/build.json
        std::string start;                 // scenes/Start.json
        std::string settings;              // settings.json
        std::string script;                // after the first scene is loaded
        // One inner list per expected log line. Fragments leave out what varies, such as the
        // temporary folder's path, and are searched for separately, so their order within the line
        // is not checked.
        std::vector<std::vector<std::string>> lines; // the log lines in order, each by its fragments
    };
    const std::string press_a = "key down a\nkey up a\nframes 2\n";
    const std::string press_5 = "key down 5\nkey up 5\nframes 2\n";
    const std::string hold_t = "key down t\nframes 20\nkey up t\nframes 1\n";
    // Every start scene here ends with the object "Danach", behind the faulty ones, because the
    // closing print of each case looks for it.
    const std::vector<Case> cases = {
        {"unwritable streaming-assets folder", {"Start"},
         R"({"objects": [{"name": "Zeit", "components": [{"type": "WriteTimeToCsv"}]}, {"name": "Danach"}]})",
         R"({"streamingAssets": "blockiert/StreamingAssets"})", hold_t,
         {{"[error] Zeitprotokoll: Der Ordner ", "blockiert/StreamingAssets/Time_Logs kann nicht geschrieben werden."}}},
        {"broken scene", {"Start", "Kaputt"}, start_scene("Kaputt"), "{}", press_a,
         {{"[error] Scene \"Kaputt\" could not be loaded (", "Kaputt.json: syntax error", "; the current scene stays"}}},
        {"scene without an object list", {"Start", "Liste"}, start_scene("Liste"), "{}", press_a,
         {{"[error] Scene \"Liste\" could not be loaded (", "field \"objects\": expected a list"}}},
        {"scene missing from the build order", {"Start", "Fehlt", "Liste"},
         R"({"objects": [{"name": "Lader", "components": [{"type": "LoadingScreenIS"}]}, {"name": "Danach"}]})",
         "{}", "frames 3\n",
         {{"[error] ", "build.json, field \"scenes[1]\": no scene file Fehlt.json"},
          {"[error] No scene has build index 1 (its entry in build.json names no scene file); the current scene stays"}}},
        {"scene name that leaves the folder", {"Start"}, start_scene("../scenes/Start"), "{}", press_5,
         {{"[error] Scene name \"../scenes/Start\" leaves the scenes folder and is refused; the current scene stays"}}},
        {"missing texture, material and template",
         {"Start"},
         R"({"objects": [{"name": "Kiste", "components": [{"type": "MeshRenderer", "mesh": "box", "materials": [
              {"textures": {"_MainTex": "textures/fehlt.png"}}, "materials/fehlt", {"textures": {"_MainTex": "/etc/hosts"}}]}]},
             {"name": "Vorlage", "template": "../fehlt"}, {"name": "Danach"}]})",
         "{}", "frames 1\n",
         {{"Start.json: object [1], field \"template\": \"../fehlt\" is not a template name"},
          {"object \"/Kiste\", component MeshRenderer, field \"materials[0].textures._MainTex\": no image file \"textures/fehlt.png\""},
          {"object \"/Kiste\", component MeshRenderer, field \"materials[1]\": no asset \"materials/fehlt\""},
          {"field \"materials[2].textures._MainTex\": \"/etc/hosts\" is not a file name under the assets folder"}}},
        {"clips that cannot be read", {"Start"},
         R"({"objects": [{"name": "Ton", "components": [{"type": "AudioSource", "clip": "sounds/kaputt.wav", "playOnAwake": true}]},
             {"name": "Film", "components": [{"type": "VideoPlayer", "clip": "../film.mp4", "isPlaying": true}]},
             {"name": "Danach"}]})",
         "{}", "frames 10\nprint /Film VideoPlayer.time\nprint /Ton AudioSource.isPlaying\n",
         {{"object \"/Ton\", component AudioSource, field \"clip\": \"sounds/kaputt.wav\" is no readable WAV file; the source stays silent"},
          {"object \"/Film\", component VideoPlayer, field \"clip\": \"../film.mp4\" is not a file name under the assets folder; refused"}}},
        {"dialogue database that is missing", {"Start"},
         R"({"objects": [{"name": "DM", "components": [{"type": "DialogueSystemController", "databases": ["dialogue/fehlt"]}]},
             {"name": "Danach"}]})",
         "{}", "frames 1\n",
         {{"[error] Dialogue System: DialogueSystemController on /DM, field \"databases[0]\": database file ",
           "dialogue/fehlt.json not found"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder game;
        std::string build = R"({"scenes": [)";
        // Only the entries after the first get a comma: Start and Kaputt become "Start", "Kaputt"
        // inside the brackets.
        for (size_t i = 0; i < c.build.size(); ++i) build += (i ? ", \"" : "\"") + c.build[i] + "\"";
        game.write("scenes/build.json", build + "]}");
        game.write("scenes/Start.json", c.start);
        // Cut off after a key, so this is a syntax error, while Liste.json below is valid JSON
        // whose "objects" is an object instead of a list. Both are written for every case, and a
        // case that does not load them must log nothing about them.
        game.write("scenes/Kaputt.json", R"({"objects": [{"name": )");
        game.write("scenes/Liste.json", R"({"objects": {"name": "X"}})");
        game.write("assets/sounds/kaputt.wav", "kein WAV");
        // A directory cannot be created below a plain file, whereas permission bits would not stop
        // root.
        game.write("blockiert", "a file where the folder should be stops every user, root included");
        game.write("settings.json", c.settings);
        // The two prints come after the case's own commands, so their output shows that the script
        // ran to its end.
        const testing_support::RunnerOutput run = game.run(c.script + "print /Danach\nprint scene\n");
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_NE(run.output.find("/Danach active=True"), std::string::npos) << run.output;
        // A refused or failed load must leave the scene that was already running.
        EXPECT_NE(run.output.find("scene = Start\n"), std::string::npos) << run.output;
        // These log lines and no other.
        const std::vector<std::string> lines = log_lines(run.output);
        // This has to be an ASSERT: the loop below uses the index of `lines` for `c.lines` too,
        // and would read past its end if there were more log lines than expected.
        ASSERT_EQ(lines.size(), c.lines.size()) << run.output;
        for (size_t i = 0; i < lines.size(); ++i)
            for (const std::string& part : c.lines[i]) EXPECT_NE(lines[i].find(part), std::string::npos) << lines[i];
    }
}

// The start scene itself: a name that leaves the folder, or a broken file, is one line and the
// run ends with an error code (there is no scene to go on with).
TEST(Faults, StartSceneThatCannotBeLoadedIsOneLine) {
    // The first name would resolve to the existing scenes/Start.json, so its refusal depends on
    // the name and not on a missing file. The third text stops at the bracket because only the
    // start of the line is compared.
    const std::pair<const char*, const char*> cases[] = {
        {"../scenes/Start", "[error] Scene name \"../scenes/Start\" leaves the scenes folder and is refused"},
        {"/etc/passwd", "[error] Scene name \"/etc/passwd\" leaves the scenes folder and is refused"},
        {"Kaputt", "[error] Scene \"Kaputt\" could not be loaded ("},
    };
    for (auto [scene, line] : cases) {
        SCOPED_TRACE(scene);
        GameFolder game;
        game.write("scenes/build.json", R"({"scenes": ["Start"]})");
        // A valid Start scene is present and in the build order, so the error code also shows that
        // the runner does not fall back to it.
        game.write("scenes/Start.json", R"({"objects": []})");
        game.write("scenes/Kaputt.json", "{");
        game.write("settings.json", "{}");
        const testing_support::RunnerOutput run = game.run("print scene\n", std::string("--scene ") + scene);
        EXPECT_NE(run.exit_code, 0);
        const std::vector<std::string> lines = log_lines(run.output);
        ASSERT_EQ(lines.size(), 1u) << run.output;
        EXPECT_TRUE(lines[0].starts_with(line)) << lines[0];
        // The script's only command prints the scene, so this text is missing only if the script
        // never got that far.
        EXPECT_EQ(run.output.find("scene ="), std::string::npos);
    }
}

// The shipped gate with a code of this test's own: typed, printed from the field and from both
// gate components, confirmed; and settings files that hold the code but are broken in several
// ways. The code appears nowhere in the output; a password field prints one dot per character.
TEST(Faults, TheAccessCodeNeverReachesTheOutput) {
    const std::string code = "Probe-Zugang-4711";
    std::string dots;
    // The bullet takes three bytes in UTF-8, so the 17 characters of the code give 51 bytes.
    // Counting the code's bytes gives its characters only while it is plain ASCII.
    for (size_t i = 0; i < code.size(); ++i) dots += "\u2022";
    // Prints the field while it holds the typed code, then confirms; the scene printed last tells
    // whether the code was accepted.
    const std::string gate = "focus /Canvas/Code\ntext \"" + code +
                             "\"\nframes 1\n"
                             "print /Canvas/Code InputField.text\n"
                             "print /Canvas/Code LoadOnEnter.inputText\n"
                             "print /Canvas/Bestaetigen LoadMainMenuPW.inputText\n"
                             "click /Canvas/Bestaetigen\nframes 1\nprint scene\n";
    const fs::path dir = fs::temp_directory_path() / ("cw_secret_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Every text contains the code or its first eight characters, so an error message that quoted
    // the file would show it. In the last one the access code is well formed and the bad value of
    // the other field is the code again.
    const std::pair<const char*, std::string> settings[] = {
        {"good", R"({"accessCode": ")" + code + R"("})"},
        {"syntax error after the code", R"({"accessCode": ")" + code + R"(" "streamingAssets": 1})"},
        {"cut off in the code", R"({"accessCode": ")" + code.substr(0, 8)},
        {"control character in the code", "{\"accessCode\": \"" + code + "\x01\"}"},
        {"code of the wrong type", R"({"accessCode": [")" + code + R"("]})"},
        {"bad field beside the code", R"({"accessCode": ")" + code + R"(", "fixedTimestep": ")" + code + R"("})"},
    };
    for (const auto& [what, text] : settings) {
        SCOPED_TRACE(what);
        std::ofstream(dir / "settings.json", std::ios::binary) << text;
        std::ofstream(dir / "gate.txt") << gate;
        const testing_support::RunnerOutput run = testing_support::run_citywalk(
            "--headless --settings " + (dir / "settings.json").string() + " --script " + (dir / "gate.txt").string());
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.output.find(code), std::string::npos) << run.output;
        // The prefix also catches a message that quotes only part of the code, and it is all that
        // the cut-off file contains.
        EXPECT_EQ(run.output.find(code.substr(0, 8)), std::string::npos) << run.output;
        // The std::string makes this compare the text; two plain char pointers would be compared
        // by address.
        if (what == std::string("good")) {
            EXPECT_EQ(run.exit_code, 0) << run.output;
            // The newline after the dots fixes their number, since one more dot would no longer
            // match.
            EXPECT_NE(run.output.find("/Canvas/Code InputField.text = " + dots + "\n"), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("/Canvas/Code LoadOnEnter.inputText = /Canvas/Code\n"), std::string::npos);
            // Reaching the main menu shows that the code was read from the settings and compared,
            // so its absence from the output means something.
            EXPECT_NE(run.output.find("scene = Hauptmenu\n"), std::string::npos) << run.output;
        } else {
            EXPECT_NE(run.output.find("[error] Settings file "), std::string::npos) << run.output;
            // The run goes on with the defaults.
            EXPECT_EQ(run.exit_code, 0) << run.output;
            // Only that the last command ran is checked here, not which scene it names.
            EXPECT_NE(run.output.find("scene = "), std::string::npos) << run.output;
        }
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace cw
