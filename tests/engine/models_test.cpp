// Engine models: camera projection (behind the camera too) and the main camera, materials shared and
// per renderer, keywords and texture offsets, inline and bad materials in scene files, the sky, the
// animator's no-restart rule and bools, PNG sizes and the cursor hotspot, and the first-person
// controller's walking against a wall and mouse look with its switches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/reflect.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/animation.h"
#include "engine/render/images.h"
#include "engine/render/rendering.h"
#include "packages/first_person/first_person.h"

namespace cw {
namespace {

using ::testing::ElementsAre;

// A fresh folder for asset files, removed with the fixture.
class TempFolder {
public:
    // The folder's name joins the process id with the name of the running test, so test processes
    // running side by side don't share files. Outside a running test the info pointer is null and
    // the process id alone has to do.
    TempFolder() {
        std::string name = "cw_models_" + std::to_string(::getpid());
        if (auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
            name += std::string("_") + info->test_suite_name() + "_" + info->name();
        dir_ = std::filesystem::temp_directory_path() / name;
        // A folder of the same name can be left from a run that ended before its destructor, so it
        // is cleared first; otherwise a test that expects a missing file could find an old one.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~TempFolder() {
        std::error_code ec;
        // The overload with an error code reports a failed removal through ec instead of throwing;
        // an exception leaving a destructor would end the whole test program.
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& path() const { return dir_; }
    void write(const std::string& file, const std::string& bytes) const {
        // Names may contain folders, as "materials/lamp.json" does, and a stream can't create
        // them, so the parent is made first. Binary mode keeps the PNG bytes as they are, and the
        // temporary stream closes at the end of the statement, so the file is complete on return.
        std::filesystem::create_directories((dir_ / file).parent_path());
        std::ofstream(dir_ / file, std::ios::binary) << bytes;
    }

private:
    std::filesystem::path dir_;
};

// A complete PNG: 8-bit grey, every row filter 0, the pixels in one stored (uncompressed) deflate
// block, with correct chunk CRCs and the zlib checksum.
std::string tiny_png(std::uint32_t width, std::uint32_t height) {
    // Appends the value with its highest byte first, the order PNG uses for lengths, sizes and
    // CRCs and zlib for its checksum. 33 becomes the bytes 00 00 00 21.
    auto be32 = [](std::string& s, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
    };
    // The CRC-32 that PNG asks for, worked out bit by bit without a table: start with all bits
    // set, shift right and mix in the reflected polynomial whenever a 1 falls out, and invert at
    // the end. The bytes are read as unsigned so that values from 0x80 up are not sign-extended.
    auto crc32 = [](const std::string& bytes) {
        std::uint32_t c = 0xffffffffu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xffffffffu;
    };
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        // The length counts the data alone, while the CRC covers the type and the data together. A
        // reader that checks chunks refuses the file if the two are mixed up.
        be32(out, static_cast<std::uint32_t>(data.size()));
        const std::string body = std::string(type) + data;
        out += body;
        be32(out, crc32(body));
    };
    std::string raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw += '\0'; // filter: none
        // A pattern that differs between neighbouring pixels, cut to one byte. Together with the
        // filter byte a row takes width + 1 bytes, so a 33 x 20 image gives 20 * 34 = 680 bytes.
        for (std::uint32_t x = 0; x < width; ++x) raw += static_cast<char>((x * 7 + y * 13) & 0xff);
    }
    std::string z = "\x78\x01";
    z += '\x01'; // the last block, stored
    // A stored block has a 16-bit length, so height * (width + 1) must stay at or below 65535. The
    // length goes in low byte first, followed by its complement: 680 is 0x02a8, which gives a8 02
    // and then 57 fd.
    const auto len = static_cast<std::uint16_t>(raw.size());
    z += static_cast<char>(len & 0xff), z += static_cast<char>(len >> 8);
    z += static_cast<char>(~len & 0xff), z += static_cast<char>((~len >> 8) & 0xff);
    z += raw;
    // The Adler-32 checksum of the uncompressed bytes. a has to be updated before b, because b
    // sums the new values of a. Unlike the block length above, the result is stored high byte
    // first, with b in the upper half.
    std::uint32_t a = 1, b = 0;
    for (unsigned char ch : raw) a = (a + ch) % 65521, b = (b + a) % 65521;
    be32(z, (b << 16) | a);

