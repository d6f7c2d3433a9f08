// A steady-state frame allocates nothing on the heap, in made-up scenes and in both districts:
// every global operator new in this binary is replaced below by a counting wrapper around malloc,
// which counts only while frames are measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/common/options.h"
#include "app/runner/headless.h"
#include "common/scene_fixture.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "engine/physics/physics.h"
#include "scene/scene_manager.h"

// AddressSanitizer brings its own operator new with checks the rest of the suite relies on (new and
// delete mismatches); under it these replacements stay out and the tests below are skipped.
#if defined(__SANITIZE_ADDRESS__)
#define CW_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CW_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef CW_COUNT_ALLOCATIONS
#define CW_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_first_size{0}; // size of the first counted allocation, for the message
} // namespace

#if CW_COUNT_ALLOCATIONS
// Called on the first allocation of a count. To see where it comes from, break on it (a build
// with -g adds file and line to each frame):
//   gdb -ex 'break cw_first_counted_allocation' -ex run -ex bt
//       --args build/release/tests/citywalk-tests --gtest_filter='*DistrictFrameAllocation*'
extern "C" [[gnu::noinline]] void cw_first_counted_allocation(std::size_t size) {
    g_first_size.store(size, std::memory_order_relaxed);
    asm volatile(""); // keeps the call from being folded away
}

