// Model files and mesh levels of detail: glTF files written here (binary and JSON with its
// buffer) read into meshes with their nodes' transforms, parts per material and materials; the
// faults a file can have, each one message; levels of detail and flat shading on small meshes;
// scenes naming models for drawing and collision; and every model the game ships.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/reflect.h"
#include "core/world.h"
#include "engine/geometry/mesh_tools.h"
#include "engine/geometry/model_file.h"
#include "engine/geometry/model_store.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"
#include "scene/assets.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A glTF document with one buffer, built accessor by accessor.
struct Gltf {
    // Views record absolute offsets into these bytes, so data is only ever appended; bytes that
    // moved would leave earlier views pointing at the wrong place.
    std::string bin;
    // The two arrays have to exist before the first accessor is built: the helpers push into them
    // and return the new entry's position as its glTF index.
    json doc = {{"asset", {{"version", "2.0"}}}, {"accessors", json::array()}, {"bufferViews", json::array()}};

    // Appends raw bytes as a new buffer view and returns its index. The padding comes first so
    // that each view starts on a 4-byte boundary: after 5 bytes of data the next view begins at
    // offset 8.
    int view(const void* data, size_t bytes) {
        while (bin.size() % 4) bin.push_back('\0');
        // The offset is the buffer's size after padding but before the append; taken later it
        // would point past the data.
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", bytes}});
        bin.append(static_cast<const char*>(data), bytes);
        return static_cast<int>(doc["bufferViews"].size()) - 1;
    }
    // Stores the values as one accessor with a view of its own and returns the accessor's index.
    // The type and comps must agree, because the element count is derived from comps: 12 floats as
    // VEC3 with 3 components make 4 elements.
    int floats(const std::vector<float>& v, const char* type, int comps) {
        const int bv = view(v.data(), v.size() * 4);
        doc["accessors"].push_back({{"bufferView", bv}, {"componentType", 5126}, {"count", v.size() / comps}, {"type", type}});
        return static_cast<int>(doc["accessors"].size()) - 1;
    }
    // Stores 32-bit triangle indices, one accessor element each. The values are not checked
    // against any vertex count, which lets the fault tests write an index that names no vertex.
    int indices(const std::vector<std::uint32_t>& v) {
        const int bv = view(v.data(), v.size() * 4);
        doc["accessors"].push_back({{"bufferView", bv}, {"componentType", 5125}, {"count", v.size()}, {"type", "SCALAR"}});
        return static_cast<int>(doc["accessors"].size()) - 1;
    }
    // A 1 m square in the x-y plane from the origin, facing +z (counter-clockwise seen from +z).
    json square(int material, bool normals = true) {
        // Each call writes its own vertex data, so two squares in one document share no accessors
        // and a test can spoil one of them without touching the other.
        json attributes = {{"POSITION", floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3", 3)},
                           // glTF's v runs from the top: the corner at the origin has v = 1.
                           {"TEXCOORD_0", floats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2", 2)}};
        // Leaving the attribute out altogether is how glTF says a primitive has no normals; the
        // reader then has to supply them.
        if (normals) attributes["NORMAL"] = floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3", 3);
        // Two triangles along the diagonal from corner 0 to corner 2. The first goes (0,0), (1,0),
        // (1,1), a left turn seen from +z, and the second keeps the same sense.
        json p = {{"attributes", attributes}, {"indices", indices({0, 1, 2, 0, 2, 3})}};
        // A negative material writes no key at all, which in glTF means the default material.
        if (material >= 0) p["material"] = material;
        return p;
    }
    // Closes the buffer: pads it and writes its final length. It must follow the last view, since
    // data added afterwards would not be counted. It replaces the whole buffers entry, so anything
    // else stored there has to be set after it.
    void finish() {
        while (bin.size() % 4) bin.push_back('\0');
        doc["buffers"] = json::array({{{"byteLength", bin.size()}}});
    }
    // Writes the binary form: a 12-byte header, then the JSON chunk and the buffer chunk, each
    // behind an 8-byte head of length and type. The buffer carries no uri, which in a GLB means
    // the chunk that follows the JSON.
    void write_glb(const fs::path& file) {
        finish();
        // The text is dumped only after finish() has set the buffer length. GLB chunks are
        // multiples of 4 bytes long, and JSON is filled up with spaces because a parser skips
        // trailing blanks, where zero bytes would be an error.
        std::string text = doc.dump();
        while (text.size() % 4) text.push_back(' ');
        std::ofstream out(file, std::ios::binary);
        auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        // The total counts the header, both chunk heads and both padded bodies: with 400 bytes of
        // text and 152 of buffer it is 12 + 8 + 400 + 8 + 152 = 580.
        u32(0x46546C67), u32(2), u32(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
        u32(static_cast<std::uint32_t>(text.size())), u32(0x4E4F534A), out << text;
        u32(static_cast<std::uint32_t>(bin.size())), u32(0x004E4942), out << bin;
    }
    // Writes the JSON form with its buffer in a second file beside it, so haus.gltf comes with
    // haus.bin. Two .gltf files in one folder need different stems, or the later one overwrites
    // the buffer of the earlier.
    void write_gltf(const fs::path& file) {
        finish();
        const fs::path bin_file = fs::path(file).replace_extension(".bin");
        // Only the file name is stored, because a glTF uri is relative to the document. This has
        // to come after finish(), which rebuilds the buffers entry.
        doc["buffers"][0]["uri"] = bin_file.filename().string();
        // Both streams are temporaries that close at the end of their statement, so the files are
        // complete on disk when the function returns.
        std::ofstream(bin_file, std::ios::binary) << bin;
        std::ofstream(file) << doc.dump(1);
    }
};

// A house and its window: "Haus" (at x = 5) draws a square with material A and one with B; its
// child "Fenster" (2 m up, twice the size) a square with B; "Leer" has no mesh.
Gltf house() {
    Gltf g;
    g.doc["materials"] = {{{"name", "A"}}, {{"name", "B"}}};
    // The primitives name materials by index: mesh 0 uses A and B, mesh 1 uses B again, so B's
    // triangles come from two nodes and have to be gathered into one part.
    g.doc["meshes"] = {{{"primitives", {g.square(0), g.square(1)}}}, {{"primitives", {g.square(1)}}}};
    // Children are indices into this same array, so the order of the nodes matters: 1 is
    // "Fenster".
    g.doc["nodes"] = {{{"name", "Haus"}, {"mesh", 0}, {"translation", {5, 0, 0}}, {"children", {1}}},
                      {{"name", "Fenster"}, {"mesh", 1}, {"translation", {0, 2, 0}}, {"scale", {2, 2, 2}}},
                      {{"name", "Leer"}}};
    // The scene lists roots only. "Fenster" is reached through "Haus"; listed here as well it
    // would be drawn a second time, without its parent's offset.
    g.doc["scenes"] = {{{"nodes", {0, 2}}}};
    g.doc["scene"] = 0;
    return g;
}

// An assets folder of the test's own, removed afterwards.
struct Assets {
    // The process id and the test's name keep runs side by side out of each other's files. The
    // name comes from the running test, so an Assets may only be made inside a test body.
    fs::path root = fs::temp_directory_path() /
                    ("cw_models_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Assets() {
        // Clears what an aborted run with the same process id may have left, so that a test sees
        // only the files it writes itself.
        fs::remove_all(root);
        fs::create_directories(root / "models" / "test");
    }
    ~Assets() {
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The path on disk for what a model reference calls "test/NAME": references are resolved below
    // the models folder of the assets root.
    fs::path model(const std::string& name) const { return root / "models" / "test" / name; }
};

// Compares with an absolute tolerance, meant for values around 1. A failure is reported at these
// lines and not at the caller's, so loops that use it set a SCOPED_TRACE to tell their cases
// apart.
void expect_near(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// The same document goes through both containers and has to give the same results. The house is
// asked for by node, as a whole file and through its child, which shows which transforms are baked
// in each case.
TEST(ModelFiles, NodesBakeTheirTransformsAndPartsFollowTheMaterials) {
    Assets assets;
    house().write_glb(assets.model("haus.glb"));
    house().write_gltf(assets.model("haus.gltf"));
    for (const char* file : {"test/haus.glb", "test/haus.gltf"}) {
        SCOPED_TRACE(file);
        // A fresh world for each file gives a fresh store, so the file count at the end of the
        // loop speaks of this file alone.
        World world;
        world.assets().set_root(assets.root);
        ModelStore& store = ModelStore::of(world);
        std::string error;
        const auto haus = store.get(std::string(file) + "#Haus", &error);
        ASSERT_TRUE(haus) << error;
        // The node's own frame: its translation is left out, its child's scale and offset are in.
        expect_near(haus->mesh.bounds_min, {0, 0, 0});
        // The window's corner (1, 1) is scaled to (2, 2) and moved up by 2, giving (2, 4); the
        // house's own square reaches only (1, 1).
        expect_near(haus->mesh.bounds_max, {2, 4, 0});
        ASSERT_EQ(haus->materials.size(), 2u);
        EXPECT_EQ(haus->materials[0].name, "A");
        EXPECT_EQ(haus->materials[1].name, "B");
        const MeshLevel& full = haus->mesh.levels[0];
        ASSERT_EQ(full.parts.size(), 2u);
        EXPECT_EQ(full.parts[0].material, 0u);
        EXPECT_EQ(full.parts[0].index_count, 6u); // one square of A
        EXPECT_EQ(full.parts[1].material, 1u);
        EXPECT_EQ(full.parts[1].index_count, 12u); // the house's square of B and the window's
        // Parts lie one behind the other in the index list, so B starts where A's 6 indices end.
        EXPECT_EQ(full.parts[1].first_index, 6u);

        const auto whole = store.get(file, &error); // the file's scene, in file coordinates
        ASSERT_TRUE(whole) << error;
        expect_near(whole->mesh.bounds_min, {5, 0, 0});
        // The whole file keeps the root's translation: 2 + 5 = 7 in x, while y stays at 4.
        expect_near(whole->mesh.bounds_max, {7, 4, 0});

        const auto window = store.get(std::string(file) + "#Fenster", &error);
        ASSERT_TRUE(window) << error;
        // Asked for by name, the window loses its own scale and offset too, so its square is back
        // to 1 m.
        expect_near(window->mesh.bounds_max, {1, 1, 0});
        ASSERT_EQ(window->materials.size(), 1u); // slots count the node's own materials
        EXPECT_EQ(window->materials[0].name, "B");
        EXPECT_EQ(window->mesh.triangle_count(), 2u);
        // Records that the corner was found at all; without it the checks inside the loop could be
        // skipped and the test would still pass.
        bool corner = false;
        for (const MeshVertex& v : window->mesh.vertices)
            if (glm::length(v.position) < 1e-6f) {
                corner = true;
                // The corner at the origin was written with v = 1, and the reader turns that into
                // 1 - 1 = 0.
                EXPECT_EQ(v.uv, glm::vec2(0, 0)) << "the engine's v runs from the bottom";
                expect_near(v.normal, {0, 0, 1});
            }
        EXPECT_TRUE(corner);
        // Loaded once and shared.
        EXPECT_EQ(store.get(std::string(file) + "#Haus").get(), haus.get());
        // Three different references, with and without a node, were served from a single read of
        // the file.
        EXPECT_EQ(store.file_count(), 1u);
    }
}

// A primitive without normals gets its faces' normals; a mirroring node turns the winding round
// so that triangles still turn counter-clockwise around their normals.
TEST(ModelFiles, MissingNormalsAreFlatAndAMirroringNodeKeepsTheWinding) {
    // Mirroring in x alone turns the first triangle into (0,0), (-1,0), (-1,1), whose cross
    // product points to -z. Only swapping two of its corners brings it back to +z, the direction
    // both cases expect.
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "plain");
        Gltf g;
        g.doc["meshes"] = {{{"primitives", {g.square(-1, false)}}}};
        g.doc["nodes"] = {{{"name", "N"}, {"mesh", 0}}};
        if (mirrored) g.doc["nodes"][0]["scale"] = {-1, 1, 1};
        g.doc["scenes"] = {{{"nodes", {0}}}};
        Assets assets;
        g.write_gltf(assets.model("n.gltf"));
        ModelFile file;
        std::string error;
        // The first path is where the file lies on disk, the second its name below the assets
        // root; the second is what relative texture paths are resolved against.
        ASSERT_TRUE(read_model_file(assets.model("n.gltf"), "models/test/n.gltf", file, &error)) << error;
        BakedModel baked;
        ASSERT_TRUE(bake_model(file, "", baked, &error)) << error;
        ASSERT_EQ(baked.materials.size(), 1u); // the default material for a primitive without one
        EXPECT_EQ(baked.materials[0].base_color, glm::vec4(1.0f));
        const MeshData& m = baked.mesh;
        const auto& idx = m.levels[0].indices;
        ASSERT_EQ(idx.size(), 6u);
        for (size_t t = 0; t < idx.size(); t += 3) {
            const glm::vec3 a = m.vertices[idx[t]].position, b = m.vertices[idx[t + 1]].position,
                            c = m.vertices[idx[t + 2]].position;
            // The face normal is computed from the corners in index order, so it tests the winding
            // and the stored normals together: if either were flipped alone, the two would
            // disagree.
            const glm::vec3 face = glm::normalize(glm::cross(b - a, c - a));
            for (int k = 0; k < 3; ++k) expect_near(m.vertices[idx[t + k]].normal, face);
            expect_near(face, {0, 0, 1});
        }
    }
}

// Every fault is one message that says what is wrong; asking again repeats it without reading
// the file again.
TEST(ModelFiles, BrokenFilesAndReferencesSayWhatIsWrong) {
    // Each broken file below carries one fault in an otherwise valid document, so the message can
    // be tied to that fault.
    Assets assets;
    house().write_glb(assets.model("haus.glb"));
    // The text stops after a comma, inside the outer object, so the JSON parser itself has to
    // fail.
    std::ofstream(assets.model("kaputt.gltf")) << "{ \"asset\": {\"version\": \"2.0\"}, ";
    {
        Gltf g;
        json p = g.square(-1);
        // The square has vertices 0 to 3, so index 7 names none. The new accessor replaces the
        // primitive's reference; the old index data stays in the buffer unused.
        p["indices"] = g.indices({0, 1, 7});
        g.doc["meshes"] = {{{"primitives", {p}}}};
        g.doc["nodes"] = {{{"name", "N"}, {"mesh", 0}}};
        g.write_glb(assets.model("index.glb"));
    }
    {
        Gltf g;
        json p = g.square(-1);
        // 400 positions of 12 bytes would take 4800 bytes, where the view holds 48. The change is
        // made in the document, not in the primitive, which only carries the accessor's index.
        g.doc["accessors"][p["attributes"]["POSITION"].get<int>()]["count"] = 400;
        g.doc["meshes"] = {{{"primitives", {p}}}};
        g.doc["nodes"] = {{{"name", "N"}, {"mesh", 0}}};
        g.write_glb(assets.model("kurz.glb"));
    }
    {
        // A transform that takes a vertex past the largest float (the fuzzer's first find).
        Gltf g;
        g.doc["meshes"] = {{{"primitives", {g.square(-1)}}}};
        // 3e38 still fits a float, whose largest value is about 3.4e38, so each number is legal by
        // itself. Only the corner at x = 1 overflows: 1 * 3e38 + 3e38 = 6e38.
        g.doc["nodes"] = {{{"name", "N"}, {"mesh", 0}, {"translation", {3e38, 0, 0}}, {"scale", {3e38, 1, 1}}}};
        g.write_glb(assets.model("weit.glb"));
    }
    struct Case {
        const char* reference;
        const char* says;
    };
    // The texts are fragments to be found in the message, not whole messages. The cases cover
    // files that cannot be read, nodes that cannot be baked and references turned down for their
    // form.
    const Case cases[] = {
        {"test/fehlt.glb#Haus", "no such file"},
        {"test/kaputt.gltf", "kaputt.gltf: "},
        {"test/haus.glb#Dach", "no node \"Dach\""},
        {"test/haus.glb#Leer", "node \"Leer\" holds no triangles"},
        {"test/index.glb", "names no vertex"},
        {"test/kurz.glb", "reaches past its buffer"},
        {"test/weit.glb", "node \"N\" moves a vertex to no finite place"},
        {"test/haus.obj", "is no model reference"},
        {"../haus.glb", "is not a name under the assets folder"},
    };
    // One world serves all cases, so a failed reference must not disturb the ones after it, among
    // them the two that use the intact haus.glb.
    World world;
    world.assets().set_root(assets.root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        std::string error;
        EXPECT_FALSE(ModelStore::of(world).get(c.reference, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        std::string again;
        EXPECT_FALSE(ModelStore::of(world).get(c.reference, &again));
        EXPECT_EQ(again, error);
    }
    std::string error;
    EXPECT_FALSE(ModelStore::of(world).get("test/kaputt.gltf", &error));
    EXPECT_GT(error.size(), std::string("kaputt.gltf: ").size()) << "the reader's own message follows";
}

// glTF materials as engine materials: colours from linear to sRGB, the texture relative to the
// model file, emission, surface floats, alpha modes and sides.
TEST(ModelFiles, MaterialsBecomeEngineMaterials) {
    Assets assets;
    fs::create_directories(assets.root / "textures" / "fam");
    // The source path is relative to the working directory, so the tests have to be started where
    // the game's assets folder lies. A real picture is needed because the texture is loaded
    // further down.
    fs::copy_file("assets/textures/handlauf.png", assets.root / "textures" / "fam" / "ziegel.png");
    Gltf g;
    // The first material sets every property the test follows, the second leaves most of them out,
    // so the glTF defaults are covered as well.
    g.doc["materials"] = {
        {{"name", "Ziegel"},
         {"pbrMetallicRoughness",
          {{"baseColorFactor", {0.5, 0.2140, 0, 0.5}}, {"baseColorTexture", {{"index", 0}}}, {"roughnessFactor", 0.25},
           {"metallicFactor", 0.5}}},
         {"emissiveFactor", {1, 0, 0}},
         {"alphaMode", "BLEND"},
         {"doubleSided", true}},
        {{"name", "Gitter"}, {"alphaMode", "MASK"}, {"alphaCutoff", 0.3}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 1}}}}}},
    };
    // Only four bytes go into the view, without the string's terminator. They are no complete
    // picture and need not be: the test expects an embedded texture to be reported, not used.
    const char png[] = "\x89PNG";
    const int embedded = g.view(png, 4);
    // From models/test, two steps up lead to the assets root, so the first uri becomes
    // textures/fam/ziegel.png in the engine's naming.
    g.doc["images"] = {{{"uri", "../../textures/fam/ziegel.png"}}, {{"bufferView", embedded}, {"mimeType", "image/png"}}};
    g.doc["textures"] = {{{"source", 0}}, {{"source", 1}}};
    g.doc["meshes"] = {{{"primitives", {g.square(0), g.square(1)}}}};
    g.doc["nodes"] = {{{"name", "N"}, {"mesh", 0}}};
    g.write_glb(assets.model("wand.glb"));

    ModelFile file;
    std::string error;
    ASSERT_TRUE(read_model_file(assets.model("wand.glb"), "models/test/wand.glb", file, &error)) << error;
    ASSERT_EQ(file.materials.size(), 2u);
    EXPECT_EQ(file.materials[0].base_color_texture, "textures/fam/ziegel.png");
    EXPECT_EQ(file.materials[1].base_color_texture, "");
    // An embedded texture is a problem, not a failure: reading still succeeds, the texture's name
    // stays blank, and the first material adds no problem of its own.
    ASSERT_EQ(file.problems.size(), 1u);
    EXPECT_NE(file.problems[0].find("material \"Gitter\": its texture is embedded"), std::string::npos) << file.problems[0];

    std::string problem;
    const auto brick = material_from_model(file.materials[0], assets.root, "wand", &problem);
    EXPECT_EQ(problem, "");
    // The sRGB curve applied to linear 0.5 gives 1.055 * 0.5^(1/2.4) - 0.055 = 0.7354. Green runs
    // the same way, 0.2140 to 0.5, and 0 stays 0.
    EXPECT_NEAR(brick->color.r, 0.7354f, 1e-3f);
    EXPECT_NEAR(brick->color.g, 0.5f, 1e-3f);
    EXPECT_NEAR(brick->color.b, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(brick->color.a, 0.5f); // alpha is no colour: it stays linear
    ASSERT_TRUE(brick->texture("_MainTex"));
    EXPECT_EQ(brick->texture("_MainTex")->name, "textures/fam/ziegel.png");
    EXPECT_GT(brick->texture("_MainTex")->width, 0);
    EXPECT_NEAR(brick->emissionColor.r, 1.0f, 1e-5f);
    EXPECT_EQ(brick->emissionColor.g, 0.0f);
    EXPECT_TRUE(brick->is_keyword_enabled("_EMISSION"));
    // Glossiness is the opposite of glTF's roughness: 1 - 0.25 = 0.75. Metallic is taken over as
    // it is.
    EXPECT_FLOAT_EQ(brick->get_float("_Glossiness"), 0.75f);
    EXPECT_FLOAT_EQ(brick->get_float("_Metallic"), 0.5f);
    EXPECT_TRUE(brick->is_keyword_enabled("_ALPHABLEND_ON"));
    EXPECT_FALSE(brick->is_keyword_enabled("_ALPHATEST_ON"));
    // Whether the value is set is asked separately, because the single-sided material below is
    // told apart by having no _Cull at all.
    EXPECT_TRUE(brick->has_float("_Cull"));
    EXPECT_FLOAT_EQ(brick->get_float("_Cull"), 0.0f);

    const auto grid = material_from_model(file.materials[1], assets.root, "wand", &problem);
    EXPECT_TRUE(grid->is_keyword_enabled("_ALPHATEST_ON"));
    EXPECT_FLOAT_EQ(grid->get_float("_Cutoff"), 0.3f);
    // The second material names no emissive factor; glTF's default is black, so the keyword has to
    // stay off.
    EXPECT_FALSE(grid->is_keyword_enabled("_EMISSION"));
    EXPECT_FALSE(grid->has_float("_Cull")); // single-sided
    EXPECT_FLOAT_EQ(grid->get_float("_Glossiness"), 0.0f); // glTF's default roughness is 1

    // A copy with only the texture's name changed. The material is still made, just without its
    // texture, and the reason comes back in the problem text.
    ModelMaterial missing = file.materials[0];
    missing.base_color_texture = "textures/fam/fehlt.png";
    const auto without = material_from_model(missing, assets.root, "wand", &problem);
    EXPECT_FALSE(without->texture("_MainTex"));
    EXPECT_NE(problem.find("textures/fam/fehlt.png"), std::string::npos) << problem;
}

// A smooth surface of two parts: a bumpy 40 x 40 grid, its left half material 0, its right half 1.
MeshData bumpy_grid(int n = 40) {
    MeshData m;
    // (n + 1) * (n + 1) vertices, row by row: 41 * 41 = 1681 for the default. Neighbouring cells
    // share them, which makes the surface smooth.
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = float(i) / n, z = float(j) / n;
            const float y = 0.05f * std::sin(6.0f * x) * std::cos(5.0f * z);
            // The normals point straight up and do not follow the bumps; the flat shading test
            // computes its own from the triangles.
            m.vertices.push_back({{x, y, z}, {0, 1, 0}, {x, z}});
        }
    MeshLevel level;
    // Cells are visited row by row and so alternate between the halves; collecting them apart lets
    // each part become one unbroken run of indices.
    std::vector<std::uint32_t> halves[2];
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // The cell's corners: for the first cell with n = 40 they are 0, 1, 41 and 42. The
            // order a, c, b turns counter-clockwise seen from above, matching the upward normal.
            const std::uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            halves[i < n / 2 ? 0 : 1].insert(halves[i < n / 2 ? 0 : 1].end(), {a, c, b, b, c, d});
        }
    for (std::uint32_t k = 0; k < 2; ++k) {
        // The part's first index is the list's length before its own indices are added, so this
        // has to stay ahead of the insert. With n = 40 the parts are 0 to 4799 and 4800 to 9599.
        level.parts.push_back({static_cast<std::uint32_t>(level.indices.size()), static_cast<std::uint32_t>(halves[k].size()), k});
        level.indices.insert(level.indices.end(), halves[k].begin(), halves[k].end());
    }
    m.levels.push_back(std::move(level));
    compute_bounds(m);
    return m;
}