    std::string ihdr;
    be32(ihdr, width), be32(ihdr, height);
    // The explicit length of 5 is needed because the literal contains zero bytes; without it the
    // string would end after the first byte and the header chunk would be four bytes short.
    ihdr += std::string("\x08\x00\x00\x00\x00", 5); // depth 8, grey, deflate, filter 0, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

// Compares axis by axis with EXPECT, so a miss on x still lets y and z report. The default
// tolerance of a thousandth suits positions in metres; the pixel checks pass a wider one.
void expect_vec3_near(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

class ModelsTest : public ::testing::Test {
protected:
    ModelsTest() {
        log::set_stdout_enabled(false);
        // The clock is fixed at the same 1/72 s that frames() passes to step(), so frame counts
        // turn exactly into time: 36 frames are half a second, 72 are one. The walking distances
        // and animator times below rest on this.
        world.clock().set_fixed_frame_time(1.0 / 72);
    }
    ~ModelsTest() override { log::set_stdout_enabled(true); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(1.0 / 72);
    }

    World world{fixture::game_types()};
    LogCapture logs;
};

// Projection ------------------------------------------------------------------------------------

TEST_F(ModelsTest, ProjectsKnownPointsOntoThe1280x720View) {
    // The object stays at the origin without rotation, where the camera looks along +z, so a
    // point's world z is its depth. The table below is then checked along three routes: pixels,
    // viewport fractions and the matrices.
    GameObject* o = world.create_object("Cam");
    Camera* cam = o->add_component<Camera>();
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f);
    EXPECT_FLOAT_EQ(cam->nearClipPlane, 0.3f);
    EXPECT_FLOAT_EQ(cam->farClipPlane, 1000.0f);
    EXPECT_EQ(cam->pixel_size(), glm::ivec2(1280, 720));

    const float half = 10.0f * std::tan(glm::radians(30.0f)); // the half height of the view 10 m out
    // The field of view is vertical, so the half width is the half height times the aspect: about
    // 5.77 m up and 10.26 m sideways at a distance of 10 m.
    const float aspect = 1280.0f / 720.0f;
    struct Case {
        glm::vec3 world, screen;
    };
    // Screen coordinates start at the bottom left with y upward, and z holds the signed depth. A
    // point half way up to the top edge lands at 360 + 180 = 540. Behind the camera the division
    // by a negative depth flips both axes, so a point up and to the right lands at 640 - 320 = 320
    // and 360 - 180 = 180.
    const Case cases[] = {
        {{0, 0, 10}, {640, 360, 10}},                      // straight ahead: the centre
        {{0, half, 10}, {640, 720, 10}},                   // top edge (the angle is vertical)
        {{-half * aspect, -half, 10}, {0, 0, 10}},         // bottom left corner: the origin
        {{half * aspect, 0, 10}, {1280, 360, 10}},         // right edge
        {{0, half / 2, 10}, {640, 540, 10}},
        {{0, 0, -10}, {640, 360, -10}},                    // behind: negative depth
        {{half * aspect / 2, half / 2, -10}, {320, 180, -10}}, // behind: mirrored through the centre
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(format_vec3(c.world));
        expect_vec3_near(cam->world_to_screen_point(c.world), c.screen, 0.01f);
        const glm::vec3 vp = cam->world_to_viewport_point(c.world);
        expect_vec3_near(vp, {c.screen.x / 1280, c.screen.y / 720, c.screen.z}, 1e-5f);
        // Back from the viewport to the world, and the front end's matrices agree.
        expect_vec3_near(cam->viewport_to_world_point(vp), c.world, 1e-3f);
        // The projection puts the signed depth into clip.w, so for the points behind the camera w
        // is -10 and the division mirrors them just as the screen functions do. Clip space after
        // the division runs from -1 to 1, hence (v + 1) / 2 to reach the 0 to 1 of the viewport.
        const glm::vec4 clip = cam->projection_matrix() * cam->view_matrix() * glm::vec4(c.world, 1.0f);
        EXPECT_NEAR(clip.w, c.screen.z, 1e-3f);
        EXPECT_NEAR((clip.x / clip.w + 1) / 2, vp.x, 1e-4f);
        EXPECT_NEAR((clip.y / clip.w + 1) / 2, vp.y, 1e-4f);
    }

    // The camera's pose counts (not its scale): turned to look along +x from (5, 1, 0).
    o->set_position({5, 1, 0});
    // A yaw of 90 degrees turns +z to +x, so a point at x = 15 is 10 m ahead of the camera at x =
    // 5. If the scale of 3 counted, that depth would come out as a third of it.
    o->set_euler_angles({0, 90, 0});
    o->set_local_scale({3, 3, 3});
    expect_vec3_near(cam->world_to_screen_point({15, 1, 0}), {640, 360, 10}, 0.01f);
    // Its right is now -z: a point there lies right of the centre by a full half height.
    expect_vec3_near(cam->world_to_screen_point({15, 1, -half}), {640 + 360, 360, 10}, 0.01f);
    // From x = 5 this point lies 10 m behind on the camera's axis, so it stays in the centre and
    // just the sign of the depth changes.
    expect_vec3_near(cam->world_to_screen_point({-5, 1, 0}), {640, 360, -10}, 0.01f);

    // A narrower angle magnifies; another view size scales the pixels.
    o->set_position({0, 0, 0});
    // The quaternion constructor takes w first, so this is the identity rotation and the camera
    // looks along +z again. The scale of 3 set above stays in force for the checks that follow.
    o->set_rotation(glm::quat(1, 0, 0, 0));
    cam->fieldOfView = 30;
    // With 30 degrees the half angle is 15, and the top edge at 10 m drops from about 5.77 m to
    // about 2.68 m. A point at that height must sit at viewport y = 1.
    EXPECT_NEAR(cam->world_to_viewport_point({0, 10 * std::tan(glm::radians(15.0f)), 10}).y, 1.0f, 1e-5f);
    // The size belongs to the world's render settings, not to the camera, so the existing camera
    // picks it up without being touched: the aspect becomes 4:3 and the centre moves to (400,
    // 300).
    RenderSettings::of(world).set_screen_size({800, 600});
    EXPECT_FLOAT_EQ(cam->aspect(), 800.0f / 600.0f);
    expect_vec3_near(cam->world_to_screen_point({0, 0, 4}), {400, 300, 4}, 1e-3f);

    // The ray through a pixel starts on the near plane and points through that pixel.
    const Ray ray = cam->screen_point_to_ray({400, 600});
    EXPECT_NEAR(ray.origin.z, 0.3f, 1e-5f);
    // The distance of 7 is arbitrary. A point further along the ray has to project back to the
    // pixel the ray was made from, which checks origin and direction together.
    const glm::vec3 along = cam->world_to_screen_point(ray.origin + ray.direction * 7.0f);
    EXPECT_NEAR(along.x, 400, 0.01f);
    EXPECT_NEAR(along.y, 600, 0.01f);
    EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5f);
}

TEST_F(ModelsTest, MainCameraIsTheFirstEnabledCameraOnAnActiveObjectTaggedMainCamera) {
    EXPECT_EQ(Camera::main(world), nullptr);
    // The four objects made before "First" each miss one condition: the tag, the enabled switch,
    // the active object, or the camera itself. Because they come earlier in creation order, a
    // lookup that skipped one of these checks would return the wrong camera or none.
    GameObject* untagged = world.create_object("Untagged Cam");
    untagged->add_component<Camera>();
    GameObject* off = world.create_object("Disabled");
    off->set_tag("MainCamera");
    off->add_component<Camera>()->set_enabled(false);
    GameObject* inactive = world.create_object("Inactive");
    inactive->set_tag("MainCamera");
    inactive->add_component<Camera>();
    inactive->set_active(false);
    GameObject* tagged_no_cam = world.create_object("No Camera");
    tagged_no_cam->set_tag("MainCamera");
    GameObject* first = world.create_object("First");
    first->set_tag("MainCamera");
    Camera* first_cam = first->add_component<Camera>();
    GameObject* second = world.create_object("Second");
    second->set_tag("MainCamera");
    Camera* second_cam = second->add_component<Camera>();

    EXPECT_EQ(Camera::main(world), first_cam);
    first_cam->set_enabled(false);
    EXPECT_EQ(Camera::main(world), second_cam);
    // "Inactive" was made before "Second", so once it is active its camera wins although the other
    // one was already the main camera. Nothing is cached: the answer follows the current state of
    // the objects.
    inactive->set_active(true);
    EXPECT_EQ(Camera::main(world), inactive->get_component<Camera>()) << "creation order decides";
    world.destroy_immediate(inactive);
    EXPECT_EQ(Camera::main(world), second_cam);
    // Now no object meets all the conditions: "First" and "Disabled" have their cameras switched
    // off, "No Camera" has none, and the remaining two cameras lack the tag.
    second->set_tag("Untagged");
    EXPECT_EQ(Camera::main(world), nullptr);
}

// Materials -------------------------------------------------------------------------------------

class MaterialTest : public ModelsTest {
protected:
    MaterialTest() {
        assets.write("materials/lamp.json", R"({"type": "Material", "color": [0.2, 0.2, 0.2, 1],
            "emissionColor": [0, 1, 0, 1], "textures": {"_MainTex": "textures/kasten.png"},
            "floats": {"_Glossiness": 0.25}, "textureOffsets": {"_MainTex": [0.5, 0]}})");
        // The image has to be a real PNG because the texture reference takes its width and height
        // from the file; the JSON gives just the name.
        assets.write("textures/kasten.png", tiny_png(33, 20));
        world.assets().set_root(assets.path());
    }
    // Loads the asset by its name without the ".json" ending. A failed load or an asset of another
    // type makes the cast give null, which is recorded here but still returned, so callers assert
    // on the pointer before using it. Repeated calls return the same object.
    Material* lamp() {
        std::string error;
        auto* m = dynamic_cast<Material*>(world.assets().load("materials/lamp", nullptr, &error));
        EXPECT_NE(m, nullptr) << error;
        return m;
    }
    // Puts a renderer with the given slots on a new object. The order of the list is the order of
    // the slots, and a null entry stays as an empty slot.
    MeshRenderer* renderer(const std::string& name, std::vector<Material*> list) {
        auto* r = world.create_object(name)->add_component<MeshRenderer>();
        r->set_shared_materials(list);
        return r;
    }
    TempFolder assets;
};

TEST_F(MaterialTest, AMaterialAssetFileReadsItsFields) {
    Material* m = lamp();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name(), "materials/lamp");
    EXPECT_EQ(m->label(), "materials/lamp");
    EXPECT_EQ(m->get_color(), Color(0.2f, 0.2f, 0.2f, 1));
    // "_EmissionColor" reaches the emissionColor field of the file, and get_color without a name
    // reads the main colour. The size of 33 x 20 checked below comes from the PNG header.
    EXPECT_EQ(m->get_color("_EmissionColor"), Color(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(m->get_float("_Glossiness"), 0.25f);
    ASSERT_NE(m->texture("_MainTex"), nullptr);
    EXPECT_EQ(*m->texture("_MainTex"), (TextureRef{"textures/kasten.png", 33, 20}));
    EXPECT_EQ(m->texture_offset("_MainTex"), glm::vec2(0.5f, 0));
    // The file sets an offset for "_MainTex" alone; a slot without one reads as (0, 0) and is no
    // error.
    EXPECT_EQ(m->texture_offset("_BumpMap"), glm::vec2(0.0f));
    EXPECT_EQ(lamp(), m) << "one asset, shared by every reference";
    EXPECT_EQ(logs.count(LogLevel::error), 0u);
}

TEST_F(MaterialTest, KeywordsColoursFloatsAndTextureOffsets) {
    Material* m = lamp();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->is_keyword_enabled("_EMISSION"));
    m->enable_keyword("_EMISSION");
    // Enabled twice on purpose: the list must hold the keyword once, or a single disable would
    // leave it on. Disabling twice further down must equally be harmless.
    m->enable_keyword("_EMISSION");
    m->enable_keyword("_NORMALMAP");
    EXPECT_TRUE(m->is_keyword_enabled("_EMISSION"));
    EXPECT_THAT(m->keywords, ElementsAre("_EMISSION", "_NORMALMAP")) << "no repeats";
    m->disable_keyword("_EMISSION");
    m->disable_keyword("_EMISSION");
    EXPECT_FALSE(m->is_keyword_enabled("_EMISSION"));
    EXPECT_THAT(m->keywords, ElementsAre("_NORMALMAP"));

    m->set_color("_EmissionColor", Color(2, 2, 2, 2));
    // "_EmissionColor" and "_Color" write to the material's own fields, so both ways of access
    // must agree. Other names, such as "_TintColor" below, are kept by name.
    EXPECT_EQ(m->emissionColor, Color(2, 2, 2, 2));
    m->set_color("_Color", Color(1, 0, 0, 1));
    EXPECT_EQ(m->get_color(), Color(1, 0, 0, 1));
    m->set_color("_TintColor", Color(0, 0, 1, 1));
    EXPECT_EQ(m->get_color("_TintColor"), Color(0, 0, 1, 1));
    // An unset colour reads as Color(0.0f), which could also be a value somebody set; has_color
    // tells the two cases apart. An unset float likewise reads 0.
    EXPECT_EQ(m->get_color("_Unset"), Color(0.0f));
    EXPECT_FALSE(m->has_color("_Unset"));

    EXPECT_FLOAT_EQ(m->get_float("_Rotation"), 0.0f);
    m->set_float("_Rotation", 42.5f);
    EXPECT_FLOAT_EQ(m->get_float("_Rotation"), 42.5f);

    // The handrail: three slots moved alike, the y offset kept at 0.
    for (const char* slot : {"_MainTex", "_BumpMap", "_SpecGlossMap"}) m->set_texture_offset(slot, {-0.5f, 0});
    for (const char* slot : {"_MainTex", "_BumpMap", "_SpecGlossMap"})
        EXPECT_EQ(m->texture_offset(slot), glm::vec2(-0.5f, 0)) << slot;

    TextureRef glow{"textures/kasten.png", 33, 20};
    m->set_texture("_EmissionMap", glow);
    ASSERT_NE(m->texture("_EmissionMap"), nullptr);
    EXPECT_EQ(m->texture("_EmissionMap")->name, "textures/kasten.png");
    // An empty reference clears the slot: afterwards texture() returns null, as for a slot that
    // was not set.
    m->set_texture("_EmissionMap", {});
    EXPECT_EQ(m->texture("_EmissionMap"), nullptr);
}

TEST_F(MaterialTest, RenderersShareAssetsAndHandOutTheirOwnInstances) {
    Material* shared = lamp();
    ASSERT_NE(shared, nullptr);
    // Two lamp heads whose models use the same asset in slot 1.
    MeshRenderer* a = renderer("HeadA", {shared, shared});
    MeshRenderer* b = renderer("HeadB", {shared, shared});
    EXPECT_THAT(a->shared_materials(), ElementsAre(shared, shared));

    // Asking for materials() is not a plain read: it makes a private copy for both slots, even
    // though they name the same asset, and puts the copies into the renderer. From then on
    // shared_materials() returns them too. Code that just wants to look should use
    // shared_materials().
    std::vector<Material*> own = a->materials();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_NE(own[1], shared);
    EXPECT_NE(own[0], own[1]) << "one instance per slot";
    EXPECT_TRUE(own[1]->is_instance());
    EXPECT_EQ(own[1]->label(), "materials/lamp (Instance)");
    EXPECT_EQ(own[1]->get_color("_EmissionColor"), shared->emissionColor) << "a copy of every property";
    EXPECT_EQ(*own[1]->texture("_MainTex"), *shared->texture("_MainTex"));
    EXPECT_EQ(a->materials(), own) << "made on the first ask and kept";
    EXPECT_EQ(a->material(), own[0]);
    EXPECT_THAT(a->shared_materials(), ElementsAre(own[0], own[1])) << "the renderer now draws its instances";

    own[1]->enable_keyword("_EMISSION");
    EXPECT_FALSE(shared->is_keyword_enabled("_EMISSION")) << "the asset is untouched";
    // This call makes the other head's own instances. They are copied from the asset, which didn't
    // get the keyword, so they come out without it although the first head's copy already has it.
    EXPECT_FALSE(b->materials()[1]->is_keyword_enabled("_EMISSION")) << "so is the other head";
    EXPECT_NE(b->materials()[1], own[1]);

    // Changing the asset itself reaches every renderer still drawing it, not the instances.
    MeshRenderer* c = renderer("Plain", {shared});
    // The instances were copied while the offset was still 0.5, so they keep that value. The third
    // renderer is read through shared_material(), which makes no copy, and so it sees the new
    // -0.25.
    shared->set_texture_offset("_MainTex", {-0.25f, 0});
    EXPECT_EQ(c->shared_material()->texture_offset("_MainTex"), glm::vec2(-0.25f, 0));
    EXPECT_EQ(own[1]->texture_offset("_MainTex"), glm::vec2(0.5f, 0));

    // A new shared material replaces the slot; the next ask instances that one.
    c->material()->set_color(Color(0, 0, 1, 1));
    // The blue instance made a line earlier is dropped from the slot here. The next material()
    // call copies the asset afresh, so its colour is the asset's 0.2 grey and not the blue.
    c->set_shared_material(shared);
    EXPECT_EQ(c->shared_material(), shared);
    EXPECT_EQ(c->material()->get_color(), shared->color);

    // An instance given to another renderer is kept alive by it, and a template copy draws what
    // its source draws until it makes its own instances.
    Handle<Material> instance = own[1];
    // The handle watches the instance without being a renderer that draws it. When the first
    // head's object is destroyed, the instance has to survive because this slot still holds it; if
    // it went with its first renderer the handle would turn false.
    c->set_shared_material(own[1]);
    world.destroy_immediate(&a->game_object());
    EXPECT_TRUE(instance) << "still drawn by Plain";
    // The copied object first points at the very same material as its source. material() then
    // makes a copy of what is already an instance, and the keyword enabled on it is carried along.
    GameObject* copy = world.instantiate(c->game_object());
    auto* cr = copy->get_component<MeshRenderer>();
    EXPECT_EQ(cr->shared_material(), instance.get());
    EXPECT_NE(cr->material(), instance.get());
    EXPECT_TRUE(cr->material()->is_keyword_enabled("_EMISSION"));

    // Empty slots stay empty; an index past the list has no material.
    MeshRenderer* empty = renderer("Empty", {nullptr});
    EXPECT_THAT(empty->materials(), ElementsAre(nullptr));
    EXPECT_EQ(empty->material_at(3), nullptr);
    // A renderer that was not given a list has no slot 0, so asking for its material gives null
    // and doesn't create one.
    EXPECT_EQ(world.create_object("None")->add_component<MeshRenderer>()->material(), nullptr);
}

// Scene files -------------------------------------------------------------------------------------

class SceneModelsTest : public ::testing::Test {
protected:
    // Two of the files are bad on purpose, one with a field materials don't know and one that is
    // no image despite its ending. They do no harm until a test names them, so the tests of good
    // scenes can still demand a log without errors.
    SceneModelsTest() {
        assets.write("materials/lamp.json", R"({"type": "Material", "emissionColor": [0, 1, 0, 1]})");
        assets.write("materials/not_a_material.json", R"({"type": "Material", "shininess": 3})");
        assets.write("textures/kasten.png", tiny_png(33, 20));
        assets.write("textures/broken.png", "not a png at all, just text");
        s.world.assets().set_root(assets.path());
    }
    // Members are destroyed in reverse order, so with the folder declared first the world goes
    // before its asset files do. The constructor also needs both to exist before it sets the root.
    TempFolder assets;
    fixture::SceneWorld s;
};

TEST_F(SceneModelsTest, InlineAndSharedMaterialsFromAScene) {
    s.folder.scene("Street", R"({"sky": {"floats": {"_Rotation": 0}, "color": [0.5, 0.6, 0.9, 1]},
      "objects": [
        {"name": "Lamp", "components": [
            {"type": "MeshRenderer", "mesh": "cylinder", "materials": [
                "materials/lamp",
                {"color": [1, 0, 0, 1], "keywords": ["_EMISSION"], "emissionColor": [1, 1, 0, 1],
                 "textures": {"_MainTex": "textures/kasten.png"}, "floats": {"_Glossiness": 0.5},
                 "textureOffsets": {"_MainTex": [0.25, 0]}}]},
            {"type": "Light", "lightType": "Spot", "intensity": 2, "spotAngle": 45},
            {"type": "Camera", "fieldOfView": 50}]},
        {"name": "Other Lamp", "components": [
            {"type": "MeshRenderer", "materials": ["materials/lamp"]}]}]})");
    s.folder.empty_scene("Empty");
    s.folder.build({"Street", "Empty"});
    ASSERT_TRUE(s.open("Street"));
    EXPECT_EQ(s.logs.count(LogLevel::error), 0u) << (s.logs.lines().empty() ? "" : s.logs.lines()[0].text);

