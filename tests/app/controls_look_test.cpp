// The desktop's one control scheme, played in the window under Xvfb with scripted keys and mouse,
// which the window handles as a player's: in each walkable scene the mouse turns the view (the
// picture changes) and W then walks along the turned view; a click into the view captures the
// mouse (a cross marks the middle), Tab frees it and the next click lands on the UI under the
// pointer; F1 draws the help over the view. The scenes' own positions and headings are read from
// the window run's print lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "common/window_run.h"
#include "core/world.h"
#include "engine/ui/ui.h"

namespace cw {
namespace {

using namespace testing_support;

// The share of pixels in which the two pictures differ clearly.
double changed(const RgbImage& a, const RgbImage& b) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < a.pixels.size(); i += 3)
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(a.pixels[i + k]) - int(b.pixels[i + k])) > 24) {
                ++n;
                break;
            }
    return double(n) / (a.pixels.size() / 3);
}

glm::vec3 flat(glm::vec3 v) {
    v.y = 0;
    return glm::length(v) > 1e-6f ? glm::normalize(v) : v;
}

// White pixels in the box from (x0, y0) to (x1, y1), both corners included.
int bright(const RgbImage& img, int x0, int y0, int x1, int y1) {
    return count(img, {x0, y0, x1 + 1, y1 + 1},
                 [](const std::uint8_t* p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; });
}

// The mouse either captured by a click into the view or looking while the right button is held.
const char* kCapturedLook = "mouse down left\nmouse up left\nframes 1\nmouse move 300 0\n";
const char* kRightDragLook = "mouse down right\nmouse move 300 0\nmouse up right\n";

// In `scene`, the player `rig` with its camera `camera`: 300 pixels of mouse turn the view by 60
// degrees to the right and change the picture; W then walks along the turned view.
void looks_and_walks(const std::string& scene, const std::string& rig, const std::string& camera, const char* look) {
    ScratchFolder folder("controls-" + scene);
    const std::string start = "wait 1.5\nprint \"" + camera + "\" forward\n";
    // The same presses without the movement, so the two pictures differ by the look alone.
    std::string hold = look;
    hold.erase(hold.find("mouse move 300 0\n"), std::string("mouse move 300 0\n").size());
    WindowShot still, looked, walked;
    ASSERT_NO_FATAL_FAILURE(
        play_window(folder, {.scene = scene, .script = start + hold + "frames 3\n"}, still));
    ASSERT_NO_FATAL_FAILURE(play_window(
        folder, {.scene = scene, .script = start + look + "frames 3\nprint \"" + camera + "\" forward\n"},
        looked));
    ASSERT_NO_FATAL_FAILURE(
        play_window(folder,
                    {.scene = scene,
                     .script = start + look + "frames 3\nprint \"" + camera + "\" forward\nprint \"" + rig +
                               "\"\nkey down w\nwait 0.75\nkey up w\nframes 1\nprint \"" + rig + "\"\n"},
                    walked));

    const auto ahead = printed_vectors(looked.output, camera, "forward = (");
    ASSERT_EQ(ahead.size(), 2u) << looked.output;
    const glm::vec3 before = flat(ahead[0]), after = flat(ahead[1]);
    EXPECT_NEAR(glm::degrees(std::acos(std::clamp(glm::dot(before, after), -1.0f, 1.0f))), 60, 3)
        << "the view turns with the mouse\n" << looked.output;
    EXPECT_GT(glm::cross(before, after).y, 0) << "to the right (the view's y axis is up, +z ahead, +x right)";
    EXPECT_GT(changed(still.image, looked.image), 0.02) << "the picture changes when the mouse looks around";

    const auto heading = printed_vectors(walked.output, camera, "forward = (");
    const auto places = printed_vectors(walked.output, rig, "position=(");
    ASSERT_EQ(heading.size(), 2u) << walked.output;
    ASSERT_EQ(places.size(), 2u) << walked.output;
    const glm::vec3 step = places[1] - places[0];
    const glm::vec3 view = flat(heading[1]);
    EXPECT_GT(glm::length(glm::vec2(step.x, step.z)), 0.5f) << "W walks\n" << walked.output;
    EXPECT_GT(glm::dot(flat(step), view), 0.99f) << "W walks along the view, not beside it\n" << walked.output;
}

TEST(DesktopWindow, IstZustandLooksWithTheCapturedMouseAndWalksAlongTheView) {
    looks_and_walks("IstZustand", "/XR Origin", "/XR Origin/Camera Offset/Main Camera", kCapturedLook);
}

TEST(DesktopWindow, SmartCityLooksWithTheRightButtonAndWalksAlongTheView) {
    looks_and_walks("SmartCity", "/Desktop Spieler", "/Desktop Spieler/Kopf/Kamera", kRightDragLook);
}

TEST(DesktopWindow, MallSceneLooksWithTheCapturedMouseAndWalksAlongTheView) {
    looks_and_walks("MallScene", "/XR Origin", "/XR Origin/Camera Offset/Main Camera", kCapturedLook);
}

TEST(DesktopWindow, MallSceneFutureLooksWithTheRightButtonAndWalksAlongTheView) {
    looks_and_walks("MallSceneFuture", "/XR Origin", "/XR Origin/Camera Offset/Main Camera", kRightDragLook);
}

TEST(DesktopWindow, TheIntroLooksWithTheCapturedMouseAndWalksAlongTheView) {
    looks_and_walks("SuperblockIntro", "/Spieler", "/Spieler/Kopf/Kamera", kCapturedLook);
}

// Where a UI element of a screen-space canvas lies in the window (origin top left), from the UI
// model of the scene loaded in process.
struct Rect {
    int x0, y0, x1, y1;
};

