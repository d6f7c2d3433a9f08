/*
 * Plays one description of a run in two ways: as a separate process in a virtual X display,
 * leaving a screenshot and a text output, or inside the test as a headless world. The windowed
 * path writes its script into a scratch folder, builds a shell command, runs it and reads the
 * files back. The headless path builds the same choices as options and returns the world, whose
 * camera then tells where a world point should appear in the screenshot. The remaining functions
 * measure pixels and parse printed vectors, so that a test can compare the two.
 */
#include "common/window_run.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/common/options.h"
#include "app/common/register_all.h"
#include "app/runner/headless.h"
#include "app/runner/script.h"
#include "core/reflect.h"
#include "engine/render/rendering.h"
#include "scene/scene_manager.h"

namespace cw::testing_support {
namespace fs = std::filesystem;

namespace {

// The failed checks of the running test so far.
int failed_checks() {
    // Null when no test is running, for instance in static setup; the count is then 0.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return 0;
    const ::testing::TestResult* result = info->result();
    int n = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        n += result->GetTestPartResult(i).failed() ? 1 : 0;
    return n;
}

// `folder`, or the repository's folder of that name when it is empty.
std::string folder_or_repository(const fs::path& folder, const char* name) {
    return folder.empty() ? std::string(CITYWALK_SOURCE_DIR) + "/" + name : folder.string();
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The shortest text that reads back as `seconds`.
std::string number(double seconds) {
    char text[32];
    // Without a precision, to_chars gives the shortest form that round-trips, such as "0.1", and a
    // double's fits well within 32 characters. It writes no terminating zero, so the string is
    // built from the end pointer.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, seconds);
    return std::string(text, end);
}

} // namespace

ScratchFolder::ScratchFolder(const std::string& name, OnFailure on_failure)
    : dir_(fs::temp_directory_path() / ("citywalk-" + name + "-" + std::to_string(::getpid()))),
      on_failure_(on_failure), failures_at_start_(failed_checks()) {
    // A process that uses the same name twice gets the same path, so whatever an earlier object
    // left there is cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

ScratchFolder::~ScratchFolder() {
    // Compared with the count taken at construction, so a check that failed before the folder
    // existed does not keep it: 2 failures at the start and 2 now means remove, 3 now means keep.
    if (on_failure_ == OnFailure::keep && failed_checks() > failures_at_start_) {
        std::fprintf(stderr, "the failed run is kept in %s\n", dir_.string().c_str());
        return;
    }
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

ScratchFolder& ScratchFolder::scene(const std::string& name, const std::string& json) {
    fs::create_directories(scenes());
    std::ofstream(scenes() / (name + ".json")) << json;
    built_.push_back(name);
    // The list is written anew from all names so far, so the build order is the order of the
    // calls: after A and B it reads { "scenes": ["A", "B"] }.
    std::ofstream build(scenes() / "build.json");
    build << "{ \"scenes\": [";
    for (size_t i = 0; i < built_.size(); ++i)
        build << (i ? ", \"" : "\"") << built_[i] << '"';
    build << "] }";
    return *this;
}

RunnerOutput run_window(const ScratchFolder& folder, const Play& play, bool screenshot) {
    RunnerOutput r;
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        r.output =
            "xvfb-run is missing: the window test needs Xvfb (apt-get install xvfb xauth libgl1-mesa-dri)";
        ADD_FAILURE() << r.output;
        return r;
    }
    const fs::path& dir = folder.path();
    const fs::path script = dir / "script.txt", png = dir / "shot.png", out = dir / "out.txt";
    // Without this, a run that ends before taking its picture could be judged by the picture of an
    // earlier run in the same folder.
    fs::remove(png);
    std::string arguments;
    if (!play.scene.empty()) arguments += " --scene " + quoted(play.scene);
    arguments += " --scenes " + quoted(folder_or_repository(play.scenes, "scenes"));
    arguments += " --assets " + quoted(folder_or_repository(play.assets, "assets"));
    if (play.frame_time > 0) arguments += " --frame-time " + number(play.frame_time);
    if (!play.options.empty()) arguments += " " + play.options;
    if (!play.script.empty()) {
        std::ofstream(script) << play.script;
        arguments += " --script " + quoted(script.string());
    }
    if (screenshot) arguments += " --screenshot " + quoted(png.string());
    // Window tests run side by side, each with an X server of its own. `xvfb-run -a` takes the
    // first free display from its start number, so runs that start together from the same number
    // can pick the same one, and one of them then meets the other's server ("Authorization
    // required"). Each run starts its search from a number of its own; a run that still meets a
    // foreign server is run once more.
    static int runs = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Gives 100 to 20099. Process 1000 starts at 100 + 31000 % 20000 = 11100, and its next
        // attempt or run at 11107, because the counter is static and grows with each attempt.
        const int display = 100 + static_cast<int>((::getpid() * 31 + runs++ * 7) % 20000);
        const std::string command = "cd " + quoted(CITYWALK_SOURCE_DIR) + " && " + play.environment +
                                    " xvfb-run -a -n " + std::to_string(display) +
                                    " -s '-screen 0 1280x720x24' " + quoted(CITYWALK_RUNNER) + arguments + " >" +
                                    quoted(out.string()) + " 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(out);
        // Replaces the text of the first attempt, so the caller sees only the output of the last
        // one.
        r.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        r.exited = status != -1 && WIFEXITED(status);
        r.exit_code = r.exited ? WEXITSTATUS(status) : -1;
        // Only a display clash earns the second attempt; a failure of any other kind is returned
        // at once, so a real fault is not hidden by a retry.
        if (r.exit_code == 0 || r.output.find("Authorization required") == std::string::npos) break;
    }
    return r;
}

void play_window(const ScratchFolder& folder, const Play& play, WindowShot& shot) {
    const RunnerOutput run = run_window(folder, play);
    // Stored before the first assertion, so the caller has the output even when the run failed.
    // The assertions return from this function only; a caller that goes on to use the image must
    // check for a fatal failure itself.
    shot.output = run.output;
    ASSERT_EQ(run.exit_code, 0) << run.output;
    std::string why;
    ASSERT_TRUE(read_png(folder.path() / "shot.png", shot.image, &why)) << why << "\n" << run.output;
    ASSERT_EQ(shot.image.width, 1280);
    ASSERT_EQ(shot.image.height, 720);
}

std::unique_ptr<World> play_headless(const Play& play) {
    register_all(TypeRegistry::shared());
    auto world = std::make_unique<World>(TypeRegistry::shared());
    Options o;
    o.headless = true;
    o.scene = play.scene;
    o.scenes = folder_or_repository(play.scenes, "scenes");
    o.assets = folder_or_repository(play.assets, "assets");
    // Otherwise the default in Options stands, and run_script below gets that same value.
    if (play.frame_time > 0) o.frame_time = play.frame_time;
    // The order matters: the world is prepared with its folders, then the scene is loaded, and
    // only then do the script's commands have something to act on.
    if (!prepare_world(*world, o)) {
        ADD_FAILURE() << "no world on the scenes " << o.scenes << " and the assets " << o.assets;
        return nullptr;
    }
    if (!load_first_scene(*world, o)) {
        ADD_FAILURE() << "cannot load " << (play.scene.empty() ? "the first scene" : play.scene) << " of "
                      << o.scenes;
        return nullptr;
    }
    std::vector<ScriptCommand> commands;
    ScriptError error;
    if (!parse_script(play.script, commands, error)) {
        ADD_FAILURE() << "script error at line " << error.line << ": " << error.message;
        return nullptr;
    }
    if (run_script(*world, commands, o.frame_time) != 0) {
        ADD_FAILURE() << "the script stopped with an error";
        return nullptr;
    }
    return world;
}

void HeadlessView::load(const Play& play) {
    world = play_headless(play);
    ASSERT_TRUE(world);
    camera = Camera::main(*world);
    ASSERT_TRUE(camera) << "no main camera in " << play.scene;
}

GameObject& HeadlessView::object(const std::string& path) const {
    GameObject* o = world->find_path(path);
    EXPECT_TRUE(o) << path;
    return *o;
}

glm::ivec2 HeadlessView::pixel(glm::vec3 p) const {
    const glm::vec3 s = camera->world_to_screen_point(p);
    // Screen y counts up from the bottom of the 720 rows while image rows count down from the top:
    // a screen y of 700 becomes row 20. The casts cut off the fraction.
    return {int(s.x), int(720 - s.y)};
}

bool HeadlessView::in_front(glm::vec3 p) const {
    return camera->world_to_screen_point(p).z > camera->nearClipPlane;
}

int count(const RgbImage& image, PixelBox box, const std::function<bool(const std::uint8_t*)>& pred,
          PixelBox* span) {
    int n = 0;
    // Starts inside out, so the first hit sets all four sides. With no hit it stays that way, and
    // a caller can tell by x1 being -1.
    PixelBox s{1 << 30, 1 << 30, -1, -1};
    // The box is cut to the image, so one that reaches past an edge is fine. Its x1 and y1 are
    // exclusive, but those of the span are the last hit itself: a single hit at (5, 7) gives {5,
    // 7, 5, 7}.
    for (int y = std::max(0, box.y0); y < std::min(image.height, box.y1); ++y)
        for (int x = std::max(0, box.x0); x < std::min(image.width, box.x1); ++x)
            if (pred(image.at(x, y))) {
                ++n;
                s = {std::min(s.x0, x), std::min(s.y0, y), std::max(s.x1, x), std::max(s.y1, y)};
            }
    if (span) *span = s;
    return n;
}

glm::vec3 probe(const RgbImage& image, glm::ivec2 p, int radius) {
    glm::vec3 sum(0.0f);
    // A square of 2 * radius + 1 pixels a side, 25 pixels for radius 2. Unlike in count, the
    // coordinates are not cut to the image, so keep p at least radius pixels from each edge.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const std::uint8_t* q = image.at(p.x + dx, p.y + dy);
            sum += glm::vec3(q[0], q[1], q[2]);
        }
    return sum / float((2 * radius + 1) * (2 * radius + 1));
}

// The weights add up to 100, so white gives 255; the division drops the fraction, and pure red
// gives 7650 / 100 = 76, where the float version gives 76.5.
int luminance(const std::uint8_t* p) { return (p[0] * 30 + p[1] * 59 + p[2] * 11) / 100; }

float luminance(glm::vec3 c) { return 0.30f * c.r + 0.59f * c.g + 0.11f * c.b; }

bool near(const std::uint8_t* p, glm::vec3 colour, float tolerance) {
    // The limit is inclusive and applies to each channel alone: with tolerance 3, 100 against 103
    // passes and 100 against 104 fails.
    for (int k = 0; k < 3; ++k)
        if (std::abs(p[k] - colour[k]) > tolerance) return false;
    return true;
}

bool near(const std::uint8_t* p, const std::uint8_t* q, int tolerance) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(int(p[k]) - int(q[k])) > tolerance) return false;
    return true;
}

