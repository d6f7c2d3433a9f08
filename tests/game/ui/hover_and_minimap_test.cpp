// Hover helpers and the minimap: the hover image at the view centre, just inside and outside 0.3
// from it and behind the camera; the canvas in front of a turned camera; the mouse over a collider;
// the marker at the origin corner, at the far corner, ignoring height, on a flat area; the map keys.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"
#include "game/ui/hover_helpers.h"
#include "game/ui/minimap.h"

namespace cw {
namespace {

// Compares by straight-line distance, so eps bounds the combined error of the three axes.
void expect_near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) {
    EXPECT_LT(glm::distance(a, b), eps) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                        << ", " << b.z << ")";
}

// Each test gets a world with one camera at the origin, looking along +z. The view is 1280 by 720
// pixels, so its centre is (640, 360).
struct HoverTest : ::testing::Test {
    HoverTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;
    GameObject* eye = nullptr;
    Camera* camera = nullptr;

    void SetUp() override {
        eye = world.create_object("Main Camera");
        eye->set_tag("MainCamera");
        camera = eye->add_component<Camera>();
    }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.step(1.0 / 72);
    }
    // Counts lines whose whole text matches, which lets a test tell a message logged every frame
    // from one logged once.
    size_t lines(const std::string& text) {
        size_t n = 0;
        for (auto& line : logs.lines()) n += line.text == text;
        return n;
    }
};

TEST(HoverMarkerRule, ShowsBelowThreeTenthsFromTheViewCentre) {
    // The limit itself is hidden: 0.79 is 0.29 from the centre and shows, 0.8 is 0.3 away and does
    // not. The diagonal cases show that the area is a circle: (0.7, 0.7) is 0.283 away, while
    // (0.72, 0.72) is 0.311 away although each axis differs by just 0.22.
    struct Case {
        float x, y;
        bool visible;
    } cases[] = {{0.5f, 0.5f, true}, {0.79f, 0.5f, true}, {0.8f, 0.5f, false}, {0.5f, 0.2f, false},
                 {0.7f, 0.7f, true},  {0.72f, 0.72f, false}, {-0.5f, 0.5f, false}};
    for (const Case& c : cases) EXPECT_EQ(hover_marker_visible(c.x, c.y), c.visible) << c.x << ", " << c.y;
}

TEST_F(HoverTest, MarkerFollowsTheTargetOnScreenAndItsImageShowsNearTheCentre) {
    GameObject* target = world.create_object("Ziel");
    GameObject* canvas = world.create_object("Canvas");
    canvas->add_component<Canvas>();
    GameObject* marker = world.create_object("Marker", canvas);
    Image* image = marker->add_component<Image>();
    // Starting disabled makes the first check prove that the component switched the image on.
    image->set_enabled(false);
    marker->add_component<HoverOverObject>()->targetTransform = target;

    target->set_position({0, 0, 5}); // the view centre
    frames();
    EXPECT_TRUE(image->enabled());
    // The position is in pixels, with the distance in front of the camera as z.
    expect_near(marker->position(), {640, 360, 5});

    target->set_position(camera->viewport_to_world_point({0.5f, 0.82f, 5})); // 0.32 above the centre
    frames();
    EXPECT_FALSE(image->enabled());
    // Hiding the image does not stop the marker from moving: its height is 0.82 * 720 = 590.4
    // pixels.
    expect_near(marker->position(), {640, 0.82f * 720, 5});

    // At 0.25 from the centre the image comes back on, which also gives the next step a visible
    // state to keep.
    target->set_position(camera->viewport_to_world_point({0.5f, 0.75f, 5}));
    frames();
    EXPECT_TRUE(image->enabled());

    // Behind the camera the marker still moves, mirrored, and the image keeps its state.
    target->set_position({0, 3, -5});
    frames();
    EXPECT_TRUE(image->enabled());
    EXPECT_LT(marker->position().z, 0.0f);
    // The target is 3 above the camera's axis, yet the marker lands below the middle of the screen
    // because the projection flips behind the camera.
    EXPECT_LT(marker->position().y, 360.0f);
}

// The position is the camera's plus distance times its view direction: (1, 2, 3) + 2 * (1, 0, 0) =
// (3, 2, 3). The second half changes distance and direction together, so neither may be kept from
// the first frame.
TEST_F(HoverTest, CanvasViewerStandsInFrontOfTheCameraFacingIt) {
    eye->set_position({1, 2, 3});
    eye->set_euler_angles({0, 90, 0}); // looking along +x
    GameObject* canvas = world.create_object("Leinwand");
    auto* v = canvas->add_component<CanvasViewer>();
    v->cameraTransform = eye;
    EXPECT_EQ(v->distance, 2.0f);
    frames();
    expect_near(canvas->position(), {3, 2, 3});
    // The canvas's front (its -z side) faces the camera: its forward axis runs with the view.
    expect_near(canvas->forward(), {1, 0, 0});
    expect_near(canvas->up(), {0, 1, 0});

    v->distance = 4;
    eye->set_euler_angles({0, 0, 0});
    frames();
    expect_near(canvas->position(), {1, 2, 7});
    expect_near(canvas->forward(), {0, 0, 1});
}

