// How the 3D view looks in the window under Xvfb: surfaces lit from the side that faces the light
// (a lamp above a floor, the sun on a sphere), back faces of closed meshes culled while quads show
// both sides, the sun's disc in the sky where its light comes from, the districts' ground in
// daylight, the crossing's signal lenses in their colours as the lamp logic switches them, and
// world-space UI hidden behind what stands in front of it, and out of the mouse's reach there.
// Pixels are probed where the camera model projects known points, so the checks do not depend on
// a golden image.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/common/register_all.h"
#include "app/png/desktop_png.h"
#include "app/runner/headless.h"
#include "app/runner/script.h"
#include "core/reflect.h"
#include "core/world.h"
#include "engine/render/rendering.h"
#include "scene/scene_manager.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

const std::string kSource = CITYWALK_SOURCE_DIR;

// A temporary scenes folder; every scene written goes into its build list.
class SceneFolder {
public:
    explicit SceneFolder(const std::string& name)
        : dir_(fs::temp_directory_path() / ("citywalk-look-" + name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "scenes");
    }
    ~SceneFolder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void scene(const std::string& name, const std::string& json) {
        std::ofstream(dir_ / "scenes" / (name + ".json")) << json;
        names_ += (names_.empty() ? "\"" : ", \"") + name + "\"";
        std::ofstream(dir_ / "scenes" / "build.json") << "{ \"scenes\": [" << names_ << "] }";
    }
    fs::path scenes() const { return dir_ / "scenes"; }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
    std::string names_;
};

struct Shot {
    RgbImage image;
    std::string output;
};

// Runs the window (scene, scenes folder, and a script or frame count in `run`) and reads its last frame.
void run_window(const std::string& scene, const fs::path& scenes, const std::string& run, const fs::path& dir,
                Shot& shot) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        FAIL() << "xvfb-run is missing: the window test needs Xvfb (apt-get install xvfb xauth libgl1-mesa-dri)";
    const fs::path png = dir / "shot.png", out = dir / "out.txt";
    fs::remove(png);
    const std::string cmd = "xvfb-run -a -s '-screen 0 1280x720x24' " + std::string(CITYWALK_RUNNER) + " --scene " +
                            scene + " --scenes " + scenes.string() + " --assets " + kSource + "/assets " + run +
                            " --screenshot " + png.string() + " >" + out.string() + " 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(out);
    shot.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_EQ(rc, 0) << shot.output;
    std::string why;
    ASSERT_TRUE(read_png(png, shot.image, &why)) << why << "\n" << shot.output;
    ASSERT_EQ(shot.image.width, 1280);
    ASSERT_EQ(shot.image.height, 720);
}

// The same scene in process, headless, after the same script: where the camera model puts things
// and what the lamp logic has switched.
struct Model {
    std::unique_ptr<World> world;
    Camera* camera = nullptr;

    void load(const std::string& scene, const fs::path& scenes, const std::string& script) {
        register_all(TypeRegistry::shared());
        world = std::make_unique<World>(TypeRegistry::shared());
        Options o;
        o.headless = true;
        o.scenes = scenes.string();
        o.assets = kSource + "/assets";
        ASSERT_TRUE(prepare_world(*world, o));
        ASSERT_TRUE(world->scenes().load_now(scene));
        std::vector<ScriptCommand> commands;
        ScriptError error;
        ASSERT_TRUE(parse_script(script, commands, error)) << error.message;
        ASSERT_EQ(run_script(*world, commands, o.frame_time), 0);
        camera = Camera::main(*world);
        ASSERT_TRUE(camera);
    }
    // The screenshot pixel (origin top left) of a world point.
    glm::ivec2 pixel(glm::vec3 p) const {
        const glm::vec3 s = camera->world_to_screen_point(p);
        return {int(s.x), int(720 - s.y)};
    }
    GameObject& object(const std::string& path) const {
        GameObject* o = world->find_path(path);
        EXPECT_TRUE(o) << path;
        return *o;
    }
};

bool on_screen(glm::ivec2 p, int margin = 4) {
    return p.x >= margin && p.y >= margin && p.x < 1280 - margin && p.y < 720 - margin;
}

// The mean colour of the 5 x 5 pixels around `p`, 0..255 a channel.
glm::vec3 probe(const RgbImage& img, glm::ivec2 p) {
    glm::vec3 sum(0.0f);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const std::uint8_t* q = img.at(p.x + dx, p.y + dy);
            sum += glm::vec3(q[0], q[1], q[2]);
        }
    return sum / 25.0f;
}

float luminance(glm::vec3 c) { return 0.30f * c.r + 0.59f * c.g + 0.11f * c.b; }

std::string describe(glm::vec3 c) {
    char s[64];
    std::snprintf(s, sizeof s, "(%.0f, %.0f, %.0f)", c.r, c.g, c.b);
    return s;
}