// A world that never draws loads its models with level 0 alone; once it draws, they get theirs.
TEST(MeshLevels, MadeWhereTheWorldDrawsAndWhenItStartsTo) {
    // The grid is written out as a file because the store decides about levels when it loads or
    // when the switch changes, not when a mesh is built by hand.
    const MeshData grid = bumpy_grid();
    Gltf g;
    std::vector<float> pos, nrm;
    for (const MeshVertex& v : grid.vertices)
        pos.insert(pos.end(), {v.position.x, v.position.y, v.position.z}), nrm.insert(nrm.end(), {0, 1, 0});
    g.doc["meshes"] = {{{"primitives",
                         {{{"attributes", {{"POSITION", g.floats(pos, "VEC3", 3)}, {"NORMAL", g.floats(nrm, "VEC3", 3)}}},
                           {"indices", g.indices(grid.levels[0].indices)}}}}}};
    g.doc["nodes"] = {{{"name", "Gitter"}, {"mesh", 0}}};
    Assets assets;
    g.write_glb(assets.model("gitter.glb"));
    World world;
    world.assets().set_root(assets.root);
    ModelStore& store = ModelStore::of(world);
    // Switched off before the first request, so the model is loaded without further levels.
    store.set_levels_of_detail(false);
    const auto model = store.get("test/gitter.glb#Gitter");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->mesh.levels.size(), 1u);
    EXPECT_EQ(model->mesh.triangle_count(), grid.triangle_count());
    store.set_levels_of_detail(true);
    // The pointer was obtained before the switch, so the levels are added to the model already
    // handed out; holders need not ask again.
    EXPECT_EQ(model->mesh.levels.size(), 3u);
    // Without an argument the count is that of level 0, which must not change when the coarser
    // levels are added.
    EXPECT_EQ(model->mesh.triangle_count(), grid.triangle_count());
    EXPECT_EQ(store.get("test/gitter.glb#Gitter"), model);
}

