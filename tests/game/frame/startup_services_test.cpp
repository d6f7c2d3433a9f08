// Start-up services: the health notice's five seconds and its two errors, the start position a
// second after the start, the time log's line format, append-only writing and its failures
// (reported once until a write succeeds again, a full disk leaving no torn line, a FIFO or folder
// at the path refused without waiting), and analytics kept off.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/scene_fixture.h"
#include "core/settings.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "game/frame/startup_services.h"
#include "packages/analytics/analytics.h"
#include "scene/scene_manager.h"

namespace cw {
namespace {

using fixture::SceneWorld;

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Health notice ------------------------------------------------------------------------------------

TEST(Gesundheitshinweise, ShowsTheImageForFiveSecondsAndLeavesTheObjectActive) {
    SceneWorld s;
    s.folder.scene("Start", R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Hinweis", "components": [{"type": "Image", "enabled": false}]}]},
      {"name": "Dienste", "components": [{"type": "Gesundheitshinweise", "Hinweis": "/Canvas/Hinweis"}]}]})");
    s.folder.build({});
    ASSERT_TRUE(s.open("Start"));
    Image* image = s.at<Image>("/Canvas/Hinweis");
    EXPECT_FALSE(image->enabled());
    s.frames(1);
    EXPECT_TRUE(image->enabled());
    EXPECT_EQ(s.at<Gesundheitshinweise>("/Dienste")->hinweisImage.get(), image);
    s.frames(5 * 72 - 2); // game time just below 5 s
    EXPECT_TRUE(image->enabled());
    s.frames(2);
    EXPECT_FALSE(image->enabled());
    EXPECT_TRUE(s.world.find_path("/Canvas/Hinweis")->active_self());
    s.frames(72);
    EXPECT_FALSE(image->enabled());
    EXPECT_TRUE(s.logs.lines().empty());
}

