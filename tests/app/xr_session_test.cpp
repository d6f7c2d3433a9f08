// citywalk --xr end to end: the built game under Xvfb against the test runtime (tests/xr_runtime)
// through Debian's OpenXR loader with the core validation layer on. The runtime writes what it
// saw (runtime.log) and the images the eyes submitted (PPM files); the game prints the rig. Any
// message of the validation layer or the runtime through the debug messenger fails a test.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/window_run.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using testing_support::luminance;
using testing_support::OnFailure;
using testing_support::Play;
using testing_support::printed_position;
using testing_support::printed_vectors;
using testing_support::RunnerOutput;
using testing_support::ScratchFolder;

#ifdef CITYWALK_TEST_XR_RUNTIME_JSON
constexpr const char* kRuntimeJson = CITYWALK_TEST_XR_RUNTIME_JSON;
#else
constexpr const char* kRuntimeJson = "";
#endif

constexpr const char* kCamera = "\"/XR Origin/Camera Offset/Main Camera\"";
constexpr const char* kCameraPath = "/XR Origin/Camera Offset/Main Camera";
constexpr const char* kHandModel = "/XR Origin/Camera Offset/Right Controller/Right Controller Model";
constexpr int kEye = 256; // the eyes' images, small: the renderer is Mesa's software one

struct Ppm {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb; // top row first
    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool read_ppm(const fs::path& file, Ppm& image) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int max = 0;
    if (!(in >> magic >> image.width >> image.height >> max) || magic != "P6" || max != 255) return false;
    in.get(); // the one white space before the pixels
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    return static_cast<bool>(
        in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size())));
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct XrRun {
    RunnerOutput run;
    std::string log; // runtime.log
};

// citywalk --xr on `scene` with `script`, the runtime's images and log in the folder; `environment`
// adds the runtime's settings (events, capture frames).
XrRun play_xr(const ScratchFolder& folder, const std::string& scene, const std::string& script,
              const std::string& environment = "", bool screenshot = false) {
    XrRun r;
    Play play;
    play.scene = scene;
    play.script = script;
    play.options = "--xr";
    play.environment =
        "SDL_AUDIODRIVER=dummy XR_RUNTIME_JSON='" + std::string(kRuntimeJson) +
        "' XR_ENABLE_API_LAYERS=XR_APILAYER_LUNARG_core_validation CITYWALK_TEST_XR_CAPTURE='" +
        folder.path().string() + "' CITYWALK_TEST_XR_VIEW_SIZE=" + std::to_string(kEye) + "x" +
        std::to_string(kEye) + " " + environment;
    r.run = testing_support::run_window(folder, play, screenshot);
    r.log = read_text(folder.path() / "runtime.log");
    // Whatever the validation layer finds (through the debug messenger, or as its own text) and
    // every call the runtime refuses fails the run.
    for (const char* complaint : {"OpenXR: ", "[VALID_", "citywalk test runtime: "})
        EXPECT_EQ(r.run.output.find(complaint), std::string::npos) << r.run.output;
    return r;
}

// The session states of runtime.log in order ("READY", "SYNCHRONIZED", ...).
std::vector<std::string> states(const std::string& log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with("state ")) out.push_back(line.substr(6));
    return out;
}

int frames_ended(const std::string& log) {
    const size_t at = log.rfind("\nframes ");
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + 8);
}

// The mean absolute difference of two images' rows [y0, y1) with `b` moved `shift` pixels right.
double row_difference(const Ppm& a, const Ppm& b, int shift, int y0, int y1) {
    double sum = 0;
    long n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = std::max(0, shift); x < std::min(a.width, a.width + shift); ++x)
            for (int k = 0; k < 3; ++k, ++n)
                sum += std::abs(int(a.at(x, y)[k]) - int(b.at(x - shift, y)[k]));
    return n ? sum / double(n) : 1e9;
}

