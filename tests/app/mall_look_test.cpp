// The two malls as a player meets them. In the desktop window under Xvfb: from spots on every
// floor, looking around, up, into the escalator well and at the lifts, no sky shows (the malls are
// indoors; a pixel in the sky's colour for its direction is the void showing through); the floors
// keep their colour under the mall's light (no channel clipped to white, the light not tinting
// them). The same scripts played in process give the camera, the sky and the floors' materials.
// Without the window: wherever a wall stops the player one is drawn right ahead, a floor is drawn
// 1.6 m under the eye wherever the player stands, and the escalators, lifts and steps carry the
// eye with the rig to the floor they lead to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "common/window_run.h"
#include "core/world.h"
#include "engine/render/rendering.h"

namespace cw {
namespace {

using namespace testing_support;

constexpr int kWidth = 1280, kHeight = 720;
const char* const kMalls[] = {"MallScene", "MallSceneFuture"};
const std::string kRig = "/XR Origin";
// The views are still: long frames get the rig placed with fewer frames drawn.
constexpr double kViewFrameTime = 0.05;

// Where the player stands and looks: degrees from +z (north) towards +x (east), and up.
struct View {
    const char* name;
    float x, z;
    float yaw, pitch;
};

// The head pose for the XR rig's HeadRotation action, "x y z w".
std::string head(float yaw, float pitch) {
    const glm::quat q = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) *
                        glm::angleAxis(glm::radians(-pitch), glm::vec3(1, 0, 0));
    char s[96];
    std::snprintf(s, sizeof s, "%.7f %.7f %.7f %.7f", q.x, q.y, q.z, q.w);
    return s;
}

// The screen-space HUD off (maps, buttons, the dialogue's panel), so the view shows the world.
std::string hide_hud(const std::string& scene) {
    if (scene == "MallScene")
        return "deactivate /Minimap\ndeactivate /Infoknopf\ndeactivate /Hinweise\n"
               "deactivate \"/Dialogue Manager/Canvas\"\n";
    return "deactivate /Minimap\ndeactivate \"/Dialogue Manager/Dialog Canvas\"\n";
}

// After the start position has placed the rig (1 s), the rig stands at the view and looks.
std::string view_script(const std::string& scene, const View& v) {
    char place[96];
    std::snprintf(place, sizeof place, "place \"/XR Origin\" %g 1.3 %g\n", v.x, v.z);
    return "wait 1.1\n" + hide_hud(scene) + place + "frames 2\nrotation HeadRotation " + head(v.yaw, v.pitch) +
           "\nframes 3\n";
}

float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The colour the window's sky gives the view direction `w` (world axes), 0..255 a channel: the
// sky shader of desktop_render.cpp, from the same SkyLook.
glm::vec3 sky_colour(const SkyLook& sky, glm::vec3 w) {
    const float a = glm::radians(sky.rotation);
    const glm::vec3 d(std::cos(a) * w.x - std::sin(a) * w.z, w.y, std::sin(a) * w.x + std::cos(a) * w.z);
    glm::vec3 c;
    if (d.y >= 0) {
        c = glm::mix(sky.horizon, sky.top, std::pow(d.y, 0.6f));
        const float h = glm::normalize(glm::vec2(d.x, d.z) + glm::vec2(1e-5f)).x;
        const float band = smoothstep(0.6f, 1.0f, h * h * h * h * h * 4 - h * h * h * 5 + h * 1.25f + 0.5f) *
                           (1 - smoothstep(0.0f, 0.35f, d.y));
        c = glm::mix(c, glm::vec3(1.0f), band * 0.35f);
        c += glm::min(sky.sunLight, glm::vec3(1.0f)) * std::pow(std::max(glm::dot(w, sky.sunDirection), 0.0f), 400.0f);
    } else {
        c = glm::mix(sky.horizon, sky.ground, std::pow(-d.y, 0.4f));
    }
    return glm::clamp(c, 0.0f, 1.0f) * 255.0f;
}

// Plays each view in the window and counts the pixels (every second one each way) that show the
// sky's own colour for their direction: with the malls closed there are none.
void expect_no_sky(const std::vector<View>& views) {
    for (const char* scene : kMalls)
        for (const View& v : views) {
            SCOPED_TRACE(std::string(scene) + ", " + v.name);
            const Play play{.scene = scene, .script = view_script(scene, v), .frame_time = kViewFrameTime};
            ScratchFolder folder("mall-" + std::string(scene) + "-" + std::to_string(&v - views.data()),
                                 OnFailure::keep);
            WindowShot shot;
            ASSERT_NO_FATAL_FAILURE(play_window(folder, play, shot));
            HeadlessView model;
            ASSERT_NO_FATAL_FAILURE(model.load(play));
            const SkyLook sky = RenderSettings::of(*model.world).sky();
            int lower = 0, upper = 0, samples = 0;
            for (int y = 0; y < kHeight; y += 2)
                for (int x = 0; x < kWidth; x += 2) {
                    const Ray ray = model.camera->screen_point_to_ray({x + 0.5f, kHeight - y - 0.5f});
                    const glm::vec3 expected = sky_colour(sky, ray.direction);
                    const std::uint8_t* p = shot.image.at(x, y);
                    bool same = true;
                    for (int k = 0; k < 3; ++k) same = same && std::abs(p[k] - expected[k]) <= 3.0f;
                    ++samples;
                    if (same) ++(y >= kHeight / 2 ? lower : upper);
                }
            const bool open = lower + upper > samples / 1000;
            EXPECT_FALSE(open) << "the sky shows through at " << lower << " of " << samples / 2
                               << " pixels in the lower half of the view and " << upper
                               << " in the upper half";
        }
}

// The upper floor (floor at 0, x -60..-20, z -35..-5), its landing at the escalators and its lift.
TEST(DesktopWindow, TheMallsUpperFloorShowsNoSkyAroundAboveOrIntoTheWell) {
    expect_no_sky({{"the middle, north-east", -40, -20, 45, -15},
                   {"the middle, south-west", -40, -20, 225, -15},
                   {"near the start, up to the roof", -50, -25, 90, 40},
                   {"the landing, down into the escalator well", -17.5f, -7, 0, -35},
                   {"before the lift, south", -23, -29.5f, 180, -10}});
}

// The lower hall's Untergeschoss (floor at -8.7), the foot of the escalators and the well above it.
TEST(DesktopWindow, TheMallsUntergeschossShowsNoSkyAroundAboveOrUpTheEscalators) {
    expect_no_sky({{"the middle, north-east", 0, 10, 45, -15},
                   {"the middle, south-west", 0, 10, 225, -15},
                   {"the middle, west and up to the well", 0, 10, 270, 35},
                   {"the escalators' foot, up the escalators", -17.5f, 16, 180, 15}});
}

// The Tiefgeschoss (floor at -9.7), the steps up to the Untergeschoss and the lift.
TEST(DesktopWindow, TheMallsTiefgeschossShowsNoSkyAroundAboveOrAtTheLift) {
    expect_no_sky({{"the middle, north-east", 35, 10, 45, -15},
                   {"the middle, south-west", 35, 10, 225, -15},
                   {"the steps, west", 25, 10, 270, -10},
                   {"before the lift, north and up", 40, 15.5f, 0, 20}});
}

// Looking down at each floor: its tiles keep their light stone colour under the mall's light. No
// channel reaches white, none is dark, and the channels stay within a quarter of each other, so
// the light neither tints the floor nor clips it nor leaves it in the dark.
TEST(DesktopWindow, TheMallFloorsKeepTheirColourUnderTheMallsLight) {
    const View floors[] = {{"/Obergeschoss", -40, -15, 90, -40},
                           {"/Untergeschoss", 0, 10, 90, -40},
                           {"/Tiefgeschoss", 35, 10, 90, -40}};
    for (const char* scene : kMalls)
        for (const View& v : floors) {
            SCOPED_TRACE(std::string(scene) + ", " + v.name);
            const Play play{.scene = scene, .script = view_script(scene, v), .frame_time = kViewFrameTime};
            ScratchFolder folder("mall-" + std::string(scene) + "-floor-" + std::to_string(&v - floors),
                                 OnFailure::keep);
            WindowShot shot;
            ASSERT_NO_FATAL_FAILURE(play_window(folder, play, shot));
            HeadlessView model;
            ASSERT_NO_FATAL_FAILURE(model.load(play));
            const GameObject& floor = model.object(v.name);
            const float top = floor.position().y + floor.local_scale().y / 2;
            const glm::vec3 eye = model.camera->game_object().position();
            glm::vec3 ahead = model.camera->game_object().forward();
            ahead.y = 0;
            ahead = glm::normalize(ahead);
            const glm::vec3 side(ahead.z, 0, -ahead.x);
            int probed = 0;
            for (float along = 1.5f; along <= 3.51f; along += 0.5f)
                for (float across = -1; across <= 1.01f; across += 0.5f) {
                    const glm::vec3 point = glm::vec3(eye.x, top, eye.z) + ahead * along + side * across;
                    const glm::ivec2 at = model.pixel(point);
                    ASSERT_TRUE(model.in_front(point) && at.x >= 2 && at.y >= 2 && at.x < kWidth - 2 &&
                                at.y < kHeight - 2)
                        << "the floor point is out of view";
                    const glm::vec3 c = probe(shot.image, at, 1);
                    const float brightest = std::max({c.r, c.g, c.b}), darkest = std::min({c.r, c.g, c.b});
                    EXPECT_LT(brightest, 245.0f) << "clipped towards white: " << describe(c);
                    EXPECT_GT(darkest, 50.0f) << "the floor is in the dark: " << describe(c);
                    EXPECT_LT(brightest / std::max(darkest, 1.0f), 1.25f) << "the light tints the floor: " << describe(c);
                    ++probed;
                }
            EXPECT_EQ(probed, 25);
        }
}

// Colour categories for the probes of the new look, loose enough for any light the window gives.
bool yellowish(glm::vec3 c) { return c.r > 70 && c.g > 0.55f * c.r && c.b < 0.6f * c.g; }
float distance(glm::vec3 a, glm::vec3 b) { return glm::length(a - b); }

// The atrium's shops from the middle of the Untergeschoss: each shop front shows its glass and its
// sign board apart from the wall beside it, and the sign's colour is the shop's own.
TEST(DesktopWindow, TheMallsShopFrontsShowGlassAndSignsApartFromTheWall) {
    struct Front {
        const char* shop;     // under /Mall Raum/Laeden
        glm::vec3 glass;      // a point on its glass, between the frame's bars
        glm::vec3 wall;       // a point on the wall beside it
        glm::vec3 sign;       // a point on its sign board beside the lettering
        int channel;          // the sign colour's strongest channel
    };
    const Front fronts[] = {
        {"Buchhandlung", {7.2f, -7.3f, -0.975f}, {-1.5f, -7.3f, -1.0f}, {8.6f, -5.0f, -0.92f}, 2},
        {"Café", {-10.2f, -7.3f, -0.975f}, {-13.3f, -7.3f, -1.0f}, {-11.6f, -5.0f, -0.92f}, 0},
    };
    const View atrium{"the Untergeschoss, south to the shops", -2, 12, 180, 0};
    for (const char* scene : kMalls) {
        SCOPED_TRACE(scene);
        const Play play{.scene = scene, .script = view_script(scene, atrium), .frame_time = kViewFrameTime};
        ScratchFolder folder("mall-" + std::string(scene) + "-shops", OnFailure::keep);
        WindowShot shot;
        ASSERT_NO_FATAL_FAILURE(play_window(folder, play, shot));
        HeadlessView model;
        ASSERT_NO_FATAL_FAILURE(model.load(play));
        const SkyLook sky = RenderSettings::of(*model.world).sky();
        for (const Front& f : fronts) {
            SCOPED_TRACE(f.shop);
            for (glm::vec3 p : {f.glass, f.wall, f.sign}) ASSERT_TRUE(model.in_front(p));
            const glm::vec3 glass = probe(shot.image, model.pixel(f.glass), 2);
            const glm::vec3 wall = probe(shot.image, model.pixel(f.wall), 2);
            const glm::vec3 sign = probe(shot.image, model.pixel(f.sign), 1);
            EXPECT_GT(distance(glass, wall), 25.0f) << "the glass " << describe(glass) << " looks like the wall "
                                                    << describe(wall);
            // Through the glass the shop shows, not the void behind the wall's opening.
            const glm::ivec2 at = model.pixel(f.glass);
            const Ray ray = model.camera->screen_point_to_ray({at.x + 0.5f, kHeight - at.y - 0.5f});
            EXPECT_GT(distance(glass, sky_colour(sky, ray.direction)), 12.0f) << "the sky shows through the glass";
            EXPECT_GT(distance(sign, wall), 40.0f) << "the sign " << describe(sign) << " looks like the wall "
                                                   << describe(wall);
            const float strongest = sign[f.channel];
            for (int k = 0; k < 3; ++k)
                if (k != f.channel) EXPECT_GT(strongest, sign[k] + 15) << "the sign's colour is gone: " << describe(sign);
        }
    }
}

// The down escalator from its foot in the well: up the middle of its steps the yellow front edges
// and the dark risers between them alternate, step after step.
TEST(DesktopWindow, TheMallsEscalatorShowsItsStepEdgesFromTheFoot) {
    const View foot{"the foot of the down escalator, up the steps", -18.6f, 13.5f, 180, 12};
    for (const char* scene : kMalls) {
        SCOPED_TRACE(scene);
        const Play play{.scene = scene, .script = view_script(scene, foot), .frame_time = kViewFrameTime};
        ScratchFolder folder("mall-" + std::string(scene) + "-escalator", OnFailure::keep);
        WindowShot shot;
        ASSERT_NO_FATAL_FAILURE(play_window(folder, play, shot));
        HeadlessView model;
        ASSERT_NO_FATAL_FAILURE(model.load(play));
        // The escalator's centre line from 1 m to 6 m above its foot: `depth` under its head (at z
        // -5 on the upper floor), 30.11 degrees down.
        const float slope = std::tan(glm::radians(30.11f));
        auto on_steps = [&](float depth) { return glm::vec3(-18.6f, -depth, -5 + depth / slope); };
        const glm::ivec2 low = model.pixel(on_steps(7.7f)), high = model.pixel(on_steps(2.7f));
        ASSERT_TRUE(model.in_front(on_steps(7.7f)) && low.y < kHeight && high.y > 0) << "the steps are out of view";
        int edges = 0;
        bool in_edge = false;
        std::string seen;
        for (int y = low.y; y > high.y; --y) {
            const int x = low.x + (high.x - low.x) * (low.y - y) / std::max(1, low.y - high.y);
            const glm::vec3 c = probe(shot.image, {x, y}, 0);
            const bool yellow = yellowish(c);
            if (yellow && !in_edge) ++edges, seen += describe(c) + " ";
            in_edge = yellow;
        }
        EXPECT_GE(edges, 8) << "yellow step edges seen: " << seen;
    }
}

// Looking straight up on the upper floor and in the hall: the ceiling with its light panels, not the
// sky. A light panel overhead glows brighter than the ceiling tiles beside it.
TEST(DesktopWindow, TheMallsCeilingShowsItsLightsNotTheSky) {
    struct Up {
        View view;
        glm::vec3 lamp, tiles;
    };
    const Up ups[] = {{{"the upper floor, under a light", -46, -24, 0, 60}, {-46, 5.97f, -21}, {-46, 5.99f, -18}},
                      {{"the hall, under a light", 10, 2, 0, 60}, {10, -0.53f, 5}, {10, -0.51f, 8}}};
    for (const char* scene : kMalls)
        for (const Up& u : ups) {
            SCOPED_TRACE(std::string(scene) + ", " + u.view.name);
            const Play play{.scene = scene, .script = view_script(scene, u.view), .frame_time = kViewFrameTime};
            ScratchFolder folder("mall-" + std::string(scene) + "-ceiling-" + std::to_string(&u - ups),
                                 OnFailure::keep);
            WindowShot shot;
            ASSERT_NO_FATAL_FAILURE(play_window(folder, play, shot));
            HeadlessView model;
            ASSERT_NO_FATAL_FAILURE(model.load(play));
            ASSERT_TRUE(model.in_front(u.lamp) && model.in_front(u.tiles));
            const glm::vec3 lamp = probe(shot.image, model.pixel(u.lamp), 2);
            const glm::vec3 tiles = probe(shot.image, model.pixel(u.tiles), 2);
            EXPECT_GT(luminance(lamp), luminance(tiles) + 20) << "the light " << describe(lamp)
                                                               << " does not glow against the ceiling "
                                                               << describe(tiles);
            EXPECT_GT(luminance(tiles), 60) << "the ceiling is dark: " << describe(tiles);
        }
}

// Without the window ----------------------------------------------------------------------------

// The nearest drawn surface a ray meets: every enabled renderer on an active object, its mesh
// taken as its bounding box (a primitive's or the loaded model's; a model that did not load draws
// nothing). `inside`: the ray starts inside one (distance 0).
struct Hit {
    float distance = INFINITY;
    std::string path;
};

bool drawn_bounds(const MeshRenderer& r, glm::vec3& lo, glm::vec3& hi) {
    if (r.mesh.is_model()) {
        if (!r.mesh.loaded) return false;
        lo = r.mesh.loaded->mesh.bounds_min, hi = r.mesh.loaded->mesh.bounds_max;
        return true;
    }
    const MeshData& m = primitive_mesh_data(r.mesh.primitive);
    lo = m.bounds_min, hi = m.bounds_max;
    return true;
}

void cast(const GameObject& o, const glm::vec3& from, const glm::vec3& dir, Hit& hit) {
    if (!o.active_in_hierarchy()) return;
    glm::vec3 lo, hi;
    if (const auto* r = o.get_component<MeshRenderer>(); r && r->enabled() && drawn_bounds(*r, lo, hi)) {
        const glm::mat4 inv = glm::inverse(o.local_to_world());
        const glm::vec3 p = inv * glm::vec4(from, 1), d = inv * glm::vec4(dir, 0);
        float t0 = -INFINITY, t1 = INFINITY;
        bool misses = false;
        for (int k = 0; k < 3 && !misses; ++k) {
            if (std::abs(d[k]) < 1e-9f) {
                misses = p[k] < lo[k] || p[k] > hi[k];
                continue;
            }
            float a = (lo[k] - p[k]) / d[k], b = (hi[k] - p[k]) / d[k];
            if (a > b) std::swap(a, b);
            t0 = std::max(t0, a), t1 = std::min(t1, b);
        }
        if (!misses && t0 <= t1 && t1 >= 0) {
            const float t = std::max(t0, 0.0f);
            if (t < hit.distance) hit = {t, o.path()};
        }
    }
    for (const GameObject* c : o.children()) cast(*c, from, dir, hit);
}

Hit drawn(World& world, const glm::vec3& from, const glm::vec3& dir) {
    Hit hit;
    for (const GameObject* root : world.roots()) cast(*root, from, dir, hit);
    return hit;
}

// The rig stands at (x, z), looks `yaw` and walks for `seconds` with the stick forward.
struct Walk {
    const char* name;
    float x, z, yaw, seconds;
    float eye = NAN; // a ride: the eye's height where it lands; NAN: a wall stops the rig
};

std::string walk_script(const Walk& w) {
    char s[256];
    std::snprintf(s, sizeof s,
                  "wait 1.1\nplace \"/XR Origin\" %g 1.3 %g\nframes 2\nrotation HeadRotation %s\n"
                  "value LeftStick 0 1\nwait %g\nvalue LeftStick 0 0\nframes 2\n",
                  w.x, w.z, head(w.yaw, 0).c_str(), w.seconds);
    return s;
}

// After each walk: the eye is over the rig, 1.6 m above the floor drawn under it; a walk that a
// wall ends has that wall drawn within a metre ahead (from the eye down to the feet), a ride has
// put the eye at the floor it leads to.
void expect_walks(const std::vector<Walk>& walks) {
    for (const char* scene : kMalls)
        for (const Walk& w : walks) {
            SCOPED_TRACE(std::string(scene) + ", " + w.name);
            HeadlessView model;
            ASSERT_NO_FATAL_FAILURE(model.load({.scene = scene, .script = walk_script(w)}));
            const glm::vec3 rig = model.object(kRig).position();
            const glm::vec3 eye = model.camera->game_object().position();
            EXPECT_NEAR(eye.x, rig.x, 0.01f) << "the eye has left the rig";
            EXPECT_NEAR(eye.z, rig.z, 0.01f) << "the eye has left the rig";
            const Hit below = drawn(*model.world, eye, {0, -1, 0});
            EXPECT_NEAR(below.distance, 1.6f, 0.05f) << "the floor under the eye at (" << eye.x << ", " << eye.y
                                                     << ", " << eye.z << ") is " << below.path;
            const glm::vec3 dir(std::sin(glm::radians(w.yaw)), 0, std::cos(glm::radians(w.yaw)));
            if (std::isnan(w.eye)) {
                const float walked = glm::length(glm::vec2(rig.x - w.x, rig.z - w.z));
                EXPECT_LT(walked, 0.9f * 1.111f * w.seconds) << "nothing stopped the rig";
                Hit ahead;
                for (float down : {0.0f, 0.8f, 1.5f}) {
                    const Hit h = drawn(*model.world, eye - glm::vec3(0, down, 0), dir);
                    if (h.distance < ahead.distance) ahead = h;
                }
                EXPECT_LT(ahead.distance, 1.0f) << "the rig is stopped at (" << rig.x << ", " << rig.z
                                                << ") with nothing drawn ahead"
                                                << (ahead.path.empty() ? "" : "; the nearest is " + ahead.path);
            } else {
                EXPECT_NEAR(eye.y, w.eye, 0.01f) << "the ride does not land on its floor";
            }
        }
}

TEST(MallWalls, WhereThePlayerIsStoppedAWallIsDrawn) {
    expect_walks({
        {"upper floor, north", -40, -20, 0, 16},
        {"upper floor, south", -40, -20, 180, 16},
        {"upper floor, west", -40, -20, 270, 21},
        {"upper floor, east", -40, -20, 90, 21},
        {"upper floor, into the supermarket", -26, -14, 0, 7},
        {"upper floor, into the lift's side", -27, -33.5f, 90, 3},
        {"the landing, south", -17.5f, -7, 180, 3},
        {"the landing, east", -17.5f, -7, 90, 3},
        {"the escalators' foot, west", -17.5f, 15, 270, 4},
        {"the escalators' foot, north", -17.5f, 15, 0, 7},
        {"Untergeschoss, south", 0, 10, 180, 12},
        {"Untergeschoss, north", 0, 10, 0, 12},
        {"Untergeschoss, west", -10, 5, 270, 6},
        {"Tiefgeschoss, east", 35, 10, 90, 16},
        {"Tiefgeschoss, into the lift's side", 36, 19.5f, 90, 3},
        {"Untergeschoss, into a column", -9, 10, 180, 3},
        {"upper floor, into a bench", -48, -7, 180, 3},
    });
}

TEST(MallWalls, EscalatorsLiftsAndStepsCarryTheEyeWithTheRig) {
    expect_walks({
        {"down the down escalator", -18.6f, -7, 0, 2.5f, -7.1f},
        {"up the down escalator", -18.6f, 13, 180, 3, 1.6f},
        {"up the up escalator", -16.4f, 13, 180, 3, 1.6f},
        {"down the up escalator", -16.4f, -7, 0, 2.5f, -7.1f},
        {"the upper floor's lift", -23, -30, 180, 3, -8.1f},
        {"the Tiefgeschoss's lift", 40, 16.5f, 0, 3, 1.6f},
        {"down the steps", 12, 10, 90, 9, -8.1f},
        {"up the steps", 24, 10, 270, 9, -7.1f},
    });
}

} // namespace
} // namespace cw