    auto* r = s.at<MeshRenderer>("/Lamp");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mesh, PrimitiveMesh::Cylinder);
    ASSERT_EQ(r->material_count(), 2u);
    Material* asset = r->shared_materials()[0];
    Material* inl = r->shared_materials()[1];
    ASSERT_NE(asset, nullptr);
    ASSERT_NE(inl, nullptr);
    // The two objects name the same asset, so they must hold the same pointer. The inline material
    // has no name to share by and belongs to the slot it was written in.
    EXPECT_EQ(asset, s.at<MeshRenderer>("/Other Lamp")->shared_material()) << "named assets are shared";
    EXPECT_EQ(asset->emissionColor, Color(0, 1, 0, 1));
    EXPECT_EQ(inl->color, Color(1, 0, 0, 1));
    EXPECT_TRUE(inl->is_keyword_enabled("_EMISSION"));
    EXPECT_EQ(inl->emissionColor, Color(1, 1, 0, 1));
    EXPECT_EQ(*inl->texture("_MainTex"), (TextureRef{"textures/kasten.png", 33, 20}));
    EXPECT_FLOAT_EQ(inl->get_float("_Glossiness"), 0.5f);
    EXPECT_EQ(inl->texture_offset("_MainTex"), glm::vec2(0.25f, 0));

    const TypeInfo* type = s.world.types().find("MeshRenderer");
    ASSERT_NE(type, nullptr);
    bool found = false;
    // Printing must not make instances, and shared_materials() above made none, so the slots still
    // show the asset and the inline material. An inline one prints as "(inline)", since it has no
    // asset name.
    EXPECT_EQ(print_field(*type, *r, "materials", &found), "[materials/lamp, (inline)]");
    EXPECT_EQ(print_field(*type, *r, "mesh", &found), "cylinder") << "what a MeshCollider reads";
    // Called for its side effect: it gives slot 1 an instance of its own. Slot 0 must stay on the
    // asset, which the next line shows by just one "(Instance)".
    r->material_at(1);
    EXPECT_EQ(print_field(*type, *r, "materials", &found), "[materials/lamp, (inline) (Instance)]");

    auto* light = s.at<Light>("/Lamp");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type, LightType::Spot);
    EXPECT_FLOAT_EQ(light->intensity, 2);
    // The scene gives neither range nor colour for this light, so these are the defaults of 10 and
    // white, left alone by the fields that were read.
    EXPECT_FLOAT_EQ(light->range, 10);
    EXPECT_FLOAT_EQ(light->spotAngle, 45);
    EXPECT_EQ(light->color, Color(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(s.at<Camera>("/Lamp")->fieldOfView, 50);

    // The scene's sky: taken from the active scene when the render settings are made after the
    // load, gone with a scene that has none.
    Material* sky = RenderSettings::of(s.world).sky_material();
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->color, Color(0.5f, 0.6f, 0.9f, 1));
    // The value is changed at run time so that the reload at the end proves something: if the sky
    // were kept across scenes, the rotation would read 12 there instead of the authored 0.
    sky->set_float("_Rotation", 12);
    EXPECT_EQ(RenderSettings::of(s.world).sky_material(), sky);
    s.world.scenes().load("Empty");
    s.frames(1);
    EXPECT_EQ(RenderSettings::of(s.world).sky_material(), nullptr);
    s.world.scenes().load("Street");
    s.frames(1);
    ASSERT_NE(RenderSettings::of(s.world).sky_material(), nullptr);
    EXPECT_FLOAT_EQ(RenderSettings::of(s.world).sky_material()->get_float("_Rotation"), 0) << "authored again";
}