TEST(MeshLevels, FewerTrianglesPerLevelWithPartsAndBoundsKept) {
    MeshData m = bumpy_grid();
    // 40 * 40 cells of two triangles, 3200 in all, so the limits below are 1600 and 800, well
    // above the aimed-for 1280 and 480.
    const size_t full = m.triangle_count();
    prepare_for_drawing(m);
    ASSERT_EQ(m.triangle_count(0), full);
    ASSERT_EQ(m.levels.size(), 3u);
    EXPECT_LE(m.triangle_count(1), full / 2) << "about 40 %";
    EXPECT_LE(m.triangle_count(2), full / 4) << "about 15 %";
    // The full level's bounds are the measure for every other level and, at the end, for the
    // mesh's own bounds.
    glm::vec3 lo0, hi0;
    ASSERT_TRUE(level_bounds(m, 0, lo0, hi0));
    // Two per cent of the grid's 1 m side, plus a little for rounding: a coarser level may pull
    // its edge in by that much.
    const float tolerance = 0.02f * 1.0f + 1e-6f;
    for (size_t l = 0; l < m.levels.size(); ++l) {
        SCOPED_TRACE(l);
        const MeshLevel& level = m.levels[l];
        ASSERT_EQ(level.parts.size(), 2u);
        // Follows where the next part has to start. Together with the final comparison it shows
        // that the parts cover the level's indices without gap or overlap.
        std::uint32_t next = 0;
        for (std::uint32_t k = 0; k < 2; ++k) {
            EXPECT_EQ(level.parts[k].material, k);
            EXPECT_EQ(level.parts[k].first_index, next);
            EXPECT_GT(level.parts[k].index_count, 0u);
            next += level.parts[k].index_count;
        }
        EXPECT_EQ(next, level.indices.size());
        // All levels index the same vertex array. This stops the test at a bad index, because the
        // loop over the left half reads vertices through these indices.
        for (std::uint32_t i : level.indices) ASSERT_LT(i, m.vertices.size());
        glm::vec3 lo, hi;
        ASSERT_TRUE(level_bounds(m, l, lo, hi));
        EXPECT_LE(glm::length(lo - lo0), tolerance);
        EXPECT_LE(glm::length(hi - hi0), tolerance);
        // The left half's triangles stay on the left.
        for (size_t t = level.parts[0].first_index; t < level.parts[0].first_index + level.parts[0].index_count; ++t)
            EXPECT_LE(m.vertices[level.indices[t]].position.x, 0.5f + 1e-6f);
        // Levels go from fine to coarse, so the screen height down to which each is used must not
        // grow from one to the next.
        if (l + 1 < m.levels.size()) {
            EXPECT_GT(level.min_screen_height, 0.0f);
            EXPECT_GE(level.min_screen_height, m.levels[l + 1].min_screen_height);
        }
    }
    // The last level has no lower limit, so some level fits however small the mesh appears.
    EXPECT_EQ(m.levels.back().min_screen_height, 0.0f);
    expect_near(m.bounds_min, lo0);
    expect_near(m.bounds_max, hi0);
}

