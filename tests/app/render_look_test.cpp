// How the 3D view looks in the window under Xvfb: surfaces lit from the side that faces the light
// (a lamp above a floor, the sun on a sphere), back faces of closed meshes culled while quads show
// both sides, the sun's disc in the sky where its light comes from, the districts' ground in
// daylight, the crossing's signal lenses in their colours as the lamp logic switches them, and
// world-space UI hidden behind what stands in front of it, and out of the mouse's reach there.
// Pixels are probed where the camera model projects known points, so the checks do not depend on
// a golden image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "common/window_run.h"
#include "core/world.h"
#include "engine/render/rendering.h"

namespace cw {
namespace {

using namespace testing_support;

bool on_screen(glm::ivec2 p, int margin = 4) {
    return p.x >= margin && p.y >= margin && p.x < 1280 - margin && p.y < 720 - margin;
}

// A lamp above a white floor lights it and leaves a floor beyond its range in the sky's light;
// the sun is off here. A quad turned away from the camera still shows (quads are two-sided).
TEST(DesktopWindow, ALampLightsTheFloorBelowItAndQuadsShowBothSides) {
    ScratchFolder folder("look-lamp");
    folder.scene("Lampe", R"({ "sky": { "floats": { "_SunIntensity": 0 } }, "objects": [
        { "name": "Kamera", "tag": "MainCamera", "position": [0, 3, -5], "rotation": [30, 0, 0],
          "components": [ { "type": "Camera" } ] },
        { "name": "Boden hell", "position": [-1.6, 0, 0.5], "scale": [2.4, 0.2, 2.4], "components": [
          { "type": "MeshRenderer", "mesh": "box", "materials": [ { "color": [1, 1, 1, 1] } ] } ] },
        { "name": "Lampe", "position": [-1.6, 1.2, 0.5], "components": [
          { "type": "Light", "lightType": "Point", "intensity": 2, "range": 3 } ] },
        { "name": "Boden dunkel", "position": [1.6, 0, 0.5], "scale": [2.4, 0.2, 2.4], "components": [
          { "type": "MeshRenderer", "mesh": "box", "materials": [ { "color": [1, 1, 1, 1] } ] } ] },
        { "name": "Rueckseite", "position": [0, 1.4, 1.5], "rotation": [0, 180, 0], "scale": [0.6, 0.6, 1],
          "components": [ { "type": "MeshRenderer", "mesh": "quad", "materials": [
            { "color": [0, 0, 0, 1], "keywords": ["_EMISSION"], "emissionColor": [0, 1, 0, 1] } ] } ] } ] })");
    WindowShot shot;
    ASSERT_NO_FATAL_FAILURE(
        play_window(folder, {.scene = "Lampe", .scenes = folder.scenes(), .options = "--frames 3"}, shot));
    HeadlessView model;
    ASSERT_NO_FATAL_FAILURE(model.load({.scene = "Lampe", .scenes = folder.scenes(), .script = "frames 3"}));

    const glm::vec3 lit = probe(shot.image, model.pixel({-1.6f, 0.1f, 0.5f}));
    const glm::vec3 unlit = probe(shot.image, model.pixel({1.6f, 0.1f, 0.5f}));
    EXPECT_GT(luminance(lit), 200) << "the floor under the lamp is dark: " << describe(lit);
    EXPECT_LT(luminance(unlit), 160) << "a floor out of the lamp's range is lit: " << describe(unlit);
    EXPECT_GT(luminance(lit) - luminance(unlit), 60) << describe(lit) << " vs " << describe(unlit);

    const glm::vec3 back = probe(shot.image, model.pixel({0, 1.4f, 1.5f}));
    EXPECT_GT(back.g, 200) << "a quad seen from behind is not drawn: " << describe(back);
    EXPECT_LT(back.r, 60) << describe(back);
}

