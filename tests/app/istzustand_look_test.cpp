// The present-day district as a player sees it in the desktop window under Xvfb: house facades
// with rows of windows, zebra crossings in stripes, streets and ground everywhere below the
// horizon, the pizzeria's sign readable on its board. Pixels are probed where the camera model of
// the same run, played in process, puts known points of the models, and classed against each
// other (darker or lighter than the line they lie on), so the checks survive changes of light.
// Without the window: the houses' colliders match their models, so a player walking at a house
// stops at its wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/window_run.h"
#include "core/world.h"
#include "engine/render/rendering.h"

namespace cw {
namespace {

using namespace testing_support;

constexpr int kWidth = 1280, kHeight = 720;

bool on_screen(glm::ivec2 p) { return p.x >= 0 && p.y >= 0 && p.x < kWidth && p.y < kHeight; }

// The number of runs of at least `min_samples` samples darker than `threshold` (or, with `light`,
// lighter); none for a negative threshold.
int runs(const std::vector<int>& lum, int threshold, bool light, int min_samples) {
    if (threshold < 0) return 0;
    int found = 0, length = 0;
    for (size_t i = 0; i <= lum.size(); ++i) {
        if (i < lum.size() && ((lum[i] > threshold) == light)) {
            ++length;
            continue;
        }
        if (length >= min_samples) ++found;
        length = 0;
    }
    return found;
}

// Halfway between the samples' lower and upper quartiles, or -1 when those lie less than
// `min_contrast` apart: a plain surface has no runs whatever its shade, and a few odd samples
// (a shadow, a light sill) do not move the line between the two kinds.
int between_quartiles(std::vector<int> lum, int min_contrast) {
    if (lum.size() < 4) return -1;
    std::sort(lum.begin(), lum.end());
    const int lo = lum[lum.size() / 4], hi = lum[lum.size() * 3 / 4];
    return hi - lo < min_contrast ? -1 : (lo + hi) / 2;
}

// The luminance of the screenshot along world points from `a` to `b`, every `step` metres; a test
// failure for a point the camera does not see.
std::vector<int> line_luminance(const WindowShot& shot, const HeadlessView& model, glm::vec3 a, glm::vec3 b,
                                float step) {
    std::vector<int> out;
    const int n = static_cast<int>(glm::length(b - a) / step);
    for (int i = 0; i <= n; ++i) {
        const glm::vec3 p = a + (b - a) * (static_cast<float>(i) / n);
        const glm::ivec2 px = model.pixel(p);
        if (!model.in_front(p) || !on_screen(px)) {
            ADD_FAILURE() << "(" << p.x << ", " << p.y << ", " << p.z << ") is out of view";
            return {};
        }
        out.push_back(luminance(probe(shot.image, px, 1)));
    }
    return out;
}

std::string place(const char* at, const char* rotation = nullptr) {
    std::string s = std::string("wait 1.5\nplace \"/XR Origin\" ") + at + "\n";
    if (rotation) s += std::string("rotation HeadRotation ") + rotation + "\n";
    return s + "frames 3\n";
}

// From across the main street, a vertical line up a house's front through a column of windows
// (beside the mullion) crosses each upper storey's window, glass clearly darker than the wall
// round it: as many dark runs as storeys in the line. A plain box of a house shows none.
TEST(DesktopWindow, IstZustandHouseFrontsShowRowsOfWindows) {
    const struct {
        const char* house;
        const char* viewpoint;
        float x, z;     // the line's place on the front: a window column's pane, the wall's plane
        float y0, y1;   // its height, from over the ground floor's cornice
        int rows;       // the window rows it crosses
    } cases[] = {
        {"Haus 1", "440 0 229.5", 438.85f, 249.0f, 3.85f, 11.75f, 3},
        {"Haus 2", "509.5 0 229.5", 509.68f, 249.0f, 3.85f, 9.6f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.house);
        const Play play{.scene = "IstZustand", .script = place(c.viewpoint)};
        ScratchFolder folder("istzustand-facade");
        WindowShot shot;
        ASSERT_NO_FATAL_FAILURE(play_window(folder, play, shot));
        HeadlessView model;
        ASSERT_NO_FATAL_FAILURE(model.load(play));
        const std::vector<int> lum = line_luminance(shot, model, {c.x, c.y0, c.z}, {c.x, c.y1, c.z}, 0.05f);
        EXPECT_EQ(runs(lum, between_quartiles(lum, 20), false, 4), c.rows) << "the window rows do not show on the front";
    }
}

// Standing on the sidewalk at the crossing's west side and looking down over it, a line along the
// crossing meets its stripes one after another: light paint, dark asphalt, light again. The two
// lines lie either side of the pedestrians' path, so one walker cannot hide both.
TEST(DesktopWindow, IstZustandZebraCrossingSeenFromTheSidewalkShowsStripes) {
    const Play play{.scene = "IstZustand", .script = place("465 0 233.8", "0.2588190 0 0 0.9659258")};
    ScratchFolder folder("istzustand-zebra");
    WindowShot shot;
    ASSERT_NO_FATAL_FAILURE(play_window(folder, play, shot));
    HeadlessView model;
    ASSERT_NO_FATAL_FAILURE(model.load(play));
    int best = 0;
    for (float x : {464.3f, 465.7f}) {
        const std::vector<int> lum = line_luminance(shot, model, {x, 0.03f, 236.1f}, {x, 0.03f, 243.9f}, 0.04f);
        best = std::max(best, runs(lum, between_quartiles(lum, 60), true, 3));
    }
    EXPECT_GE(best, 6) << "the crossing does not show its stripes (one white band counts one)";
}

// Looking level along the side street, no pixel well below the horizon has a colour of the sky
// above it: ground, streets, sidewalks and houses cover the view down to the district's edge.
TEST(DesktopWindow, IstZustandStreetViewShowsNoSkyBelowTheHorizon) {
    const Play play{.scene = "IstZustand", .script = place("470 0 228")};
    ScratchFolder folder("istzustand-horizon");
    WindowShot shot;
    ASSERT_NO_FATAL_FAILURE(play_window(folder, play, shot));
    HeadlessView model;
    ASSERT_NO_FATAL_FAILURE(model.load(play));
    // The horizon: where a far point at eye height lands; the street's far end lies a few pixels
    // below it, the district's edge 70 m away.
    const glm::vec3 eye = model.camera->game_object().position();
    const int horizon = model.pixel(eye + glm::vec3(0, 0, 500)).y;
    ASSERT_GT(horizon, 300);
    ASSERT_LT(horizon, 420);
    // The sky's colours: straight up the middle of the view, above the houses either side.
    std::vector<glm::vec3> sky;
    for (int y = 4; y < horizon - 20; y += 8) sky.push_back(probe(shot.image, {kWidth / 2, y}, 0));
    ASSERT_GT(sky.front().b, sky.front().r + 30) << "no sky at the top of the view: " << describe(sky.front());
    const PixelBox ground{0, horizon + 40, kWidth, kHeight};
    const int below = count(shot.image, ground, [&](const std::uint8_t* p) {
        return std::any_of(sky.begin(), sky.end(), [&](glm::vec3 s) { return near(p, s, 14); });
    });
    EXPECT_LT(below, (ground.x1 - ground.x0) * (ground.y1 - ground.y0) / 1000)
        << "sky shows through below the horizon";
}

// In front of the pizzeria, its sign's letters are white on the board the model hangs them on:
// inside the sign's box, many pixels of letters and the rest mostly the board's dark red, neither
// sky nor the lighter wall.
TEST(DesktopWindow, IstZustandPizzeriaSignIsReadableOnItsBoard) {
    const Play play{.scene = "IstZustand", .script = place("482 0 261")};
    ScratchFolder folder("istzustand-pizzeria");
    WindowShot shot;
    ASSERT_NO_FATAL_FAILURE(play_window(folder, play, shot));
    HeadlessView model;
    ASSERT_NO_FATAL_FAILURE(model.load(play));
    // The sign's text box: 6.4 x 1.2 m about its middle, 3.2 m up the front at z 271.88.
    const glm::vec3 centre = model.object("/Pizzeria/Schild").position();
    const glm::ivec2 a = model.pixel(centre + glm::vec3(-3.0f, -0.5f, 0));
    const glm::ivec2 b = model.pixel(centre + glm::vec3(3.0f, 0.5f, 0));
    const PixelBox box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    ASSERT_TRUE(on_screen({box.x0, box.y0}) && on_screen({box.x1, box.y1}));
    ASSERT_GT(box.x1 - box.x0, 100) << "the sign is too small to read from the street";
    const int area = (box.x1 - box.x0) * (box.y1 - box.y0);
    const int letters =
        count(shot.image, box, [](const std::uint8_t* p) { return p[0] > 220 && p[1] > 220 && p[2] > 220; });
    const int board = count(shot.image, box, [](const std::uint8_t* p) {
        return p[0] > p[1] + 40 && p[0] > p[2] + 40 && luminance(p) < 130;
    });
    EXPECT_GT(letters, area / 20) << "no letters on the sign";
    EXPECT_GT(board, (area - letters) * 6 / 10) << "the letters do not stand on the board";
}

// A player walking straight at a house from the street stops at its wall, close to it: the
// colliders match the models' footprints.
TEST(IstZustandHouses, APlayerWalkingAtAHouseOrAParkedCarStopsAtIt) {
    const char* kNorth = "0 0 0 1";
    const char* kSouth = "0 1 0 0";
    const char* kEast = "0 0.7071068 0 0.7071068";
    const struct {
        const char* house;
        const char* from;
        const char* heading;
        int axis;   // 0: x, 2: z
        float wall; // the wall's plane on that axis
        float sign; // +1: walking towards larger values
    } cases[] = {
        {"Haus 1", "440 0 246.5", kNorth, 2, 249.0f, 1},
        {"Haus 2", "478 0 262", kEast, 0, 486.0f, 1},
        {"Haus 3", "440 0 234", kSouth, 2, 227.0f, -1},
        {"Haus 4", "500 0 233.5", kSouth, 2, 225.0f, -1},
        {"Auto Hauptstrasse 1", "427 0 232.5", kNorth, 2, 236.06f, 1}, // parked along the kerb
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.house);
        const std::string script = std::string("wait 1.1\nplace \"/XR Origin\" ") + c.from +
                                   "\nframes 1\nrotation HeadRotation " + c.heading +
                                   "\nvalue LeftStick 0 1\nwait 8\n";
        std::unique_ptr<World> world = play_headless({.scene = "IstZustand", .script = script});
        ASSERT_TRUE(world);
        const GameObject* rig = world->find_path("/XR Origin");
        ASSERT_TRUE(rig);
        const float at = rig->position()[c.axis];
        EXPECT_LT((at - c.wall) * c.sign, 0.0f) << "the player walked into " << c.house << ": " << at;
        EXPECT_GT((at - c.wall) * c.sign, -1.5f) << "the player stopped short of " << c.house << ": " << at;
    }
}

} // namespace
} // namespace cw