// A mesh that cannot lose triangles without changing its shape keeps only its full level.
TEST(MeshLevels, ABoxKeepsOneLevel) {
    MeshData box = primitive_geometry(PrimitiveMesh::Box);
    prepare_for_drawing(box);
    EXPECT_EQ(box.levels.size(), 1u);
    // Six faces of two triangles.
    EXPECT_EQ(box.triangle_count(), 12u);
    EXPECT_EQ(box.levels[0].min_screen_height, 0.0f);
}

TEST(MeshLevels, FlatShadingSplitsVerticesAndWeldingJoinsThemAgain) {
    MeshData sphere = bumpy_grid(8);
    generate_lods(sphere);
    const MeshData flat = flat_shaded(sphere);
    ASSERT_EQ(flat.levels.size(), sphere.levels.size());
    // Sums the corners of all levels, because flat vertices are not shared between levels either:
    // a normal that suits one triangle is wrong for any other that faces elsewhere.
    size_t corners = 0;
    for (size_t l = 0; l < flat.levels.size(); ++l) {
        EXPECT_EQ(flat.triangle_count(l), sphere.triangle_count(l));
        ASSERT_EQ(flat.levels[l].parts.size(), sphere.levels[l].parts.size());
        for (size_t k = 0; k < flat.levels[l].parts.size(); ++k) {
            EXPECT_EQ(flat.levels[l].parts[k].material, sphere.levels[l].parts[k].material);
            EXPECT_EQ(flat.levels[l].parts[k].index_count, sphere.levels[l].parts[k].index_count);
        }
        const auto& idx = flat.levels[l].indices;
        corners += idx.size();
        for (size_t t = 0; t < idx.size(); t += 3) {
            // The corners are read in index order, so the computed face also shows that splitting
            // the vertices kept the winding.
            const MeshVertex &a = flat.vertices[idx[t]], &b = flat.vertices[idx[t + 1]], &c = flat.vertices[idx[t + 2]];
            const glm::vec3 face = glm::normalize(glm::cross(b.position - a.position, c.position - a.position));
            for (const MeshVertex* v : {&a, &b, &c}) {
                expect_near(v->normal, face);
                EXPECT_NEAR(glm::length(v->normal), 1.0f, 1e-5f);
            }
        }
    }
    EXPECT_EQ(flat.vertices.size(), corners) << "every corner of every triangle its own vertex";

    // A box's corners one per triangle corner, welded: its 24 corners again (4 per face).
    const MeshData cube = primitive_geometry(PrimitiveMesh::Box);
    std::vector<MeshVertex> soup;
    std::vector<std::uint32_t> order;
    // The index is taken before the vertex is added, so it names the new vertex; the order comes
    // out as 0 to 35, with nothing shared.
    for (std::uint32_t i : cube.levels[0].indices) order.push_back(static_cast<std::uint32_t>(soup.size())), soup.push_back(cube.vertices[i]);
    MeshData box = single_part_mesh(soup, order);
    EXPECT_EQ(box.vertices.size(), 36u);
    // Vertices join only where they agree in more than position: the box has 8 places, but three
    // faces with different normals meet at each, which leaves 8 * 3 = 24.
    weld_vertices(box);
    EXPECT_EQ(box.vertices.size(), 24u);
    EXPECT_EQ(box.triangle_count(), 12u);
}