// The sun, set by the sky material, stands behind the camera up on the left: a sphere is bright
// on its upper left and dim on its lower right. The camera stands inside a red box, whose faces
// all turn their backs to it and must not be drawn. Looking the other way, up into the sky, the
// sun's disc is where the light comes from.
TEST(DesktopWindow, TheSunLightsTheSideFacingItAndStandsInTheSkyWhereItShines) {
    const float altitude = 35, azimuth = 200; // degrees: above the horizon; from +z towards +x
    const std::string sky = R"("sky": { "floats": { "_SunAltitude": 35, "_SunAzimuth": 200 } })";
    ScratchFolder folder("look-sun");
    folder.scene("Sonne", "{ " + sky + R"(, "objects": [
        { "name": "Kamera", "tag": "MainCamera", "position": [0, 0, -4], "components": [ { "type": "Camera" } ] },
        { "name": "Huelle", "position": [0, 0, -4], "scale": [1.5, 1.5, 1.5], "components": [
          { "type": "MeshRenderer", "mesh": "box", "materials": [ { "color": [1, 0, 0, 1] } ] } ] },
        { "name": "Kugel", "scale": [1.6, 1.6, 1.6], "components": [
          { "type": "MeshRenderer", "mesh": "sphere", "materials": [ { "color": [1, 1, 1, 1] } ] } ] } ] })");
    folder.scene("Himmel", "{ " + sky + R"(, "objects": [
        { "name": "Kamera", "tag": "MainCamera", "rotation": [-20, 180, 0], "components": [ { "type": "Camera" } ] } ] })");

    WindowShot shot;
    ASSERT_NO_FATAL_FAILURE(
        play_window(folder, {.scene = "Sonne", .scenes = folder.scenes(), .options = "--frames 3"}, shot));
    HeadlessView model;
    ASSERT_NO_FATAL_FAILURE(model.load({.scene = "Sonne", .scenes = folder.scenes(), .script = "frames 1"}));
    // Points on the sphere's visible half, up left and down right of its middle.
    const float r = 0.8f;
    auto on_sphere = [&](float x, float y) { return glm::vec3(x * r, y * r, -std::sqrt(1 - x * x - y * y) * r); };
    const glm::vec3 sunny = probe(shot.image, model.pixel(on_sphere(-0.5f, 0.5f)));
    const glm::vec3 shaded = probe(shot.image, model.pixel(on_sphere(0.5f, -0.5f)));
    EXPECT_GT(luminance(sunny) - luminance(shaded), 60)
        << "the sphere is not brighter on the sun's side: " << describe(sunny) << " vs " << describe(shaded);
    EXPECT_GT(luminance(sunny), 180) << describe(sunny);
    // Around the sphere the sky, not the inside of the box around the camera.
    for (glm::ivec2 p : {glm::ivec2(100, 100), glm::ivec2(1180, 620), glm::ivec2(640, 60)}) {
        const glm::vec3 c = probe(shot.image, p);
        EXPECT_FALSE(c.r > c.g + 30 && c.r > c.b + 30) << "the box around the camera is drawn at " << p.x << ","
                                                        << p.y << ": back faces are not culled";
    }

    ASSERT_NO_FATAL_FAILURE(
        play_window(folder, {.scene = "Himmel", .scenes = folder.scenes(), .options = "--frames 3"}, shot));
    ASSERT_NO_FATAL_FAILURE(model.load({.scene = "Himmel", .scenes = folder.scenes(), .script = "frames 1"}));
    const float alt = glm::radians(altitude), az = glm::radians(azimuth);
    const glm::vec3 toward(std::cos(alt) * std::sin(az), std::sin(alt), std::cos(alt) * std::cos(az));
    const glm::ivec2 disc = model.pixel(toward * 500.0f);
    ASSERT_TRUE(on_screen(disc, 110)) << disc.x << "," << disc.y;
    const glm::vec3 sun = probe(shot.image, disc), beside = probe(shot.image, disc + glm::ivec2(100, 0));
    EXPECT_GT(luminance(sun), 235) << "no sun disc where the sun shines from: " << describe(sun);
    EXPECT_LT(luminance(beside), 215) << "the sky beside the sun: " << describe(beside);
}