glm::vec3 mean(const Ppm& image, int y0, int y1) {
    glm::dvec3 sum(0.0);
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < image.width; ++x)
            sum += glm::dvec3(image.at(x, y)[0], image.at(x, y)[1], image.at(x, y)[2]);
    return glm::vec3(sum / double((y1 - y0) * image.width));
}

float heading_degrees(glm::vec3 forward) { return std::atan2(forward.x, forward.z) * 180.0f / 3.14159265f; }

class XrSession : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(kRuntimeJson).empty() || !fs::exists(kRuntimeJson))
            FAIL() << "the test runtime's manifest is missing (" << kRuntimeJson
                   << "): build tests/xr_runtime";
    }
};

TEST_F(XrSession, RunsTheDistrictInBothEyesAndEndsCleanly) {
    ScratchFolder folder("xr-district", OnFailure::keep);
    const XrRun r = play_xr(folder, "IstZustand", "frames 8\nprint " + std::string(kCamera) + "\n", "", true);
    ASSERT_EQ(r.run.exit_code, 0) << r.run.output;
    // The runtime took the session through its states to the end.
    const std::vector<std::string> want = {"IDLE",    "READY",        "SYNCHRONIZED", "VISIBLE", "FOCUSED",
                                           "VISIBLE", "SYNCHRONIZED", "STOPPING",     "IDLE",    "EXITING"};
    EXPECT_EQ(states(r.log), want) << r.log;
    EXPECT_GE(frames_ended(r.log), 8) << r.log;
    // The eye stands at the tracked height over the rig's floor.
    const glm::vec3 eye = printed_position(r.run.output, kCameraPath);
    EXPECT_NEAR(eye.y, 1.6f, 0.05f) << r.run.output;

    Ppm left, right;
    ASSERT_TRUE(read_ppm(folder.path() / "eye0-last.ppm", left)) << r.log;
    ASSERT_TRUE(read_ppm(folder.path() / "eye1-last.ppm", right)) << r.log;
    ASSERT_EQ(left.width, kEye);
    ASSERT_EQ(right.height, kEye);
    for (const Ppm* eye_image : {&left, &right}) {
        // The scene, not the renderer's clear colour: sky above (blue over red), ground below.
        const glm::vec3 top = mean(*eye_image, 0, kEye / 8), bottom = mean(*eye_image, kEye * 7 / 8, kEye);
        EXPECT_GT(top.b, top.r + 20) << "sky " << top.r << " " << top.g << " " << top.b;
        EXPECT_LT(bottom.b, top.b - 20) << "ground " << bottom.r << " " << bottom.g << " " << bottom.b;
        // Both controllers' pointing rays run from the hands, low in the view, into the street:
        // the left one white over what it hits, the right one red into nothing.
        int white = 0, red = 0;
        for (int y = kEye * 7 / 8; y < kEye; ++y)
            for (int x = 0; x < kEye; ++x) {
                const std::uint8_t* c = eye_image->at(x, y);
                white += c[0] > 200 && c[1] > 200 && c[2] > 200;
                red += c[0] > 150 && c[1] < 80 && c[2] < 80;
            }
        EXPECT_GT(white, 20) << "no white ray at the bottom of the eye";
        EXPECT_GT(red, 20) << "no red ray at the bottom of the eye";
    }
    // The eyes look out of their own fields of view, each wider outward: what lies far ahead
    // stands about 0.1 of the image's half width right of the middle in the left eye and as much
    // left in the right one, 26 pixels apart here; nearer things add the eyes' parallax. The
    // best match of the two pictures is thus the right one moved a little more than that.
    int best = 0;
    double best_difference = 1e9;
    for (int shift = -60; shift <= 60; ++shift) {
        const double d = row_difference(left, right, shift, kEye / 4, kEye * 3 / 4);
        if (d < best_difference) best_difference = d, best = shift;
    }
    EXPECT_GE(best, 22) << "shift " << best;
    EXPECT_LE(best, 40) << "shift " << best;
    EXPECT_LT(best_difference, row_difference(left, right, 0, kEye / 4, kEye * 3 / 4) * 0.7);

    // The window mirrors the left eye, as large as fits: a 720 pixel square in the middle of the
    // 1280 x 720 window, black bars at the sides.
    RgbImage window;
    std::string why;
    ASSERT_TRUE(read_png(folder.path() / "shot.png", window, &why)) << why;
    ASSERT_EQ(window.width, 1280);
    for (int x : {0, 279, 1001, 1279})
        EXPECT_EQ(luminance(window.at(x, 360)), 0) << "bar at x " << x;
    for (const glm::ivec2 p :
         {glm::ivec2(40, 30), glm::ivec2(128, 128), glm::ivec2(200, 230), glm::ivec2(60, 180)}) {
        const glm::ivec2 q(280 + p.x * 720 / kEye, p.y * 720 / kEye);
        const std::uint8_t* e = left.at(p.x, p.y);
        EXPECT_TRUE(testing_support::near(window.at(q.x, q.y), glm::vec3(e[0], e[1], e[2]), 40))
            << "eye " << testing_support::describe(e) << " window "
            << testing_support::describe(window.at(q.x, q.y));
    }
}

