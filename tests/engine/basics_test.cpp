// Events, log formats, handles, clock and random numbers, settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/clock.h"
#include "core/event.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/world.h"

namespace cw {
namespace {

// The first raise changes the listener list twice while it is being walked: one listener goes, one
// is added. Neither may disturb the walk: the removal must not make the next listener skip its
// turn, and the new one waits for the next raise.
TEST(Event, ListenersRunInOrderAndAListenerMayRemoveItselfWhileRaised) {
    Event<bool> e;
    std::vector<std::string> calls;
    ListenerId first = 0;
    // The lambda captures the id by reference, because add returns it only after the lambda has
    // been made; by the time of the raise it holds the real id.
    first = e.add([&](bool v) {
        calls.push_back(std::string("first ") + (v ? "on" : "off"));
        e.remove(first);
    });
    e.add([&](bool) {
        calls.push_back("second");
        e.add([&](bool) { calls.push_back("added while raised"); });
    });
    e.raise(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"first on", "second"}));
    calls.clear();
    e.raise(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "added while raised"}));
    Event<bool> none;
    none.raise(true); // raising without listeners does nothing
}

// The first listener removes the second before its turn. The first raise still gives 1, 2 and the
// next one only 1, where removing the same id again does nothing.
TEST(Event, EveryListenerPresentWhenARaiseBeginsIsCalledEvenIfRemovedMeanwhile) {
    Event<> e;
    std::vector<int> calls;
    ListenerId second = 0;
    e.add([&] {
        calls.push_back(1);
        e.remove(second);
    });
    second = e.add([&] { calls.push_back(2); });
    e.raise();
    e.raise();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
}

// The process-wide listener figure (print stats): adds, removals inside and outside a raise,
// copies, moves and destruction all keep it right, so a soak that sees it level sees no pile-up.
TEST(Event, TheHeldListenerCountFollowsAddsRemovalsCopiesMovesAndDestruction) {
    // The figure counts the whole process, so the checks are made against the value found at the
    // start rather than against zero.
    const std::int64_t before = event_listeners_held();
    {
        Event<int> e;
        ListenerId self = 0;
        self = e.add([&](int) { e.remove(self); });
        const ListenerId other = e.add([](int) {});
        e.add([](int) {}, &before);
        EXPECT_EQ(event_listeners_held(), before + 3);
        e.raise(1); // the first one removes itself: erased once the raise is over
        EXPECT_EQ(event_listeners_held(), before + 2);
        e.remove(other);
        EXPECT_EQ(event_listeners_held(), before + 1);
        // Only the owned listener is left in e here, so the copy adds exactly one. Assigning an
        // empty event to the copy gives that one back, and remove_owner takes the last, which
        // leads back to the start value.
        Event<int> copy = e;
        EXPECT_EQ(event_listeners_held(), before + 2);
        copy = Event<int>();
        e.remove_owner(&before);
        EXPECT_EQ(event_listeners_held(), before);
        e.add([](int) {});
        copy = e;
        EXPECT_EQ(event_listeners_held(), before + 2);
        Event<int> moved = std::move(copy);
        EXPECT_EQ(event_listeners_held(), before + 2);
        // The target drops the listener it held and takes over the one from e: two become one. A
        // move that left the old listener counted would show two here.
        moved = std::move(e);
        EXPECT_EQ(event_listeners_held(), before + 1);
    }
    EXPECT_EQ(event_listeners_held(), before);
}

TEST(LogFormat, NumbersBooleansAndVectors) {
    const std::pair<double, const char*> numbers[] = {
        {520000, "520000"}, {0.5, "0.5"}, {-3, "-3"}, {0, "0"}, {-0.0, "0"}, {1e20, "1e+20"}, {0.1, "0.1"},
        {550000, "550000"}, {2.75, "2.75"}};
    for (auto& [value, text] : numbers) EXPECT_EQ(format_number(value), text) << value;
    EXPECT_EQ(format_float(0.1f), "0.1");
    EXPECT_EQ(format_float(1.299999f), "1.299999");
    EXPECT_EQ(format_bool(true), "True");
    EXPECT_EQ(format_bool(false), "False");
    EXPECT_EQ(format_vec3({1, -2.5f, 0}), "(1, -2.5, 0)");
    // Rotation noise around whole numbers is cleaned; real fractions are kept.
    EXPECT_EQ(format_vec3({0.99999994f, 5.9604645e-08f, -1.0000001f}), "(1, 0, -1)");
    EXPECT_EQ(format_vec3({470.001f, 1.299999f, 0.0001f}), "(470.001, 1.299999, 0.0001)");
}