TEST(Gesundheitshinweise, MissingObjectOrImageIsOneErrorAndNothingIsShown) {
    struct Case {
        const char* hinweis;
        const char* begins;
        const char* ends;
    };
    const Case cases[] = {{"null", "Hinweis-", "ist nicht zugewiesen."},
                          {"\"/Hinweis\"", "", "hat keine Image-Komponente."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hinweis);
        SceneWorld s;
        s.folder.scene("Start", std::string(R"({"objects": [{"name": "Hinweis"},
          {"name": "Dienste", "components": [{"type": "Gesundheitshinweise", "Hinweis": )") +
                                    c.hinweis + "}]}]}");
        s.folder.build({});
    ASSERT_TRUE(s.open("Start"));
        s.frames(10 * 72);
        ASSERT_EQ(s.logs.lines().size(), 1u);
        const LogLine& line = s.logs.lines()[0];
        EXPECT_EQ(line.level, LogLevel::error);
        EXPECT_EQ(line.text.rfind(c.begins, 0), 0u) << line.text;
        EXPECT_TRUE(line.text.ends_with(c.ends)) << line.text;
        EXPECT_EQ(s.world.routine_count(), 0u);
    }
}

// Start position -----------------------------------------------------------------------------------

TEST(StartPosition, MovesItsObjectAfterOneSecondAndKeepsTheRotation) {
    SceneWorld s;
    s.folder.scene("Start", R"({"objects": [
      {"name": "Rig", "position": [1, 2, 3], "rotation": [0, 90, 0], "components": [{"type": "StartPosition"}]},
      {"name": "Versetzt", "children": [
        {"name": "Rig", "components": [{"type": "StartPosition", "desiredPosition": [470, 0, 240]}]}],
       "position": [10, 0, 0]}]})");
    s.folder.build({});
    ASSERT_TRUE(s.open("Start"));
    EXPECT_EQ(s.at<StartPosition>("/Rig")->desiredPosition, glm::vec3(-55.02f, 9.6f, -28.53f));
    const glm::quat rotation = s.world.find_path("/Rig")->rotation();
    // The wait starts on the first frame (1/72 s): at 1 s of game time the rig is still there.
    s.frames(72);
    EXPECT_EQ(s.world.find_path("/Rig")->position(), glm::vec3(1, 2, 3));
    s.frames(2);
    EXPECT_EQ(s.world.find_path("/Rig")->position(), glm::vec3(-55.02f, 9.6f, -28.53f));
    EXPECT_EQ(s.world.find_path("/Rig")->rotation(), rotation);
    // The position is a world position, also under a moved parent.
    const glm::vec3 child = s.world.find_path("/Versetzt/Rig")->position();
    EXPECT_NEAR(child.x, 470, 1e-3);
    EXPECT_NEAR(child.z, 240, 1e-3);
}

// Time log -----------------------------------------------------------------------------------------

TEST(TimeLog, LineFormat) {
    struct Case {
        const char* scene;
        int h, m, sec;
        const char* line;
    };
    const Case cases[] = {
        {"IstZustand", 9, 5, 7, "IstZustand;Startzeit: 9:5:7\n"},
        {"SmartCity", 14, 0, 9, "SmartCity;Startzeit: 14:0:9\n"},
        {"MallScene", 0, 0, 0, "MallScene;Startzeit: 0:0:0\n"},
        {"HauptmenuMall_NEU", 23, 59, 59, "HauptmenuMall_NEU;Startzeit: 23:59:59\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(time_log_line(c.scene, c.h, c.m, c.sec), c.line);
    EXPECT_EQ(time_log_file("/sa"), std::filesystem::path("/sa/Time_Logs/Time.txt"));
}

struct TimeLogTest : ::testing::Test {
    SceneWorld s;
    std::filesystem::path root = s.folder.path() / "StreamingAssets";

    void open(const char* scene, int h, int m, int sec) {
        s.world.settings().set_streaming_assets(root);
        s.world.clock().set_local_start({2026, 5, 4, h, m, sec});
        s.folder.scene(scene, R"({"objects": [{"name": "Log", "components": [{"type": "WriteTimeToCsv"}]}]})");
        s.folder.build({});
    ASSERT_TRUE(s.open(scene));
    }
    // "t" held for `frames` frames, then released.
    void hold_t(int frames) {
        s.world.input().queue_key(Key::t, true);
        s.frames(frames);
        s.world.input().queue_key(Key::t, false);
        s.frames(1);
    }
    std::filesystem::path file() const { return root / "Time_Logs" / "Time.txt"; }
    size_t errors() const { return s.logs.count(LogLevel::error); }
};

TEST_F(TimeLogTest, FirstEntryCreatesTheFileLaterOnesAppendOneLinePerFrameHeld) {
    open("IstZustand", 9, 5, 7);
    s.frames(1);
    EXPECT_TRUE(std::filesystem::is_directory(root / "Time_Logs"));
    EXPECT_FALSE(std::filesystem::exists(file()));
    hold_t(1);
    EXPECT_EQ(read_file(file()), "IstZustand;Startzeit: 9:5:7\n");
    hold_t(3);
    std::string four;
    for (int i = 0; i < 4; ++i) four += "IstZustand;Startzeit: 9:5:7\n";
    EXPECT_EQ(read_file(file()), four);
    EXPECT_EQ(errors(), 0u);
}

TEST_F(TimeLogTest, AppendsToWhatIsThereAcrossScenesAndReadsTheClockPerLine) {
    std::filesystem::create_directories(root / "Time_Logs");
    std::ofstream(file(), std::ios::binary) << "Hauptmenu;Startzeit: 8:0:0\nohne Zeilenende";
    open("SmartCity", 14, 0, 8);
    // Each line reads the local clock, which advances with game time.
    s.frames(30);
    hold_t(1);
    s.frames(60);
    hold_t(1);
    EXPECT_EQ(read_file(file()), "Hauptmenu;Startzeit: 8:0:0\nohne Zeilenende"
                                 "SmartCity;Startzeit: 14:0:8\nSmartCity;Startzeit: 14:0:9\n");
}

TEST_F(TimeLogTest, UnwritableFolderIsReportedOnceUntilAWriteSucceedsAgain) {
    // A regular file where a folder of the path should be stops every user, root included.
    const std::filesystem::path blocker = s.folder.path() / "Sperre";
    std::ofstream(blocker) << "keine Ordner";
    root = blocker / "StreamingAssets";
    open("IstZustand", 9, 5, 7);
    s.frames(1);
    ASSERT_EQ(errors(), 1u);
    EXPECT_NE(s.logs.lines().back().text.find((root / "Time_Logs").string()), std::string::npos)
        << s.logs.lines().back().text;
    hold_t(5);
    EXPECT_EQ(errors(), 1u) << "no flood";
    EXPECT_EQ(s.scene(), "IstZustand");

    // The folder becomes writable: the next entry is written and the report is re-armed.
    std::filesystem::remove(blocker);
    std::filesystem::create_directories(root / "Time_Logs");
    hold_t(1);
    EXPECT_EQ(read_file(file()), "IstZustand;Startzeit: 9:5:7\n");
    EXPECT_EQ(errors(), 1u);

    // Broken again: one new report, naming the file.
    std::filesystem::remove_all(blocker);
    std::ofstream(blocker) << "keine Ordner";
    hold_t(3);
    ASSERT_EQ(errors(), 2u);
    EXPECT_NE(s.logs.lines().back().text.find(file().string()), std::string::npos) << s.logs.lines().back().text;
}

// Lowers this process's file size limit while it lives. A write that reaches the limit is cut
// short there and the next one fails with EFBIG (SIGXFSZ ignored), just as writes on a disk that
// fills up are cut short and then fail with ENOSPC; the write path is the same.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uintmax_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        lowered.rlim_cur = static_cast<rlim_t>(bytes);
        set_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    bool set() const { return set_; }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
    bool set_ = false;
};

TEST_F(TimeLogTest, AFullDiskLeavesNoTornLineAndTheNextLineStartsOnItsOwn) {
    std::filesystem::create_directories(root / "Time_Logs");
    const std::string before = "Hauptmenu;Startzeit: 8:0:0\n";
    std::ofstream(file(), std::ios::binary) << before;
    open("IstZustand", 9, 5, 7);
    s.frames(1);
    {
        // Room for 10 of the line's 28 bytes, then none at all.
        FileSizeLimit full(before.size() + 10);
        ASSERT_TRUE(full.set());
        hold_t(3);
    }
    EXPECT_EQ(read_file(file()), before) << "a line is written whole or not at all";
    ASSERT_EQ(errors(), 1u);
    const std::string& line = s.logs.lines().back().text;
    EXPECT_NE(line.find("Die Datei " + file().string() + " kann nicht geschrieben werden: "), std::string::npos) << line;
    EXPECT_NE(line.find("(EFBIG)"), std::string::npos) << line;

    // Space is back: the next line starts on a line of its own.
    hold_t(1);
    EXPECT_EQ(read_file(file()), before + "IstZustand;Startzeit: 9:5:7\n");
}

// A FIFO at the path would hold a blocking open() until some reader comes; the append is run
// aside, and a reader is opened to free it if it hangs, so the test fails instead of hanging.
TEST(AppendText, AFifoOrFolderAtThePathIsRefusedWithoutWaiting) {
    SceneWorld s;
    const auto fifo = s.folder.path() / "Time.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto pending = std::async(std::launch::async, [&] { return append_text(fifo, "IstZustand;Startzeit: 9:5:7\n"); });
    if (pending.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        pending.wait();
        ::close(reader);
        FAIL() << "append_text waited for a reader of the FIFO";
    }
    AppendResult alone = pending.get();
    EXPECT_FALSE(alone);
    EXPECT_TRUE(alone.not_a_file);
    EXPECT_EQ(alone.why, "ist eine FIFO, keine gewöhnliche Datei");

    // With a reader waiting, nothing is written into the pipe either.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(append_text(fifo, "x\n").not_a_file);
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "bytes went into the FIFO";
    ::close(reader);

    const AppendResult folder = append_text(s.folder.path(), "x\n");
    EXPECT_TRUE(folder.not_a_file);
    EXPECT_EQ(folder.why, "ist ein Ordner, keine gewöhnliche Datei");
}

TEST_F(TimeLogTest, AFolderInPlaceOfTheFileIsOneLineSayingSo) {
    std::filesystem::create_directories(file());
    open("IstZustand", 9, 5, 7);
    hold_t(3);
    ASSERT_EQ(errors(), 1u);
    EXPECT_EQ(s.logs.lines().back().text, "Zeitprotokoll: Die Datei " + file().string() +
                                              " ist ein Ordner, keine gewöhnliche Datei; es wird nichts hineingeschrieben.");
    EXPECT_EQ(s.scene(), "IstZustand");
}

TEST(AppendText, NeverTruncatesAndKeepsBytes) {
    SceneWorld s;
    const auto f = s.folder.path() / "a.txt";
    ASSERT_TRUE(append_text(f, "Straße;1\n"));
    ASSERT_TRUE(append_text(f, "Größe;2\n"));
    EXPECT_EQ(read_file(f), "Straße;1\nGröße;2\n");
    EXPECT_FALSE(append_text(s.folder.path() / "fehlt" / "a.txt", "x\n"));
    EXPECT_FALSE(append_text(s.folder.path(), "x\n")) << "a folder is no file";
}

// Analytics ----------------------------------------------------------------------------------------

TEST(DisableAnalytics, SwitchesEverythingOffEveryFrame) {
    SceneWorld s;
    s.folder.empty_scene("Ohne").scene(
        "Mit", R"({"objects": [{"name": "Dienste", "components": [{"type": "DisableAnalytics"}]}]})");
    Analytics& analytics = s.world.service<Analytics>();
    PerformanceReporting& performance = s.world.service<PerformanceReporting>();
    s.folder.build({});
    ASSERT_TRUE(s.open("Ohne"));
    // The platform's defaults: on, and a scene load is recorded.
    EXPECT_TRUE(analytics.enabled() && analytics.device_stats_enabled() && analytics.initialize_on_startup());
    EXPECT_TRUE(performance.enabled());
    const size_t recorded = analytics.events().size();
    EXPECT_GE(recorded, 1u);

    ASSERT_TRUE(s.world.scenes().load_now("Mit"));
    s.frames(1);
    EXPECT_FALSE(analytics.enabled() || analytics.device_stats_enabled() || analytics.initialize_on_startup() ||
                 analytics.limit_user_tracking());
    EXPECT_FALSE(performance.enabled());

    // Switched on again by someone else: off again within one frame.
    analytics.set_enabled(true);
    analytics.set_limit_user_tracking(true);
    performance.set_enabled(true);
    s.frames(1);
    EXPECT_FALSE(analytics.enabled() || analytics.limit_user_tracking() || performance.enabled());

    const size_t before = analytics.events().size();
    analytics.record("klick");
    performance.report("langsam");
    EXPECT_EQ(analytics.events().size(), before);
    EXPECT_TRUE(performance.reports().empty());
}

} // namespace
} // namespace cw