Rect rect_of(World& world, const std::string& path) {
    GameObject* o = world.find_path(path);
    if (!o) return {0, 0, -1, -1};
    const Graphic* g = o->get_component<Graphic>();
    const glm::vec2 size = g ? g->size : glm::vec2(0.0f);
    const glm::vec3 c = o->position();
    return {int(c.x - size.x / 2), int(720 - c.y - size.y / 2), int(c.x + size.x / 2), int(720 - c.y + size.y / 2)};
}

// Yellow frame pixels along the inside of a rectangle's border: the selected control.
int frame_pixels(const RgbImage& img, Rect r) {
    int n = 0;
    for (int x = r.x0; x <= r.x1; ++x)
        for (int y : {r.y0, r.y0 + 1, r.y0 + 2, r.y1 - 2, r.y1 - 1, r.y1}) {
            if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
            const std::uint8_t* p = img.at(x, y);
            n += p[0] > 200 && p[1] > 170 && p[2] < 90;
        }
    return n;
}

TEST(DesktopWindow, AfterTabFreesTheCapturedMouseTheNextClickLandsOnTheUi) {
    // The two buttons of the measures panel, from the scene's UI model.
    const std::unique_ptr<World> world = play_headless({.scene = "SmartCity"});
    ASSERT_TRUE(world);
    const Rect left = rect_of(*world, "/Massnahmen Anzeige/Zusatz/Baenke");
    const Rect right = rect_of(*world, "/Massnahmen Anzeige/Zusatz/Brunnen");
    ASSERT_LT(left.x0, left.x1) << "the bench button is missing";
    ASSERT_LT(right.x0, right.x1) << "the fountain button is missing";
    const int lx = (left.x0 + left.x1) / 2, ly = (left.y0 + left.y1) / 2;
    const int rx = (right.x0 + right.x1) / 2, ry = (right.y0 + right.y1) / 2;

    // The pointer starts in the middle of the window; script moves count up as positive.
    const std::string cam = "\"/Desktop Spieler/Kopf/Kamera\" forward";
    const int sx = 900, sy = 150; // sky
    std::ostringstream script;
    script << "wait 1\n"
           << "mouse move " << lx - 640 << " " << 360 - ly << "\n"        // onto the bench button
           << "mouse down left\nmouse up left\nframes 2\n"                 // selects it, captures nothing
           << "mouse move 0 100\nframes 2\n"                               // so the pointer moves, the view stays
           << "print " << cam << "\n"
           << "mouse move " << sx - lx << " " << ly - 100 - sy << "\n"    // into the sky
           << "mouse down left\nmouse up left\nframes 2\n"                 // captures the mouse
           << "mouse move 300 0\nframes 2\n"                               // looks
           << "print " << cam << "\n"
           << "key down tab\nkey up tab\nframes 2\n"                       // frees the cursor
           << "mouse move " << rx - sx << " " << sy - ry << "\n"          // onto the fountain button
           << "mouse down left\nmouse up left\nframes 3\n"
           << "mouse move -200 0\nframes 2\n"                              // a free pointer turns nothing
           << "print " << cam << "\n";
    ScratchFolder folder("controls-click");
    WindowShot run;
    ASSERT_NO_FATAL_FAILURE(play_window(folder, {.scene = "SmartCity", .script = script.str()}, run));
    const auto ahead = printed_vectors(run.output, "/Desktop Spieler/Kopf/Kamera", "forward = (");
    ASSERT_EQ(ahead.size(), 3u) << run.output;
    EXPECT_LT(glm::length(flat(ahead[0]) - glm::vec3(0, 0, 1)), 1e-3f) << "a click on a button captures nothing\n"
                                                                          << run.output;
    EXPECT_GT(glm::length(flat(ahead[1]) - flat(ahead[0])), 0.5f) << "the captured mouse looks\n" << run.output;
    EXPECT_LT(glm::length(flat(ahead[2]) - flat(ahead[1])), 1e-3f) << "the freed pointer does not\n" << run.output;
    EXPECT_GT(frame_pixels(run.image, right), 100) << "the click after Tab selects the fountain button";
    EXPECT_LT(frame_pixels(run.image, left), 20) << "the selection has left the bench button";
    EXPECT_LT(bright(run.image, 630, 350, 650, 370), 200) << "no cross in the middle once the cursor is free";
}

TEST(DesktopWindow, ACapturedMouseShowsACrossAndF1TheHelp) {
    ScratchFolder folder("controls-help");
    WindowShot captured, help;
    // The mall's middle is sky and wall: the white cross stands out, and the help's dark panel.
    ASSERT_NO_FATAL_FAILURE(play_window(
        folder, {.scene = "MallScene", .script = "wait 1\nmouse down left\nmouse up left\nframes 3\n"},
        captured));
    EXPECT_GE(bright(captured.image, 631, 359, 649, 361), 15) << "the cross's bar across";
    EXPECT_GE(bright(captured.image, 639, 351, 641, 369), 15) << "the cross's bar down";
    ASSERT_NO_FATAL_FAILURE(play_window(
        folder, {.scene = "MallScene", .script = "wait 1\nkey down f1\nkey up f1\nframes 3\n"}, help));
    const PixelBox middle{440, 260, 840, 460};
    const int dark = count(help.image, middle, [](const std::uint8_t* p) { return luminance(p) < 50; });
    const int text = count(help.image, middle, [](const std::uint8_t* p) { return luminance(p) > 180; });
    EXPECT_GT(dark, 400 * 200 / 2) << "the help's panel covers the middle of the view";
    EXPECT_GT(text, 500) << "with its text on it";
}

} // namespace
} // namespace cw
