// The desktop window under Xvfb: a wrong access code typed on the gate scene, then a screenshot
// whose input field, field text (dots: it is a password field) and button must sit where the UI
// model puts them, in their colours. Regions and colours are compared, not a golden image, so font
// hinting does not matter. Then textures: quads with a tiny test PNG as main texture and emission
// map, with texture offsets, and a UI sprite, sampled at points the camera model projects. Video
// screens: their still and the playback time read back from the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/common/video_frame.h"
#include "app/overlay_reader.h"
#include "common/window_run.h"
#include "core/world.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

const char* kWrongCode = R"(frames 3
focus /Canvas/Code
text "falsch123"
frames 2
click /Canvas/Bestaetigen
frames 5
)";

// The screenshot pixels (origin top left) of a UI element from its centre and size in canvas units
// (origin bottom left) on a 1280 x 720 view.
PixelBox box_of(const GameObject& o, const Graphic& g) {
    const glm::vec3 c = o.position();
    return {int(c.x - g.size.x / 2), int(720 - c.y - g.size.y / 2), int(c.x + g.size.x / 2),
            int(720 - c.y + g.size.y / 2)};
}

// `b` shrunk by `inset` on every side.
PixelBox inside(PixelBox b, int inset) { return {b.x0 + inset, b.y0 + inset, b.x1 - inset, b.y1 - inset}; }

bool near_color(const std::uint8_t* p, const Color& c, int tolerance) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(p[k] - int(c[k] * 255)) > tolerance) return false;
    return true;
}

TEST(DesktopWindow, DrawsTheAccessCodeGateWhereTheUiModelPutsIt) {
    const Play play{.scene = "Zugangscode", .script = kWrongCode};
    ScratchFolder folder("desktop");
    WindowShot shot;
    ASSERT_NO_FATAL_FAILURE(play_window(folder, play, shot));
    const RgbImage& img = shot.image;

    // The same run on the UI model, in process: where the field and the button are, and what
    // the field holds after the wrong code.
    const std::unique_ptr<World> world = play_headless(play);
    ASSERT_TRUE(world);
    GameObject* code = world->find_path("/Canvas/Code");
    GameObject* ok = world->find_path("/Canvas/Bestaetigen");
    ASSERT_TRUE(code && ok);
    const InputField* field = code->get_component<InputField>();
    const Button* button = ok->get_component<Button>();
    ASSERT_TRUE(field && button);
    ASSERT_FALSE(field->text.empty()) << "the gate answers a wrong code in the field";
    ASSERT_TRUE(button->is_selected());

    const PixelBox f = box_of(*code, *field), b = box_of(*ok, *button);
    auto dark = [](const std::uint8_t* p) { return luminance(p) < 110; };
    auto light = [](const std::uint8_t* p) { return luminance(p) > 200; };

    // The field: its colour all along its edges, inside its box.
    const int field_pixels = (f.x1 - f.x0 - 4) * (f.y1 - f.y0 - 4);
    const int field_colored =
        count(img, inside(f, 2), [&](const std::uint8_t* p) { return near_color(p, field->color, 12); });
    EXPECT_GT(field_colored, field_pixels * 7 / 10) << "the field's box is not in the field's colour";
    for (int y : {f.y0 + 3, f.y1 - 4})
        for (int x : {f.x0 + 3, (f.x0 + f.x1) / 2, f.x1 - 4})
            EXPECT_TRUE(near_color(img.at(x, y), field->color, 12)) << "field edge at " << x << "," << y;
    // Just outside the field: the background, not the field.
    for (int x : {f.x0 - 6, f.x1 + 5})
        EXPECT_FALSE(near_color(img.at(x, (f.y0 + f.y1) / 2), field->color, 60)) << "field wider than its box at " << x;

    // The field's text: dark ink starting at the left padding, centred vertically, and longer
    // for a longer text than a few letters would be.
    PixelBox ink;
    const int ink_pixels = count(img, inside(f, 2), dark, &ink);
    EXPECT_GT(ink_pixels, 150) << "no text in the field";
    EXPECT_NEAR(ink.x0, f.x0 + 10, 5);
    EXPECT_NEAR((ink.y0 + ink.y1) / 2, (f.y0 + f.y1) / 2, 5);
    EXPECT_GT(ink.x1 - ink.x0, int(field->text.size()) * 5);
    EXPECT_LT(ink.x1 - ink.x0, int(field->text.size()) * 16);

    // The button: its colour (tinted for the selection) inside, a white label in its middle and
    // the yellow selection frame on its edge.
    const PixelBox inner = inside(b, 6);
    const int body =
        count(img, inner, [&](const std::uint8_t* p) { return near_color(p, button->color, 60); });
    EXPECT_GT(body, (inner.x1 - inner.x0) * (inner.y1 - inner.y0) * 6 / 10) << "the button is not in its colour";
    PixelBox label;
    EXPECT_GT(count(img, inner, light, &label), 100) << "no label on the button";
    EXPECT_NEAR((label.x0 + label.x1) / 2, (b.x0 + b.x1) / 2, 6);
    EXPECT_NEAR((label.y0 + label.y1) / 2, (b.y0 + b.y1) / 2, 6);
    const std::uint8_t* frame = img.at((b.x0 + b.x1) / 2, b.y0);
    EXPECT_TRUE(frame[0] > 200 && frame[1] > 160 && frame[2] < 90) << "no selection frame on the button";

    // Between the field and the button there is only background.
    const PixelBox gap{f.x0, f.y1 + 4, f.x1, b.y0 - 4};
    EXPECT_EQ(count(img, gap, [](const std::uint8_t* p) { return luminance(p) > 80; }), 0);
}

