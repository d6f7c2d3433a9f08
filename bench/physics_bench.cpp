// Physics benchmarks: the step with N kinematic bodies moved every physics step among 200 static
// trigger volumes, every trigger enter, stay and exit dispatched to a component on both sides;
// and a short ray cast among N static colliders. Figures and how to run them: docs/physics.md.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <LinearMath/btAlignedAllocator.h>

#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"

namespace cw {
namespace {

constexpr float kStep = 0.02f;

// Bullet's allocations, counted while a step is measured.
bool g_count = false;
std::uint64_t g_bullet_allocs = 0;
void* counting_alloc(size_t size) {
    if (g_count) ++g_bullet_allocs;
    return std::malloc(size);
}
void counting_free(void* p) { std::free(p); }

// Counts the events it hears; the volumes and the bodies both carry one.
class EventCounter : public Component {
public:
    std::uint64_t events = 0;

protected:
    void on_trigger_enter(Collider&) override { ++events; }
    void on_trigger_stay(Collider&) override { ++events; }
    void on_trigger_exit(Collider&) override { ++events; }
};

// Drives its object round a circle of 3 m every physics step, by setting the position.
class CircleMover : public Component {
public:
    glm::vec3 centre{0.0f};
    float phase = 0;

protected:
    void on_fixed_update() override {
        phase += kStep;
        game_object().set_position(centre + glm::vec3(std::cos(phase), 0, std::sin(phase)) * 3.0f);
    }
};

// `side`: the square (metres) that bodies and volumes share; `zone`: the volumes' size.
void run(benchmark::State& state, float side, float zone) {
    log::set_stdout_enabled(false);
    btAlignedAllocSetCustom(counting_alloc, counting_free);
    const std::int64_t n = state.range(0);
    const float kArea = side;
    {
        World world;
        world.clock().set_fixed_delta_time(kStep);
        // 200 volumes on a 20 x 10 grid.
        for (int i = 0; i < 200; ++i) {
            GameObject* o = world.create_object("Zone" + std::to_string(i));
            o->set_position({(static_cast<float>(i % 20) + 0.5f) * kArea / 20, 0,
                             (static_cast<float>(i / 20) + 0.5f) * kArea / 10});
            auto* box = o->add_component<BoxCollider>();
            box->size = glm::vec3(zone);
            box->isTrigger = true;
            o->add_component<EventCounter>();
        }
        // N bodies spread over the square by a fixed sequence (repeatable without a seed).
        for (std::int64_t i = 0; i < n; ++i) {
            GameObject* o = world.create_object("Body");
            auto* mover = o->add_component<CircleMover>();
            const double k = static_cast<double>(i);
            mover->centre = {static_cast<float>(std::fmod(k * 0.7548776662, 1.0)) * kArea, 0,
                             static_cast<float>(std::fmod(k * 0.5698402910, 1.0)) * kArea};
            mover->phase = static_cast<float>(i % 628) * 0.01f;
            o->set_position(mover->centre);
            o->add_component<SphereCollider>();
            o->add_component<Rigidbody>()->isKinematic = true;
            o->add_component<EventCounter>();
        }
        for (int i = 0; i < 5; ++i) world.step(kStep); // bodies built, first overlaps entered
        if (world.physics().collider_count() != static_cast<size_t>(n + 200)) {
            state.SkipWithError("not every collider is in the physics world");
            return;
        }
        g_bullet_allocs = 0;
        size_t pairs = 0;
        for (auto _ : state) {
            g_count = true;
            world.step(kStep); // one frame of one physics step
            g_count = false;
            pairs += world.physics().overlapping_pairs();
        }
        const double steps = static_cast<double>(state.iterations());
        state.SetItemsProcessed(state.iterations() * n);
        state.counters["overlaps"] = static_cast<double>(pairs) / steps;
        state.counters["bullet_allocs"] = static_cast<double>(g_bullet_allocs) / steps;
        state.counters["per_body"] = benchmark::Counter(steps * static_cast<double>(n),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    btAlignedAllocSetCustom(nullptr, nullptr);
}
// The same crowd at every N: 9 m² per body, the volumes covering 14 % of the ground.
void PhysicsStep(benchmark::State& state) {
    const float side = std::sqrt(9.0f * static_cast<float>(state.range(0)));
    run(state, side, std::sqrt(0.14f * side * side / 200));
}
BENCHMARK(PhysicsStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One 300 m square with 8 m volumes for every N: the crowd thickens with N, so bodies near each
// other (never a pair: kinematic bodies do not meet) grow with N squared.
void PhysicsStepCrowded(benchmark::State& state) { run(state, 300.0f, 8.0f); }
BENCHMARK(PhysicsStepCrowded)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One ray cast of 3 m into empty space among N static boxes on a 10 m grid (nothing moves between
// casts): the cost of a query that finds nothing, as every car's look ahead on an empty road.
void RayCast(benchmark::State& state) {
    log::set_stdout_enabled(false);
    const std::int64_t n = state.range(0);
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    World world;
    for (std::int64_t i = 0; i < n; ++i) {
        GameObject* o = world.create_object("Box");
        o->set_position({static_cast<float>(i % columns) * 10.0f, 0, static_cast<float>(i / columns) * 10.0f});
        o->add_component<BoxCollider>();
    }
    world.step(kStep);
    if (world.physics().collider_count() != static_cast<size_t>(n)) {
        state.SkipWithError("not every collider is in the physics world");
        return;
    }
    // Halfway between the first two boxes, 3 m along x: the next box's face is 4.5 m away.
    const glm::vec3 origin(5.0f, 0.0f, 0.0f), direction(1.0f, 0.0f, 0.0f);
    if (world.physics().raycast(origin, direction, 3.0f) || !world.physics().raycast(origin, direction, 5.0f)) {
        state.SkipWithError("the ray does not run as meant");
        return;
    }
    size_t hits = 0;
    for (auto _ : state) hits += world.physics().raycast(origin, direction, 3.0f) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(RayCast)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace cw
