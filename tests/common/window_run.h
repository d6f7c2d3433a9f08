// Runs the desktop build in a window under Xvfb and reads back its screenshot and output; plays the
// same run in process, headless, for where the camera and the UI model put things; and the pixel
// and print-line readers the window tests check the two against.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "app/png/desktop_png.h"
#include "common/runner.h"
#include "core/world.h"

namespace cw {
class Camera;
}

namespace cw::testing_support {

// Whether a scratch folder outlives a check that failed while it stood.
enum class OnFailure { remove, keep };

// A folder of a test's own, "citywalk-NAME-PID" under the temporary directory, made empty. It is
// removed with the object; with OnFailure::keep it stays when a check failed meanwhile, and a line
// on standard error says where (the script, the output and the screenshot of the failed run).
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& name, OnFailure on_failure = OnFailure::remove);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    // Its scenes folder, which scene() fills.
    std::filesystem::path scenes() const { return dir_ / "scenes"; }
    // scenes/NAME.json with this text, added to the build list in scenes/build.json.
    ScratchFolder& scene(const std::string& name, const std::string& json);

  private:
    std::filesystem::path dir_;
    std::vector<std::string> built_;
    OnFailure on_failure_;
    int failures_at_start_;
};

// What a run plays, in the window or in process.
struct Play {
    std::string scene{};            // empty: the first of the build list
    std::filesystem::path scenes{}; // empty: the repository's
    std::filesystem::path assets{}; // empty: the repository's
    std::string script{};           // empty: none (the window runs what `options` say)
    double frame_time = 0;          // seconds a frame; 0: the game's own
    std::string options{};          // the window's further options ("--frames 3", "--settings FILE")
    std::string environment{};      // variables set for the window ("SDL_AUDIODRIVER=disk")
};

// Runs the desktop build on `play` under Xvfb (a 1280 x 720 screen) from the repository root. The
// script, the output and the screenshot (unless `screenshot` is false) go into the folder as
// script.txt, out.txt and shot.png. A missing xvfb-run is a test failure and a run that did not
// start.
RunnerOutput run_window(const ScratchFolder& folder, const Play& play, bool screenshot = true);

struct WindowShot {
    RgbImage image;     // the last frame
    std::string output; // standard output and standard error
};

// run_window, then its screenshot read back: a fatal test failure when the run fails or the
// screenshot is not a 1280 x 720 PNG.
void play_window(const ScratchFolder& folder, const Play& play, WindowShot& shot);

// The same run in process, headless (its view is 1280 x 720 too): a world with every game type, the
// scene loaded and the script played at the frame time. Null after a test failure that says why.
std::unique_ptr<World> play_headless(const Play& play);

// A run played in process and its main camera: where the camera model puts what the window drew.
struct HeadlessView {
    std::unique_ptr<World> world;
    Camera* camera = nullptr;

    // play_headless, then the main camera: a fatal test failure when either is missing.
    void load(const Play& play);
    // The object at `path` (a test failure when there is none).
    GameObject& object(const std::string& path) const;
    // The screenshot pixel (origin top left) of a world point.
    glm::ivec2 pixel(glm::vec3 p) const;
    // Whether a world point lies in front of the camera's near plane.
    bool in_front(glm::vec3 p) const;
};

// Pixels ---------------------------------------------------------------------------------------

// Screenshot pixels [x0, x1) x [y0, y1), origin top left.
struct PixelBox {
    int x0, y0, x1, y1;
};

// The pixels of `box` (within the image) for which `pred` holds; `span` gets the box they span,
// corners included.
int count(const RgbImage& image, PixelBox box, const std::function<bool(const std::uint8_t*)>& pred,
          PixelBox* span = nullptr);

// The mean colour of the pixels up to `radius` either way from `p`, 0..255 a channel.
glm::vec3 probe(const RgbImage& image, glm::ivec2 p, int radius = 2);

int luminance(const std::uint8_t* p); // 0..255
float luminance(glm::vec3 c);

// Every channel of the pixel within `tolerance` of the colour's (0..255) or the other pixel's.
bool near(const std::uint8_t* p, glm::vec3 colour, float tolerance);
bool near(const std::uint8_t* p, const std::uint8_t* q, int tolerance);

// "(r, g, b)", for messages.
std::string describe(glm::vec3 c);
std::string describe(const std::uint8_t* p);

// Print lines ----------------------------------------------------------------------------------

// The vectors printed after `marker` on the lines of `output` that begin with `path` and a space,
// in order: "position=(" for `print PATH`, "forward = (" for `print PATH forward`.
std::vector<glm::vec3> printed_vectors(const std::string& output, const std::string& path,
                                       const std::string& marker);

// The position the first `print PATH` line gives ("PATH active=... position=(x, y, z)"), or NaNs
// when there is none.
glm::vec3 printed_position(const std::string& output, const std::string& path);

} // namespace cw::testing_support
