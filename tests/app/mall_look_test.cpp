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

// Looking down at each floor: its pixels keep the floor's colour. No channel reaches white, and the
// light on it is white light: each channel over the material's is within 6% of the others, so the
// light neither tints the floor nor clips it.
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
            const auto* renderer = floor.get_component<MeshRenderer>();
            ASSERT_TRUE(renderer && !renderer->materialSlots.empty() && renderer->materialSlots[0].material.get());
            const Color albedo = renderer->materialSlots[0].material.get()->color;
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
                    const glm::vec3 light = c / (glm::vec3(albedo.r, albedo.g, albedo.b) * 255.0f);
                    const float spread = std::max({light.r, light.g, light.b}) / std::min({light.r, light.g, light.b});
                    char seen[128];
                    std::snprintf(seen, sizeof seen, "(%.0f, %.0f, %.0f) for the colour (%.2f, %.2f, %.2f)", c.r, c.g,
                                  c.b, albedo.r, albedo.g, albedo.b);
                    const float brightest = std::max({c.r, c.g, c.b}), darkest = std::min({light.r, light.g, light.b});
                    EXPECT_LT(brightest, 245.0f) << "clipped towards white: " << seen;
                    EXPECT_LT(spread, 1.06f) << "the light tints the floor: " << seen;
                    EXPECT_GT(darkest, 0.6f) << "the floor is in the dark: " << seen;
                    ++probed;
                }
            EXPECT_EQ(probed, 25);
        }
}

// Without the window ----------------------------------------------------------------------------

// The nearest drawn surface a ray meets: every enabled renderer on an active object, its
// primitive taken as its box (a box 1 m, sphere, cylinder and capsule their bounds). `inside`: the
// ray starts inside one (distance 0).
struct Hit {
    float distance = INFINITY;
    std::string path;
};

void cast(const GameObject& o, const glm::vec3& from, const glm::vec3& dir, Hit& hit) {
    if (!o.active_in_hierarchy()) return;
    if (const auto* r = o.get_component<MeshRenderer>(); r && r->enabled()) {
        glm::vec3 half(0.5f);
        if (r->mesh == PrimitiveMesh::Cylinder || r->mesh == PrimitiveMesh::Capsule) half.y = 1;
        if (r->mesh == PrimitiveMesh::Plane) half = {5, 0, 5};
        if (r->mesh == PrimitiveMesh::Quad) half.z = 0;
        const glm::mat4 inv = glm::inverse(o.local_to_world());
        const glm::vec3 p = inv * glm::vec4(from, 1), d = inv * glm::vec4(dir, 0);
        float t0 = -INFINITY, t1 = INFINITY;
        bool misses = false;
        for (int k = 0; k < 3 && !misses; ++k) {
            if (std::abs(d[k]) < 1e-9f) {
                misses = std::abs(p[k]) > half[k];
                continue;
            }
            float a = (-half[k] - p[k]) / d[k], b = (half[k] - p[k]) / d[k];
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