std::string describe(glm::vec3 c) {
    char s[64];
    std::snprintf(s, sizeof s, "(%.0f, %.0f, %.0f)", c.r, c.g, c.b);
    return s;
}

std::string describe(const std::uint8_t* p) { return describe(glm::vec3(p[0], p[1], p[2])); }

std::vector<glm::vec3> printed_vectors(const std::string& output, const std::string& path,
                                       const std::string& marker) {
    std::vector<glm::vec3> out;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        // The space keeps "/A" from also taking the lines of "/AB", and rfind from position 0
        // looks at the start of the line only.
        if (line.rfind(path + " ", 0) != 0) continue;
        const size_t at = line.find(marker);
        if (at == std::string::npos) continue;
        glm::vec3 v;
        // A line where fewer than three numbers follow the marker is left out, so the result can
        // be shorter than the number of matching lines.
        if (std::sscanf(line.c_str() + at + marker.size(), "%f, %f, %f", &v.x, &v.y, &v.z) == 3)
            out.push_back(v);
    }
    return out;
}

glm::vec3 printed_position(const std::string& output, const std::string& path) {
    const std::vector<std::string> lines = printed_values(output, path + " active=");
    glm::vec3 p(std::nanf(""));
    if (lines.empty()) return p;
    // A fresh NaN vector is returned on a failed parse because sscanf may already have filled some
    // of p.
    const size_t at = lines.front().find("position=(");
    if (at == std::string::npos ||
        std::sscanf(lines.front().c_str() + at, "position=(%f, %f, %f)", &p.x, &p.y, &p.z) != 3)
        return glm::vec3(std::nanf(""));
    return p;
}

} // namespace cw::testing_support
