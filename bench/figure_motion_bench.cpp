// FigureMotion: the walk cycles and rolling wheels of a street's population. N figures with four
// limbs and a torso each (`WalkCycle`, the five sinking with the hips) and N / 4 cars with four
// wheels each (`RollingWheels`) are moved a step along +z every frame, as their agents move them; a tenth of the figures stand (their cycle
// has nothing to write). One measured iteration is one frame at 1/72 s: the moves and the world's
// step.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/log.h"
#include "core/world.h"
#include "packages/crowd/walk_cycle.h"

namespace cw {
namespace {

void FigureMotion(benchmark::State& state) {
    log::set_stdout_enabled(false);
    const int figures = static_cast<int>(state.range(0));
    World world;
    std::vector<GameObject*> moving;
    for (int i = 0; i < figures; ++i) {
        GameObject* o = world.create_object("Figur");
        o->set_position({static_cast<float>(i % 50) * 2.0f, 0, static_cast<float>(i / 50) * 2.0f});
        auto* cycle = o->add_component<WalkCycle>();
        ObjectRef* limbs[4] = {&cycle->legLeft, &cycle->legRight, &cycle->armLeft, &cycle->armRight};
        for (ObjectRef* limb : limbs) {
            *limb = world.create_object("Glied", o);
            cycle->body.push_back(*limb);
        }
        cycle->body.push_back(world.create_object("Rumpf", o)); // the parts sink with the hips
        if (i % 10) moving.push_back(o);
    }
    for (int i = 0; i < figures / 4; ++i) {
        GameObject* o = world.create_object("Auto");
        o->set_position({static_cast<float>(i) * 6.0f, 0, -20});
        auto* rolling = o->add_component<RollingWheels>();
        for (int k = 0; k < 4; ++k) rolling->wheels.push_back(world.create_object("Rad", o));
        moving.push_back(o);
    }
    const glm::vec3 step(0, 0, 1.4f / 72);
    auto frame = [&] {
        for (GameObject* o : moving) o->set_position(o->position() + step);
        world.step(1.0 / 72);
    };
    for (int i = 0; i < 30; ++i) frame(); // past the first frames and the start of the swing
    for (auto _ : state) frame();
    state.counters["figures"] = figures;
}
BENCHMARK(FigureMotion)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace cw
