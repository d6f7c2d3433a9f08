// Engine core benchmarks: the every-frame dispatch, the idle case, destruction with look-ups, and
// loading a scene file.
// Figures and how to run them: docs/benchmarks.md.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/log.h"
#include "core/world.h"
#include "scene/reflect_build.h"
#include "scene/scene_file.h"

namespace cw {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// The smallest useful every-frame step.
class Ticker : public Component {
public:
    std::uint64_t ticks = 0;

protected:
    void on_update() override { ++ticks; }
};

// Overrides no per-frame hook: after its first frame it is on no list.
class Idle : public Component {};

// Seconds per component, shown as e.g. "3.1n".
benchmark::Counter per_component(benchmark::State& state, std::int64_t components) {
    return benchmark::Counter(static_cast<double>(state.iterations() * components),
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One object per component, as in a scene; the objects and components live on the heap apart.
template <class C>
void build_flat(World& world, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
        std::string name = "O";
        name += std::to_string(i);
        world.create_object(std::move(name))->add_component<C>();
    }
}

void FrameDispatch(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    World world;
    build_flat<Ticker>(world, n);
    for (int i = 0; i < 3; ++i) world.step(kFrame); // first-frame steps, idle phases dropped
    if (world.per_frame_count() != static_cast<size_t>(n)) {
        state.SkipWithError("unexpected per-frame list size");
        return;
    }
    for (auto _ : state) world.step(kFrame);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["per_component"] = per_component(state, n);
}
BENCHMARK(FrameDispatch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void FrameDispatchIdle(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    World world;
    build_flat<Idle>(world, n);
    // The default hooks report themselves unused on their first call (the first physics step may
    // come a frame later).
    for (int i = 0; i < 3; ++i) world.step(kFrame);
    if (world.per_frame_count() != 0) {
        state.SkipWithError("idle components stayed on a per-frame list");
        return;
    }
    for (auto _ : state) world.step(kFrame);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["per_component"] = per_component(state, n);
}
BENCHMARK(FrameDispatchIdle)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Destruction and look-ups ----------------------------------------------------------------------

// A frame in a world of N objects in which 10 short-lived objects are made and destroyed (spawned
// cars, parcels) and the main camera is looked up by tag: the look-up finds the first match in
// creation order, so destruction leaves the order alone. `find_us` is one look-up alone.
void DestroyAndFind(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    World world;
    build_flat<Idle>(world, n);
    GameObject* camera = world.create_object("Kamera");
    camera->set_tag("MainCamera");
    world.create_object("Kamera 2")->set_tag("MainCamera");
    for (int i = 0; i < 3; ++i) world.step(kFrame);
    GameObject* spawned[10];
    double find_us = 0;
    for (auto _ : state) {
        for (GameObject*& o : spawned) o = world.create_object("Auto");
        for (GameObject* o : spawned) world.destroy(o);
        world.step(kFrame);
        const auto t0 = std::chrono::steady_clock::now();
        GameObject* found = world.find_with_tag("MainCamera");
        find_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        if (found != camera) {
            state.SkipWithError("the look-up lost creation order");
            return;
        }
    }
    state.counters["find_us"] = benchmark::Counter(find_us, benchmark::Counter::kAvgIterations);
}
BENCHMARK(DestroyAndFind)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Scene loading ----------------------------------------------------------------------------------

class BenchMover : public Component {
public:
    float speed = 1.0f;
    std::string label;
    ObjectRef target;
};

class BenchMarker : public Component {
public:
    float weight = 0.0f;
    std::string note;
    Handle<BenchMover> owner; // a component reference by path
};

void register_bench_types(TypeRegistry& types) {
    types.component<BenchMover>("BenchMover")
        .field(CW_MEMBER(BenchMover, speed))
        .field(CW_MEMBER(BenchMover, label))
        .field(CW_MEMBER(BenchMover, target));
    types.component<BenchMarker>("BenchMarker")
        .field(CW_MEMBER(BenchMarker, weight))
        .field(CW_MEMBER(BenchMarker, note))
        .field(CW_MEMBER(BenchMarker, owner));
}

// N objects in blocks of 100: a root "B<k>" with 99 children "I<j>". Every object has a mover whose
// target is the object before it in its block, and a marker whose owner is the block root's mover.
std::string make_scene_text(std::int64_t n) {
    constexpr std::int64_t kBlock = 100;
    std::string text = "{\"objects\": [\n";
    auto components = [&](std::int64_t i, const std::string& target, const std::string& owner) {
        std::string s = "\"components\": [{\"type\": \"BenchMover\", \"speed\": " + std::to_string(i % 7) +
                        ".5, \"label\": \"mover " + std::to_string(i) + "\", \"target\": " + target + "}, ";
        s += "{\"type\": \"BenchMarker\", \"weight\": 0.25, \"note\": \"marker\", \"owner\": \"" + owner + "\"}]";
        return s;
    };
    for (std::int64_t first = 0; first < n; first += kBlock) {
        const std::string root = "/B" + std::to_string(first / kBlock);
        if (first) text += ",\n";
        text += "{\"name\": \"" + root.substr(1) + "\", \"position\": [" + std::to_string(first) + ", 0, 0], " +
                components(first, "null", root) + ", \"children\": [\n";
        for (std::int64_t i = first + 1; i < std::min(first + kBlock, n); ++i) {
            const std::int64_t j = i - first;
            const std::string previous = j == 1 ? root : root + "/I" + std::to_string(j - 1);
            text += std::string(j == 1 ? "" : ",\n") + "  {\"name\": \"I" + std::to_string(j) +
                    "\", \"position\": [0, " + std::to_string(j) + ", 0], \"rotation\": [0, 90, 0], " +
                    components(i, "\"" + previous + "\"", root) + "}";
        }
        text += "]}";
    }
    return text + "\n]}\n";
}

void SceneLoad(benchmark::State& state) {
    const std::int64_t n = state.range(0);
    TypeRegistry types;
    register_bench_types(types);
    const std::string text = make_scene_text(n);

    {
        // The scene must load cleanly and its references resolve, or the figure means nothing.
        LogCapture log;
        World world(types);
        SceneDesc desc = parse_scene_text(text, "bench.json");
        instantiate_scene(world, desc);
        GameObject* last = world.find_path("/B0/I2");
        auto* mover = last ? last->get_component<BenchMover>() : nullptr;
        auto* marker = last ? last->get_component<BenchMarker>() : nullptr;
        if (!log.lines().empty() || world.object_count() != static_cast<size_t>(n) || !mover || !marker ||
            mover->target.get() != world.find_path("/B0/I1") || !marker->owner) {
            state.SkipWithError("the bench scene did not load as built");
            return;
        }
    }

    // The two halves are timed apart too, to show where a change in the total comes from.
    using Clock = std::chrono::steady_clock;
    double parse_ms = 0, instantiate_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>(types);
        state.ResumeTiming();

        const auto t0 = Clock::now();
        SceneDesc desc = parse_scene_text(text, "bench.json");
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(instantiate_scene(*world, desc));
        const auto t2 = Clock::now();

        state.PauseTiming();
        parse_ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
        instantiate_ms += std::chrono::duration<double, std::milli>(t2 - t1).count();
        world.reset();
        desc = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["parse_ms"] = benchmark::Counter(parse_ms, benchmark::Counter::kAvgIterations);
    state.counters["instantiate_ms"] = benchmark::Counter(instantiate_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(SceneLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace cw

BENCHMARK_MAIN();