// Textured quads: a 4 x 4 test image of four quadrants (top left red, top right blue, bottom left
// green, bottom right white) in a temporary assets folder with its own scene, the camera looking
// at a grid of 0.8 m quads. Samples sit on texel centres (offsets are quarter steps), where linear
// filtering gives the texel's own colour.
struct TexturedQuad {
    std::string material;      // inline material JSON
    glm::vec2 offset{0.0f};    // the offset of the slot that is drawn
    bool lit = true;           // main texture under the default sun: only the channels of the texel
    glm::vec3 emission{0.0f};  // otherwise an unlit (black) material: emission colour times texel
    bool mapped = true;        // false: no texture, the colour alone
};

glm::vec3 quadrant(glm::vec2 st) {
    st = glm::fract(st);
    if (st.y >= 0.5f) return st.x < 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
    return st.x < 0.5f ? glm::vec3(0, 1, 0) : glm::vec3(1, 1, 1);
}

struct TextureRun {
    ScratchFolder folder{"tex"};
    WindowShot shot;
};

// Writes the assets and scene for `quads` (at most eight) plus a sprite image in the bottom
// right of the screen, runs the window and reads its screenshot.
void run_textured(const std::vector<TexturedQuad>& quads, TextureRun& run) {
    const fs::path assets = run.folder.path() / "assets";
    fs::create_directories(assets / "textures");
    RgbImage tex{4, 4, {}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const glm::vec3 c = quadrant({(x + 0.5f) / 4, 1 - (y + 0.5f) / 4}); // rows top first
            for (int k = 0; k < 3; ++k) tex.pixels.push_back(std::uint8_t(c[k] * 255));
        }
    ASSERT_TRUE(write_png(assets / "textures" / "muster.png", tex));
    std::string objects = R"({ "name": "Kamera", "tag": "MainCamera", "position": [0, 0, -2],
                               "components": [ { "type": "Camera" } ] },
                             { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
                               { "name": "Bild", "position": [1160, 100, 0], "components": [
                                 { "type": "Image", "sprite": "textures/muster.png", "size": [120, 120] } ] } ] })";
    for (size_t i = 0; i < quads.size(); ++i) {
        const float x = -1.5f + float(i % 4), y = i < 4 ? 0.5f : -0.5f;
        objects += ",\n{ \"name\": \"Q" + std::to_string(i) + "\", \"position\": [" + std::to_string(x) + ", " +
                   std::to_string(y) + ", 0], \"scale\": [0.8, 0.8, 1], \"components\": [ { \"type\": \"MeshRenderer\", " +
                   "\"mesh\": \"quad\", \"materials\": [" + quads[i].material + "] } ] }";
    }
    run.folder.scene("Muster", "{ \"objects\": [" + objects + "] }");
    ASSERT_NO_FATAL_FAILURE(play_window(
        run.folder, {.scenes = run.folder.scenes(), .assets = assets, .options = "--frames 3"}, run.shot));
    EXPECT_EQ(run.shot.output.find("is not drawn"), std::string::npos) << run.shot.output;
}