// The districts at their start places, looking onto the grass before the pavement and the
// street (clear of the HUD's notices): the ground in daylight, not the dark slate and navy of a
// scene lit from behind.
TEST(DesktopWindow, TheDistrictsGroundIsInDaylight) {
    ScratchFolder folder("look-district");
    struct District {
        const char* scene;
        const char* look; // script lines that turn the view
        float distance;   // metres ahead
    };
    // IstZustand through the XR rig's head tilted 35 degrees down; SmartCity through the desktop
    // player's eyes, straight ahead.
    for (const District& d : {District{"IstZustand", "rotation HeadRotation 0.3007 0 0 0.9537\n", 4.0f},
                              District{"SmartCity", "", 7.0f}}) {
        SCOPED_TRACE(d.scene);
        const std::string script = std::string("wait 3\n") + d.look + "frames 2\n";
        WindowShot shot;
        ASSERT_NO_FATAL_FAILURE(play_window(folder, {.scene = d.scene, .script = script}, shot));
        HeadlessView model;
        ASSERT_NO_FATAL_FAILURE(model.load({.scene = d.scene, .script = script}));
        // The ground ahead, left and right of the view's middle.
        const GameObject& cam = model.camera->game_object();
        glm::vec3 ahead = cam.forward();
        ahead.y = 0;
        ahead = glm::normalize(ahead);
        const glm::vec3 right(ahead.z, 0, -ahead.x);
        const glm::vec3 foot(cam.position().x, 0, cam.position().z);
        for (float side : {-1.5f, 0.0f, 1.5f}) {
            const glm::ivec2 p = model.pixel(foot + ahead * d.distance + right * side);
            ASSERT_TRUE(on_screen(p)) << p.x << "," << p.y;
            const glm::vec3 c = probe(shot.image, p);
            // Both grounds are grass: green, and in the sun its own colour, not the slate of a
            // ground lit from behind (about 40).
            EXPECT_GT(luminance(c), 55) << "the ground at " << p.x << "," << p.y << " is dark: " << describe(c);
            EXPECT_TRUE(c.g > c.r + 10 && c.g > c.b + 10)
                << "the ground at " << p.x << "," << p.y << " is not the grass's green: " << describe(c);
        }
    }
}