TEST_F(XrSession, TheHeadAndTheRightStickTurnTheViewAndTheStickWalksAlongIt) {
    ScratchFolder folder("xr-turn", OnFailure::keep);
    const std::string camera = kCamera;
    const XrRun r = play_xr(folder, "IstZustand",
                            "frames 3\n"
                            "print " +
                                camera +
                                " forward\n"
                                "xr-head 90\n"
                                "frames 2\n"
                                "print " +
                                camera +
                                " forward\n"
                                "print \"" +
                                std::string(kHandModel) +
                                "\"\n"
                                // Held past 0.75 for several frames: one step.
                                "xr-stick /user/hand/right/input/thumbstick 1 0\n"
                                "frames 4\n"
                                "xr-stick /user/hand/right/input/thumbstick 0 0\n"
                                "frames 2\n"
                                "print " +
                                camera +
                                " forward\n"
                                "print " +
                                camera +
                                "\n"
                                "print \"/XR Origin\"\n"
                                "xr-stick /user/hand/left/input/thumbstick 0 1\n"
                                "frames 36\n"
                                "xr-stick /user/hand/left/input/thumbstick 0 0\n"
                                "frames 1\n"
                                "print \"/XR Origin\"\n",
                            "CITYWALK_TEST_XR_CAPTURE_FRAMES=3");
    ASSERT_EQ(r.run.exit_code, 0) << r.run.output;
    const std::vector<glm::vec3> forward = printed_vectors(r.run.output, kCameraPath, "forward = (");
    ASSERT_EQ(forward.size(), 3u) << r.run.output;
    EXPECT_NEAR(heading_degrees(forward[0]), 0.0f, 0.5f);
    EXPECT_NEAR(heading_degrees(forward[1]), -90.0f, 0.5f) << "the head turned left";
    // The right controller's model shows (the scene hides it for want of tracked hands) and
    // stays in the runtime's hand, low in front on the right, while the head turns away.
    const std::string out = r.run.output;
    EXPECT_NE(out.find(std::string(kHandModel) + " active=True activeInHierarchy=True"), std::string::npos)
        << out;
    const glm::vec3 hand = printed_position(out, kHandModel);
    EXPECT_NEAR(hand.x, 452.2f, 0.01f) << out;
    EXPECT_NEAR(hand.y, 1.6f - 0.45f, 0.01f) << out;
    EXPECT_NEAR(hand.z, 228.35f, 0.01f) << out;
    EXPECT_NEAR(heading_degrees(forward[2]), -60.0f, 0.5f) << "one snap turn to the right";
    // The turn is about the head: the eye stays where it was.
    EXPECT_NEAR(printed_position(r.run.output, kCameraPath).x, 452.0f, 0.01f) << r.run.output;
    EXPECT_NEAR(printed_position(r.run.output, kCameraPath).z, 228.0f, 0.01f) << r.run.output;
    // The stick walks where the turned view looks: 36 frames at 4 km/h are 0.56 m.
    const std::vector<glm::vec3> rig = printed_vectors(r.run.output, "/XR Origin", "position=(");
    ASSERT_EQ(rig.size(), 2u) << r.run.output;
    const glm::vec3 step = rig[1] - rig[0];
    EXPECT_NEAR(glm::length(step), 0.555f, 0.03f);
    EXPECT_NEAR(heading_degrees(step), -60.0f, 2.0f);
    // What the eye saw changed with the head.
    Ppm before, after;
    ASSERT_TRUE(read_ppm(folder.path() / "eye0-frame3.ppm", before)) << r.log;
    ASSERT_TRUE(read_ppm(folder.path() / "eye0-last.ppm", after)) << r.log;
    EXPECT_GT(row_difference(before, after, 0, 0, kEye), 20.0);
}