TEST_F(SceneModelsTest, BadMaterialFieldsNameFileObjectAndField) {
    // One scene gathers a different mistake in each place: an unknown mesh, wrong value types, a
    // missing and an unreadable image, unknown and misused fields, a missing asset, and a list
    // entry of the wrong kind. A loader that stopped at the first one would miss the later
    // messages.
    s.folder.scene("Bad", R"({"sky": "materials/none", "objects": [
        {"name": "Sign", "children": [{"name": "Panel", "components": [
            {"type": "MeshRenderer", "mesh": "teapot", "materials": [
                {"color": "red", "floats": {"_Glossiness": "high"}, "textures": {"_MainTex": "textures/missing.png",
                 "_BumpMap": "textures/broken.png"}, "shine": 1, "type": "Texture"},
                "materials/missing", 7, {"color": [0, 0, 1, 1]}]}]}]},
        {"name": "Intact", "components": [{"type": "MeshRenderer", "materials": ["materials/lamp"]}]}]})");
    s.folder.build({"Bad"});
    RenderSettings::of(s.world); // made before the first scene, as the runner makes them
    ASSERT_TRUE(s.open("Bad"));
    // Looks for the text inside error lines alone; the same words logged at a lower level don't
    // count.
    auto has = [&](const std::string& fragment) {
        for (const LogLine& l : s.logs.lines())
            if (l.level == LogLevel::error && l.text.find(fragment) != std::string::npos) return true;
        return false;
    };
    // The common start of the messages: file, object path and component. The field that follows is
    // a path into the value, so "materials[0].floats._Glossiness" leads straight to the entry in
    // the first slot.
    const std::string where = "Bad.json: object \"/Sign/Panel\", component MeshRenderer, field ";
    EXPECT_TRUE(has(where + "\"mesh\": unknown value \"teapot\""));
    EXPECT_TRUE(has(where + "\"materials[0].color\": expected [r, g, b, a]"));
    EXPECT_TRUE(has(where + "\"materials[0].floats._Glossiness\": expected a number"));
    EXPECT_TRUE(has(where + "\"materials[0].textures._MainTex\": no image file \"textures/missing.png\""));
    EXPECT_TRUE(has(where + "\"materials[0].textures._BumpMap\": \"textures/broken.png\" is no readable PNG"));
    EXPECT_TRUE(has(where + "\"materials[0].shine\": unknown field"));
    EXPECT_TRUE(has(where + "\"materials[0].type\": an inline material's type is \"Material\""));
    EXPECT_TRUE(has(where + "\"materials[1]\": no asset \"materials/missing\""));
    EXPECT_TRUE(has(where + "\"materials[2]\": expected a material asset's name, an inline material object or null"));
    // The render settings take the sky as the scene is built.
    EXPECT_TRUE(has("Bad.json, field \"sky\": no asset \"materials/none\""));
    EXPECT_EQ(RenderSettings::of(s.world).sky_material(), nullptr);

    // The rest loads: the good parts of the bad entry, the entries after it, the other object.
    auto* r = s.at<MeshRenderer>("/Sign/Panel");
    ASSERT_NE(r, nullptr);
    // The unknown mesh name leaves the field at its default, the box.
    EXPECT_EQ(r->mesh, PrimitiveMesh::Box);
    // Slot numbers matter to code that asks for a material by index. Entry 0 is kept with its
    // defaults in place of the bad fields, entries 1 and 2 become null, and the blue entry
    // therefore stays at index 3.
    ASSERT_EQ(r->material_count(), 4u) << "bad entries keep their index";
    ASSERT_NE(r->shared_materials()[0], nullptr);
    EXPECT_EQ(r->shared_materials()[0]->color, Color(1, 1, 1, 1));
    EXPECT_EQ(r->shared_materials()[0]->texture("_MainTex"), nullptr);
    EXPECT_EQ(r->shared_materials()[1], nullptr);
    EXPECT_EQ(r->shared_materials()[2], nullptr);
    EXPECT_EQ(r->shared_materials()[3]->color, Color(0, 0, 1, 1));
    ASSERT_NE(s.at<MeshRenderer>("/Intact"), nullptr);
    EXPECT_NE(s.at<MeshRenderer>("/Intact")->shared_material(), nullptr);

    // An asset file with a bad field names the asset file and the field.
    std::string error;
    s.world.assets().load("materials/not_a_material", nullptr, &error);
    EXPECT_TRUE(has("not_a_material.json, field \"shininess\": unknown field"));
}