// Scenes name models for drawing and collision; a missing model is one error line naming file,
// object, component and field, its object draws and collides with nothing, the rest loads.
TEST(ModelScenes, RenderersAndCollidersUseModelsAndAMissingOneIsOneLine) {
    Assets assets;
    house().write_glb(assets.model("haus.glb"));
    fixture::SceneWorld w;
    // The root has to be set before the scene is opened, since opening it loads the models its
    // components name.
    w.world.assets().set_root(assets.root);
    w.folder.scene("S", R"({"objects": [
        {"name": "Haus", "position": [10, 0, 0], "components": [
            {"type": "MeshRenderer", "mesh": "test/haus.glb#Haus"}, {"type": "MeshCollider"}]},
        {"name": "Bemalt", "components": [
            {"type": "MeshRenderer", "mesh": "test/haus.glb#Haus", "materials": [{"color": [0, 1, 0, 1]}]}]},
        {"name": "Halb", "components": [
            {"type": "MeshRenderer", "mesh": "test/haus.glb#Haus", "materials": [null, {"color": [0, 0, 1, 1]}]}]},
        {"name": "Kaputt", "components": [{"type": "MeshRenderer", "mesh": "test/fehlt.glb#Haus"}]},
        {"name": "Kiste", "components": [{"type": "MeshRenderer", "mesh": "box"}]}]})")
        .build({"S"});
    ASSERT_TRUE(w.open("S"));
    // Errors and warnings are counted together, so the missing model must not cause a follow-up
    // warning elsewhere, for instance from the renderer that has no mesh.
    ASSERT_EQ(w.logs.count(LogLevel::error) + w.logs.count(LogLevel::warning), 1u);
    EXPECT_TRUE(w.logs.contains("S.json: object \"/Kaputt\", component MeshRenderer, field \"mesh\": model "
                                "\"test/fehlt.glb#Haus\": "))
        << w.logs.lines().front().text;
    EXPECT_TRUE(w.logs.contains("no such file"));

    auto* haus = w.at<MeshRenderer>("/Haus");
    ASSERT_TRUE(haus && haus->mesh_data());
    // Three squares of two triangles: two from the house, one from its window.
    EXPECT_EQ(haus->mesh_data()->triangle_count(), 6u);
    ASSERT_EQ(haus->drawn_slot_count(), 2u);
    ASSERT_TRUE(haus->drawn_material(0) && haus->drawn_material(1));
    EXPECT_NE(haus->drawn_material(0)->label().find("(A)"), std::string::npos) << haus->drawn_material(0)->label();
    auto* painted = w.at<MeshRenderer>("/Bemalt");
    EXPECT_EQ(painted->drawn_material(0)->color, Color(0, 1, 0, 1)) << "the scene's entry overrides slot 0";
    // Pointers are compared, not colours: the renderers use the very same material object, so a
    // change to it would show on both.
    EXPECT_EQ(painted->drawn_material(1), haus->drawn_material(1)) << "the model's own for the rest, shared";
    EXPECT_EQ(painted->mesh_data(), haus->mesh_data());
    auto* half = w.at<MeshRenderer>("/Halb");
    EXPECT_EQ(half->drawn_material(0), haus->drawn_material(0)) << "a null entry keeps the model's own";
    EXPECT_EQ(half->drawn_material(1)->color, Color(0, 0, 1, 1));

    // A renderer's own instance of a model's material (a lamp switching its glow): made on the
    // first ask, drawn from then on, no other renderer touched.
    Material* model_a = haus->drawn_material(0);
    Material* model_b = haus->drawn_material(1);
    ASSERT_EQ(haus->shared_materials(), (std::vector<Material*>{model_a, model_b}));
    Material* own = haus->material_at(1);
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->is_instance());
    EXPECT_NE(own->label().find("(B) (Instance)"), std::string::npos) << own->label();
    // Changing the instance's colour proves the separation: the model's material must not turn red
    // with it.
    own->set_color(Color(1, 0, 0, 1));
    EXPECT_EQ(haus->drawn_material(1), own);
    EXPECT_EQ(haus->drawn_material(0), model_a);
    EXPECT_EQ(painted->drawn_material(1), model_b) << "the other renderers keep the model's own";
    EXPECT_NE(model_b->color, Color(1, 0, 0, 1));
    EXPECT_EQ(haus->materials().size(), 2u);

    auto* broken = w.at<MeshRenderer>("/Kaputt");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->mesh_data(), nullptr);
    const TypeInfo* type = w.world.types().find("MeshRenderer");
    // The field still prints the reference as the scene wrote it although loading failed, so the
    // name is not lost with the mesh.
    EXPECT_EQ(print_field(*type, *broken, "mesh", nullptr), "test/fehlt.glb#Haus");
    EXPECT_EQ(print_field(*type, *w.at<MeshRenderer>("/Kiste"), "mesh", nullptr), "box");
    EXPECT_EQ(w.at<MeshRenderer>("/Kiste")->mesh, PrimitiveMesh::Box);
    // Code names a model as a scene does.
    auto* kiste = w.at<MeshRenderer>("/Kiste");
    std::string error;
    ASSERT_TRUE(kiste->set_model("test/haus.glb#Fenster", &error)) << error;
    EXPECT_EQ(kiste->mesh_data()->triangle_count(), 2u);
    // A failed change does not keep the window set just before: the renderer ends up with no mesh.
    EXPECT_FALSE(kiste->set_model("test/haus.glb#Dach", &error));
    EXPECT_NE(error.find("no node \"Dach\""), std::string::npos) << error;
    EXPECT_EQ(kiste->mesh_data(), nullptr);
    // "box" is fine as a scene's mesh field but not here: set_model takes model files only, not
    // the built-in shapes.
    EXPECT_FALSE(kiste->set_model("box", &error));
    EXPECT_NE(error.find("is no model reference"), std::string::npos) << error;

    // The collider takes the renderer's model: the house's square of A at x 10..11, facing +z.
    RaycastHit hit;
    // The object stands at x = 10 and the node's own translation of 5 is left out, so the square
    // spans 10 to 11. The ray starts at z = 5 and meets the plane z = 0 after 5 m.
    ASSERT_TRUE(w.world.physics().raycast({10.5f, 0.5f, 5}, {0, 0, -1}, hit));
    EXPECT_NEAR(hit.distance, 5.0f, 0.02f);
    // The model ends at x = 12, where the window's right edge is, so a ray at 12.5 passes it.
    EXPECT_FALSE(w.world.physics().raycast({12.5f, 0.5f, 5}, {0, 0, -1}, hit));
    // The window, 2 m up and twice the size.
    ASSERT_TRUE(w.world.physics().raycast({11.5f, 3.5f, 5}, {0, 0, -1}, hit));
}