// The west signal head at the crossing, seen level from the street in front of it (the lenses
// stand above the HUD's notices): at 2.5 s red and
// yellow are on, at 6 s green. Each lens shows its colour while the lamp logic has its light on
// (the lit lens is the renderer's second material) and is dark otherwise.
TEST(DesktopWindow, TheCrossingsSignalLensesShowRedYellowAndGreen) {
    ScratchFolder folder("look-signal");
    struct Lens {
        const char* name;
        glm::bvec3 channels; // the lit colour's strong channels
    };
    const Lens lenses[] = {{"Rot", {true, false, false}}, {"Gelb", {true, true, false}}, {"Gruen", {false, true, false}}};
    int shown[3] = {0, 0, 0};
    for (const char* wait : {"0.5", "4"}) {
        SCOPED_TRACE(std::string("wait ") + wait);
        const std::string script = std::string("wait 2\nplace \"/XR Origin\" 458 0 235.4\n") +
                                   "rotation HeadRotation 0 0.7071 0 0.7071\nwait " + wait + "\n";
        WindowShot shot;
        ASSERT_NO_FATAL_FAILURE(play_window(folder, {.scene = "IstZustand", .script = script}, shot));
        HeadlessView model;
        ASSERT_NO_FATAL_FAILURE(model.load({.scene = "IstZustand", .script = script}));
        for (int i = 0; i < 3; ++i) {
            GameObject& o = model.object(std::string("/Kreuzung/Ampel West/Autoampel/") + lenses[i].name);
            auto* r = o.get_component<MeshRenderer>();
            ASSERT_TRUE(r && r->material_count() == 2) << lenses[i].name;
            const bool on = r->material_at(1)->is_keyword_enabled("_EMISSION");
            const glm::ivec2 p = model.pixel(o.position());
            ASSERT_TRUE(on_screen(p)) << lenses[i].name << " at " << p.x << "," << p.y;
            const glm::vec3 c = probe(shot.image, p);
            if (on) {
                ++shown[i];
                for (int k = 0; k < 3; ++k) {
                    if (lenses[i].channels[k]) EXPECT_GT(c[k], 165) << lenses[i].name << " is on but shows " << describe(c);
                    else EXPECT_LT(c[k], 140) << lenses[i].name << " is on but shows " << describe(c);
                }
            } else {
                EXPECT_LT(std::max(c.r, std::max(c.g, c.b)), 150) << lenses[i].name << " is off but shows " << describe(c);
            }
        }
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(shown[i], 1) << lenses[i].name << " was on in " << shown[i] << " of the shots";
}

// World-space UI: a white text behind a wall is hidden by it; one in the open shows where its
// canvas stands, and a half-filled bar fills from its left, as the UI model says.
TEST(DesktopWindow, WorldSpaceUiIsHiddenBehindWallsAndDrawnOnItsCanvas) {
    ScratchFolder folder("look-worldui");
    const std::string text = R"("color": [1, 1, 1, 1], "fontSize": 48, "alignment": "MiddleCenter", "size": [200, 60])";
    folder.scene("Schild", R"({ "objects": [
        { "name": "Kamera", "tag": "MainCamera", "position": [0, 0, -5], "components": [ { "type": "Camera" } ] },
        { "name": "Wand", "position": [-1.5, 0, 0], "scale": [2.6, 2.6, 0.2], "components": [
          { "type": "MeshRenderer", "mesh": "box", "materials": [ { "color": [0.1, 0.15, 0.45, 1] } ] } ] },
        { "name": "Verdeckt", "position": [-1.5, 0, 1], "scale": [0.01, 0.01, 0.01], "components": [
          { "type": "Canvas", "renderMode": "WorldSpace" }, { "type": "Text", "text": "VERDECKT", )" + text + R"( } ] },
        { "name": "Sichtbar", "position": [1.5, 0.6, 0], "scale": [0.01, 0.01, 0.01], "components": [
          { "type": "Canvas", "renderMode": "WorldSpace" }, { "type": "Text", "text": "SICHTBAR", )" + text + R"( } ] },
        { "name": "Balken", "position": [1.5, -0.6, 0], "scale": [0.01, 0.01, 0.01], "components": [
          { "type": "Canvas", "renderMode": "WorldSpace" },
          { "type": "Image", "color": [1, 0.85, 0, 1], "size": [200, 60], "imageType": "Filled", "fillMethod": "Horizontal",
            "fillAmount": 0.5 } ] } ] })");
    WindowShot shot;
    ASSERT_NO_FATAL_FAILURE(
        play_window(folder, {.scene = "Schild", .scenes = folder.scenes(), .options = "--frames 3"}, shot));
    HeadlessView model;
    ASSERT_NO_FATAL_FAILURE(model.load({.scene = "Schild", .scenes = folder.scenes(), .script = "frames 1"}));

    // White pixels inside a canvas's rectangle (2 x 0.6 m) as the camera projects it.
    auto white_in = [&](glm::vec3 centre, glm::ivec2* lo_out = nullptr, glm::ivec2* hi_out = nullptr) {
        const glm::ivec2 a = model.pixel(centre + glm::vec3(-1, 0.3f, 0)), b = model.pixel(centre + glm::vec3(1, -0.3f, 0));
        glm::ivec2 lo(1 << 30), hi(-1);
        int n = 0;
        for (int y = a.y; y <= b.y; ++y)
            for (int x = a.x; x <= b.x; ++x) {
                const std::uint8_t* p = shot.image.at(x, y);
                if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
                    ++n;
                    lo = glm::min(lo, glm::ivec2(x, y)), hi = glm::max(hi, glm::ivec2(x, y));
                }
            }
        if (lo_out) *lo_out = lo;
        if (hi_out) *hi_out = hi;
        return n;
    };
    EXPECT_EQ(white_in({-1.5f, 0, 1}), 0) << "the text behind the wall shows through it";
    glm::ivec2 lo, hi;
    EXPECT_GT(white_in({1.5f, 0.6f, 0}, &lo, &hi), 300) << "the text in the open is not drawn";
    const glm::ivec2 centre = model.pixel({1.5f, 0.6f, 0});
    EXPECT_NEAR((lo.x + hi.x) / 2, centre.x, 8);
    EXPECT_NEAR((lo.y + hi.y) / 2, centre.y, 8);

    const glm::vec3 filled = probe(shot.image, model.pixel({1.0f, -0.6f, 0}));
    const glm::vec3 empty = probe(shot.image, model.pixel({2.0f, -0.6f, 0}));
    EXPECT_TRUE(filled.r > 200 && filled.g > 170 && filled.b < 80) << "the bar's left half: " << describe(filled);
    EXPECT_FALSE(empty.r > 200 && empty.g > 170 && empty.b < 80) << "the bar's right half: " << describe(empty);
}

