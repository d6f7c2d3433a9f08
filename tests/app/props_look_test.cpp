// How the street props look in the window under Xvfb: a parked car (the road-traffic template)
// stands on dark tyres below its painted body, a pedestrian (the population's template) stands
// on two trouser legs with a gap between them and a head above its shirt, a signal lens shows
// its colour while lit and stays dark while not, and a walker seen from the side strides with its
// feet apart. A glowing white floor and wall set them off; pixels
// are probed where the camera model projects known points of the models.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/window_run.h"
#include "core/world.h"

namespace cw {
namespace {

using namespace testing_support;

const char* kScene = R"({ "objects": [
    { "name": "Kamera", "tag": "MainCamera", "position": [0, 0.7, -7], "components": [ { "type": "Camera" } ] },
    { "name": "Boden", "scale": [3, 1, 3], "components": [
      { "type": "MeshRenderer", "mesh": "plane", "materials": [
        { "color": [1, 1, 1, 1], "keywords": ["_EMISSION"], "emissionColor": [1, 1, 1, 1] } ] } ] },
    { "name": "Wand", "position": [0, 2.5, 2], "scale": [16, 5, 1], "components": [
      { "type": "MeshRenderer", "mesh": "quad", "materials": [
        { "color": [1, 1, 1, 1], "keywords": ["_EMISSION"], "emissionColor": [1, 1, 1, 1] } ] } ] },
    { "template": "traffic-car", "name": "Auto", "position": [-3, 0, 0], "rotation": [0, 90, 0] },
    { "template": "traffic-pedestrian", "name": "Fussgaenger", "position": [1.5, 0, 0], "rotation": [0, 180, 0] },
    { "name": "Linse an", "position": [3.5, 1.6, 0], "rotation": [0, 180, 0], "scale": [2, 2, 2], "components": [
      { "type": "MeshRenderer", "mesh": "props/ampel.glb#Linse", "materials": [ { "color": [0.08, 0.08, 0.08, 1] },
        { "color": [0.35, 0.05, 0.05, 1], "emissionColor": [1, 0.1, 0.05, 1], "keywords": ["_EMISSION"] } ] } ] },
    { "name": "Linse aus", "position": [3.5, 0.9, 0], "rotation": [0, 180, 0], "scale": [2, 2, 2], "components": [
      { "type": "MeshRenderer", "mesh": "props/ampel.glb#Linse", "materials": [ { "color": [0.08, 0.08, 0.08, 1] },
        { "color": [0.35, 0.05, 0.05, 1], "emissionColor": [1, 0.1, 0.05, 1] } ] } ] } ] })";

// The screenshot's colour at a point given in an object's own frame.
glm::vec3 at(const WindowShot& shot, const HeadlessView& model, const std::string& path, glm::vec3 local, int radius = 1) {
    const GameObject& o = model.object(path);
    return probe(shot.image, model.pixel(o.position() + o.rotation() * (local * o.lossy_scale())), radius);
}

bool bright(const glm::vec3& c) { return std::min(c.r, std::min(c.g, c.b)) > 170; }

