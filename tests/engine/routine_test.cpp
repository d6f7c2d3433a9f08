// Timed routines: the waits, several per component, stopping with the object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/world.h"

namespace cw {
namespace {

// A quarter is exact in binary, so four frames add up to exactly 1.0 and a one-second wait cannot
// slip a frame through rounding.
constexpr double kDt = 0.25; // four frames a second keeps the arithmetic readable

class Runner : public Component {
public:
    std::vector<std::string> trace;
    std::vector<std::string>* sink = &trace; // tests that destroy the runner read a trace of their own
    bool flag = false;

    // Entries carry the frame count, which is 0 until the first step, so "begin@0" means the
    // routine ran as soon as it was started.
    void mark(const std::string& what) {
        sink->push_back(what + "@" + std::to_string(world().clock().frame_count()));
    }

    Routine Seconds() {
        mark("begin");
        co_await wait_seconds(1.0);
        mark("after 1s");
    }
    Routine Frames() {
        mark("f0");
        co_await next_frame();
        mark("f1");
        co_await next_frame();
        mark("f2");
    }
    // Two waits in a row show that the second one holds until the end of the following frame
    // instead of passing at once in the same one.
    Routine EndOfFrame() {
        co_await wait_end_of_frame();
        mark("eof");
        co_await wait_end_of_frame();
        mark("eof");
    }
    Routine Until() {
        co_await wait_until([this] { return flag; });
        mark("flag");
    }
    Routine Child() {
        mark("child begin");
        co_await next_frame();
        mark("child end");
    }
    Routine Parent() {
        mark("parent begin");
        co_await Child();
        mark("parent end");
    }
    // This loop has no exit, so any end to its ticks must come from outside: a stop, a
    // deactivation or a destroyed object.
    Routine Forever() {
        while (true) {
            mark("tick");
            co_await next_frame();
        }
    }

protected:
    // Off by default, because "late" entries would break the exact traces that the other tests
    // compare.
    void on_late_update() override {
        if (record_late) mark("late");
    }
    void on_update() override {}

public:
    bool record_late = false;
};

struct RoutineTest : ::testing::Test {
    World world;
    GameObject* obj = nullptr;
    Runner* r = nullptr;
    void SetUp() override {
        world.clock().set_fixed_frame_time(kDt);
        obj = world.create_object("R");
        r = obj->add_component<Runner>();
    }
    // Each step passes the same kDt that SetUp fixed on the clock, so n frames advance game time
    // by n quarters of a second.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(kDt);
    }
};

TEST_F(RoutineTest, WaitSecondsOfGameTime) {
    r->start_routine(r->Seconds());
    frames(5);
    // Started before frame 1 (time 0): one second later is frame 4 (time 1.0).
    EXPECT_EQ(r->trace, (std::vector<std::string>{"begin@0", "after 1s@4"}));
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrame) {
    frames(1);
    r->start_routine(r->Frames());
    frames(3);
    EXPECT_EQ(r->trace, (std::vector<std::string>{"f0@1", "f1@2", "f2@3"}));
}

TEST_F(RoutineTest, EndOfFrameComesAfterTheAfterEveryFrameSteps) {
    r->record_late = true;
    r->start_routine(r->EndOfFrame());
    frames(2);
    EXPECT_EQ(r->trace, (std::vector<std::string>{"late@1", "eof@1", "late@2", "eof@2"}));
}

// The flag is set between frames 3 and 4, so the routine first sees it in frame 4.
TEST_F(RoutineTest, WaitUntilAConditionHolds) {
    r->start_routine(r->Until());
    frames(3);
    EXPECT_TRUE(r->trace.empty());
    r->flag = true;
    frames(1);
    EXPECT_EQ(r->trace, (std::vector<std::string>{"flag@4"}));
}

TEST_F(RoutineTest, AwaitingAnotherRoutineRunsItToItsEnd) {
    r->start_routine(r->Parent());
    frames(2);
    // The parent goes on in the same frame in which its child ends; awaiting a routine costs no
    // extra frame.
    EXPECT_EQ(r->trace, (std::vector<std::string>{"parent begin@0", "child begin@0", "child end@1", "parent end@1"}));
}

TEST_F(RoutineTest, SeveralRoutinesPerComponentAndStoppingOne) {
    RoutineId a = r->start_routine(r->Forever());
    r->start_routine(r->Seconds());
    EXPECT_EQ(world.routine_count(), 2u);
    frames(1);
    // Stopped after frame 1, the loop leaves no "tick@2", while the other routine still finishes
    // in frame 4. One was stopped and one ran out, so the count returns to 0.
    r->stop_routine(a);
    frames(4);
    EXPECT_EQ(r->trace, (std::vector<std::string>{"tick@0", "begin@0", "tick@1", "after 1s@4"}));
    EXPECT_EQ(world.routine_count(), 0u);
}

TEST_F(RoutineTest, DeactivatingTheObjectOrAParentStopsItsRoutines) {
    GameObject* parent = world.create_object("P");
    obj->set_parent(parent);
    r->start_routine(r->Forever());
    frames(1);
    parent->set_active(false);
    // Switching the parent back on before the next frame shows that a stopped routine is not
    // revived by reactivation.
    parent->set_active(true);
    frames(2);
    EXPECT_EQ(r->trace, (std::vector<std::string>{"tick@0", "tick@1"}));
    EXPECT_EQ(world.routine_count(), 0u);
}

TEST_F(RoutineTest, DisablingOnlyTheComponentKeepsItsRoutines) {
    r->start_routine(r->Forever());
    r->set_enabled(false);
    frames(1);
    // The two entries are "tick@0" from the start and "tick@1" from the frame after disabling.
    EXPECT_EQ(r->trace.size(), 2u);
}

TEST_F(RoutineTest, DestroyingTheObjectStopsItsRoutines) {
    std::vector<std::string> trace;
    // The runner's own trace dies with it, so the entries go to a local vector that outlives the
    // object.
    r->sink = &trace;
    r->start_routine(r->Forever());
    world.destroy(obj); // at the end of the next frame
    frames(3);
    EXPECT_EQ(trace, (std::vector<std::string>{"tick@0", "tick@1"}));
    EXPECT_EQ(world.routine_count(), 0u);
}

TEST_F(RoutineTest, ARoutineCannotStartOnAnInactiveObject) {
    obj->set_active(false);
    // An id of 0 means that nothing was started, so callers can test the result.
    EXPECT_EQ(r->start_routine(r->Forever()), 0u);
    EXPECT_EQ(world.routine_count(), 0u);
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsOwnObjectStopsAtItsNextWait) {
    struct SelfStopper : Component {
        int steps = 0;
        Routine Go() {
            ++steps;
            game_object().set_active(false);
            ++steps; // runs on until the next wait
            co_await next_frame();
            ++steps;
        }
    };
    auto* s = obj->add_component<SelfStopper>();
    s->start_routine(s->Go());
    frames(2);
    // Two steps come from the first run up to the wait; a third would mean the routine was resumed
    // on an inactive object.
    EXPECT_EQ(s->steps, 2);
    EXPECT_EQ(world.routine_count(), 0u);
}

} // namespace
} // namespace cw