// A world-space button behind a wall is hidden, and a click where it would be reaches the view,
// not the button; once the wall is gone the same click at the same pixel presses it.
TEST(DesktopWindow, WorldSpaceButtonBehindAWallTakesNoClickUntilItIsInView) {
    ScratchFolder folder("look-worldclick");
    folder.scene("Klick", R"({ "objects": [
        { "name": "Kamera", "tag": "MainCamera", "position": [0, 0, -5], "components": [ { "type": "Camera" } ] },
        { "name": "Ziel" },
        { "name": "Wand", "position": [1.5, 0.8, 0], "scale": [2.6, 2.6, 0.2], "components": [
          { "type": "MeshRenderer", "mesh": "box", "materials": [ { "color": [0.1, 0.15, 0.45, 1] } ] } ] },
        { "name": "Schild", "position": [1.5, 0.8, 1], "scale": [0.01, 0.01, 0.01], "components": [
          { "type": "Canvas", "renderMode": "WorldSpace" } ], "children": [
          { "name": "Knopf", "components": [
            { "type": "Button", "color": [1, 1, 1, 1], "size": [120, 80],
              "onClick": [ { "object": "/Schild/Knopf", "call": "ActivateGameobjectButton.DeActivateObject" } ] },
            { "type": "ActivateGameobjectButton", "objectToDeActivate": "/Ziel" } ] } ] } ] })");
    HeadlessView model;
    ASSERT_NO_FATAL_FAILURE(model.load({.scene = "Klick", .scenes = folder.scenes(), .script = "frames 1"}));
    // The pointer starts in the middle of the window; script moves count up as positive.
    const glm::ivec2 button = model.pixel({1.5f, 0.8f, 1});
    ASSERT_TRUE(on_screen(button));
    ASSERT_GT(std::abs(button.x - 640) + std::abs(button.y - 360), 100) << "away from the cross in the middle";
    const std::string script = "frames 2\nmouse move " + std::to_string(button.x - 640) + " " +
                               std::to_string(360 - button.y) + "\n" +
                               "frames 1\nmouse down left\nframes 1\nmouse up left\nframes 2\nprint /Ziel\n"
                               // The click went into the view and captured the mouse: Tab frees it.
                               "key down tab\nframes 1\nkey up tab\ndeactivate /Wand\nframes 2\n"
                               "mouse down left\nframes 1\nmouse up left\nframes 2\nprint /Ziel\n";
    WindowShot shot;
    ASSERT_NO_FATAL_FAILURE(
        play_window(folder, {.scene = "Klick", .scenes = folder.scenes(), .script = script}, shot));
    const size_t first = shot.output.find("/Ziel active=");
    ASSERT_NE(first, std::string::npos) << shot.output;
    const size_t second = shot.output.find("/Ziel active=", first + 1);
    ASSERT_NE(second, std::string::npos) << shot.output;
    EXPECT_EQ(shot.output.compare(first, 18, "/Ziel active=True "), 0)
        << "the click on the button behind the wall pressed it:\n" << shot.output;
    EXPECT_EQ(shot.output.compare(second, 19, "/Ziel active=False "), 0)
        << "the click on the button in view did not press it:\n" << shot.output;
    // In view, the white button shows where the click went.
    const glm::vec3 seen = probe(shot.image, button);
    EXPECT_TRUE(seen.r > 200 && seen.g > 200 && seen.b > 200) << "the button at the click: " << describe(seen);
}