TEST_F(HoverTest, MouseOverTheColliderShowsTheCursorAndLeavingHidesIt) {
    GameObject* box = world.create_object("Kiste");
    box->set_position({0, 0, 5});
    box->add_component<BoxCollider>();
    box->add_component<OnMouseOver>();
    // The cursor starts hidden, so seeing it later proves that the hover showed it.
    world.input().set_cursor_visible(false);
    world.input().queue_mouse_position({640, 360});
    frames(2);
    EXPECT_EQ(lines("Mouse is over Kiste"), 2u); // every frame
    EXPECT_TRUE(world.input().cursor_visible());

    world.input().queue_mouse_position({20, 20});
    // Two frames away from the box log the leaving message once, on the change, whereas the hover
    // message repeats while the pointer stays.
    frames(2);
    EXPECT_EQ(lines("Mouse is over Kiste"), 2u);
    EXPECT_EQ(lines("Mouse is no longer on Kiste"), 1u);
    EXPECT_FALSE(world.input().cursor_visible());

    // Another collider in front of it takes the pointer.
    GameObject* wall = world.create_object("Wand");
    wall->set_position({0, 0, 3});
    wall->add_component<BoxCollider>();
    world.input().queue_mouse_position({640, 360});
    frames();
    EXPECT_EQ(lines("Mouse is over Kiste"), 2u);
}

// The map fixture: mall corners (10, 0, 20) and (30, 0, 60), a 200 x 100 map.
struct MinimapTest : HoverTest {
    GameObject* origin;
    GameObject* far_corner;
    GameObject* map;
    GameObject* map_end;
    GameObject* marker;
    GameObject* player;
    MIniMapMall* minimap;

    // The base setup comes first because it makes the camera. The minimap's references are filled
    // in before the first frame runs.
    void SetUp() override {
        HoverTest::SetUp();
        origin = world.create_object("Mall Ursprung");
        origin->set_position({10, 0, 20});
        far_corner = world.create_object("Mall Ende");
        far_corner->set_position({30, 0, 60});
        map = world.create_object("Karte");
        // The map stands away from the origin on purpose: mixing up world and local positions
        // would shift the marker by (50, 40).
        map->set_position({50, 40, 0});
        map_end = world.create_object("Kartenende", map);
        // As a child of the map, the end point's local position is the map's size.
        map_end->set_local_position({200, 100, 0});
        marker = world.create_object("Spieler", map);
        player = world.create_object("Player");
        minimap = player->add_component<MIniMapMall>();
        minimap->map3dParent = origin, minimap->map3dEnd = far_corner;
        minimap->map2dEnd = map_end, minimap->playerInMap = marker;
    }
    // The marker follows during a frame, so the step is needed between moving the player and
    // reading the result. The result is relative to the map.
    glm::vec3 marker_at(glm::vec3 player_position) {
        player->set_position(player_position);
        frames();
        return marker->local_position();
    }
};

TEST_F(MinimapTest, MarkerMapsTheCornersAndIgnoresHeight) {
    expect_near(marker_at({10, 0, 20}), {0, 0, 0});
    expect_near(marker_at({30, 0, 60}), {200, 100, 0});
    // Both corners have height 0, so a height share would mean dividing by zero. The y part reads
    // 1 all the same.
    expect_near(minimap->normalized, {1, 1, 1});
    // World x becomes map x and world z becomes map y: (20 - 10) / 20 * 200 = 100 and (30 - 20) /
    // 40 * 100 = 25.
    expect_near(marker_at({20, 0, 30}), {100, 25, 0});
    expect_near(marker_at({20, 7.5f, 30}), {100, 25, 0});
    expect_near(minimap->mapped, {100, 25, 0});
    // Not clamped: behind the origin it goes negative, beyond the far corner past the edge.
    expect_near(marker_at({0, 0, 10}), {-100, -25, 0});
    // Twice the mall's extent from the origin gives twice the map's size.
    expect_near(marker_at({50, 0, 100}), {400, 200, 0});
}

TEST_F(MinimapTest, FlatAreaIsReportedOnceAndLeavesTheMarker) {
    expect_near(marker_at({20, 0, 30}), {100, 25, 0});
    // Both corners now have z = 20, which leaves no depth to divide by. The marker keeps its last
    // good place over two different player positions, and the second flat frame adds no further
    // warning.
    far_corner->set_position({30, 0, 20}); // no depth
    expect_near(marker_at({25, 0, 40}), {100, 25, 0});
    expect_near(marker_at({26, 0, 41}), {100, 25, 0});
    EXPECT_EQ(logs.count(LogLevel::warning), 1u);
}

// B shows the large map and N the small one, each hiding the other. A queued press stays held
// until its release is queued, so B is still down when N is added.
TEST_F(HoverTest, MapKeysSwitchSmallAndLargeWithNWinning) {
    GameObject* small = world.create_object("Karte klein");
    GameObject* big = world.create_object("Karte gross");
    big->set_active(false);
    auto* c = world.create_object("Spieler")->add_component<changeMinimapSize>();
    c->minimapSmall = small, c->minimalBig = big;
    world.input().queue_key(Key::b, true);
    frames();
    EXPECT_FALSE(small->active_self());
    EXPECT_TRUE(big->active_self());
    world.input().queue_key(Key::n, true); // both held
    frames();
    EXPECT_TRUE(small->active_self());
    EXPECT_FALSE(big->active_self());
    world.input().queue_key(Key::n, false);
    world.input().queue_key(Key::b, false);
    frames();
    // With both maps off, a key still read as held would switch one of them back on.
    small->set_active(false); // nothing held: nothing changes
    frames();
    EXPECT_FALSE(small->active_self());
    EXPECT_FALSE(big->active_self());
}

} // namespace
} // namespace cw
