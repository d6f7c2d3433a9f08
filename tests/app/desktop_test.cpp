// The desktop window under Xvfb: a wrong access code typed on the gate scene, then a screenshot
// whose input field, field text and button must sit where the UI model puts them, in their
// colours. Regions and colours are compared, not a golden image, so font hinting does not matter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/desktop_png.h"
#include "app/headless.h"
#include "app/register_all.h"
#include "app/script.h"
#include "platform/reflect.h"
#include "platform/scene_manager.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

const char* kWrongCode = R"(frames 3
focus /Canvas/Code
text "falsch123"
frames 2
click /Canvas/Bestaetigen
frames 5
)";

// A rectangle in screenshot pixels (origin top left) from a UI element's centre and size in
// canvas units (origin bottom left) on a 1280 x 720 view.
struct Box {
    int x0, y0, x1, y1;
};
Box box_of(const GameObject& o, const Graphic& g) {
    const glm::vec3 c = o.position();
    return {int(c.x - g.size.x / 2), int(720 - c.y - g.size.y / 2), int(c.x + g.size.x / 2),
            int(720 - c.y + g.size.y / 2)};
}

int luminance(const std::uint8_t* p) { return (p[0] * 30 + p[1] * 59 + p[2] * 11) / 100; }

bool near_color(const std::uint8_t* p, const Color& c, int tolerance) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(p[k] - int(c[k] * 255)) > tolerance) return false;
    return true;
}

// Pixels of `b` shrunk by `inset` that satisfy `pred`, and the box they span.
template <class Pred>
int count(const RgbImage& img, Box b, int inset, Pred pred, Box* span = nullptr) {
    int n = 0;
    Box s{1 << 30, 1 << 30, -1, -1};
    for (int y = b.y0 + inset; y < b.y1 - inset; ++y)
        for (int x = b.x0 + inset; x < b.x1 - inset; ++x)
            if (pred(img.at(x, y))) {
                ++n;
                s = {std::min(s.x0, x), std::min(s.y0, y), std::max(s.x1, x), std::max(s.y1, y)};
            }
    if (span) *span = s;
    return n;
}