// Under a sun from +x, 40 degrees up: a box casts its shadow onto the ground on its far side
// from the sun, darker than the same ground on the sun's side; a small emissive lamp in that
// shadow glows as bright as its twin in the sun; a mid-grey emissive quad shows mid-grey (128:
// colours are linearised and the picture encoded once); a dark box 300 m away lies nearer the
// horizon's colour than its twin 7 m away (fog); a half-transparent blue quad in front of a red
// box shows both, and over the sky the sky through it.
TEST(DesktopWindow, ShadowsEmissionGreyFogAndTransparencyLookRight) {
    ScratchFolder folder("look-light");
    const std::string dark = R"({ "color": [0.1, 0.12, 0.35, 1] })";
    const std::string lamp = R"({ "color": [0, 0, 0, 1], "keywords": ["_EMISSION"], "emissionColor": [1, 0.85, 0.4, 1] })";
    folder.scene("Licht", R"({ "sky": { "floats": { "_SunAltitude": 40, "_SunAzimuth": 90 } }, "objects": [
        { "name": "Kamera", "tag": "MainCamera", "position": [0, 3, -8], "rotation": [15, 0, 0],
          "components": [ { "type": "Camera" } ] },
        { "name": "Boden", "position": [0, -0.1, 0], "scale": [20, 0.2, 20], "components": [
          { "type": "MeshRenderer", "mesh": "box", "materials": [ { "color": [0.8, 0.8, 0.8, 1] } ] } ] },
        { "name": "Block", "position": [0, 1, 0], "scale": [1, 2, 1], "components": [
          { "type": "MeshRenderer", "mesh": "box", "materials": [ { "color": [0.8, 0.8, 0.8, 1] } ] } ] },
        { "name": "Lampe Schatten", "position": [-2, 0.15, 0], "scale": [0.3, 0.3, 0.3], "components": [
          { "type": "MeshRenderer", "mesh": "box", "materials": [ )" + lamp + R"( ] } ] },
        { "name": "Lampe Sonne", "position": [2, 0.15, 0], "scale": [0.3, 0.3, 0.3], "components": [
          { "type": "MeshRenderer", "mesh": "box", "materials": [ )" + lamp + R"( ] } ] },
        { "name": "Grau", "position": [-1.2, 2.6, -3], "scale": [0.6, 0.6, 1], "components": [
          { "type": "MeshRenderer", "mesh": "quad", "materials": [
            { "color": [0, 0, 0, 1], "keywords": ["_EMISSION"], "emissionColor": [0.5, 0.5, 0.5, 1] } ] } ] },
        { "name": "Nah", "position": [-4, 0.5, -2], "components": [
          { "type": "MeshRenderer", "mesh": "box", "materials": [ )" + dark + R"( ] } ] },
        { "name": "Fern", "position": [40, -20, 300], "scale": [30, 30, 30], "components": [
          { "type": "MeshRenderer", "mesh": "box", "materials": [ )" + dark + R"( ] } ] },
        { "name": "Rot", "position": [3.5, 1, 2], "scale": [1.2, 1.2, 1.2], "components": [
          { "type": "MeshRenderer", "mesh": "box", "materials": [ { "color": [0.9, 0.1, 0.1, 1] } ] } ] },
        { "name": "Glas", "position": [3.5, 1.9, 0.5], "scale": [0.8, 0.8, 1], "components": [
          { "type": "MeshRenderer", "mesh": "quad", "materials": [ { "color": [0.1, 0.2, 1, 0.5] } ] } ] } ] })");
    WindowShot shot;
    ASSERT_NO_FATAL_FAILURE(
        play_window(folder, {.scene = "Licht", .scenes = folder.scenes(), .options = "--frames 3"}, shot));
    HeadlessView model;
    ASSERT_NO_FATAL_FAILURE(model.load({.scene = "Licht", .scenes = folder.scenes(), .script = "frames 1"}));
    auto at = [&](glm::vec3 p) {
        const glm::ivec2 px = model.pixel(p);
        EXPECT_TRUE(on_screen(px)) << px.x << "," << px.y;
        return probe(shot.image, px);
    };

    const glm::vec3 shadow = at({-1.3f, 0, 0}), sunny = at({1.3f, 0, 0});
    EXPECT_GT(luminance(sunny) - luminance(shadow), 40)
        << "no shadow beside the box away from the sun: " << describe(shadow) << " vs " << describe(sunny);
    // Between the box and its shadow no gap of light (the shadow starts at the box's foot).
    const glm::vec3 foot = at({-0.6f, 0, 0});
    EXPECT_LT(luminance(foot), luminance(sunny) - 40) << "the shadow leaves the box's foot: " << describe(foot);

    const glm::vec3 lamp_shadow = at({-2, 0.15f, -0.15f}), lamp_sun = at({2, 0.15f, -0.15f});
    EXPECT_GT(lamp_shadow.r, 235) << "the lamp in the shadow is dimmed: " << describe(lamp_shadow);
    EXPECT_LT(glm::length(lamp_shadow - lamp_sun), 20.0f) << describe(lamp_shadow) << " vs " << describe(lamp_sun);

    const glm::vec3 grey = at({-1.2f, 2.6f, -3});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(grey[k], 128, 6) << "mid-grey shows as " << describe(grey);

    const glm::vec3 horizon = glm::vec3(sky_look(nullptr).horizon) * 255.0f;
    const glm::vec3 near_box = at({-4, 0.5f, -2.5f}), far_box = at({40, -20, 285});
    EXPECT_LT(glm::length(far_box - horizon) + 40, glm::length(near_box - horizon))
        << "no fog: far " << describe(far_box) << ", near " << describe(near_box) << ", horizon " << describe(horizon);

    // The quad's lower half is in front of the red box, its upper edge over the sky.
    const glm::vec3 through = at({3.5f, 1.65f, 0.5f}), box = at({3.5f, 0.7f, 1.4f});
    EXPECT_GT(through.b, box.b + 40) << "the glass does not show: " << describe(through) << " vs " << describe(box);
    EXPECT_GT(through.r, 40) << "the box does not show through the glass: " << describe(through);
    const glm::vec3 sky_through = at({3.5f, 2.25f, 0.5f});
    EXPECT_GT(sky_through.g, 90) << "the sky does not show through the glass: " << describe(sky_through);
}

