// The desktop renderer's rules without GL: which objects the view culls, which level of detail a
// size on screen takes, which lights an object gets and in which shader variant, and a sun's
// shadow box that stays on one texel grid in the world while the view moves and turns.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "app/desktop/render_rules.h"
#include "engine/geometry/mesh.h"

namespace cw {
namespace {

TEST(RenderRules, TheViewCullsSpheresWhollyOutsideIt) {
    const glm::mat4 view_proj = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 100.0f) *
                                glm::lookAt(glm::vec3(0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    const Frustum f = frustum_of(view_proj);
    struct Case {
        Sphere s;
        bool in;
    };
    for (const Case& c : {Case{{{0, 0, -10}, 1}, true}, Case{{{0, 0, 10}, 1}, false},   // ahead, behind
                          Case{{{0, 0, 0.5f}, 1}, true},                                 // around the eye
                          Case{{{40, 0, -10}, 1}, false}, Case{{{40, 0, -10}, 35}, true}, // beside, straddling
                          Case{{{0, 0, -150}, 10}, false}, Case{{{0, 0, -105}, 10}, true}}) // beyond far, across it
        EXPECT_EQ(intersects(f, c.s), c.in) << c.s.centre.x << "," << c.s.centre.y << "," << c.s.centre.z << " r " << c.s.radius;
}

TEST(RenderRules, ALevelIsDrawnWhileTheMeshIsAtLeastItsScreenHeight) {
    MeshData mesh;
    mesh.levels.resize(3);
    mesh.levels[0].min_screen_height = 0.4f;
    mesh.levels[1].min_screen_height = 0.1f;
    for (auto [share, level] : {std::pair{1.0f, 0u}, {0.4f, 0u}, {0.39f, 1u}, {0.1f, 1u}, {0.05f, 2u}, {0.0f, 2u}})
        EXPECT_EQ(pick_level(mesh, share), level) << share;
    MeshData single;
    single.levels.resize(1);
    EXPECT_EQ(pick_level(single, 0.0f), 0u);
    // A 2 m sphere 10 m away in a 90 degree view covers a tenth of its height.
    EXPECT_NEAR(screen_share({{0, 0, 0}, 1}, 10, glm::radians(90.0f)), 0.1f, 1e-5f);
}

TEST(RenderRules, ObjectsGetTheLightsThatReachThemMostFirstInTheNextVariant) {
    std::vector<LightReach> lights;
    lights.push_back({{0, 0, 0}, 0, 1, true});     // 0: directional, reaches everything
    lights.push_back({{0, 20, 0}, 5, 100, false}); // 1: strong but out of range
    for (int i = 0; i < 20; ++i)                   // 2..21: along x, nearer ones bring more
        lights.push_back({{float(i), 1, 0}, 30, 1, false});
    std::array<std::uint16_t, kMaxObjectLights> out{};
    const size_t n = pick_lights({{0, 0, 0}, 0.5f}, lights.data(), lights.size(), out);
    ASSERT_EQ(n, kMaxObjectLights);
    EXPECT_EQ(out[0], 0) << "directional lights come first";
    for (size_t i = 1; i < n; ++i) EXPECT_EQ(out[i], i + 1) << "the nearest point lights, nearest first";

    // Only lights whose range reaches the sphere.
    const size_t few = pick_lights({{0, 50, 0}, 1}, lights.data(), lights.size(), out);
    ASSERT_EQ(few, 1u);
    EXPECT_EQ(out[0], 0);

    for (auto [count, variant] : {std::pair{0u, 0}, {1u, 1}, {2u, 2}, {3u, 3}, {4u, 3}, {5u, 4}, {8u, 4}, {9u, 5}, {16u, 5}})
        EXPECT_EQ(light_variant(count), variant) << count;
}

// The map of a sun 40 degrees up: a world point's position in texels keeps its fraction while the
// eye walks and turns (the grid is fixed in the world, so shadow edges do not crawl), and the
// covered sphere is as large whichever way the view looks.
TEST(RenderRules, TheShadowBoxStaysOnOneTexelGridWhileTheViewMoves) {
    const glm::vec3 to_sun = glm::normalize(glm::vec3(std::cos(glm::radians(40.0f)), std::sin(glm::radians(40.0f)), 0.3f));
    const int size = 1024;
    const glm::vec3 point(3.3f, 0.2f, 7.9f);
    auto texel = [&](glm::vec3 eye, glm::vec3 forward) {
        const ShadowBox b = fit_shadow_box(eye, forward, glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 30.0f, to_sun, size, 40.0f);
        const glm::vec4 clip = b.view_proj * glm::vec4(point, 1.0f);
        return std::pair{glm::vec2(clip) * 0.5f * float(size), b};
    };
    const auto [first, box] = texel({0, 1.6f, 0}, {0, 0, 1});
    EXPECT_GT(box.covered.radius, 30.0f * 0.5f);
    EXPECT_NEAR(box.texel, 2.0f * box.covered.radius / size, 1e-6f);
    for (glm::vec3 eye : {glm::vec3(0.013f, 1.6f, 0.021f), glm::vec3(1.7f, 1.6f, -2.2f), glm::vec3(-5, 1.7f, 3)})
        for (glm::vec3 forward : {glm::vec3(0, 0, 1), glm::vec3(1, -0.3f, 0.2f), glm::vec3(-0.4f, 0, -1)}) {
            const auto [t, b] = texel(eye, forward);
            const glm::vec2 shift = t - first;
            EXPECT_NEAR(shift.x, std::round(shift.x), 1e-2f) << "the grid slid under the point";
            EXPECT_NEAR(shift.y, std::round(shift.y), 1e-2f) << "the grid slid under the point";
            EXPECT_NEAR(b.covered.radius, box.covered.radius, 1e-4f);
        }
    // The point lies inside the box it is seen in.
    const glm::vec4 c = box.view_proj * glm::vec4(point, 1.0f);
    EXPECT_TRUE(std::abs(c.x) < 1 && std::abs(c.y) < 1 && c.z > -1 && c.z < 1);
}

TEST(RenderRules, OnlySurfacesLowInTheWorldLieFlat) {
    MeshData unit; // a 1 m box around its origin
    unit.bounds_min = glm::vec3(-0.5f);
    unit.bounds_max = glm::vec3(0.5f);
    const glm::mat4 one(1.0f);
    struct Case {
        const char* what;
        glm::mat4 model;
        bool flat;
    } cases[] = {
        {"a street slab 100 x 0.02 x 8 m", glm::scale(one, {100, 0.02f, 8}), true},
        {"a house 24 x 12 x 26 m", glm::scale(one, {24, 12, 26}), false},
        {"a kerb 0.12 m high", glm::scale(one, {50, 0.12f, 0.3f}), true},
        {"the slab stood upright, a wall", glm::rotate(one, glm::radians(90.0f), {1, 0, 0}) * glm::scale(one, {10, 0.02f, 3}), false},
        {"the slab tilted 45 degrees", glm::rotate(one, glm::radians(45.0f), {0, 0, 1}) * glm::scale(one, {4, 0.02f, 4}), false},
        {"a 1 m box", one, false},
    };
    for (const Case& c : cases) EXPECT_EQ(lies_flat(unit, c.model), c.flat) << c.what;
}

// A headset's eye projection puts the edges of its four angles on the clip edges (also when the
// sides differ), and what the renderer reads back from a view's matrices is what made them.
TEST(RenderRules, AnEyesProjectionMapsItsFourAnglesToTheClipEdges) {
    const float left = -0.80f, right = 0.70f, up = 0.75f, down = -0.60f, near_plane = 0.05f, far_plane = 500.0f;
    const glm::mat4 p = projection_from_fov(left, right, up, down, near_plane, far_plane);
    auto clip = [&](glm::vec3 dir) {
        const glm::vec4 c = p * glm::vec4(dir * 10.0f, 1.0f);
        return glm::vec3(c) / c.w;
    };
    EXPECT_NEAR(clip({std::tan(left), 0, -1}).x, -1.0f, 1e-5f);
    EXPECT_NEAR(clip({std::tan(right), 0, -1}).x, 1.0f, 1e-5f);
    EXPECT_NEAR(clip({0, std::tan(up), -1}).y, 1.0f, 1e-5f);
    EXPECT_NEAR(clip({0, std::tan(down), -1}).y, -1.0f, 1e-5f);
    const glm::vec4 at_near = p * glm::vec4(0, 0, -near_plane, 1), at_far = p * glm::vec4(0, 0, -far_plane, 1);
    EXPECT_NEAR(at_near.z / at_near.w, -1.0f, 1e-4f);
    EXPECT_NEAR(at_far.z / at_far.w, 1.0f, 1e-3f);

    // A symmetric one is glm's perspective.
    const float half = 0.6f;
    const glm::mat4 sym = projection_from_fov(-half * 16 / 9.0f, half * 16 / 9.0f, half, -half, 0.3f, 100.0f);
    const glm::mat4 glm_p = glm::perspective(2.0f * std::atan(std::tan(half)), std::tan(half * 16 / 9.0f) / std::tan(half),
                                             0.3f, 100.0f);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(sym[c][r], glm_p[c][r], 1e-4f) << c << "," << r;

    const glm::mat4 view = glm::lookAt(glm::vec3(3, 1.6f, 2), glm::vec3(3, 1.6f, -8), glm::vec3(0, 1, 0));
    const ViewShape shape = view_shape(view, glm::perspective(glm::radians(60.0f), 1.5f, 0.3f, 1000.0f));
    EXPECT_NEAR(glm::distance(shape.eye, glm::vec3(3, 1.6f, 2)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(shape.forward, glm::vec3(0, 0, -1)), 0.0f, 1e-5f);
    EXPECT_NEAR(shape.fov_y, glm::radians(60.0f), 1e-5f);
    EXPECT_NEAR(shape.aspect, 1.5f, 1e-5f);
    EXPECT_NEAR(shape.near_plane, 0.3f, 1e-4f);
    EXPECT_NEAR(shape.far_plane, 1000.0f, 1.0f);
}

// A pointing ray's bar runs from its start to its end, as thick as asked, whichever way it
// points (straight up and down included); a line of no length draws nothing.
TEST(RenderRules, ARaysBarSpansItsLineAtItsWidth) {
    struct Case {
        glm::vec3 start, end;
    };
    for (const Case& c : {Case{{0, 1, 0}, {0, 1, 5}}, Case{{1, 1.2f, 3}, {-2, 0, 7}}, Case{{0, 0, 0}, {0, 3, 0}},
                          Case{{2, 2, 2}, {2, -1, 2}}}) {
        const glm::mat4 m = ray_bar(c.start, c.end, 0.02f);
        EXPECT_NEAR(glm::distance(glm::vec3(m * glm::vec4(0, 0, -0.5f, 1)), c.start), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::distance(glm::vec3(m * glm::vec4(0, 0, 0.5f, 1)), c.end), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::length(glm::vec3(m[0])), 0.02f, 1e-6f);
        EXPECT_NEAR(glm::length(glm::vec3(m[1])), 0.02f, 1e-6f);
        EXPECT_NEAR(glm::dot(glm::vec3(m[0]), c.end - c.start), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(glm::vec3(m[1]), c.end - c.start), 0.0f, 1e-5f);
        EXPECT_GT(glm::determinant(glm::mat3(m)), 0.0f) << "the bar is mirrored";
    }
    EXPECT_EQ(ray_bar({1, 2, 3}, {1, 2, 3}, 0.02f), glm::mat4(0.0f));
}

} // namespace
} // namespace cw