// Checks every texel centre of every quad against the texel the offset brings there.
void check_quads(const std::vector<TexturedQuad>& quads, const TextureRun& run) {
    const std::unique_ptr<World> world = play_headless(
        {.scene = "Muster", .scenes = run.folder.scenes(), .assets = run.folder.path() / "assets"});
    ASSERT_TRUE(world);
    Camera* cam = Camera::main(*world);
    ASSERT_TRUE(cam);
    for (size_t i = 0; i < quads.size(); ++i) {
        GameObject* q = world->find_path("/Q" + std::to_string(i));
        ASSERT_TRUE(q);
        for (float u : {0.125f, 0.375f, 0.625f, 0.875f})
            for (float v : {0.125f, 0.375f, 0.625f, 0.875f}) {
                const glm::vec3 s = cam->world_to_screen_point(q->transform_point({u - 0.5f, v - 0.5f, 0}));
                const std::uint8_t* p = run.shot.image.at(int(s.x), int(720 - s.y));
                const glm::vec3 texel = quads[i].mapped ? quadrant(glm::vec2(u, v) + quads[i].offset) : glm::vec3(1);
                for (int k = 0; k < 3; ++k) {
                    if (quads[i].lit) {
                        // Filtered in linear light: the neighbouring texel a fraction of a pixel
                        // away lifts a dark channel a little more than sRGB filtering did (here
                        // and for the emission maps below).
                        if (texel[k] > 0) EXPECT_GT(p[k], 30) << "quad " << i << " at " << u << "," << v << " channel " << k;
                        else EXPECT_LT(p[k], 32) << "quad " << i << " at " << u << "," << v << " channel " << k;
                    } else {
                        EXPECT_NEAR(p[k], texel[k] * quads[i].emission[k] * 255, 32)
                            << "quad " << i << " at " << u << "," << v << " channel " << k;
                    }
                }
            }
    }
}

TEST(DesktopWindow, DrawsMainTexturesEmissionMapsAndSpritesFromTheirImages) {
    const std::vector<TexturedQuad> quads = {
        {R"({ "color": [1, 1, 1, 1], "textures": { "_MainTex": "textures/muster.png" } })"},
        {R"({ "color": [0, 0, 0, 1], "keywords": ["_EMISSION"], "emissionColor": [0.5, 1, 1, 1],
              "textures": { "_EmissionMap": "textures/muster.png" } })", {}, false, {0.5f, 1, 1}},
        // The emission map stays dark while the keyword is off.
        {R"({ "color": [0, 0, 0, 1], "emissionColor": [1, 1, 1, 1],
              "textures": { "_EmissionMap": "textures/muster.png" } })", {}, false, {0, 0, 0}},
        // Without a map the emission colour alone.
        {R"({ "color": [0, 0, 0, 1], "keywords": ["_EMISSION"], "emissionColor": [0.2, 0.4, 0.6, 1] })", {}, false,
         {0.2f, 0.4f, 0.6f}, false},
    };
    TextureRun run;
    ASSERT_NO_FATAL_FAILURE(run_textured(quads, run));
    check_quads(quads, run);
    // The sprite: the image's quadrants in the screen-space canvas (centre 1160, 100; 120 px).
    for (auto [cx, cy, want] : {std::tuple{1130, 130, glm::vec3(1, 0, 0)}, {1190, 130, glm::vec3(0, 0, 1)},
                                {1130, 70, glm::vec3(0, 1, 0)}, {1190, 70, glm::vec3(1, 1, 1)}}) {
        const std::uint8_t* p = run.shot.image.at(cx, 720 - cy);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], want[k] * 255, 8) << "sprite at " << cx << "," << cy;
    }
}

