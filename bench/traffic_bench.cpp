// DistrictTraffic: a district of 20 crossings (one controller, two car heads, two pedestrian heads
// and two crossing sides each), with pedestrians, bicycles and population cars walking and driving
// paths across them and road-traffic cars on a route loop. One measured iteration is one frame of
// logic at 1/72 s with the physics steps that fall in it. The argument scales the agents (1: 300
// pedestrians, 60 bicycles, 100 cars; 2: twice as many).
#include <benchmark/benchmark.h>

#include <string>

#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"
#include "game/traffic/crossing_sides.h"
#include "game/traffic/light_heads.h"
#include "game/traffic/traffic_lights.h"
#include "packages/crowd/crowd.h"
#include "packages/road_traffic/road_traffic.h"

namespace cw {
namespace {

// A kinematic body with a trigger box: it is moved by code, and physics reports its overlaps
// without pushing it. Callers pass the origin and place it on its path afterwards.
GameObject* mover(World& w, const char* tag, glm::vec3 at) {
    GameObject* o = w.create_object(tag);
    o->set_position(at);
    o->add_component<Rigidbody>()->isKinematic = true;
    o->set_tag(tag);
    o->add_component<BoxCollider>()->isTrigger = true;
    return o;
}

void DistrictTraffic(benchmark::State& state) {
    log::set_stdout_enabled(false);
    const int scale = static_cast<int>(state.range(0));
    World world;
    const int crossings = 20;
    std::vector<CrowdPath*> walks, drives;
    for (int i = 0; i < crossings; ++i) {
        // Five columns by four rows, 60 apart: crossing 7 lands at x = 120, z = 60.
        const float x = static_cast<float>(i % 5) * 60.0f, z = static_cast<float>(i / 5) * 60.0f;
        GameObject* c = world.create_object("Crossing");
        // Kept inactive until its times, light lists and children are filled in, so that nothing
        // starts on a half-built crossing.
        c->set_active(false);
        c->set_position({x, 0, z});
        auto* box = c->add_component<BoxCollider>();
        box->size = {12, 3, 12}, box->isTrigger = true;
        auto* ctl = c->add_component<OneWaySemaphoreSystem>();
        ctl->yellowTime = 3, ctl->greenTime = 10, ctl->redTime = 2, ctl->peopleTime = 8;
        ctl->flickRate = 0.5f, ctl->maxFlickCount = 4;
        for (int k = 0; k < 2; ++k) {
            auto* car = world.create_object("Car head", c)->add_component<ViewCarSemaphore>();
            auto* ped = world.create_object("People head", c)->add_component<ViewPeopleSemaphore>();
            ctl->firstWayCarLights.push_back(car);
            ctl->allPeopleLights.push_back(ped);
            GameObject* s = world.create_object("Side", c);
            // World coordinates, hence x and z again: the sides sit 4 before and 4 behind the
            // centre, within the crossing's own box.
            s->set_position({x, 0, z + (k ? 4.0f : -4.0f)});
            auto* sb = s->add_component<BoxCollider>();
            sb->size = {10, 3, 3}, sb->isTrigger = true;
            auto* side = s->add_component<SemaphoreMovementSide>();
            // Each side knows just its own pair of heads, while the controller holds both pairs.
            side->carSemaphores = {car};
            side->peopleSemaphores = {ped};
        }
        c->set_active(true);
        auto* walk = world.create_object("Walk")->add_component<CrowdPath>();
        // A narrow rectangle whose long legs, at x - 2 and x + 2, run through both side boxes.
        walk->points = {{x - 2, 0, z - 20}, {x - 2, 0, z + 20}, {x + 2, 0, z + 20}, {x + 2, 0, z - 20}};
        walks.push_back(walk);
        auto* drive = world.create_object("Drive")->add_component<CrowdPath>();
        // Two opposite lanes 60 long, so that one crossing's drive ends where its neighbour's in
        // the row begins.
        drive->points = {{x - 30, 0, z + 1}, {x + 30, 0, z + 1}, {x + 30, 0, z - 1}, {x - 30, 0, z - 1}};
        drives.push_back(drive);
    }
    for (int i = 0; i < 300 * scale; ++i) {
        CrowdPath* p = walks[static_cast<size_t>(i % crossings)];
        GameObject* o = mover(world, "People", {});
        auto* a = o->add_component<Passersby>();
        a->path = p;
        // Agents are dealt round the paths, and the whole quotient spaces those sharing one: agent
        // 45 gets path 5 with offset 45 / 20 * 2 = 4.
        a->targetIndex = place_on_path(*o, *p, static_cast<float>(i / crossings) * 2.0f);
    }
    for (int i = 0; i < 160 * scale; ++i) {
        CrowdPath* p = drives[static_cast<size_t>(i % crossings)];
        GameObject* o = mover(world, i < 100 * scale ? "Car" : "Bcycle", {});
        // The casts give both branches one type. At scale 1 each path gets five cars (offsets 0 to
        // 32), then three bicycles (40 to 56).
        CrowdVehicle* v = i < 100 * scale ? static_cast<CrowdVehicle*>(o->add_component<CrowdCar>())
                                          : static_cast<CrowdVehicle*>(o->add_component<CrowdBicycle>());
        v->path = p;
        v->targetIndex = place_on_path(*o, *p, static_cast<float>(i / crossings) * 8.0f);
    }
    for (int i = 0; i < 60; ++i) world.step(1.0 / 72); // past the first frames' set-up
    // The world is not reset between iterations, so each one times the next frame of a continuing
    // run.
    for (auto _ : state) world.step(1.0 / 72);
    // 300 walkers plus 160 vehicles; the crossings stay at 20 whatever the scale.
    state.counters["agents"] = 460.0 * scale;
}
BENCHMARK(DistrictTraffic)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace cw
