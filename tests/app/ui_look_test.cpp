// What a player sees of the 2D UI, read back from the window's screenshots under Xvfb: fills
// without seams and round pies, the dialogue responses as a list, the gate's on-screen keyboard,
// and the mall's HUD and eye height. Pixels are probed where the UI model puts the elements, so
// font hinting does not matter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "common/runner.h"
#include "common/window_run.h"

namespace cw {
namespace {

using namespace testing_support;

// A screen-space element: its centre and size in canvas units (origin bottom left, 1280 x 720).
struct Element {
    float x, y, w, h;
    // The screenshot pixel at (u, v) of the element (u across, v up, both 0..1).
    std::pair<int, int> pixel(float u, float v) const {
        return {int(x - w / 2 + u * w), int(720 - (y - h / 2 + v * h))};
    }
};

// Fills ------------------------------------------------------------------------------------------

// Each image on a canvas without a camera (a dark background): where its fill must be and where
// the background must show, as (u, v) points of the element.
struct FillCase {
    const char* name;
    const char* image; // the Image's fields after "type"
    Element at;
    std::vector<std::pair<float, float>> filled, empty;
};

TEST(DesktopWindow, FillsHaveNoSeamsAndRadialFillsArePiesOfTheInscribedCircle) {
    const std::vector<FillCase> cases = {
        // Rectangles, opaque and half transparent: the whole box, its diagonal included.
        {"Flaeche", R"("color": [0.9, 0.5, 0.1, 1])", {220, 500, 360, 200}, {}, {}},
        {"Halb", R"("color": [0.9, 0.9, 0.9, 0.5])", {220, 220, 360, 200}, {}, {}},
        // A full pie in a wide box is the circle of its height: corners and sides stay empty.
        {"Kreis", R"("color": [0.2, 0.7, 0.3, 1], "imageType": "Filled", "fillMethod": "Radial360", "fillAmount": 1)",
         {640, 500, 300, 200}, {{0.5f, 0.5f}, {0.5f, 0.95f}, {0.2f, 0.5f}, {0.75f, 0.75f}},
         {{0.03f, 0.03f}, {0.97f, 0.97f}, {0.03f, 0.97f}, {0.1f, 0.5f}, {0.75f, 0.9f}}},
        // A quarter from the top, clockwise: the top right quadrant of the circle.
        {"Viertel", R"("color": [0.2, 0.4, 0.9, 1], "imageType": "Filled", "fillMethod": "Radial360", "fillOrigin": 2, "fillAmount": 0.25)",
         {640, 220, 200, 200}, {{0.7f, 0.7f}, {0.55f, 0.9f}, {0.9f, 0.55f}},
         {{0.3f, 0.7f}, {0.7f, 0.3f}, {0.3f, 0.3f}, {0.97f, 0.97f}}},
        // Half of a half disc on the bottom edge, clockwise: from the left up to the top.
        {"Halbkreis", R"("color": [0.9, 0.2, 0.6, 1], "imageType": "Filled", "fillMethod": "Radial180", "fillOrigin": 0, "fillAmount": 0.5)",
         {1040, 500, 300, 150}, {{0.3f, 0.4f}, {0.45f, 0.8f}}, {{0.7f, 0.4f}, {0.03f, 0.97f}, {0.97f, 0.97f}}},
        // A full quarter disc from the bottom left corner: its far corner stays empty.
        {"Ecke", R"("color": [0.9, 0.9, 0.2, 1], "imageType": "Filled", "fillMethod": "Radial90", "fillOrigin": 0, "fillAmount": 1)",
         {1040, 220, 200, 200}, {{0.3f, 0.3f}, {0.1f, 0.9f}, {0.9f, 0.1f}}, {{0.95f, 0.95f}, {0.8f, 0.8f}}},
    };
    ScratchFolder folder("look-fills");
    std::string children;
    for (const FillCase& c : cases) {
        if (!children.empty()) children += ",\n";
        children += std::string(R"({ "name": ")") + c.name + R"(", "position": [)" + std::to_string(c.at.x) + ", " +
                    std::to_string(c.at.y) + R"(, 0], "components": [ { "type": "Image", )" + c.image +
                    R"(, "size": [)" + std::to_string(c.at.w) + ", " + std::to_string(c.at.h) + "] } ] }";
    }
    folder.scene(
        "Flaechen",
        R"({ "objects": [ { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [)" +
            children + "] } ] }");
    WindowShot shot;
    play_window(folder, {.scene = "Flaechen", .scenes = folder.scenes(), .script = "frames 2\n"}, shot);
    if (HasFatalFailure()) return;
    const RgbImage& img = shot.image;
    const std::uint8_t* background = img.at(2, 2);

    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The colour as drawn: at the first point that must be filled, else at the centre.
        const auto [u0, v0] = c.filled.empty() ? std::pair(0.5f, 0.5f) : c.filled[0];
        const auto [cx, cy] = c.at.pixel(u0, v0);
        const std::uint8_t* fill = img.at(cx, cy);
        ASSERT_FALSE(near(fill, background, 20)) << "nothing drawn at (" << u0 << ", " << v0 << ")";
        if (c.filled.empty()) {
            // Both diagonals, pixel by pixel, in the fill's colour: no hairline between the
            // rectangle's two triangles.
            const auto [x0, y0] = c.at.pixel(0, 1);
            const int w = int(c.at.w), h = int(c.at.h);
            int seam = 0;
            std::string first;
            for (int i = 3; i < w - 3; ++i)
                for (int y : {y0 + i * h / w, y0 + h - 1 - i * h / w})
                    if (!near(img.at(x0 + i, y), fill, 2) && seam++ == 0)
                        first = std::to_string(x0 + i) + "," + std::to_string(y) + " " +
                                describe(img.at(x0 + i, y));
            EXPECT_EQ(seam, 0) << "a seam along the diagonal, first at " << first << " against "
                               << describe(fill);
            continue;
        }
        for (auto [u, v] : c.filled) {
            const auto [x, y] = c.at.pixel(u, v);
            EXPECT_TRUE(near(img.at(x, y), fill, 6))
                << "not filled at (" << u << ", " << v << "): " << describe(img.at(x, y));
        }
        for (auto [u, v] : c.empty) {
            const auto [x, y] = c.at.pixel(u, v);
            EXPECT_TRUE(near(img.at(x, y), background, 6))
                << "filled at (" << u << ", " << v << "): " << describe(img.at(x, y));
        }
    }
}

// The gate's on-screen keyboard ----------------------------------------------------------------

const std::string kKeys = "/Canvas/Bildschirmtastatur/Taste ";

std::string click_key(const std::string& key) { return "click \"" + kKeys + key + "\"\nframes 1\n"; }

// Typed with the pointer only: a wrong code, answered in the field; the message taken back with
// the backspace key; then the code with a capital (shift on and off again), digits, a slip
// taken back, and OK, which lets the player in.
TEST(DesktopWindow, TheOnScreenKeyboardTypesTheCodeWithPointerClicks) {
    ScratchFolder folder("look-keyboard");
    const std::filesystem::path dir = folder.path();
    std::ofstream(dir / "settings.json") << R"({"accessCode": "Ab12"})";
    std::string script = "frames 2\nclick /Canvas/TastaturOeffnen\nframes 2\n" + click_key("b") + click_key("OK") +
                         "print /Canvas/Code InputField.text\nprint scene\n";
    for (int i = 0; i < 17; ++i) script += click_key("Löschen"); // "Falsches Passwort"
    script += click_key("Umschalt") + click_key("a") + click_key("Umschalt") + click_key("b") + click_key("1") +
              click_key("x") + click_key("Löschen") + click_key("2") + "print /Canvas/Code InputField.text\n" +
              click_key("OK") + "frames 2\nprint scene\n";
    std::ofstream(dir / "script.txt") << script;
    const RunnerOutput run =
        run_citywalk("--headless --scene Zugangscode --settings " + (dir / "settings.json").string() +
                     " --script " + (dir / "script.txt").string());
    ASSERT_EQ(run.exit_code, 0) << run.output;
    expect_in_order(run.output,
                    {"/Canvas/Code InputField.text = Falsches Passwort\n", "scene = Zugangscode\n",
                     "/Canvas/Code InputField.text = ••••\n", "scene = Hauptmenu\n"});
    EXPECT_EQ(run.output.find("[warning]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Ab12"), std::string::npos) << "the code reached the output";
}

// The keyboard as drawn: every key in its colour with its label, in rows under each other, and
// the field showing a dot per clicked key.
TEST(DesktopWindow, TheOnScreenKeyboardIsDrawnAsRowsOfLabelledKeys) {
    const char* probe[] = {"1", "0", "q", "p", "a", "l", "y", "m", "Umschalt", "Löschen", "OK"};
    std::string script = "frames 2\nclick /Canvas/TastaturOeffnen\nframes 2\n" + click_key("k") + click_key("e") +
                         click_key("y") + "print /Canvas/Code\n";
    for (const char* key : probe) script += "print \"" + kKeys + key + "\"\n";
    ScratchFolder folder("look-keys");
    WindowShot shot;
    play_window(folder, {.scene = "Zugangscode", .script = script}, shot);
    if (HasFatalFailure()) return;
    const RgbImage& img = shot.image;
    const std::uint8_t key_colour[3] = {82, 87, 102}; // (0.32, 0.34, 0.4)
    auto light = [](const std::uint8_t* p) { return luminance(p) > 180; };
    float row_y = 1e9f;
    for (const char* key : probe) {
        SCOPED_TRACE(key);
        const glm::vec3 at = printed_position(shot.output, kKeys + key);
        ASSERT_FALSE(std::isnan(at.x)) << shot.output;
        const bool wide = std::string(key).size() > 1;
        const Element k{at.x, at.y, wide ? 118.0f : 56.0f, 34};
        const auto [x0, y0] = k.pixel(0, 1);
        const int w = int(k.w);
        // The last clicked key is selected (lighter, framed); the others are plain.
        EXPECT_GT(count(img, {x0 + 5, y0 + 5, x0 + w - 5, y0 + 29},
                        [&](const std::uint8_t* p) { return near(p, key_colour, 45); }),
                  (w - 10) * 24 / 2)
            << "the key is not in its colour";
        EXPECT_GT(count(img, {x0 + 5, y0 + 5, x0 + w - 5, y0 + 29}, light), 8) << "no label";
        EXPECT_LE(at.y, row_y) << "rows go downwards";
        row_y = at.y;
    }
    // Three dots in the field (a password field), dark on white, from its left padding.
    const glm::vec3 code = printed_position(shot.output, "/Canvas/Code");
    const Element field{code.x, code.y, 420, 50};
    const auto [fx, fy] = field.pixel(0, 1);
    int dots = 0;
    bool in_dot = false;
    for (int x = fx + 4; x < fx + 200; ++x) {
        const bool ink = luminance(img.at(x, fy + 25)) < 110;
        dots += ink && !in_dot;
        in_dot = ink;
    }
    EXPECT_EQ(dots, 3) << "the field shows the clicked keys as dots";
}

// Loading screens ------------------------------------------------------------------------------

// The bar shows the load's progress on its first frame, not a full bar: green up to the fill,
// the frame's grey beyond it.
TEST(DesktopWindow, TheLoadingBarShowsTheProgressNotAFullBar) {
    for (const char* scene : {"LoadingScene", "LoadingSceneSC"}) {
        SCOPED_TRACE(scene);
        ScratchFolder folder(std::string("look-loading-") + scene);
        WindowShot shot;
        play_window(folder,
                    {.scene = scene, .script = "frames 1\nprint /Canvas/Ladebalken Image.fillAmount\n"},
                    shot);
        if (HasFatalFailure()) return;
        const std::vector<std::string> fill =
            printed_values(shot.output, "/Canvas/Ladebalken Image.fillAmount = ");
        ASSERT_EQ(fill.size(), 1u) << shot.output;
        const float f = std::stof(fill.front());
        const Element bar{640, 330, 600, 30};
        auto green = [](const std::uint8_t* p) { return p[1] > 120 && p[1] > p[0] + 40; };
        if (f < 0.9f) {
            const auto [x, y] = bar.pixel((f + 1) / 2, 0.5f);
            EXPECT_FALSE(green(shot.image.at(x, y))) << "filled beyond the progress " << f << " at " << x;
        }
        if (f > 0.1f) {
            const auto [x, y] = bar.pixel(f / 2, 0.5f);
            EXPECT_TRUE(green(shot.image.at(x, y))) << "not filled up to the progress " << f << " at " << x;
        }
    }
}

// The measures' information scene ---------------------------------------------------------------

// White texts stand on darker ground: the title and the key hint are not written over the pale
// information board in the middle of the view (a white text there is all light pixels).
TEST(DesktopWindow, TheMeasuresInfoTextsStandClearOfTheBoard) {
    ScratchFolder folder("look-measures-info");
    WindowShot shot;
    play_window(folder,
                {.scene = "SuperblockMassnahmenInfo",
                 .script = "frames 3\nprint /Canvas/Titel\nprint \"/Massnahmen Anzeige/Hinweis Tasten\"\n"},
                shot);
    if (HasFatalFailure()) return;
    const struct {
        const char* path;
        float w, h; // the text's box
    } texts[] = {{"/Canvas/Titel", 520, 40}, {"/Massnahmen Anzeige/Hinweis Tasten", 240, 20}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.path);
        const glm::vec3 at = printed_position(shot.output, t.path);
        ASSERT_FALSE(std::isnan(at.x)) << shot.output;
        const Element box{at.x, at.y, t.w, t.h};
        const auto [x0, y0] = box.pixel(0, 1);
        const int light = count(shot.image, {x0, y0, x0 + int(t.w), y0 + int(t.h)},
                                [](const std::uint8_t* p) { return luminance(p) > 190; });
        EXPECT_GT(light, 40) << "no text";
        EXPECT_LT(light, int(t.w * t.h) / 2) << "the text stands on a light ground";
    }
}

// The mall ---------------------------------------------------------------------------------------

// On every floor the eye stands a walking eye height above the floor's top, from the start on:
// the upper floor's camera height is 1.6 above the floor at 0, and a floor zone's camera height
// has its floor 1.6 below it. Both malls, after 10 s (the start position is set after 1 s).
TEST(DesktopWindow, TheMallEyeStandsAboveEachFloorAtTheWalkingHeight) {
    for (const char* scene : {"MallScene", "MallSceneFuture"}) {
        SCOPED_TRACE(scene);
        const std::string camera = "/XR Origin/Camera Offset/Main Camera";
        ScratchFolder folder(std::string("look-eye-") + scene);
        const std::filesystem::path dir = folder.path();
        std::ofstream(dir / "eye.txt") << "wait 10\nprint \"" << camera << "\"\n"
                                       << "place \"/XR Origin\" 0 9.6 10\nframes 3\nprint \"" << camera << "\"\n"
                                       << "place \"/XR Origin\" 35 9.6 10\nframes 3\nprint \"" << camera << "\"\n"
                                       << "print /Obergeschoss\nprint /Untergeschoss\nprint /Tiefgeschoss\n";
        const RunnerOutput run = run_citywalk("--headless --scene " + std::string(scene) + " --script " +
                                              (dir / "eye.txt").string());
        ASSERT_EQ(run.exit_code, 0) << run.output;
        std::vector<float> eyes;
        for (const std::string& line : printed_values(run.output, camera + " active=")) {
            glm::vec3 p(0);
            ASSERT_EQ(std::sscanf(line.c_str() + line.find("position=("), "position=(%f, %f, %f)", &p.x, &p.y, &p.z), 3);
            eyes.push_back(p.y);
        }
        ASSERT_EQ(eyes.size(), 3u) << run.output;
        EXPECT_NEAR(eyes[0], 1.6f, 0.01f) << "the eye on the upper floor at the start";
        // Floor boxes are 0.2 m thick: their tops lie 0.1 above their centres.
        const char* floors[] = {"/Obergeschoss", "/Untergeschoss", "/Tiefgeschoss"};
        for (int i = 0; i < 3; ++i) {
            const glm::vec3 floor = printed_position(run.output, floors[i]);
            EXPECT_NEAR(eyes[i] - (floor.y + 0.1f), 1.6f, 0.01f) << floors[i];
        }
    }
}

// The mall as the player meets it: the planner's four responses one below the other, each in
// its button colour with its own white label; the info button's label readable on it; the
// opening hours it shows inside the screen; the small map whole on screen, showing its floors,
// with its hint clear of the dialogue panel.
TEST(DesktopWindow, TheMallShowsItsResponsesAsAListAndAReadableHud) {
    const std::string answers = "/Dialogue Manager/Canvas/Dialogue UI/Panel/Antworten/Vorlage ";
    std::string script = "wait 4\nclick /Infoknopf/Knopf\nframes 2\n";
    for (int i = 1; i <= 4; ++i) script += "print \"" + answers + std::to_string(i) + "\"\n";
    script += "print \"/Dialogue Manager/Canvas/Dialogue UI/Panel\"\nprint /Minimap/Kartenhinweis\n";
    ScratchFolder folder("look-mall");
    WindowShot shot;
    play_window(folder, {.scene = "MallScene", .script = script}, shot);
    if (HasFatalFailure()) return;
    const RgbImage& img = shot.image;
    auto light = [](const std::uint8_t* p) { return luminance(p) > 200; };

    // The responses: 900 x 40 buttons at distinct heights, a button height apart at least.
    const std::uint8_t blue[3] = {77, 102, 166}; // (0.3, 0.4, 0.65), the selected one lighter
    float last_y = 1e9f;
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE("response " + std::to_string(i));
        const glm::vec3 at = printed_position(shot.output, answers + std::to_string(i));
        ASSERT_FALSE(std::isnan(at.x)) << shot.output;
        EXPECT_LE(at.y, last_y - 40) << "overlaps the response above";
        last_y = at.y;
        const Element b{at.x, at.y, 900, 40};
        const auto [x0, y0] = b.pixel(0, 1);
        const int body = count(img, {x0 + 6, y0 + 6, x0 + 894, y0 + 34},
                               [&](const std::uint8_t* p) { return near(p, blue, 40); });
        EXPECT_GT(body, 894 * 28 / 2) << "the button is not in its colour";
        EXPECT_GT(count(img, {x0 + 6, y0 + 6, x0 + 894, y0 + 34}, light), 60) << "no label on the button";
    }