TEST(DesktopWindow, TextureOffsetsMoveThePatternOfTheirSlot) {
    auto emissive = [](glm::vec2 off) {
        return TexturedQuad{R"({ "color": [0, 0, 0, 1], "keywords": ["_EMISSION"], "emissionColor": [1, 1, 1, 1],
              "textures": { "_EmissionMap": "textures/muster.png" }, "textureOffsets": { "_EmissionMap": [)" +
                                std::to_string(off.x) + ", " + std::to_string(off.y) + "] } }",
                            off, false, glm::vec3(1)};
    };
    std::vector<TexturedQuad> quads;
    for (glm::vec2 off : {glm::vec2(0, 0), glm::vec2(0.5f, 0), glm::vec2(0, 0.5f), glm::vec2(0.25f, 0.25f),
                          glm::vec2(-0.75f, 1.5f)})
        quads.push_back(emissive(off));
    // The main texture's own offset moves it; an offset on another slot does not.
    quads.push_back({R"({ "color": [1, 1, 1, 1], "textures": { "_MainTex": "textures/muster.png" },
                          "textureOffsets": { "_MainTex": [0.5, 0.5] } })", {0.5f, 0.5f}});
    quads.push_back({R"({ "color": [1, 1, 1, 1], "textures": { "_MainTex": "textures/muster.png" },
                          "textureOffsets": { "_EmissionMap": [0.5, 0] } })", {0, 0}});
    TextureRun run;
    ASSERT_NO_FATAL_FAILURE(run_textured(quads, run));
    check_quads(quads, run);
}

// Video screens: a playing clip with a still (top half orange, bottom half teal) and a paused one
// at 75 s without a still (the neutral frame); neither clip file exists. A short and a longer run:
// the playing screen's time runs, the paused one stands, and each missing clip is reported once.
TEST(DesktopWindow, VideoScreensShowTheirStillAndTheRunningTime) {
    ScratchFolder folder("video");
    const fs::path assets = folder.path() / "assets";
    fs::create_directories(assets / "videos");
    const glm::vec3 orange(230, 120, 40), teal(40, 160, 150);
    RgbImage still{320, 180, {}};
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x)
            for (int k = 0; k < 3; ++k) still.pixels.push_back(std::uint8_t((y < 90 ? orange : teal)[k]));
    ASSERT_TRUE(write_png(assets / "videos" / "film.png", still));
    folder.scene("Kino", R"({ "objects": [
        { "name": "Kamera", "tag": "MainCamera", "position": [0, 0, -2.5], "components": [ { "type": "Camera" } ] },
        { "name": "Film", "position": [-1.15, 0, 0], "scale": [2.2, 1.2375, 1], "components": [
          { "type": "MeshRenderer", "mesh": "quad", "materials": [ { "color": [0.1, 0.1, 0.15, 1] } ] },
          { "type": "VideoPlayer", "clip": "videos/film.mp4", "isPlaying": true } ] },
        { "name": "Ohne", "position": [1.15, 0, 0], "scale": [2.2, 1.2375, 1], "components": [
          { "type": "MeshRenderer", "mesh": "quad", "materials": [ { "color": [1, 1, 1, 1] } ] },
          { "type": "VideoPlayer", "clip": "videos/ohne.mp4", "time": 75, "isPlaying": false } ] } ] })");

    const std::unique_ptr<World> world =
        play_headless({.scene = "Kino", .scenes = folder.scenes(), .assets = assets});
    ASSERT_TRUE(world);
    Camera* cam = Camera::main(*world);
    GameObject* film = world->find_path("/Film");
    GameObject* ohne = world->find_path("/Ohne");
    ASSERT_TRUE(cam && film && ohne);
    const OverlayLayout l = overlay_layout(320, 180); // the still and the neutral frame are 320 x 180

    for (auto [run, film_text] : {std::pair{"--frames 3", "p 00:00"}, {"--seconds 3.5", "p 00:03"}}) {
        WindowShot shot;
        ASSERT_NO_FATAL_FAILURE(
            play_window(folder, {.scenes = folder.scenes(), .assets = assets, .options = run}, shot));
        const std::string& output = shot.output;
        const RgbImage& img = shot.image;
        for (const char* clip : {"videos/film.mp4 is missing", "videos/ohne.mp4 is missing"}) {
            const size_t at = output.find(clip);
            EXPECT_NE(at, std::string::npos) << clip << "\n" << output;
            EXPECT_EQ(output.find(clip, at + 1), std::string::npos) << "reported more than once\n" << output;
        }
        // The screenshot's pixel where a screen shows its frame's point (x, y) (pixels, origin top left).
        auto at = [&](const GameObject& q, double x, double y) {
            const glm::vec3 s = cam->world_to_screen_point(q.transform_point({x / 320 - 0.5, 0.5 - y / 180, 0}));
            return img.at(int(s.x), int(720 - s.y));
        };
        auto reads = [&](const GameObject& q) {
            return test::read_overlay(l, [&](double x, double y) { return luminance(at(q, x, y)) > 180; });
        };
        EXPECT_EQ(reads(*film), film_text) << run;
        EXPECT_EQ(reads(*ohne), "| 01:15") << run;
        // Outside the overlay the still as it is, unlit; its panel the still darkened.
        EXPECT_TRUE(near(at(*film, 240, 45), orange, 8)) << run;
        EXPECT_TRUE(near(at(*film, 240, 135), teal, 8)) << run;
        EXPECT_TRUE(near(at(*film, l.x0 + 1.5, l.y0 + 1.5), teal * 0.4f, 8)) << run;
        const glm::vec3 neutral(kNeutralFrameColor[0], kNeutralFrameColor[1], kNeutralFrameColor[2]);
        EXPECT_TRUE(near(at(*ohne, 240, 45), neutral, 8)) << run;
    }
}

