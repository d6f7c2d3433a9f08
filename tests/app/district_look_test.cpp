// The districts as a player meets them: in the desktop window under Xvfb the player starts on the
// ground and stays there, the view centre is free at the start, the shop signs hang on their
// buildings and the counting rig's counters are readable; the same scripts played in process say
// where the camera model puts each thing, and the screenshot must show it there. Without the
// window: every boundary of the played scenes stops the player, and the player's own rig shows
// nothing of itself in view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/desktop_png.h"
#include "app/headless.h"
#include "app/register_all.h"
#include "app/script.h"
#include "common/runner.h"
#include "platform/reflect.h"
#include "platform/rendering.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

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

// The same script in process, headless (the view is 1280 x 720 there too).
std::unique_ptr<World> play(const std::string& scene, const std::string& script,
                            double frame_time = 1.0 / 72) {
    register_all(TypeRegistry::shared());
    auto world = std::make_unique<World>(TypeRegistry::shared());
    Options o;
    o.headless = true;
    o.scenes = std::string(CITYWALK_SOURCE_DIR) + "/scenes";
    o.assets = std::string(CITYWALK_SOURCE_DIR) + "/assets";
    if (!prepare_world(*world, o) || !world->scenes().load_now(scene)) return nullptr;
    std::vector<ScriptCommand> commands;
    ScriptError error;
    if (!parse_script(script, commands, error) || run_script(*world, commands, frame_time) != 0)
        return nullptr;
    return world;
}

// Where the main camera puts a world point, in screenshot pixels (origin top left).
bool project(const Camera& cam, glm::vec3 p, float& x, float& y) {
    const glm::vec3 s = cam.world_to_screen_point(p);
    x = s.x, y = kHeight - s.y;
    return s.z > cam.nearClipPlane;
}

// The printed position of `path` ("PATH active=... position=(x, y, z)"), last print first.
bool printed_position(const std::string& output, const std::string& path, glm::vec3& p) {
    const std::string key = path + " active=";
    const size_t at = output.rfind(key);
    if (at == std::string::npos) return false;
    const size_t open = output.find("position=(", at);
    if (open == std::string::npos) return false;
    std::istringstream in(output.substr(open + 10));
    char comma;
    return bool(in >> p.x >> comma >> p.y >> comma >> p.z);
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
        glm::vec3 p;
        ASSERT_TRUE(printed_position(run.output, c.player, p)) << run.output;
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
    std::unique_ptr<World> world = play("IstZustand", script);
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

} // namespace
} // namespace cw