TEST(DesktopWindow, StreetPropsShowTyresBelowTheCarLegsBelowTheFigureAndLitLenses) {
    ScratchFolder folder("look-props");
    folder.scene("Requisiten", kScene);
    WindowShot shot;
    ASSERT_NO_FATAL_FAILURE(
        play_window(folder, {.scene = "Requisiten", .scenes = folder.scenes(), .options = "--frames 3"}, shot));
    HeadlessView model;
    ASSERT_NO_FATAL_FAILURE(model.load({.scene = "Requisiten", .scenes = folder.scenes(), .script = "frames 3"}));
    auto look = [&](const std::string& path, glm::vec3 local, int radius = 1) { return at(shot, model, path, local, radius); };

    {
        SCOPED_TRACE("the car");
        // Its right side faces the camera; its wheels stand at x 0.81, z -/+1.33, hubs 0.32 high.
        for (float z : {-1.33f, 1.33f}) {
            SCOPED_TRACE(z);
            const glm::vec3 tyre = look("/Auto", {0.91f, 0.06f, z});
            EXPECT_LT(luminance(tyre), 60) << "no dark tyre below the body line: " << describe(tyre);
            const glm::vec3 rim = look("/Auto", {0.92f, 0.32f + 0.185f, z});
            EXPECT_GT(luminance(rim), luminance(tyre) + 50) << "the rim " << describe(rim) << " vs the tyre " << describe(tyre);
        }
        // Between the wheels, below the body, the wall shows through; above them the silver paint.
        const glm::vec3 under = look("/Auto", {0.9f, 0.15f, 0});
        EXPECT_TRUE(bright(under)) << "below the body between the wheels: " << describe(under);
        const glm::vec3 door = look("/Auto", {0.9f, 0.65f, -0.4f});
        EXPECT_FALSE(bright(door)) << "the door is not drawn: " << describe(door);
        EXPECT_LT(std::max({door.r, door.g, door.b}) - std::min({door.r, door.g, door.b}), 40)
            << "the silver car's door is not grey: " << describe(door);
    }
    {
        SCOPED_TRACE("the pedestrian");
        // Turned to the camera, standing: two legs in dark blue trousers with the wall between them.
        for (float x : {-0.1f, 0.1f}) {
            const glm::vec3 leg = look("/Fussgaenger", {x, 0.45f, 0});
            EXPECT_FALSE(bright(leg)) << "no leg at x " << x << ": " << describe(leg);
            EXPECT_GT(leg.b, leg.r + 15) << "the leg at x " << x << " is not in its trousers: " << describe(leg);
        }
        const glm::vec3 gap = look("/Fussgaenger", {0, 0.3f, 0});
        EXPECT_TRUE(bright(gap)) << "the legs are not apart (or the body reaches the ground): " << describe(gap);
        const glm::vec3 shirt = look("/Fussgaenger", {0, 1.2f, 0});
        EXPECT_GT(shirt.b, shirt.r + 30) << "the blue shirt: " << describe(shirt);
        const glm::vec3 face = look("/Fussgaenger", {0, 1.6f, 0.1f});
        EXPECT_GT(face.r, face.b + 25) << "no skin-coloured face above the shirt: " << describe(face);
        const glm::vec3 above = look("/Fussgaenger", {0, 1.85f, 0});
        EXPECT_TRUE(bright(above)) << "something stands above the head: " << describe(above);
        const glm::vec3 hand = look("/Fussgaenger", {0.21f, 0.85f, 0.03f});
        EXPECT_FALSE(bright(hand)) << "no arm hanging down to the hip: " << describe(hand);
    }
    {
        SCOPED_TRACE("the signal lenses");
        const glm::vec3 lit = look("/Linse an", {0, 0, 0.01f});
        EXPECT_GT(lit.r, 200) << describe(lit);
        EXPECT_LT(lit.g, 140) << describe(lit);
        EXPECT_LT(lit.b, 140) << describe(lit);
        const glm::vec3 dark = look("/Linse aus", {0, 0, 0.01f});
        EXPECT_LT(std::max({dark.r, dark.g, dark.b}), 150) << describe(dark);
        // The rim round the lens is the dark housing's, not the wall behind.
        const glm::vec3 rim = look("/Linse an", {0.106f, 0, 0}, 0);
        EXPECT_FALSE(bright(rim)) << "no rim round the lens: " << describe(rim);
    }
}