// Sound: SDL's disk driver stands in for the audio device and writes what the mixer plays to a
// file. A source that plays the horn on awake is heard; the same source left quiet is not.
TEST(DesktopWindow, PlaysTheClipsOfAudioSourcesThroughTheMixer) {
    for (bool play : {true, false}) {
        ScratchFolder folder("sound");
        folder.scene(
            "Ton",
            R"({ "objects": [ { "name": "Hupe", "components": [ { "type": "AudioSource", "clip": "sounds/hupe.wav",
                   "playOnAwake": )" +
                std::string(play ? "true" : "false") + " } ] } ] }");
        const fs::path raw = folder.path() / "out.raw";
        const RunnerOutput run =
            run_window(folder,
                       {.scenes = folder.scenes(),
                        .options = "--frames 30",
                        .environment = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw.string()},
                       false);
        ASSERT_EQ(run.exit_code, 0) << run.output;
        std::ifstream in(raw, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 4000u) << "the mixer wrote no audio";
        int peak = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            peak = std::max(peak, std::abs(int(std::int16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8)))));
        if (play) EXPECT_GT(peak, 2000) << "the horn is not heard";
        else
            EXPECT_EQ(peak, 0) << "sound without a playing source";
    }
}

// No audio device: SDL is told to use a driver that does not exist. One warning says the game
// runs silent; the window plays its frames, a playing source and all, and exits normally.
TEST(DesktopWindow, RunsSilentWithOneLineWhenNoAudioDeviceOpens) {
    ScratchFolder folder("nosound");
    folder.scene(
        "Ton",
        R"({ "objects": [ { "name": "Hupe", "components": [ { "type": "AudioSource", "clip": "sounds/hupe.wav",
               "playOnAwake": true } ] } ] })");
    const RunnerOutput run = run_window(
        folder,
        {.scenes = folder.scenes(), .options = "--frames 30", .environment = "SDL_AUDIODRIVER=kein-geraet"},
        false);
    const std::string& out = run.output;
    EXPECT_EQ(run.exit_code, 0) << out;
    EXPECT_NE(out.find("30 frames in"), std::string::npos) << out;
    size_t lines = 0; // log lines: those that begin with "["
    const std::string all = "\n" + out;
    for (size_t at = all.find("\n["); at != std::string::npos; at = all.find("\n[", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << out;
    EXPECT_NE(out.find("[warning] No audio device ("), std::string::npos) << out;
    EXPECT_NE(out.find("): the game runs silent"), std::string::npos) << out;
}

} // namespace
} // namespace cw