// Twelve point lights in a row of four by three over one floor: the floor is lit under each of
// them and dark between (one object gets all twelve of its lights, not the nearest eight). Two
// boxes stand out of view, behind the camera and far to its side: the statistics count only the
// floor as drawn.
TEST(DesktopWindow, TwelveLampsLightTheFloorUnderEachAndOnlyWhatIsInViewIsDrawn) {
    ScratchFolder folder("look-lamps");
    std::string objects = R"({ "name": "Kamera", "tag": "MainCamera", "position": [0, 9, -6], "rotation": [55, 0, 0],
          "components": [ { "type": "Camera" } ] },
        { "name": "Boden", "components": [
          { "type": "MeshRenderer", "mesh": "plane", "materials": [ { "color": [1, 1, 1, 1] } ] } ] },
        { "name": "Hinten", "position": [0, 9, -12], "components": [
          { "type": "MeshRenderer", "mesh": "box", "materials": [ { "color": [1, 0, 0, 1] } ] } ] },
        { "name": "Seitlich", "position": [60, 0, 0], "components": [
          { "type": "MeshRenderer", "mesh": "box", "materials": [ { "color": [1, 0, 0, 1] } ] } ] })";
    std::vector<glm::vec3> lamps;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            const glm::vec3 p(-3.6f + 2.4f * float(col), 0.8f, -2.4f + 2.4f * float(row));
            lamps.push_back(p);
            objects += ",\n{ \"name\": \"Lampe " + std::to_string(lamps.size()) + "\", \"position\": [" +
                       std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) +
                       "], \"components\": [ { \"type\": \"Light\", \"lightType\": \"Point\", \"intensity\": 3, "
                       "\"range\": 1.5 } ] }";
        }
    folder.scene("Lampen", R"({ "sky": { "floats": { "_SunIntensity": 0 } }, "objects": [ )" + objects + " ] }");
    WindowShot shot;
    ASSERT_NO_FATAL_FAILURE(play_window(
        folder, {.scene = "Lampen", .scenes = folder.scenes(), .options = "--frames 3 --render-stats"}, shot));
    HeadlessView model;
    ASSERT_NO_FATAL_FAILURE(model.load({.scene = "Lampen", .scenes = folder.scenes(), .script = "frames 1"}));
    for (size_t i = 0; i < lamps.size(); ++i) {
        const glm::ivec2 under = model.pixel({lamps[i].x, 0, lamps[i].z});
        const glm::ivec2 between = model.pixel({lamps[i].x + 1.2f, 0, lamps[i].z + 1.2f});
        ASSERT_TRUE(on_screen(under) && on_screen(between)) << "lamp " << i + 1;
        const glm::vec3 lit = probe(shot.image, under), dark = probe(shot.image, between);
        EXPECT_GT(luminance(lit) - luminance(dark), 50)
            << "the floor under lamp " << i + 1 << " is not lit: " << describe(lit) << " vs " << describe(dark);
    }
    EXPECT_NE(shot.output.find("render last frame: 1 meshes drawn, 12 lights"), std::string::npos) << shot.output;
}

} // namespace
} // namespace cw