// The mall's three floors carry the tracked eye: a seated player's eye stands the headset's
// 1.2 m over the upper floor (y 0), the lower hall's (-8.7) and the lowest hall's (-9.7), where
// the desktop's fixed heights would put a 1.6 m eye.
TEST_F(XrSession, TheMallsFloorsCarryASeatedPlayersEye) {
    ScratchFolder folder("xr-mall", OnFailure::keep);
    const XrRun r = play_xr(folder, "MallScene",
                            "frames 5\nprint " + std::string(kCamera) +
                                "\nplace \"/XR Origin\" 0 1.3 10\nframes 5\nprint " + std::string(kCamera) +
                                "\nplace \"/XR Origin\" 34 1.3 10\nframes 5\nprint " + std::string(kCamera) + "\n",
                            "CITYWALK_TEST_XR_SEATED=1");
    ASSERT_EQ(r.run.exit_code, 0) << r.run.output;
    const std::vector<glm::vec3> eye = printed_vectors(r.run.output, kCameraPath, "position=(");
    ASSERT_EQ(eye.size(), 3u) << r.run.output;
    EXPECT_NEAR(eye[0].y, 1.2f, 0.05f) << "upper floor";
    EXPECT_NEAR(eye[1].y, -8.7f + 1.2f, 0.05f) << "lower hall";
    EXPECT_NEAR(eye[2].y, -9.7f + 1.2f, 0.05f) << "lowest hall";
}

TEST_F(XrSession, ASeatedPlayerWalksWithTheLeftStickAndTakesTheCountingRigWithA) {
    ScratchFolder folder("xr-controls", OnFailure::keep);
    // The start position puts the rig on the sidewalk after a second; then the stick walks it,
    // and in the counting zone A switches rigs.
    const XrRun r = play_xr(folder, "IstZustand",
                            "wait 1.1\n"
                            "print \"/XR Origin\"\n"
                            "print " +
                                std::string(kCamera) +
                                "\n"
                                "xr-stick /user/hand/left/input/thumbstick 0 1\n"
                                "frames 36\n"
                                "xr-stick /user/hand/left/input/thumbstick 0 0\n"
                                "frames 2\n"
                                "print \"/XR Origin\"\n"
                                "place \"/XR Origin\" 478 0 247\n"
                                "frames 3\n"
                                "print \"/Zaehl Rig\"\n"
                                "xr-button /user/hand/right/input/a/click 1\n"
                                "frames 2\n"
                                "xr-button /user/hand/right/input/a/click 0\n"
                                "frames 2\n"
                                "print \"/XR Origin\"\n"
                                "print \"/Zaehl Rig\"\n"
                                "print \"/Zaehl Rig/Camera Offset/Zaehl Kamera\"\n",
                            "CITYWALK_TEST_XR_SEATED=1");
    ASSERT_EQ(r.run.exit_code, 0) << r.run.output;
    const std::string& out = r.run.output;
    // Seated, the eye is as high as the headset: over the walking rig, whose walking holds its
    // root at 1.3 m, and over the counting rig, which stands on the ground.
    EXPECT_NEAR(printed_position(out, kCameraPath).y, 1.2f, 0.05f) << out;
    EXPECT_NEAR(printed_position(out, "/Zaehl Rig/Camera Offset/Zaehl Kamera").y, 1.2f, 0.05f) << out;
    const std::vector<glm::vec3> rig = printed_vectors(out, "/XR Origin", "position=(");
    ASSERT_GE(rig.size(), 2u) << out;
    EXPECT_NEAR(rig[1].z - rig[0].z, 0.555f, 0.03f) << "forward, 36 frames at 4 km/h";
    EXPECT_NEAR(rig[1].x, rig[0].x, 0.01f);
    EXPECT_NE(out.find("/Zaehl Rig active=False"), std::string::npos) << out;
    EXPECT_NE(out.find("/XR Origin active=False"), std::string::npos) << out;
    EXPECT_NE(out.find("/Zaehl Rig active=True"), std::string::npos) << out;
}