TEST(ModelScenes, AColliderNamingAMissingModelIsOneLineAndCollidesWithNothing) {
    Assets assets;
    fixture::SceneWorld w;
    w.world.assets().set_root(assets.root);
    w.folder.scene("S", R"({"objects": [
        {"name": "Wand", "components": [{"type": "MeshCollider", "mesh": "test/fehlt.glb"}]},
        {"name": "Boden", "position": [0, -1, 0], "components": [{"type": "BoxCollider"}]}]})")
        .build({"S"});
    ASSERT_TRUE(w.open("S"));
    // Runs the world for two frames before counting, so a message repeated in each frame would
    // show up as more than one line.
    w.frames(2);
    ASSERT_EQ(w.logs.count(LogLevel::error) + w.logs.count(LogLevel::warning), 1u) << w.logs.lines().front().text;
    EXPECT_TRUE(w.logs.contains("S.json: object \"/Wand\", component MeshCollider, field \"mesh\": model "
                                "\"test/fehlt.glb\": "));
    RaycastHit hit;
    // 5.2 m from y = 5 ends at y = -0.2, short of the floor, so a hit here could only come from
    // the wall. The second ray has no such limit and goes on to the floor.
    EXPECT_FALSE(w.world.physics().raycast({0, 5, 0}, {0, -1, 0}, hit, 5.2f)) << "nothing where the wall would be";
    EXPECT_TRUE(w.world.physics().raycast({0, 5, 0}, {0, -1, 0}, hit)) << "the floor below is there";
}