// Animator --------------------------------------------------------------------------------------

// Primitive meshes and the sky ----------------------------------------------------------------

// The window culls back faces of closed meshes and decides which side is the front by winding:
// every triangle must turn around its vertices' normals, and on closed meshes point outward.
TEST(PrimitiveMeshes, TrianglesTurnAroundTheirNormalsAndClosedMeshesFaceOutward) {
    // lo and hi are the corners of the box the mesh must fill exactly. The cylinder and the
    // capsule are 2 high and 1 wide; the plane lies flat in xz and the quad in xy, so one of their
    // extents is 0.
    struct Case {
        PrimitiveMesh mesh;
        glm::vec3 lo, hi;
        bool closed;
    };
    const Case cases[] = {
        {PrimitiveMesh::Box, glm::vec3(-0.5f), glm::vec3(0.5f), true},
        {PrimitiveMesh::Sphere, glm::vec3(-0.5f), glm::vec3(0.5f), true},
        {PrimitiveMesh::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
        {PrimitiveMesh::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
        {PrimitiveMesh::Plane, {-5, 0, -5}, {5, 0, 5}, false},
        {PrimitiveMesh::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mesh));
        EXPECT_EQ(is_closed(c.mesh), c.closed);
        const MeshData& g = primitive_mesh_data(c.mesh);
        EXPECT_EQ(g.closed, c.closed);
        ASSERT_EQ(g.levels.size(), 1u);
        ASSERT_EQ(g.levels[0].parts.size(), 1u);
        const std::vector<std::uint32_t>& indices = g.levels[0].indices;
        // The single part must cover the whole index list, or some triangles would belong to no
        // part.
        EXPECT_EQ(g.levels[0].parts[0].index_count, indices.size());
        ASSERT_FALSE(indices.empty());
        ASSERT_EQ(indices.size() % 3, 0u);
        // The bounds start inside out, so the first vertex sets both corners. They are gathered
        // from the vertices and then compared with the table as well as with the bounds the mesh
        // data states.
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const MeshVertex& v : g.vertices) lo = glm::min(lo, v.position), hi = glm::max(hi, v.position);
        expect_vec3_near(lo, c.lo);
        expect_vec3_near(hi, c.hi);
        expect_vec3_near(g.bounds_min, c.lo);
        expect_vec3_near(g.bounds_max, c.hi);
        int wrong = 0, inward = 0;
        for (size_t i = 0; i < indices.size(); i += 3) {
            ASSERT_LT(std::max({indices[i], indices[i + 1], indices[i + 2]}), g.vertices.size());
            const MeshVertex &a = g.vertices[indices[i]], &b = g.vertices[indices[i + 1]], &d = g.vertices[indices[i + 2]];
            // The order of the corners decides where the cross product points. Corners (0,0,0),
            // (0,0,1), (1,0,0) give (0,1,0), which fits normals that point up; swapping the last
            // two would turn it down and count three wrong vertices.
            const glm::vec3 face = glm::cross(b.position - a.position, d.position - a.position);
            if (glm::length(face) < 1e-7f) continue; // the collapsed triangles at a sphere's poles
            for (const MeshVertex* v : {&a, &b, &d})
                if (glm::dot(face, v->normal) <= 0) ++wrong;
            // The closed shapes here are convex and centred on the origin, so a face points
            // outward exactly when it points the same way as its centroid. A concave or shifted
            // mesh would need another test. The flat meshes pass through the origin, where the
            // product is 0, and are left out.
            const glm::vec3 centroid = (a.position + b.position + d.position) / 3.0f;
            if (c.closed && glm::dot(face, centroid) <= 0) ++inward;
        }
        EXPECT_EQ(wrong, 0) << "vertices whose triangle turns the other way round their normal";
        EXPECT_EQ(inward, 0) << "triangles of a closed mesh that face inward";
    }
}

