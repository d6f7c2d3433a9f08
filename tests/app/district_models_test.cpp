// The district's model files keep what the scenes rely on: each house stands on its footprint from
// the ground up to its walls' height (its collider in the scenes is that box), its solar panels
// lie on its roof, and it stays a few thousand triangles; the shops' boards and the streets'
// nodes are where the scenes hang signs and place the streets.
#include <gtest/gtest.h>

#include <string>

#include "engine/geometry/model_file.h"

namespace cw {
namespace {

const std::string kSource = CITYWALK_SOURCE_DIR;

BakedModel bake(const std::string& file, const std::string& node) {
    ModelFile model;
    std::string why;
    BakedModel out;
    EXPECT_TRUE(read_model_file(kSource + "/assets/models/district/" + file, "models/district/" + file, model, &why))
        << file << ": " << why;
    EXPECT_TRUE(model.problems.empty()) << file << ": " << model.problems.front();
    EXPECT_TRUE(bake_model(model, node, out, &why)) << file << "#" << node << ": " << why;
    return out;
}

TEST(DistrictModels, HousesStandOnTheirFootprintsWithTheirPanelsOnTheRoof) {
    const struct {
        const char* file;
        float x, z, walls; // footprint and wall height
        bool flat;         // a flat roof behind a parapet (else pitched, the ridge 4 m higher)
    } houses[] = {{"haus-1.glb", 24, 26, 12, false},
                  {"haus-2.glb", 28, 30, 16, true},
                  {"haus-3.glb", 24, 30, 10, false},
                  {"haus-4.glb", 28, 30, 14, true}};
    // What may stand out of the walls' box: sills, cornices, boards and a pitched roof's eaves;
    // at the back of a flat-roofed house, balconies.
    const float kProud = 0.7f, kBalconies = 1.1f;
    for (const auto& h : houses) {
        SCOPED_TRACE(h.file);
        const BakedModel house = bake(h.file, "Haus");
        const MeshData& m = house.mesh;
        EXPECT_FLOAT_EQ(m.bounds_min.y, 0.0f) << "the house does not stand on the ground";
        for (int axis : {0, 2}) {
            const float half = (axis == 0 ? h.x : h.z) / 2;
            EXPECT_GE(-m.bounds_min[axis], half);
            EXPECT_GE(m.bounds_max[axis], half);
            EXPECT_LE(-m.bounds_min[axis], half + (axis == 2 && h.flat ? kBalconies : kProud));
            EXPECT_LE(m.bounds_max[axis], half + kProud);
        }
        const float top = h.walls + (h.flat ? 2.0f : 5.1f); // the stair house; the ridge and chimney
        EXPECT_GE(m.bounds_max.y, h.flat ? h.walls : h.walls + 4.0f);
        EXPECT_LE(m.bounds_max.y, top);
        EXPECT_GT(m.triangle_count(), 2000u);
        EXPECT_LT(m.triangle_count(), 20000u) << "a house is a few thousand triangles";

        const MeshData& panels = bake(h.file, "Solardach").mesh;
        EXPECT_GE(panels.bounds_min.y, h.flat ? h.walls - 1.0f : h.walls) << "panels below the roof";
        EXPECT_LE(panels.bounds_max.y, h.flat ? h.walls + 1.5f : h.walls + 4.3f) << "panels above the roof";
        EXPECT_GE(panels.bounds_min.x, -h.x / 2);
        EXPECT_LE(panels.bounds_max.x, h.x / 2);
        EXPECT_GE(panels.bounds_min.z, -h.z / 2 - 0.5f);
        EXPECT_LE(panels.bounds_max.z, h.z / 2 + 0.5f);
    }
}

// The shops' buildings: footprints and heights as the scenes place them, and the pizzeria's board
// right behind where its sign's canvas hangs (6.4 x 1.28 m about 3.2 m up, its face 4.1 m out).
TEST(DistrictModels, ShopsKeepTheirFootprintsAndThePizzeriaItsBoard) {
    const struct {
        const char* file;
        float x, z, height;
    } shops[] = {{"supermarkt.glb", 14, 8, 6}, {"pizzeria.glb", 8, 8, 4}};
    for (const auto& s : shops) {
        SCOPED_TRACE(s.file);
        const MeshData& m = bake(s.file, "Gebaeude").mesh;
        EXPECT_FLOAT_EQ(m.bounds_min.y, 0.0f);
        EXPECT_NEAR(m.bounds_min.x, -s.x / 2, 0.15f);
        EXPECT_NEAR(m.bounds_max.x, s.x / 2, 0.15f);
        EXPECT_NEAR(m.bounds_min.z, -s.z / 2, 0.15f);
        EXPECT_GE(m.bounds_max.y, s.height);
    }
    const BakedModel pizzeria = bake("pizzeria.glb", "Gebaeude");
    int board = -1;
    for (size_t i = 0; i < pizzeria.materials.size(); ++i)
        if (pizzeria.materials[i].name == "Schildtafel") board = static_cast<int>(i);
    ASSERT_GE(board, 0);
    glm::vec3 lo(1e9f), hi(-1e9f);
    const MeshLevel& level = pizzeria.mesh.levels[0];
    for (const MeshPart& part : level.parts) {
        if (static_cast<int>(part.material) != board) continue;
        for (std::uint32_t k = part.first_index; k < part.first_index + part.index_count; ++k) {
            lo = glm::min(lo, pizzeria.mesh.vertices[level.indices[k]].position);
            hi = glm::max(hi, pizzeria.mesh.vertices[level.indices[k]].position);
        }
    }
    EXPECT_NEAR(hi.z, 4.1f, 0.01f) << "the board's face is not where the sign hangs";
    EXPECT_NEAR(lo.x, -3.2f, 0.01f);
    EXPECT_NEAR(hi.x, 3.2f, 0.01f);
    EXPECT_NEAR(lo.y, 2.56f, 0.01f);
    EXPECT_NEAR(hi.y, 3.84f, 0.01f);
}

// Every street node the scene places is in the file, spread over the district round the crossing
// at the origin (x 420..520, z 183..296 in the world).
TEST(DistrictModels, TheStreetsCoverTheDistrictRoundTheCrossing) {
    for (const char* node : {"Rasen", "Fahrbahn", "Gehsteige", "Bordsteine", "Markierungen", "Zebrastreifen",
                             "Tramgleise", "Parkplaetze"}) {
        SCOPED_TRACE(node);
        const MeshData& m = bake("strassen.glb", node).mesh;
        EXPECT_GT(m.triangle_count(), 0u);
        EXPECT_GE(m.bounds_min.x, -50.0f);
        EXPECT_LE(m.bounds_max.x, 50.0f);
        EXPECT_GE(m.bounds_min.z, -57.0f);
        EXPECT_LE(m.bounds_max.z, 56.0f);
        EXPECT_LT(m.bounds_max.y, 0.2f) << "the streets lie flat on the ground";
    }
    const MeshData& grass = bake("strassen.glb", "Rasen").mesh;
    EXPECT_FLOAT_EQ(grass.bounds_min.x, -50.0f);
    EXPECT_FLOAT_EQ(grass.bounds_max.z, 56.0f);
}

} // namespace
} // namespace cw