TEST(DesktopWindow, DrawsTheAccessCodeGateWhereTheUiModelPutsIt) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        FAIL() << "xvfb-run is missing: the window test needs Xvfb (apt-get install xvfb xauth libgl1-mesa-dri)";
    const fs::path dir = fs::temp_directory_path() / ("citywalk-desktop-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path script = dir / "wrong-code.txt", shot = dir / "gate.png";
    std::ofstream(script) << kWrongCode;

    const std::string src = CITYWALK_SOURCE_DIR;
    const std::string cmd = "xvfb-run -a -s '-screen 0 1280x720x24' " + std::string(CITYWALK_RUNNER) +
                            " --scene Zugangscode --scenes " + src + "/scenes --assets " + src + "/assets --script " +
                            script.string() + " --screenshot " + shot.string() + " >" + (dir / "out.txt").string() +
                            " 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream out_file(dir / "out.txt");
    const std::string output((std::istreambuf_iterator<char>(out_file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(rc, 0) << output;
    RgbImage img;
    std::string why;
    ASSERT_TRUE(read_png(shot, img, &why)) << why << "\n" << output;
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);

    // The same run on the UI model, in process: where the field and the button are, and what
    // the field holds after the wrong code.
    register_all(TypeRegistry::shared());
    World world(TypeRegistry::shared());
    Options o;
    o.headless = true;
    o.scenes = src + "/scenes";
    o.assets = src + "/assets";
    ASSERT_TRUE(prepare_world(world, o));
    ASSERT_TRUE(world.scenes().load_now("Zugangscode"));
    std::vector<ScriptCommand> commands;
    ScriptError error;
    ASSERT_TRUE(parse_script(kWrongCode, commands, error));
    ASSERT_EQ(run_script(world, commands, o.frame_time), 0);
    GameObject* code = world.find_path("/Canvas/Code");
    GameObject* ok = world.find_path("/Canvas/Bestaetigen");
    ASSERT_TRUE(code && ok);
    const InputField* field = code->get_component<InputField>();
    const Button* button = ok->get_component<Button>();
    ASSERT_TRUE(field && button);
    ASSERT_FALSE(field->text.empty()) << "the gate answers a wrong code in the field";
    ASSERT_TRUE(button->is_selected());

    const Box f = box_of(*code, *field), b = box_of(*ok, *button);
    auto dark = [](const std::uint8_t* p) { return luminance(p) < 110; };
    auto light = [](const std::uint8_t* p) { return luminance(p) > 200; };

    // The field: its colour all along its edges, inside its box.
    const int field_pixels = (f.x1 - f.x0 - 4) * (f.y1 - f.y0 - 4);
    const int field_colored = count(img, f, 2, [&](const std::uint8_t* p) { return near_color(p, field->color, 12); });
    EXPECT_GT(field_colored, field_pixels * 7 / 10) << "the field's box is not in the field's colour";
    for (int y : {f.y0 + 3, f.y1 - 4})
        for (int x : {f.x0 + 3, (f.x0 + f.x1) / 2, f.x1 - 4})
            EXPECT_TRUE(near_color(img.at(x, y), field->color, 12)) << "field edge at " << x << "," << y;
    // Just outside the field: the background, not the field.
    for (int x : {f.x0 - 6, f.x1 + 5})
        EXPECT_FALSE(near_color(img.at(x, (f.y0 + f.y1) / 2), field->color, 60)) << "field wider than its box at " << x;

    // The field's text: dark ink starting at the left padding, centred vertically, and longer
    // for a longer text than a few letters would be.
    Box ink;
    const int ink_pixels = count(img, f, 2, dark, &ink);
    EXPECT_GT(ink_pixels, 150) << "no text in the field";
    EXPECT_NEAR(ink.x0, f.x0 + 10, 5);
    EXPECT_NEAR((ink.y0 + ink.y1) / 2, (f.y0 + f.y1) / 2, 5);
    EXPECT_GT(ink.x1 - ink.x0, int(field->text.size()) * 5);
    EXPECT_LT(ink.x1 - ink.x0, int(field->text.size()) * 16);

    // The button: its colour (tinted for the selection) inside, a white label in its middle and
    // the yellow selection frame on its edge.
    const Box inner{b.x0 + 6, b.y0 + 6, b.x1 - 6, b.y1 - 6};
    const int body = count(img, inner, 0, [&](const std::uint8_t* p) { return near_color(p, button->color, 60); });
    EXPECT_GT(body, (inner.x1 - inner.x0) * (inner.y1 - inner.y0) * 6 / 10) << "the button is not in its colour";
    Box label;
    EXPECT_GT(count(img, inner, 0, light, &label), 100) << "no label on the button";
    EXPECT_NEAR((label.x0 + label.x1) / 2, (b.x0 + b.x1) / 2, 6);
    EXPECT_NEAR((label.y0 + label.y1) / 2, (b.y0 + b.y1) / 2, 6);
    const std::uint8_t* frame = img.at((b.x0 + b.x1) / 2, b.y0);
    EXPECT_TRUE(frame[0] > 200 && frame[1] > 160 && frame[2] < 90) << "no selection frame on the button";

    // Between the field and the button there is only background.
    const Box gap{f.x0, f.y1 + 4, f.x1, b.y0 - 4};
    EXPECT_EQ(count(img, gap, 0, [](const std::uint8_t* p) { return luminance(p) > 80; }), 0);

    fs::remove_all(dir);
}

// Sound: SDL's disk driver stands in for the audio device and writes what the mixer plays to a
// file. A source that plays the horn on awake is heard; the same source left quiet is not.
TEST(DesktopWindow, PlaysTheClipsOfAudioSourcesThroughTheMixer) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) FAIL() << "xvfb-run is missing (apt-get install xvfb xauth)";
    for (bool play : {true, false}) {
        const fs::path dir = fs::temp_directory_path() / ("citywalk-sound-" + std::to_string(::getpid()));
        fs::create_directories(dir / "scenes");
        std::ofstream(dir / "scenes" / "Ton.json")
            << R"({ "objects": [ { "name": "Hupe", "components": [ { "type": "AudioSource", "clip": "sounds/hupe.wav",
                   "playOnAwake": )" << (play ? "true" : "false") << " } ] } ] }";
        std::ofstream(dir / "scenes" / "build.json") << R"({ "scenes": ["Ton"] })";
        const fs::path raw = dir / "out.raw";
        const std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw.string() + " xvfb-run -a " +
                                std::string(CITYWALK_RUNNER) + " --scenes " + (dir / "scenes").string() +
                                " --assets " + CITYWALK_SOURCE_DIR + "/assets --frames 30 >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(raw, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 4000u) << "the mixer wrote no audio";
        int peak = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            peak = std::max(peak, std::abs(int(std::int16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8)))));
        if (play) EXPECT_GT(peak, 2000) << "the horn is not heard";
        else EXPECT_EQ(peak, 0) << "sound without a playing source";
        fs::remove_all(dir);
    }
}

} // namespace
} // namespace cw