// The sky material names the sun; its disc and its light come from the same direction. The
// direction is checked the way the sky is drawn: turned into the sky's own axes by "_Rotation".
TEST(SkyLook, TheSunStandsWhereTheSkyMaterialPutsItAndTurnsWithTheSky) {
    const SkyLook plain = sky_look(nullptr);
    EXPECT_NEAR(glm::length(plain.sunDirection), 1.0f, 1e-5f);
    // The y of a unit direction is the sine of the sun's height, so more than 0.5 means higher
    // than 30 degrees.
    EXPECT_GT(plain.sunDirection.y, 0.5f) << "the default sun stands well above the horizon";
    EXPECT_GT(plain.sunLight.r, 0.8f);

    auto in_sky_axes = [](const SkyLook& look) {
        // Turns the world direction back about the y axis. With a rotation of 90 and the sun at
        // world (1, 0, 0), x becomes cos 90 = 0 and z becomes sin 90 = 1: the sun stands at +z in
        // the sky.
        const float a = glm::radians(look.rotation);
        const glm::vec3 d = look.sunDirection;
        return glm::vec3(std::cos(a) * d.x - std::sin(a) * d.z, d.y, std::sin(a) * d.x + std::cos(a) * d.z);
    };
    struct Case {
        float altitude, azimuth, rotation;
        glm::vec3 in_sky; // the sun in the sky's own axes
    };
    // Altitude is measured up from the horizon and azimuth from +z toward +x, giving (cos alt *
    // sin az, sin alt, cos alt * cos az). The rows with azimuth 90 differ just in rotation and
    // expect the same place in the sky, since the sun turns with it. The last row comes to about
    // (-0.30, 0.5, -0.81).
    const Case cases[] = {
        {90, 0, 0, {0, 1, 0}},
        {0, 0, 0, {0, 0, 1}},
        {0, 90, 0, {1, 0, 0}},
        {0, 90, 45, {1, 0, 0}},
        {30, 200, 120, {std::cos(glm::radians(30.0f)) * std::sin(glm::radians(200.0f)), 0.5f,
                        std::cos(glm::radians(30.0f)) * std::cos(glm::radians(200.0f))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.azimuth + c.rotation);
        Material sky;
        sky.set_float("_SunAltitude", c.altitude);
        sky.set_float("_SunAzimuth", c.azimuth);
        sky.set_float("_Rotation", c.rotation);
        const SkyLook look = sky_look(&sky);
        EXPECT_FLOAT_EQ(look.rotation, c.rotation);
        expect_vec3_near(in_sky_axes(look), c.in_sky);
    }
    // Turned by 90 degrees, a sun due +z in the sky stands due +x in the world.
    Material turned;
    turned.set_float("_SunAltitude", 0);
    turned.set_float("_SunAzimuth", 0);
    turned.set_float("_Rotation", 90);
    expect_vec3_near(sky_look(&turned).sunDirection, {1, 0, 0});

    Material night;
    // An intensity of 0 must remove the sun's light entirely, while the sky's tint still reaches
    // the top colour.
    night.set_float("_SunIntensity", 0);
    night.set_color("_SkyTint", Color(0.05f, 0.05f, 0.2f, 1));
    EXPECT_EQ(sky_look(&night).sunLight, glm::vec3(0.0f)) << "no sun";
    EXPECT_EQ(sky_look(&night).top, glm::vec3(0.05f, 0.05f, 0.2f));
    Material red;
    red.set_float("_SunIntensity", 2);
    red.set_color("_SunColor", Color(1, 0.5f, 0, 1));
    // The light is colour times intensity, 2 * (1, 0.5, 0), and is not cut off at 1.
    EXPECT_EQ(sky_look(&red).sunLight, glm::vec3(2, 1, 0));
}

TEST_F(ModelsTest, AnimatorPlaysByNameWithoutRestartingTheStateThatPlays) {
    GameObject* body = world.create_object("Body");
    auto* anim = body->add_component<Animator>();
    anim->state = "idle1"; // set before its first frame, as a scene does
    anim->states = {"idle1", "walk"};
    frames(1);
    EXPECT_EQ(anim->current_state(), "idle1");
    anim->play("walk");
    EXPECT_EQ(anim->current_state(), "walk");
    // Entering the start state on the first frame doesn't count as a change; the play() call is
    // the first one.
    EXPECT_EQ(anim->state_changes(), 1u);
    frames(36);
    EXPECT_NEAR(anim->state_time(), 0.5, 1e-6);
    // Asked again every frame while a key is held: it keeps playing from where it is.
    for (int i = 0; i < 36; ++i) {
        // 36 more frames take the time from 0.5 to 1.0 s. If play() restarted the running state,
        // the time would stay near a single frame.
        anim->play("walk");
        frames(1);
    }
    EXPECT_EQ(anim->state_changes(), 1u);
    EXPECT_NEAR(anim->state_time(), 1.0, 1e-6);
    anim->play("idle1");
    // No frame lies between the two calls, yet both count, which takes the total from 1 to 3.
    // Going through another state is what resets walk's time to 0.
    anim->play("walk");
    EXPECT_EQ(anim->state_changes(), 3u);
    EXPECT_NEAR(anim->state_time(), 0.0, 1e-9) << "another state, then walk again: from the start";

    // A state the controller does not have, or an animator that is off, changes nothing.
    anim->play("dance");
    EXPECT_EQ(anim->current_state(), "walk");
    EXPECT_TRUE(logs.contains("has no state \"dance\""));
    anim->set_enabled(false);
    anim->play("idle1");
    EXPECT_EQ(anim->current_state(), "walk");
    EXPECT_TRUE(logs.contains("is not active"));
}

TEST_F(ModelsTest, AnimatorBoolParameters) {
    auto* anim = world.create_object("Escalator")->add_component<Animator>();
    anim->parameters = {{"reverse", false}};
    EXPECT_TRUE(anim->has_parameter("reverse"));
    EXPECT_FALSE(anim->get_bool("reverse"));
    anim->set_bool("reverse", true);
    EXPECT_TRUE(anim->get_bool("reverse"));
    // Reading an unknown parameter gives false and must not add it, whereas setting an unknown one
    // does. The size of 2 below confirms both: "reverse" and "open", without "unknown".
    EXPECT_FALSE(anim->get_bool("unknown"));
    anim->set_bool("open", true);
    EXPECT_TRUE(anim->get_bool("open"));
    EXPECT_EQ(anim->parameters.size(), 2u);
    EXPECT_EQ(anim->current_state(), "") << "no start state: nothing plays";
}

TEST_F(SceneModelsTest, AnimatorFieldsFromAScene) {
    s.folder.scene("Door", R"({"objects": [{"name": "Door", "components": [
        {"type": "Animator", "state": "Door_closed", "states": ["Door_closed", "Door_open"],
         "parameters": {"reverse": true, "locked": false}}]}]})");
    s.folder.build({"Door"});
    ASSERT_TRUE(s.open("Door"));
    EXPECT_EQ(s.logs.count(LogLevel::error), 0u);
    auto* anim = s.at<Animator>("/Door");
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->current_state(), "Door_closed");
    EXPECT_TRUE(anim->get_bool("reverse"));
    EXPECT_FALSE(anim->get_bool("locked"));
    anim->play("Door_open");
    const TypeInfo* type = s.world.types().find("Animator");
    ASSERT_NE(type, nullptr);
    // `state` prints what plays now, as `currentState` does; each bool parameter prints by name.
    EXPECT_EQ(print_field(*type, *anim, "currentState", nullptr), "Door_open");
    EXPECT_EQ(print_field(*type, *anim, "state", nullptr), "Door_open");
    // The parameters print in alphabetical order, not in the order of the scene file, which has
    // "reverse" first. Bools print with a capital letter.
    EXPECT_EQ(print_field(*type, *anim, "parameters", nullptr), "{locked: False, reverse: True}");
    bool found = false;
    EXPECT_EQ(print_field(*type, *anim, "reverse", &found), "True");
    EXPECT_TRUE(found);
    EXPECT_EQ(print_field(*type, *anim, "locked", nullptr), "False");
    EXPECT_EQ(print_field(*type, *anim, "unlisted", nullptr), "False") << "an unknown parameter reads false";
    // A copy starts in the template's start state, not in the state the template plays.
    GameObject* copy = s.world.instantiate(anim->game_object());
    // The source is in "Door_open" at this point, so the printed start state shows that a copy
    // takes the authored state and not the one playing.
    EXPECT_EQ(print_field(*type, *copy->get_component<Animator>(), "state", nullptr), "Door_closed");
}