// A lamp above a white floor lights it and leaves a floor beyond its range in the sky's light;
// the sun is off here. A quad turned away from the camera still shows (quads are two-sided).
TEST(DesktopWindow, ALampLightsTheFloorBelowItAndQuadsShowBothSides) {
    SceneFolder folder("lamp");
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
    Shot shot;
    ASSERT_NO_FATAL_FAILURE(run_window("Lampe", folder.scenes(), "--frames 3", folder.dir(), shot));
    Model model;
    ASSERT_NO_FATAL_FAILURE(model.load("Lampe", folder.scenes(), "frames 3"));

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
    SceneFolder folder("sun");
    folder.scene("Sonne", "{ " + sky + R"(, "objects": [
        { "name": "Kamera", "tag": "MainCamera", "position": [0, 0, -4], "components": [ { "type": "Camera" } ] },
        { "name": "Huelle", "position": [0, 0, -4], "scale": [1.5, 1.5, 1.5], "components": [
          { "type": "MeshRenderer", "mesh": "box", "materials": [ { "color": [1, 0, 0, 1] } ] } ] },
        { "name": "Kugel", "scale": [1.6, 1.6, 1.6], "components": [
          { "type": "MeshRenderer", "mesh": "sphere", "materials": [ { "color": [1, 1, 1, 1] } ] } ] } ] })");
    folder.scene("Himmel", "{ " + sky + R"(, "objects": [
        { "name": "Kamera", "tag": "MainCamera", "rotation": [-20, 180, 0], "components": [ { "type": "Camera" } ] } ] })");

    Shot shot;
    ASSERT_NO_FATAL_FAILURE(run_window("Sonne", folder.scenes(), "--frames 3", folder.dir(), shot));
    Model model;
    ASSERT_NO_FATAL_FAILURE(model.load("Sonne", folder.scenes(), "frames 1"));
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

    ASSERT_NO_FATAL_FAILURE(run_window("Himmel", folder.scenes(), "--frames 3", folder.dir(), shot));
    ASSERT_NO_FATAL_FAILURE(model.load("Himmel", folder.scenes(), "frames 1"));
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
    const fs::path dir = fs::temp_directory_path() / ("citywalk-look-district-" + std::to_string(::getpid()));
    fs::create_directories(dir);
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
        std::ofstream(dir / "look.txt") << script;
        Shot shot;
        ASSERT_NO_FATAL_FAILURE(
            run_window(d.scene, kSource + "/scenes", "--script " + (dir / "look.txt").string(), dir, shot));
        Model model;
        ASSERT_NO_FATAL_FAILURE(model.load(d.scene, kSource + "/scenes", script));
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
            // Both grounds are grass: green, and bright in the sun.
            EXPECT_GT(luminance(c), 95) << "the ground at " << p.x << "," << p.y << " is dark: " << describe(c);
            EXPECT_TRUE(c.g > c.r + 10 && c.g > c.b + 10)
                << "the ground at " << p.x << "," << p.y << " is not the grass's green: " << describe(c);
        }
    }
    fs::remove_all(dir);
}

// The west signal head at the crossing, seen level from the street in front of it (the lenses
// stand above the HUD's notices): at 2.5 s red and
// yellow are on, at 6 s green. Each lens shows its colour while the lamp logic has its light on
// (the lit lens is the renderer's second material) and is dark otherwise.
TEST(DesktopWindow, TheCrossingsSignalLensesShowRedYellowAndGreen) {
    const fs::path dir = fs::temp_directory_path() / ("citywalk-look-signal-" + std::to_string(::getpid()));
    fs::create_directories(dir);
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
        std::ofstream(dir / "look.txt") << script;
        Shot shot;
        ASSERT_NO_FATAL_FAILURE(
            run_window("IstZustand", kSource + "/scenes", "--script " + (dir / "look.txt").string(), dir, shot));
        Model model;
        ASSERT_NO_FATAL_FAILURE(model.load("IstZustand", kSource + "/scenes", script));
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
                    if (lenses[i].channels[k]) EXPECT_GT(c[k], 200) << lenses[i].name << " is on but shows " << describe(c);
                    else EXPECT_LT(c[k], 140) << lenses[i].name << " is on but shows " << describe(c);
                }
            } else {
                EXPECT_LT(std::max(c.r, std::max(c.g, c.b)), 150) << lenses[i].name << " is off but shows " << describe(c);
            }
        }
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shown[i], 1) << lenses[i].name << " was on in " << shown[i] << " of the shots";
    fs::remove_all(dir);
}

// World-space UI: a white text behind a wall is hidden by it; one in the open shows where its
// canvas stands, and a half-filled bar fills from its left, as the UI model says.
TEST(DesktopWindow, WorldSpaceUiIsHiddenBehindWallsAndDrawnOnItsCanvas) {
    SceneFolder folder("worldui");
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
    Shot shot;
    ASSERT_NO_FATAL_FAILURE(run_window("Schild", folder.scenes(), "--frames 3", folder.dir(), shot));
    Model model;
    ASSERT_NO_FATAL_FAILURE(model.load("Schild", folder.scenes(), "frames 1"));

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
    SceneFolder folder("worldclick");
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
    Model model;
    ASSERT_NO_FATAL_FAILURE(model.load("Klick", folder.scenes(), "frames 1"));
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
    std::ofstream(folder.dir() / "click.txt") << script;
    Shot shot;
    ASSERT_NO_FATAL_FAILURE(
        run_window("Klick", folder.scenes(), "--script " + (folder.dir() / "click.txt").string(), folder.dir(), shot));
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


} // namespace
} // namespace cw