TEST(LogCapture, SeesEveryLevel) {
    log::set_stdout_enabled(false);
    LogCapture cap;
    log::info("Erste Aktion!");
    log::warning("w");
    log::error("e");
    log::set_stdout_enabled(true);
    EXPECT_EQ(cap.count(LogLevel::info), 1u);
    EXPECT_EQ(cap.count(LogLevel::warning), 1u);
    EXPECT_EQ(cap.count(LogLevel::error), 1u);
    EXPECT_TRUE(cap.contains("Erste Aktion!"));
}

TEST(Clock, FixedFrameTimeDoesNotDriftAndLocalTimeAdvancesWithGameTime) {
    Clock c;
    c.set_fixed_frame_time(1.0 / 72);
    for (int i = 0; i < 259200; ++i) c.advance(1.0 / 72);
    // Exact equality: 259200 steps are an hour at 72 frames a second, and adding 1/72 that often
    // would pile up rounding errors that show here.
    EXPECT_EQ(c.time(), 259200 * (1.0 / 72));
    Clock local;
    local.set_fixed_frame_time(0.5);
    local.set_local_start({2026, 12, 31, 23, 59, 59});
    local.advance(0.5);
    local.advance(0.5);
    LocalDateTime t = local.local_now();
    EXPECT_EQ(t.year, 2027);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.second, 0);
}

TEST(RandomNumbers, SeededSequencesRepeatAndStayInRange) {
    Random a(42), b(42);
    for (int i = 0; i < 1000; ++i) {
        float x = a.range(2.0f, 3.0f);
        EXPECT_EQ(x, b.range(2.0f, 3.0f));
        EXPECT_GE(x, 2.0f);
        EXPECT_LE(x, 3.0f);
        int n = a.range(0, 5);
        // b draws too, with its result unused, to keep both generators at the same place in the
        // sequence; without it the next pair of floats would differ.
        b.range(0, 5);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 5) << "the upper end of a whole-number range is excluded";
    }
    EXPECT_EQ(a.range(3, 3), 3);
}

TEST(Handles, ReadEmptyOnceTheTargetIsDestroyed) {
    World world;
    GameObject* o = world.create_object("A");
    ObjectRef h = o;
    ObjectRef copy = h;
    EXPECT_EQ(h.get(), o);
    world.destroy_immediate(o);
    EXPECT_FALSE(h);
    EXPECT_FALSE(copy);
    // A handle whose target is gone reads as empty, like one that was never set; was_set tells the
    // two apart.
    EXPECT_TRUE(copy.was_set());
    EXPECT_EQ(h.get(), nullptr);
}

TEST(SettingsFile, ReadsTheCodeAndNeverLogsIt) {
    auto dir = std::filesystem::temp_directory_path() / "cw_settings_test";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "good.json") << R"({"accessCode": "Geheim123", "streamingAssets": "SA", "fixedTimestep": 0.01})";
    std::ofstream(dir / "bad.json") << R"({"accessCode": 5, "streamingAssets": "SA", "colour": 1})";
    // The string is never closed, so a parser message that quoted the text near the error would
    // put part of the code into the log.
    std::ofstream(dir / "broken.json") << R"({"accessCode": "Geheim)";
    log::set_stdout_enabled(false);
    LogCapture cap;
    Settings s;
    EXPECT_EQ(s.access_code(), "Lindwurm4078");
    EXPECT_TRUE(s.load(dir / "good.json"));
    EXPECT_EQ(s.access_code(), "Geheim123");
    // A relative folder in the file is taken from the settings file's own folder, not from the
    // working directory.
    EXPECT_EQ(s.streaming_assets(), dir / "SA");
    EXPECT_EQ(s.fixed_timestep(), 0.01f);
    Settings t;
    EXPECT_FALSE(t.load(dir / "bad.json"));
    EXPECT_TRUE(t.gate_locked()) << "a code that does not read locks the gate rather than keep the default";
    EXPECT_TRUE(cap.contains("field \"accessCode\": expected a string"));
    EXPECT_TRUE(cap.contains("unknown field \"colour\""));
    Settings u;
    EXPECT_FALSE(u.load(dir / "broken.json"));
    EXPECT_FALSE(u.load(dir / "missing.json"));
    log::set_stdout_enabled(true);
    // The text searched for is the part that the codes in good.json and broken.json share, so one
    // search covers both.
    for (const LogLine& l : cap.lines()) EXPECT_EQ(l.text.find("Geheim"), std::string::npos) << l.text;
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace cw