    // The info button: a coloured body with a light label, not white on white.
    const Element info{90, 650, 140, 40};
    const auto [ix, iy] = info.pixel(0, 1);
    const int white_body = count(img, {ix + 6, iy + 6, ix + 134, iy + 34}, light);
    EXPECT_GT(white_body, 30) << "no label";
    EXPECT_LT(white_body, 128 * 28 / 3) << "the label does not stand out from the button";

    // The opening hours under the button: their ink starts clear of the left edge (a text cut off
    // there has ink right at it).
    int leftmost = 1280;
    for (int y = 720 - 620; y < 720 - 576; ++y)
        for (int x = 0; x < 400; ++x)
            if (light(img.at(x, y))) leftmost = std::min(leftmost, x);
    EXPECT_GE(leftmost, 10) << "the opening hours run off the left edge";
    EXPECT_GT(count(img, {0, 720 - 620, 400, 720 - 576}, light), 100) << "no opening hours";

    // The small map, 240 x 160 from its corner (1020, 540): on screen, and more than one colour
    // (its floors on the background).
    const Element map{1140, 620, 240, 160};
    const auto [mx, my] = map.pixel(0, 1);
    ASSERT_TRUE(mx >= 0 && my >= 0 && mx + 240 <= 1280 && my + 160 <= 720);
    const std::uint8_t* ground = img.at(mx + 230, my + 150);
    const int floors = count(img, {mx + 2, my + 2, mx + 238, my + 158},
                             [&](const std::uint8_t* p) { return !near(p, ground, 30); });
    EXPECT_GT(floors, 240 * 160 / 5) << "the map shows no floors";