TEST_F(XrSession, InputWaitsWhileTheHeadsetIsUnfocusedAndTheRuntimeEndsTheRun) {
    ScratchFolder folder("xr-focus", OnFailure::keep);
    // Frame 80 ends the start position's second; the headset loses focus at 85 and gets it back
    // at 115; at 160 the runtime asks the game to end.
    const XrRun r = play_xr(folder, "IstZustand",
                            "wait 1.1\n"
                            "frames 10\n"
                            "print \"/XR Origin\"\n"
                            "xr-stick /user/hand/left/input/thumbstick 0 1\n"
                            "frames 20\n"
                            "print \"/XR Origin\"\n"
                            "frames 40\n"
                            "print \"/XR Origin\"\n"
                            "frames 100\n"
                            "print scene\n",
                            "CITYWALK_TEST_XR_EVENTS=85:unfocus,115:focus,160:exit");
    EXPECT_EQ(r.run.exit_code, 0) << r.run.output;
    const std::vector<glm::vec3> rig = printed_vectors(r.run.output, "/XR Origin", "position=(");
    ASSERT_EQ(rig.size(), 3u) << r.run.output;
    EXPECT_NEAR(rig[1].z, rig[0].z, 0.001f) << "the stick walked without focus";
    EXPECT_GT(rig[2].z - rig[1].z, 0.3f) << "the stick did not walk once the focus came back";
    // The runtime's exit ended the run at its frame: the script's last line never ran.
    EXPECT_EQ(r.run.output.find("scene = "), std::string::npos) << r.run.output;
    const std::vector<std::string> got = states(r.log);
    const std::vector<std::string> want = {"IDLE",         "READY",    "SYNCHRONIZED", "VISIBLE",
                                           "FOCUSED",      "VISIBLE",  "FOCUSED",      "VISIBLE",
                                           "SYNCHRONIZED", "STOPPING", "IDLE",         "EXITING"};
    EXPECT_EQ(got, want) << r.log;
    EXPECT_EQ(frames_ended(r.log), 160) << r.log;
}

TEST_F(XrSession, WithoutARuntimeOneLineSaysHowToGetOne) {
    ScratchFolder folder("xr-none");
    Play play;
    play.options = "--xr --frames 3";
    play.environment =
        "SDL_AUDIODRIVER=dummy XR_RUNTIME_JSON='" + (folder.path() / "missing.json").string() + "'";
    const RunnerOutput run = testing_support::run_window(folder, play, false);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "Keine OpenXR-Laufzeit gefunden: installiere eine OpenXR-Laufzeit (etwa Monado "
                          "oder SteamVR) oder setze "
                          "XR_RUNTIME_JSON auf die JSON-Datei einer Laufzeit.\n");
}

} // namespace
} // namespace cw
