// The districts as a player meets them: in the desktop window under Xvfb the player starts on the
// ground and stays there, the view centre is free at the start, the shop signs hang on their
// buildings and the counting rig's counters are readable; the same scripts played in process say
// where the camera model puts each thing, and the screenshot must show it there. Without the
// window: every boundary of the played scenes stops the player, and the player's own rig shows
// nothing of itself in view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "common/runner.h"
#include "common/window_run.h"
#include "core/world.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr int kWidth = 1280, kHeight = 720;

struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool in_front = true;
    void add(float x, float y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    bool inside_view() const { return in_front && x0 >= 0 && y0 >= 0 && x1 <= kWidth && y1 <= kHeight; }
    bool meets(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The middle third of the view, where the player looks.
const Box kViewCentre{kWidth / 3.0f, kHeight / 3.0f, kWidth * 2 / 3.0f, kHeight * 2 / 3.0f};

// Where the main camera puts a world point, in screenshot pixels (origin top left).
bool project(const Camera& cam, glm::vec3 p, float& x, float& y) {
    const glm::vec3 s = cam.world_to_screen_point(p);
    x = s.x, y = kHeight - s.y;
    return s.z > cam.nearClipPlane;
}

// The screen box of the UI element on `path` (its first graphic) on a world-space canvas.
Box world_ui_box(World& world, const std::string& path, const Graphic** graphic = nullptr) {
    Box b;
    const GameObject* o = world.find_path(path);
    const Graphic* g = o ? o->get_component<Graphic>() : nullptr;
    const Camera* cam = Camera::main(world);
    if (graphic) *graphic = g;
    if (!g || !cam) return {0, 0, 0, 0, false};
    const glm::vec2 h = g->size * 0.5f;
    for (glm::vec2 c :
         {glm::vec2(-h.x, -h.y), glm::vec2(h.x, -h.y), glm::vec2(h.x, h.y), glm::vec2(-h.x, h.y)}) {
        float x, y;
        b.in_front = project(*cam, o->transform_point({c, 0.0f}), x, y) && b.in_front;
        b.add(x, y);
    }
    return b;
}

// The text's glyph height on screen in pixels (its font size times the canvas units per pixel).
float glyph_pixels(const Text& t, const Box& b) { return t.fontSize * (b.y1 - b.y0) / t.size.y; }

// The screenshot pixels a screen box covers.
PixelBox pixels(const Box& b) { return {int(b.x0), int(b.y0), int(b.x1), int(b.y1)}; }

bool white(const std::uint8_t* p) { return p[0] >= 235 && p[1] >= 235 && p[2] >= 235; }

// Start: the camera is at eye height over the ground in the first frames, and no screen-space UI
// lies over the middle of the view (the health notice shows, but off the centre).
TEST(DesktopWindow, DistrictsStartAtEyeHeightWithTheViewCentreFree) {
    const struct {
        const char* scene;
        const char* camera;
    } cases[] = {{"IstZustand", "/XR Origin/Camera Offset/Main Camera"},
                 {"SmartCity", "/Desktop Spieler/Kopf/Kamera"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        const std::string script = "frames 3\nprint \"" + std::string(c.camera) + "\"\n";
        const Play play{.scene = c.scene, .script = script};
        ScratchFolder folder(std::string("district-") + c.scene);
        WindowShot run;
        play_window(folder, play, run);
        if (HasFatalFailure()) return;
        const glm::vec3 eye = printed_position(run.output, c.camera);
        ASSERT_FALSE(std::isnan(eye.x)) << run.output;
        EXPECT_GT(eye.y, 1.2f) << "the first frames see the district from below its ground";
        EXPECT_LT(eye.y, 1.8f);

        std::unique_ptr<World> world = play_headless(play);
        ASSERT_TRUE(world);
        int notices = 0;
        std::vector<Canvas*> canvases;
        std::vector<Graphic*> graphics;
        for (GameObject* root : world->roots())
            root->get_components_in_children<Canvas>(canvases);
        for (const Canvas* canvas : canvases) {
            if (!canvas->enabled() || canvas->renderMode == CanvasRenderMode::WorldSpace) continue;
            graphics.clear();
            canvas->game_object().get_components_in_children<Graphic>(graphics);
            for (const Graphic* g : graphics) {
                // What draws nothing covers nothing: an empty text, a filled image at zero.
                const auto* t = dynamic_cast<const Text*>(g);
                const auto* i = dynamic_cast<const Image*>(g);
                if (!g->enabled() || (t && t->text.empty()) ||
                    (i && i->type == ImageType::Filled && i->fill_amount() <= 0))
                    continue;
                const glm::vec3 p = g->game_object().position();
                const Box b{p.x - g->size.x / 2, kHeight - p.y - g->size.y / 2, p.x + g->size.x / 2,
                            kHeight - p.y + g->size.y / 2};
                EXPECT_FALSE(b.meets(kViewCentre)) << g->game_object().path() << " covers the view centre";
                if (g->game_object().name() != "Gesundheitshinweis") continue;
                ++notices;
                // The notice is in the picture where it was put, and nothing of its yellow is in
                // the middle.
                auto yellow = [](const std::uint8_t* px) {
                    return px[0] > 200 && px[1] > 150 && px[1] < 225 && px[2] < 110;
                };
                const Box inner{b.x0 + 4, b.y0 + 4, b.x1 - 4, b.y1 - 4};
                EXPECT_GT(count(run.image, pixels(inner), yellow),
                          (inner.x1 - inner.x0) * (inner.y1 - inner.y0) / 2);
                EXPECT_EQ(count(run.image, pixels(kViewCentre), yellow), 0);
            }
        }
        EXPECT_EQ(notices, 1) << "the health notice shows in the first seconds";
    }
}

// Ten seconds on: the player stands where the ground is (the smart city's desktop player fell for
// ever without a floor collider); then, in front of a shop, its sign hangs on the building with
// its letters readable and white where the camera model puts it.
TEST(DesktopWindow, DistrictPlayersStayOnTheGroundAndShopSignsHangOnTheirBuildings) {
    const struct {
        const char* scene;
        const char* player;
        float standing_y; // the player object's height over the ground
        const char* viewpoint;
        const char* sign;
    } cases[] = {
        {"IstZustand", "/XR Origin", 1.299999f, "482 0 261", "/Pizzeria/Schild"},
        {"SmartCity", "/Desktop Spieler", 0.05f, "500 0 230", "/Supermarkt Eingang/Schild"},
        {"SmartCity", "/Desktop Spieler", 0.05f, "482 0 261", "/Kulisse/Pizzeria/Schild"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        // A coarse frame time keeps the ten seconds short in the software renderer.
        const std::string script = "wait 10\nprint \"" + std::string(c.player) + "\"\nplace \"" + c.player +
                                   "\" " + c.viewpoint + "\nframes 3\n";
        const Play play{.scene = c.scene, .script = script, .frame_time = 0.05};
        ScratchFolder folder(std::string("district-") + c.scene);
        WindowShot run;
        play_window(folder, play, run);
        if (HasFatalFailure()) return;
        const glm::vec3 p = printed_position(run.output, c.player);
        ASSERT_FALSE(std::isnan(p.x)) << run.output;
        EXPECT_NEAR(p.y, c.standing_y, 0.06f) << "after 10 s the player is not on the ground";

        std::unique_ptr<World> world = play_headless(play);
        ASSERT_TRUE(world);
        const Graphic* g = nullptr;
        const Box sign = world_ui_box(*world, c.sign, &g);
        const auto* text = dynamic_cast<const Text*>(g);
        ASSERT_TRUE(text);
        ASSERT_TRUE(sign.inside_view()) << "the sign is not in view from the street: " << sign.x0 << ","
                                        << sign.y0 << " .. " << sign.x1 << "," << sign.y1;
        EXPECT_LT(sign.y1, kHeight / 2.0f) << "the sign hangs above the eye, on the building";
        EXPECT_GT(glyph_pixels(*text, sign), 16.0f);
        EXPECT_LT(glyph_pixels(*text, sign), 120.0f);
        EXPECT_GT(count(run.image, pixels(sign), white), 60) << "no letters where the sign is";
    }
}

// The counting rig: the countdown, the car counter and the desk's bicycle count are each in view,
// their digits a size a player reads, in white where they must be; the street in the middle of
// the view stays free to watch.
TEST(DesktopWindow, CountingRigShowsItsCountersReadableAndTheStreetFree) {
    const std::string script =
        "wait 1.1\nplace \"/XR Origin\" 478 0 247\nframes 3\npress RightPrimary\nframes 1\n"
        "release RightPrimary\nframes 3\n";
    const Play play{.scene = "IstZustand", .script = script};
    ScratchFolder folder("district-IstZustand");
    WindowShot run;
    play_window(folder, play, run);
    if (HasFatalFailure()) return;
    std::unique_ptr<World> world = play_headless(play);
    ASSERT_TRUE(world);
    ASSERT_TRUE(world->find_path("/Zaehl Rig") && world->find_path("/Zaehl Rig")->active_in_hierarchy());
    for (const char* path :
         {"/Zaehl Rig/Zeitanzeige", "/Zaehl Rig/Autozaehler", "/Zaehl Rig/Zaehlpult/Zaehlerstand"}) {
        SCOPED_TRACE(path);
        const Graphic* g = nullptr;
        const Box b = world_ui_box(*world, path, &g);
        const auto* text = dynamic_cast<const Text*>(g);
        ASSERT_TRUE(text);
        ASSERT_TRUE(b.inside_view()) << b.x0 << "," << b.y0 << " .. " << b.x1 << "," << b.y1;
        EXPECT_GT(glyph_pixels(*text, b), 24.0f);
        EXPECT_LT(glyph_pixels(*text, b), 100.0f);
        EXPECT_FALSE(b.meets(kViewCentre));
        EXPECT_GT(count(run.image, pixels(b), white), 60) << "no digits where the counter is";
    }
    const Box board = world_ui_box(*world, "/Zaehl Rig/Tafel");
    EXPECT_FALSE(board.meets(kViewCentre)) << "the counters' board covers the street";
}

// Walking (or rolling) straight at a boundary for a good while: the player stops on the ground.
TEST(DistrictBounds, EveryBoundaryStopsThePlayerOnTheGround) {
    const char* kXrSouth = "rotation HeadRotation 0 1 0 0\nvalue LeftStick 0 1\n";
    const char* kXrEast = "rotation HeadRotation 0 0.7071068 0 0.7071068\nvalue LeftStick 0 1\n";
    const char* kXrWest = "rotation HeadRotation 0 -0.7071068 0 0.7071068\nvalue LeftStick 0 1\n";
    const char* kXrNorth = "value LeftStick 0 1\n";
    // The desktop player turns 0.2 degrees a pixel.
    const char* kWalkSouth = "mouse move 900 0\nframes 1\nkey down w\n";
    const char* kWalkEast = "mouse move 450 0\nframes 1\nkey down w\n";
    const char* kWalkNorth = "key down w\n";
    // Into the wheelchair (A in its zone: the rig takes the seat), then the rig is put at `at`.
    const auto wheelchair = [](const char* at, const char* roll) {
        return std::string("place \"/XR Origin\" 452 0 236.5\nframes 3\npress RightPrimary\nframes 1\n"
                           "release RightPrimary\nframes 1\nplace \"/Rollstuhl Rig\" ") +
               at + "\nframes 1\n" + roll;
    };
    const std::string kWcSouth = wheelchair("452 0 187", kXrSouth);
    const std::string kWcEast = wheelchair("516 0 240", kXrEast);
    const std::string kWcWest = wheelchair("425 0 240", kXrWest);
    const std::string kWcNorth = wheelchair("452 0 292", kXrNorth);
    // Into the north-east corner at 45 degrees: the two walls meet and hold it.
    const std::string kWcCorner =
        wheelchair("512 0 288", "rotation HeadRotation 0 0.3826834 0 0.9238795\nvalue LeftStick 0 1\n");
    const struct {
        const char* scene;
        const char* player;
        const char* from; // "x y z", or empty to start where the scene puts the player
        const char* walk;
        float seconds;
        glm::vec2 lo, hi; // the ground's x and z
        float y;          // the player object's height while it stands
    } cases[] = {
        {"IstZustand", "/XR Origin", "452 0 187", kXrSouth, 8, {418.4f, 180.4f}, {522.6f, 298.6f}, 1.299999f},
        {"IstZustand", "/XR Origin", "516 0 240", kXrEast, 8, {418.4f, 180.4f}, {522.6f, 298.6f}, 1.299999f},
        {"IstZustand", "/XR Origin", "425 0 240", kXrWest, 8, {418.4f, 180.4f}, {522.6f, 298.6f}, 1.299999f},
        {"IstZustand", "/XR Origin", "452 0 292", kXrNorth, 8, {418.4f, 180.4f}, {522.6f, 298.6f}, 1.299999f},
        // The wheelchair rolls on the ground (its root at the ground's top, 0) and stops there too.
        {"IstZustand", "/Rollstuhl Rig", "", kWcSouth.c_str(), 8, {418.4f, 180.4f}, {522.6f, 298.6f}, 0},
        {"IstZustand", "/Rollstuhl Rig", "", kWcEast.c_str(), 8, {418.4f, 180.4f}, {522.6f, 298.6f}, 0},
        {"IstZustand", "/Rollstuhl Rig", "", kWcWest.c_str(), 8, {418.4f, 180.4f}, {522.6f, 298.6f}, 0},
        {"IstZustand", "/Rollstuhl Rig", "", kWcNorth.c_str(), 8, {418.4f, 180.4f}, {522.6f, 298.6f}, 0},
        {"IstZustand", "/Rollstuhl Rig", "", kWcCorner.c_str(), 8, {418.4f, 180.4f}, {522.6f, 298.6f}, 0},
        {"SmartCity", "/Desktop Spieler", "452 0 190", kWalkSouth, 8, {418.4f, 180.4f}, {522.6f, 298.6f}, 0},
        {"SmartCity", "/Desktop Spieler", "514 0 240", kWalkEast, 8, {418.4f, 180.4f}, {522.6f, 298.6f}, 0},
        {"SuperblockIntro", "/Spieler", "", kWalkNorth, 25, {-30, -30}, {30, 30}, 0},
        {"SuperBlockIntro", "/Spieler", "", kWalkSouth, 25, {-30, -30}, {30, 30}, 0},
        {"SuperblockMassnahmenInfo", "/Spieler", "", kWalkEast, 25, {-20, -20}, {20, 20}, 0},
        // The mall holds the rig at its height; the walls keep it over the upper floor.
        {"MallScene", "/XR Origin", "", kXrSouth, 15, {-60, -35.1f}, {-20, -5}, 1.299999f},
        {"MallSceneFuture", "/XR Origin", "", kXrWest, 15, {-60, -35.1f}, {-20, -5}, 1.299999f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " from " + (*c.from ? c.from : "the start") + ": " + c.walk);
        std::string script = "wait 1.5\n";
        if (*c.from) script += "place \"" + std::string(c.player) + "\" " + c.from + "\nframes 1\n";
        script += c.walk + ("wait " + std::to_string(c.seconds) + "\nprint \"" + c.player + "\"\n");
        const fs::path file =
            fs::temp_directory_path() / ("citywalk-bounds-" + std::to_string(::getpid()) + ".txt");
        std::ofstream(file) << script;
        const testing_support::RunnerOutput run = testing_support::run_citywalk(
            "--headless --scene " + std::string(c.scene) + " --script " + file.string());
        fs::remove(file);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        const glm::vec3 p = printed_position(run.output, c.player);
        ASSERT_FALSE(std::isnan(p.x)) << run.output;
        EXPECT_GE(p.x, c.lo.x);
        EXPECT_LE(p.x, c.hi.x);
        EXPECT_GE(p.z, c.lo.y);
        EXPECT_LE(p.z, c.hi.y);
        EXPECT_NEAR(p.y, c.y, 0.06f);
    }
}

// A district's red boundary wall shows once the player is past its line, and the player who walks
// on is stopped before the ground ends: the wall stands in front, not behind.
TEST(DistrictBounds, TheRedWallShowsWhereThePlayerIsStopped) {
    const std::string script = "wait 1.1\nplace \"/XR Origin\" 452 0 187\nrotation HeadRotation 0 1 0 0\n"
                               "value LeftStick 0 1\nwait 8\n";
    std::unique_ptr<World> world = play_headless({.scene = "IstZustand", .script = script});
    ASSERT_TRUE(world);
    const GameObject* wall = world->find_path("/Bezirksgrenzen/Grenze Sued");
    ASSERT_TRUE(wall);
    EXPECT_TRUE(wall->get_component<MeshRenderer>()->enabled())
        << "the south wall does not show at the boundary";
    const Camera* cam = Camera::main(*world);
    ASSERT_TRUE(cam);
    // The point of the wall straight ahead of the eye.
    const glm::vec3 eye = cam->game_object().position();
    const glm::vec3 ahead(eye.x, eye.y, wall->position().z);
    ASSERT_LT(std::abs(ahead.x - wall->position().x), wall->local_scale().x / 2);
    float x, y;
    ASSERT_TRUE(project(*cam, ahead, x, y)) << "the wall is behind the player";
    EXPECT_TRUE(kViewCentre.meets(Box{x - 1, y - 1, x + 1, y + 1}))
        << "the wall is not ahead: " << x << "," << y;
}

// What the player's rig would see of itself: looking down, nothing of the walking rig or the
// desktop player's body; in the wheelchair, looking ahead, nothing of the wheelchair.
TEST(PlayerOwnView, TheRigShowsNothingOfItselfInView) {
    const struct {
        const char* scene;
        const char* script;
        const char* rig;
        const char* also; // another model that must stay out of view, or empty
    } cases[] = {
        {"IstZustand", "wait 1.5\nrotation HeadRotation 0.5735764 0 0 0.8191520\nframes 3\n", "/XR Origin",
         ""},
        {"SmartCity", "wait 1.5\nmouse move 0 -350\nframes 3\n", "/Desktop Spieler", ""},
        // Into the wheelchair and back: the controllers stay hidden.
        {"IstZustand",
         "wait 1.1\nplace \"/XR Origin\" 452 0 236.5\nframes 3\npress RightPrimary\nframes 1\nrelease "
         "RightPrimary\n"
         "frames 3\npress RightSecondary\nframes 1\nrelease RightSecondary\nframes 3\n"
         "rotation HeadRotation 0.5735764 0 0 0.8191520\nframes 3\n",
         "/XR Origin", ""},
        {"IstZustand",
         "wait 1.1\nplace \"/XR Origin\" 452 0 236.5\nframes 3\npress RightPrimary\nframes 1\nrelease "
         "RightPrimary\n"
         "frames 3\nrotation HeadRotation 0 0.3826834 0 0.9238795\nframes 3\n",
         "/Rollstuhl Rig", "/Rollstuhlzone/Rollstuhl Modell"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + ": " + c.script);
        std::unique_ptr<World> world = play_headless({.scene = c.scene, .script = c.script});
        ASSERT_TRUE(world);
        const Camera* cam = Camera::main(*world);
        ASSERT_TRUE(cam);
        ASSERT_TRUE(world->find_path(c.rig) && world->find_path(c.rig)->active_in_hierarchy());
        std::vector<MeshRenderer*> renderers;
        world->find_path(c.rig)->get_components_in_children<MeshRenderer>(renderers);
        if (*c.also) world->find_path(c.also)->get_components_in_children<MeshRenderer>(renderers);
        for (const MeshRenderer* r : renderers) {
            if (!r->enabled()) continue;
            // The mesh's corners and centre (cylinders and capsules are 2 m high).
            const glm::vec3 h = r->mesh == PrimitiveMesh::Cylinder || r->mesh == PrimitiveMesh::Capsule
                                    ? glm::vec3(0.5f, 1.0f, 0.5f)
                                    : glm::vec3(0.5f);
            for (int k = 0; k < 9; ++k) {
                const glm::vec3 local =
                    k == 8 ? glm::vec3(0.0f)
                           : glm::vec3(k & 1 ? h.x : -h.x, k & 2 ? h.y : -h.y, k & 4 ? h.z : -h.z);
                float x, y;
                const bool ahead = project(*cam, r->game_object().transform_point(local), x, y);
                EXPECT_FALSE(ahead && x >= 0 && x <= kWidth && y >= 0 && y <= kHeight)
                    << r->game_object().path() << " is in view at " << x << "," << y;
            }
        }
    }
}

} // namespace
} // namespace cw