    // The map's hint stands clear of the dialogue panel (1000 x 300 around its centre).
    const glm::vec3 panel = printed_position(shot.output, "/Dialogue Manager/Canvas/Dialogue UI/Panel");
    const glm::vec3 hint = printed_position(shot.output, "/Minimap/Kartenhinweis");
    EXPECT_GT(hint.y - 10, panel.y + 150) << "the map hint lies on the dialogue panel";
}

} // namespace
} // namespace cw

namespace cw {
namespace {

// The measure entries of the future district start on a quiet background that marks a measure
// not yet placed in full, not on red bars that read as an alarm.
TEST(DesktopWindow, TheMeasureEntriesStartWithoutRedBars) {
    ScratchFolder folder("look-measure-entries");
    WindowShot shot;
    play_window(folder, {.scene = "SmartCity", .script = "wait 1\n"}, shot);
    if (HasFatalFailure()) return;
    // The five entries stand in the top left corner, 20..330 across, 95..265 down the screen.
    const int reddish = count(shot.image, {20, 95, 330, 265}, [](const std::uint8_t* p) {
        return int(p[0]) > int(p[1]) + 25 && p[0] > p[2];
    });
    EXPECT_LT(reddish, (310 * 170) / 100) << "red-tinted pixels among the measure entries: " << reddish;
}

} // namespace
} // namespace cw