// Images and the cursor ----------------------------------------------------------------------------

TEST(Images, PngSizeFromTheHeaderAndTheCursorHotspot) {
    TempFolder dir;
    dir.write("textures/kasten.png", tiny_png(33, 20));
    dir.write("textures/wide.png", tiny_png(1, 1));
    // Two kinds of broken file: this one has the right signature but no header chunk after it, and
    // the next one ends inside the signature.
    dir.write("textures/fake.png", "\x89PNG\r\n\x1a\nnot really");
    dir.write("textures/short.png", "\x89PNG");
    int w = -1, h = -1;
    ASSERT_TRUE(image_size(dir.path() / "textures/kasten.png", w, h));
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 20);
    ASSERT_TRUE(image_size(dir.path() / "textures/wide.png", w, h));
    EXPECT_EQ(w, 1);
    // The earlier calls succeeded and filled both values, so they go back to -1 here; otherwise a
    // failing call that wrote to them could go unnoticed.
    w = h = -1;
    EXPECT_FALSE(image_size(dir.path() / "textures/fake.png", w, h));
    EXPECT_FALSE(image_size(dir.path() / "textures/short.png", w, h));
    EXPECT_FALSE(image_size(dir.path() / "textures/none.png", w, h));
    EXPECT_EQ(w, -1) << "left alone on failure";

    TextureRef kasten;
    std::string why;
    ASSERT_TRUE(make_texture_ref(dir.path(), "textures/kasten.png", kasten, &why)) << why;
    EXPECT_EQ(kasten.width, 33);
    EXPECT_EQ(kasten.height, 20);
    // Whole-number division rounds the hotspot down: 33 / 2 = 16 and 20 / 2 = 10.
    EXPECT_EQ(kasten.center(), glm::ivec2(16, 10));
    // The name climbs out of the asset folder. The call has to return false and leave the
    // reference as the successful call filled it.
    EXPECT_FALSE(make_texture_ref(dir.path(), "../kasten.png", kasten, &why));
    EXPECT_EQ(kasten.name, "textures/kasten.png") << "untouched";

    Input in;
    EXPECT_EQ(in.cursor_mode(), CursorMode::Auto);
    in.set_cursor_image(kasten.name, kasten.center(), CursorMode::ForceSoftware);
    EXPECT_EQ(in.cursor_image(), "textures/kasten.png");
    EXPECT_EQ(in.cursor_hotspot(), glm::ivec2(16, 10));
    EXPECT_EQ(in.cursor_mode(), CursorMode::ForceSoftware);
    // Given without a hotspot or mode, the call puts both back to their defaults, so the values of
    // the previous image don't linger.
    in.set_cursor_image("");
    EXPECT_EQ(in.cursor_hotspot(), glm::ivec2(0));
    EXPECT_EQ(in.cursor_mode(), CursorMode::Auto);
}

// First-person controller ----------------------------------------------------------------------

class FirstPersonTest : public ModelsTest {
protected:
    // Builds a small room whose numbers the walking test relies on. The player starts 0.2 m above
    // the floor, and its capsule's centre is 1 m above the object's position, so a player at rest
    // stands at y = 0. The controller's playerCamera is left unset, so that the test can check it
    // picks up the camera on the child.
    FirstPersonTest() {
        GameObject* floor = world.create_object("Floor");
        floor->set_position({0, -0.5f, 0});
        floor->add_component<BoxCollider>()->size = {40, 1, 40}; // top at y = 0
        GameObject* wall = world.create_object("Wall");
        wall->set_position({0, 1, 4});
        wall->add_component<BoxCollider>()->size = {20, 4, 1}; // its face at z = 3.5
        player = world.create_object("Player");
        player->set_position({0, 0.2f, 0});
        cc = player->add_component<CharacterController>();
        cc->center = {0, 1, 0};
        cc->radius = 0.5f;
        head = world.create_object("Head", player);
        head->set_local_position({0, 1.6f, 0});
        head->add_component<Camera>();
        fpc = player->add_component<FirstPersonController>();
    }
    // Queues a change of state, which the next frame takes in. The key then counts as held until a
    // call with false, so a test has to let go of it before the next movement.
    void hold(Key k, bool down) { world.input().queue_key(k, down); }

    GameObject* player = nullptr;
    GameObject* head = nullptr;
    CharacterController* cc = nullptr;
    FirstPersonController* fpc = nullptr;
};

TEST_F(FirstPersonTest, WalksWithWasdAndStopsAtAWall) {
    EXPECT_TRUE(fpc->playerCanMove);
    EXPECT_TRUE(fpc->cameraCanMove);
    EXPECT_FLOAT_EQ(fpc->mouseSensitivity, 2);
    EXPECT_FLOAT_EQ(fpc->walkSpeed, 5);
    EXPECT_FALSE(fpc->enableJump);
    // Half a second leaves time to land and come to rest, so the walk that follows starts on the
    // ground.
    frames(36); // falls the 0.2 m onto the floor
    EXPECT_TRUE(fpc->grounded());
    EXPECT_NEAR(player->position().y, 0, 0.03f);
    EXPECT_EQ(fpc->playerCamera.get(), head->get_component<Camera>()) << "the camera on the child";

    hold(Key::w, true);
    frames(36); // half a second at 5 m/s
    EXPECT_NEAR(player->position().z, 2.5f, 0.1f);
    EXPECT_NEAR(player->position().x, 0, 1e-3f);
    frames(72); // would be 7.5 m: the wall stops it a radius short of its face
    // The wall's face is at 3.5 and the radius is 0.5, so the centre may not pass 3.0. The lower
    // limit of 2.95 makes sure the player really reached the wall and wasn't stopped early.
    EXPECT_LE(player->position().z, 3.5f - 0.5f);
    EXPECT_GT(player->position().z, 3.5f - 0.5f - 0.05f);
    EXPECT_NEAR(player->position().y, 0, 0.03f) << "still on the floor";
    // W is let go first; its hold would otherwise last into the backward walk and oppose S.
    hold(Key::w, false);
    // S and D together: back and to the right, diagonals no faster than straight.
    hold(Key::s, true);
    hold(Key::d, true);
    const glm::vec3 before = player->position();
    frames(72);
    const glm::vec3 moved = player->position() - before;
    // In one second at 5 m/s the path is 5 m long, shared evenly between the axes: 5 / 1.414 =
    // 3.54 m each. Without limiting the diagonal both would be 5. S walks toward -z, hence the
    // sign.
    EXPECT_NEAR(moved.x, 5 / std::sqrt(2.0f), 0.1f);
    EXPECT_NEAR(moved.z, -5 / std::sqrt(2.0f), 0.1f);
    hold(Key::s, false);
    hold(Key::d, false);

    // Turned a quarter to the right, W walks along +x.
    player->set_local_euler_angles({0, 90, 0});
    // The body stands about 3.5 m back from the wall by now, so the walk along +x runs free of it
    // and z should hardly change.
    hold(Key::w, true);
    const glm::vec3 start = player->position();
    frames(36);
    EXPECT_NEAR(player->position().x - start.x, 2.5f, 0.1f);
    EXPECT_NEAR(player->position().z - start.z, 0, 0.01f);

    // With walking switched off the keys do nothing; gravity still holds it on the floor.
    fpc->playerCanMove = false;
    const glm::vec3 frozen = player->position();
    frames(36);
    expect_vec3_near(player->position(), frozen, 0.01f);
    // W has been held the whole time, so switching walking back on moves the player in the very
    // next frame without a new key press.
    fpc->playerCanMove = true;
    frames(1);
    EXPECT_GT(player->position().x, frozen.x);
}