namespace {
void note(std::size_t size) {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    if (g_allocations.fetch_add(1, std::memory_order_relaxed) == 0) cw_first_counted_allocation(size);
}

void* allocate(std::size_t size) {
    note(size);
    return std::malloc(size ? size : 1);
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
    note(size);
    const std::size_t a = std::max(static_cast<std::size_t>(align), sizeof(void*));
    void* p = nullptr;
    return posix_memalign(&p, a, size ? size : 1) == 0 ? p : nullptr;
}

void* or_throw(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new(std::size_t n) { return or_throw(allocate(n)); }
void* operator new[](std::size_t n) { return or_throw(allocate(n)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return or_throw(allocate_aligned(n, a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return or_throw(allocate_aligned(n, a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate_aligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate_aligned(n, a);
}

// Where GCC inlines these into a `new T` it warns of free() on what operator new returned, not
// seeing that operator new here is malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop
#endif

namespace cw {
namespace {

// Counts the heap allocations made while it lives.
class AllocationCount {
public:
    AllocationCount() {
        g_allocations.store(0);
        g_first_size.store(0);
        g_counting.store(true);
    }
    ~AllocationCount() { stop(); }
    std::size_t stop() {
        g_counting.store(false);
        return g_allocations.load();
    }
};

class Ticker : public Component {
public:
    int ticks = 0;

protected:
    void on_update() override { ++ticks; }
};

// One of each per-frame phase, so that every list is walked.
class AllPhases : public Component {
public:
    int ticks = 0;

protected:
    void on_fixed_update() override { ++ticks; }
    void on_update() override { ++ticks; }
    void on_late_update() override { ++ticks; }
};

class Idle : public Component {};

// Routines that wait and resume again every frame, in each way a routine can wait.
class Looper : public Component {
public:
    int laps = 0;

protected:
    void on_start() override {
        start_routine(EveryFrame());
        start_routine(EveryTick());
        start_routine(AtEndOfFrame());
        start_routine(WhenFlagged());
    }

private:
    Routine EveryFrame() {
        while (true) {
            ++laps;
            co_await next_frame();
        }
    }
    Routine EveryTick() {
        while (true) {
            ++laps;
            co_await wait_seconds(0.01);
        }
    }
    Routine AtEndOfFrame() {
        while (true) {
            ++laps;
            co_await wait_end_of_frame();
        }
    }
    Routine WhenFlagged() {
        while (true) {
            ++laps;
            co_await next_frame();
            co_await wait_until([this] { return laps > 0; }); // fits std::function's inline buffer
        }
    }
};

constexpr double kDt = 1.0 / 64; // exact in float and double: one physics step a frame
constexpr int kWarmUp = 3;
constexpr int kMeasured = 10;

struct FrameAllocationTest : ::testing::Test {
    World world;
    void SetUp() override {
        if (!CW_COUNT_ALLOCATIONS) GTEST_SKIP() << "operator new is not replaced under AddressSanitizer";
        world.clock().set_fixed_delta_time(static_cast<float>(kDt));
    }
    // Runs the warm-up frames, then counts the allocations of the measured ones.
    std::size_t steady_frames_allocations() {
        for (int i = 0; i < kWarmUp; ++i) world.step(kDt);
        AllocationCount count;
        for (int i = 0; i < kMeasured; ++i) world.step(kDt);
        return count.stop();
    }
};

TEST_F(FrameAllocationTest, CounterSeesAllocations) {
    // The wrapper is in effect: an allocation made while counting is counted.
    std::uint64_t* volatile p = nullptr;
    std::size_t counted = 0;
    {
        AllocationCount count;
        p = new std::uint64_t[8];
        counted = count.stop();
    }
    delete[] p;
    EXPECT_EQ(counted, 1u);
    EXPECT_EQ(g_first_size.load(), 8 * sizeof(std::uint64_t));
}

// "prefix" + number, built in place (operator+ on a temporary trips a false -Wrestrict in GCC 12).
std::string numbered(const char* prefix, int i) {
    std::string s = prefix;
    s += std::to_string(i);
    return s;
}

TEST_F(FrameAllocationTest, DispatchSceneFrameAllocatesNothing) {
    std::vector<Ticker*> tickers;
    std::vector<AllPhases*> all;
    for (int i = 0; i < 4000; ++i) {
        GameObject* o = world.create_object(numbered("T", i));
        tickers.push_back(o->add_component<Ticker>());
        o->add_component<Idle>();
        if (i % 10 == 0) all.push_back(o->add_component<AllPhases>());
    }
    const std::size_t allocations = steady_frames_allocations();
    EXPECT_EQ(allocations, 0u) << "first allocation: " << g_first_size.load() << " bytes";
    // The frames did run every step.
    EXPECT_EQ(world.per_frame_count(), tickers.size() + 3 * all.size());
    EXPECT_EQ(tickers.front()->ticks, kWarmUp + kMeasured);
    EXPECT_EQ(tickers.back()->ticks, kWarmUp + kMeasured);
    EXPECT_EQ(all.back()->ticks, 3 * (kWarmUp + kMeasured));
}

TEST_F(FrameAllocationTest, InputPhaseWithTheGameActionsAllocatesNothing) {
    // Every binding of the game's actions is read each frame; one of them is held down.
    ASSERT_TRUE(world.actions().load(std::filesystem::path(CITYWALK_SOURCE_DIR) / "assets/input/actions.json"));
    world.input().queue_key(Key::x, true);
    Ticker* ticker = world.create_object("T")->add_component<Ticker>();
    const std::size_t allocations = steady_frames_allocations();
    EXPECT_EQ(allocations, 0u) << "first allocation: " << g_first_size.load() << " bytes";
    InputAction* held = world.actions().find("LeftPrimary"); // bound to the x key
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->is_pressed());
    EXPECT_EQ(ticker->ticks, kWarmUp + kMeasured);
}

TEST_F(FrameAllocationTest, WaitingRoutinesAllocateNothingPerFrame) {
    std::vector<Looper*> loopers;
    for (int i = 0; i < 200; ++i) loopers.push_back(world.create_object(numbered("L", i))->add_component<Looper>());
    const std::size_t allocations = steady_frames_allocations();
    EXPECT_EQ(allocations, 0u) << "first allocation: " << g_first_size.load() << " bytes";
    EXPECT_EQ(world.routine_count(), 4 * loopers.size());
    const int before = loopers.front()->laps;
    world.step(kDt);
    EXPECT_GE(loopers.front()->laps - before, 3); // three resume every frame, one every other frame
}

// Counts the trigger events it hears.
class TriggerCount : public Component {
public:
    int enters = 0, exits = 0;

protected:
    void on_trigger_enter(Collider&) override { ++enters; }
    void on_trigger_exit(Collider&) override { ++exits; }
};

TEST_F(FrameAllocationTest, ManyPairsEndingInOneStepAllocateNothing) {
    // A body in a stack of trigger zones leaves them all at once, and comes back: the step ends or
    // begins more pairs together than any step before it, yet no more than the world has held.
    constexpr int kZones = 24;
    for (int i = 0; i < kZones; ++i) {
        auto* box = world.create_object(numbered("Z", i))->add_component<BoxCollider>();
        box->size = glm::vec3(2.0f);
        box->isTrigger = true;
    }
    GameObject* mover = world.create_object("Mover");
    mover->add_component<SphereCollider>();
    mover->add_component<Rigidbody>()->isKinematic = true;
    auto* heard = mover->add_component<TriggerCount>();
    for (int i = 0; i < kWarmUp; ++i) {
        mover->set_position({0.1f * i, 0, 0}); // moves inside the zones
        world.step(kDt);
    }
    std::size_t allocations = 0;
    {
        AllocationCount count;
        mover->set_position({10, 0, 0});
        for (int i = 0; i < kMeasured / 2; ++i) world.step(kDt);
        mover->set_position({0, 0, 0});
        for (int i = 0; i < kMeasured / 2; ++i) world.step(kDt);
        allocations = count.stop();
    }
    EXPECT_EQ(allocations, 0u) << "first allocation: " << g_first_size.load() << " bytes";
    EXPECT_EQ(heard->exits, kZones);
    EXPECT_EQ(heard->enters, 2 * kZones);
}

// Standard output goes to /dev/null while it lives, so that the game's log takes its real path
// (through spdlog to stdout) without filling the test's output. Nothing captures the lines: a
// capture copies each one and would count as the game's allocation.
class StdoutToNull {
public:
    StdoutToNull() {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~StdoutToNull() {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    StdoutToNull(const StdoutToNull&) = delete;
    StdoutToNull& operator=(const StdoutToNull&) = delete;

private:
    int saved_;
};

// A district of the repository set up as the headless runner sets it up (settings, assets, input
// actions, frames of 1/72 s with the settings' physics step), played for 10 s with nobody at the
// controls, then 2 s counted.
class DistrictFrameAllocation : public ::testing::TestWithParam<const char*> {};

TEST_P(DistrictFrameAllocation, SteadyFramesAllocateNothing) {
    if (!CW_COUNT_ALLOCATIONS) GTEST_SKIP() << "operator new is not replaced under AddressSanitizer";
    const std::filesystem::path source(CITYWALK_SOURCE_DIR);
    Options options;
    options.headless = true;
    options.scene = GetParam();
    options.settings = (source / "settings.json").string();
    options.scenes = (source / "scenes").string();
    options.assets = (source / "assets").string();
    constexpr int kPlayed = 720;   // 10 s
    constexpr int kCounted = 144;  // 2 s

    World world(fixture::game_types());
    bool loaded = false;
    std::size_t allocations = 0;
    {
        StdoutToNull quiet;
        loaded = prepare_world(world, options) && load_first_scene(world, options);
        if (loaded) {
            for (int i = 0; i < kPlayed; ++i) world.step(options.frame_time);
            AllocationCount count;
            for (int i = 0; i < kCounted; ++i) world.step(options.frame_time);
            allocations = count.stop();
        }
    }
    ASSERT_TRUE(loaded) << "the log went to /dev/null; citywalk --headless --scene " << GetParam() << " shows why";
    EXPECT_EQ(allocations, 0u) << "in " << kCounted << " frames; first allocation: " << g_first_size.load()
                               << " bytes (to find it, see cw_first_counted_allocation above)";
    // The frames ran the district: it is still the scene, its traffic and pedestrians are in the
    // physics world and the clock went on.
    EXPECT_EQ(world.scenes().active_scene(), GetParam());
    EXPECT_GT(world.physics().collider_count(), 20u);
    EXPECT_NEAR(world.clock().time(), (kPlayed + kCounted) * options.frame_time, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Districts, DistrictFrameAllocation, ::testing::Values("IstZustand", "SmartCity"));

} // namespace
} // namespace cw
