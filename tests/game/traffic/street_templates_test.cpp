// The street templates and the props models they draw fit together: every model a template names
// loads (file and node), every signal lamp's model has the two parts its two materials colour (rim,
// then the glass the lamp logic lights), and the walk cycles and rolling wheels find their limbs
// and wheels, all without a warning.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "engine/render/rendering.h"
#include "packages/crowd/walk_cycle.h"

namespace cw {
namespace {

const char* kTemplates[] = {"traffic-signal-pole", "traffic-car",        "traffic-crowd-car",
                            "traffic-pedestrian",  "traffic-pedestrian-npc", "traffic-bicycle",
                            "prop-street-lamp",    "prop-motion-lamp",   "prop-sensor-station",
                            "prop-revolving-door"};

void each_object(GameObject& o, const std::function<void(GameObject&)>& f) {
    f(o);
    for (GameObject* c : o.children()) each_object(*c, f);
}

TEST(StreetTemplates, DrawTheirModelsAndTheirFiguresAndWheelsFindTheirParts) {
    fixture::SceneWorld w;
    std::string objects;
    int i = 0;
    for (const char* t : kTemplates) {
        if (i) objects += ", ";
        objects += std::string(R"({ "template": ")") + t + R"(", "name": ")" + t + R"(", "position": [)" +
                   std::to_string(10 * i++) + ", 0, 0] }";
    }
    w.folder.scene("Vorlagen", R"({ "objects": [ )" + objects + " ] }").build({"Vorlagen"});
    ASSERT_TRUE(w.open("Vorlagen"));
    w.frames(3);
    for (const auto& line : w.logs.lines())
        EXPECT_TRUE(line.level == LogLevel::info) << level_name(line.level) << ": " << line.text;

    for (const char* t : kTemplates) {
        SCOPED_TRACE(t);
        GameObject* root = w.world.find_path(std::string("/") + t);
        ASSERT_TRUE(root);
        int models = 0;
        each_object(*root, [&](GameObject& o) {
            const auto* r = o.get_component<MeshRenderer>();
            if (!r || !r->mesh.is_model()) return;
            ++models;
            const MeshData* mesh = r->mesh_data();
            ASSERT_TRUE(mesh) << o.path() << " draws nothing of " << r->mesh.model;
            EXPECT_GT(mesh->triangle_count(), 0u) << o.path();
        });
        EXPECT_GT(models, 0) << "the template draws no model";
    }

    // Each signal lamp: two parts, coloured by the lamp's two materials.
    for (const char* lamp : {"Autoampel/Rot", "Autoampel/Gelb", "Autoampel/Gruen", "Autoampel/Pfeil",
                             "Fussgaengerampel/Rot", "Fussgaengerampel/Gruen"}) {
        GameObject* o = w.world.find_path(std::string("/traffic-signal-pole/") + lamp);
        ASSERT_TRUE(o) << lamp;
        const auto* r = o->get_component<MeshRenderer>();
        ASSERT_TRUE(r && r->mesh_data()) << lamp;
        EXPECT_EQ(r->mesh_data()->levels[0].parts.size(), 2u) << lamp;
        EXPECT_EQ(r->material_count(), 2u) << lamp;
    }

    for (const char* figure : {"/traffic-pedestrian", "/traffic-pedestrian-npc", "/traffic-bicycle"}) {
        const auto* cycle = w.at<WalkCycle>(figure);
        ASSERT_TRUE(cycle) << figure;
        EXPECT_TRUE(cycle->armLeft && cycle->armRight && cycle->legLeft && cycle->legRight) << figure;
    }
    for (auto [vehicle, wheels] : {std::pair{"/traffic-car", 4u}, {"/traffic-crowd-car", 4u}, {"/traffic-bicycle", 2u}}) {
        const auto* rolling = w.at<RollingWheels>(vehicle);
        ASSERT_TRUE(rolling) << vehicle;
        EXPECT_EQ(rolling->wheels.size(), wheels) << vehicle;
        for (const ObjectRef& wheel : rolling->wheels) EXPECT_TRUE(wheel) << vehicle;
    }
}

} // namespace
} // namespace cw