TEST_F(FirstPersonTest, JumpsOnlyWhenEnabled) {
    frames(36);
    ASSERT_TRUE(fpc->grounded());
    hold(Key::space, true);
    frames(10);
    EXPECT_NEAR(player->position().y, 0, 0.03f);
    // Space is released and a frame passes before jumping is switched on, so the press below is a
    // new one and not a leftover of the first.
    hold(Key::space, false);
    frames(1);
    fpc->enableJump = true;
    hold(Key::space, true);
    // 18 frames are a quarter of a second, early enough to catch the player still in the air.
    // Another second, with Space still down, must end with it back on the floor.
    frames(18);
    EXPECT_GT(player->position().y, 0.5f);
    frames(72);
    EXPECT_TRUE(fpc->grounded());
    EXPECT_NEAR(player->position().y, 0, 0.03f);
}

TEST_F(FirstPersonTest, MouseLookWithSensitivityAndTheLookSwitch) {
    frames(1);
    Input& in = world.input();
    // 10 pixels right: "Mouse X" 1, times sensitivity 2: the body turns 2 degrees to the right.
    in.queue_mouse_move(10, 0);
    frames(1);
    EXPECT_NEAR(fpc->yaw(), 2, 1e-4f);
    EXPECT_NEAR(player->local_euler_angles().y, 2, 1e-3f);
    EXPECT_GT(player->forward().x, 0) << "to the right";
    // 10 pixels up: the camera tilts up 2 degrees (a negative tilt about x), the body stays level.
    in.queue_mouse_move(0, 10);
    frames(1);
    EXPECT_NEAR(fpc->pitch(), -2, 1e-4f);
    EXPECT_GT(head->forward().y, 0) << "looks up";
    EXPECT_NEAR(player->forward().y, 0, 1e-5f);
    // Sensitivity scales it.
    fpc->mouseSensitivity = 5;
    // Ten pixels are one unit of mouse input, now worth 5 degrees: the yaw goes from 2 to -3 and
    // the pitch from -2 to 3. Moving the mouse down raises the pitch value, which tilts the view
    // downward.
    in.queue_mouse_move(-10, -10);
    frames(1);
    EXPECT_NEAR(fpc->yaw(), -3, 1e-3f);
    EXPECT_NEAR(fpc->pitch(), 3, 1e-4f);
    // The tilt stops at 89 degrees either way.
    in.queue_mouse_move(0, -10000);
    frames(1);
    EXPECT_NEAR(fpc->pitch(), 89, 1e-4f);
    in.queue_mouse_move(0, 10000);
    frames(1);
    EXPECT_NEAR(fpc->pitch(), -89, 1e-4f);
    // Euler angles read back from a rotation lie between 0 and 360, so a tilt of -89 shows as 271.
    EXPECT_NEAR(head->local_euler_angles().x, 360 - 89, 1e-2f);

    // With looking switched off the mouse turns nothing.
    fpc->cameraCanMove = false;
    const glm::quat body = player->rotation(), cam = head->rotation();
    in.queue_mouse_move(50, 50);
    frames(1);
    // The dot product of two unit quaternions is 1 when they are the same, which compares whole
    // rotations without picking angles apart.
    EXPECT_NEAR(glm::dot(player->rotation(), body), 1, 1e-6f);
    EXPECT_NEAR(glm::dot(head->rotation(), cam), 1, 1e-6f);
    fpc->cameraCanMove = true;
    in.queue_mouse_move(10, 0);
    frames(1);
    // The heading is read back from the body, where -3 shows as 357; adding 5 gives 362 and not 2.
    // The 50 pixels moved while looking was off must not be made up for here.
    EXPECT_NEAR(fpc->yaw(), 360 - 3 + 5, 1e-2f) << "from the heading the body has";
}

TEST_F(SceneModelsTest, FirstPersonControllerFieldsFromAScene) {
    s.folder.scene("Desk", R"({"objects": [{"name": "Player", "components": [
        {"type": "CharacterController"},
        {"type": "FirstPersonController", "mouseSensitivity": 4.5, "walkSpeed": 3, "playerCamera": "/Player/Eye",
         "cameraCanMove": false, "enableJump": true, "jumpKey": "j"}],
        "children": [{"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera"}]}]}]})");
    s.folder.build({"Desk"});
    ASSERT_TRUE(s.open("Desk"));
    EXPECT_EQ(s.logs.count(LogLevel::error), 0u);
    auto* fpc = s.at<FirstPersonController>("/Player");
    ASSERT_NE(fpc, nullptr);
    EXPECT_FLOAT_EQ(fpc->mouseSensitivity, 4.5f);
    // Fields the scene leaves out keep their defaults, as playerCanMove does below. The camera is
    // given by its path and must resolve although the child comes after the component in the file.
    EXPECT_FLOAT_EQ(fpc->walkSpeed, 3);
    EXPECT_FALSE(fpc->cameraCanMove);
    EXPECT_TRUE(fpc->playerCanMove);
    EXPECT_TRUE(fpc->enableJump);
    EXPECT_EQ(fpc->jumpKey, Key::j);
    EXPECT_EQ(fpc->playerCamera.get(), s.at<Camera>("/Player/Eye"));
    EXPECT_EQ(Camera::main(s.world), s.at<Camera>("/Player/Eye"));
}

TEST_F(ModelsTest, FirstPersonControllerWithoutCharacterControllerWarnsAndStillLooks) {
    GameObject* p = world.create_object("Loose");
    auto* fpc = p->add_component<FirstPersonController>();
    // Both inputs are queued before the component's first frame. The held W would move a working
    // player, so an unchanged position shows that walking is skipped, while the turn of 2 degrees
    // shows that looking needs neither the CharacterController nor a camera.
    world.input().queue_key(Key::w, true);
    world.input().queue_mouse_move(10, 0);
    frames(1);
    EXPECT_TRUE(logs.contains("has no CharacterController"));
    EXPECT_TRUE(logs.contains("has no camera below it"));
    EXPECT_EQ(p->position(), glm::vec3(0.0f));
    EXPECT_NEAR(fpc->yaw(), 2, 1e-4f);
}

} // namespace
} // namespace cw