// A walker on its path, seen from the side at the fixed frame time: at the moment of the shot the
// walk cycle has its feet apart (the headless run of the same script says where), and the window
// draws both shoes there, on the floor, with the floor showing between them.
TEST(DesktopWindow, AWalkerSeenFromTheSideStridesWithItsFeetApart) {
    ScratchFolder folder("look-walker");
    std::string limbs;
    const char* parts[][3] = {{"Rumpf", "Rumpf rot", "0, 0, 0"},          {"Kopf", "Kopf", "0, 0, 0"},
                              {"Arm links", "Arm links rot", "-0.21, 1.42, 0"}, {"Arm rechts", "Arm rechts rot", "0.21, 1.42, 0"},
                              {"Bein links", "Bein links", "-0.1, 0.92, 0"},    {"Bein rechts", "Bein rechts", "0.1, 0.92, 0"}};
    for (auto& p : parts)
        limbs += std::string(limbs.empty() ? "" : ", ") + R"({ "name": ")" + p[0] + R"(", "position": [)" + p[2] +
                 R"(], "components": [ { "type": "MeshRenderer", "mesh": "props/person.glb#)" + p[1] + R"(" } ] })";
    folder.scene("Gang", R"({ "objects": [
        { "name": "Kamera", "tag": "MainCamera", "position": [0, 0.6, -4], "components": [ { "type": "Camera" } ] },
        { "name": "Boden", "scale": [3, 1, 3], "components": [ { "type": "MeshRenderer", "mesh": "plane", "materials": [
          { "color": [1, 1, 1, 1], "keywords": ["_EMISSION"], "emissionColor": [1, 1, 1, 1] } ] } ] },
        { "name": "Wand", "position": [0, 2.5, 2], "scale": [16, 5, 1], "components": [ { "type": "MeshRenderer", "mesh": "quad",
          "materials": [ { "color": [1, 1, 1, 1], "keywords": ["_EMISSION"], "emissionColor": [1, 1, 1, 1] } ] } ] },
        { "name": "Weg", "components": [ { "type": "CrowdPath", "points": [[-2, 0, 0], [6, 0, 0]], "loop": false } ] },
        { "name": "Gaenger", "position": [-2, 0, 0], "components": [
          { "type": "Passersby", "path": "/Weg", "walkSpeed": 1.4 },
          { "type": "WalkCycle", "armLeft": "/Gaenger/Arm links", "armRight": "/Gaenger/Arm rechts",
            "legLeft": "/Gaenger/Bein links", "legRight": "/Gaenger/Bein rechts", "stride": 1.5,
            "body": ["/Gaenger/Rumpf", "/Gaenger/Kopf", "/Gaenger/Arm links", "/Gaenger/Arm rechts",
                     "/Gaenger/Bein links", "/Gaenger/Bein rechts"] } ],
          "children": [ )" + limbs + " ] } ] }");
    // 1.34 s: about 1.8 m walked, a quarter into the second stride, the legs near their widest.
    const std::string script = "wait 1.34\n";
    WindowShot shot;
    ASSERT_NO_FATAL_FAILURE(play_window(folder, {.scene = "Gang", .scenes = folder.scenes(), .script = script}, shot));
    HeadlessView model;
    ASSERT_NO_FATAL_FAILURE(model.load({.scene = "Gang", .scenes = folder.scenes(), .script = script}));

    // The shoes' middles, 0.88 m below the hips and a little forward, where the legs point now.
    glm::vec3 feet[2];
    const char* legs[2] = {"/Gaenger/Bein links", "/Gaenger/Bein rechts"};
    for (int i = 0; i < 2; ++i) {
        const GameObject& leg = model.object(legs[i]);
        feet[i] = leg.position() + leg.rotation() * glm::vec3(0, -0.88f, 0.05f);
    }
    ASSERT_GT(std::abs(feet[0].x - feet[1].x), 0.3f) << "the walk cycle has the feet together at the shot";
    for (const glm::vec3& foot : feet) ASSERT_NEAR(foot.y, 0.04f, 0.03f) << "a foot off the floor";
    for (int i = 0; i < 2; ++i) {
        const glm::vec3 shoe = probe(shot.image, model.pixel(feet[i]), 1);
        EXPECT_FALSE(bright(shoe)) << legs[i] << ": no shoe where the leg points: " << describe(shoe);
    }
    const glm::vec3 between = probe(shot.image, model.pixel((feet[0] + feet[1]) * 0.5f), 1);
    EXPECT_TRUE(bright(between)) << "the feet are drawn together: " << describe(between);
}

} // namespace
} // namespace cw