// Every model the game ships reads, bakes (the whole file and each named node) and has drawable
// meshes: triangles, finite positions inside the bounds, unit normals, parts that cover each
// level with material slots in range.
TEST(ShippedModels, EveryModelFileLoadsAndIsDrawable) {
    World world;
    world.assets().set_root("assets");
    // Counts what was tested; a folder without models would otherwise pass without checking
    // anything.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator("assets/models")) {
        const std::string ext = entry.path().extension().string();
        // Other files in the folder, such as a .gltf's separate buffer, are passed over: they are
        // read through the document that names them.
        if (ext != ".glb" && ext != ".gltf") continue;
        ++files;
        // Forward slashes on every platform, as model references are written.
        const std::string rel = fs::relative(entry.path(), "assets/models").generic_string();
        SCOPED_TRACE(rel);
        std::string error;
        const auto model = ModelStore::of(world).get(rel, &error);
        ASSERT_TRUE(model) << error;
        const MeshData& m = model->mesh;
        ASSERT_FALSE(m.levels.empty());
        EXPECT_GT(m.triangle_count(), 0u);
        for (const MeshVertex& v : m.vertices) {
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.position.z));
            // The small margin allows for rounding between baking the vertices and taking their
            // bounds.
            ASSERT_TRUE(glm::all(glm::greaterThanEqual(v.position, m.bounds_min - 1e-4f)) &&
                        glm::all(glm::lessThanEqual(v.position, m.bounds_max + 1e-4f)));
            ASSERT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
            ASSERT_TRUE(std::isfinite(v.uv.x) && std::isfinite(v.uv.y));
        }
        for (size_t l = 0; l < m.levels.size(); ++l) {
            const MeshLevel& level = m.levels[l];
            // Each part has to begin where the one before ended, and the last has to end with the
            // index list; a gap would leave triangles undrawn, an overlap would draw some twice.
            std::uint32_t covered = 0;
            for (const MeshPart& p : level.parts) {
                EXPECT_LT(p.material, model->materials.size());
                EXPECT_EQ(p.first_index, covered);
                covered += p.index_count;
            }
            EXPECT_EQ(covered, level.indices.size());
            for (std::uint32_t i : level.indices) ASSERT_LT(i, m.vertices.size());
            // A coarser level that saves no triangles has no reason to exist, so each must have
            // strictly fewer than the one before.
            if (l > 0) EXPECT_LT(m.triangle_count(l), m.triangle_count(l - 1));
        }
        // Each named node bakes on its own (what scenes name as FILE#Node).
        ModelFile file;
        // Read a second time outside the store, because the node list and the problems found while
        // reading are checked on the ModelFile itself.
        ASSERT_TRUE(read_model_file(entry.path(), "models/" + rel, file, &error)) << error;
        // The message is built only when the check fails, so front() is never called on an empty
        // list.
        EXPECT_TRUE(file.problems.empty()) << file.problems.front();
        for (const ModelNode& n : file.nodes) {
            // Nodes without a name cannot be referred to, and those without a mesh of their own,
            // such as plain groups, are not required to hold triangles.
            if (n.name.empty() || n.mesh < 0) continue;
            BakedModel baked;
            EXPECT_TRUE(bake_model(file, n.name, baked, &error)) << n.name << ": " << error;
        }
    }
    EXPECT_GT(files, 0u) << "no model files under assets/models";
}

} // namespace
} // namespace cw
