// The hand-slot populator: a slot before a wall facing forward gets a hold turned onto the normal
// (with the debug lines), a slot out of reach stays empty with three warnings and red lines, two
// runs leave one hold per slot, the material variations (seeded), no templates, a wall without a
// collider, and the nearest of several surfaces winning.
#include <gtest/gtest.h>

#include <memory>

#include <glm/geometric.hpp>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/debug_draw.h"
#include "engine/render/rendering.h"
#include "game/ui/slot_populator.h"

namespace cw {
namespace {

void expect_near(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) {
    EXPECT_LT(glm::distance(a, b), eps) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                        << ", " << b.z << ")";
}

// A wall 4 m wide and 2 m high whose front face lies at z = 1.9, facing -z; one hold template
// with its own material under an inactive parent.
struct SlotPopulatorTest : ::testing::Test {
    SlotPopulatorTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;
    GameObject* wall;
    GameObject* templates;
    GameObject* hold_template;
    SlotPopulator* populator;
    std::shared_ptr<Material> own = std::make_shared<Material>();
    std::shared_ptr<Material> red = std::make_shared<Material>();
    std::shared_ptr<Material> green = std::make_shared<Material>();

    void SetUp() override {
        wall = world.create_object("Kletterwand");
        wall->set_position({0, 1, 2});
        wall->set_local_scale({4, 2, 0.2f});
        wall->add_component<MeshRenderer>();
        wall->add_component<BoxCollider>();
        templates = world.create_object("Griffvorlagen");
        templates->set_active(false);
        hold_template = world.create_object("Griff rund", templates);
        hold_template->add_component<MeshRenderer>()->set_shared_material(own.get());
        populator = world.create_object("Befueller")->add_component<SlotPopulator>();
        populator->Wall = wall;
        populator->HoldPrefabs = {hold_template};
    }
    GameObject* slot(const char* name, glm::vec3 at) {
        GameObject* s = world.create_object(name, wall);
        s->set_position(at);
        populator->Slots.push_back(s);
        return s;
    }
    size_t lines(LogLevel level, const std::string& text) {
        size_t n = 0;
        for (auto& line : logs.lines()) n += line.level == level && line.text == text;
        return n;
    }
    size_t lines_of_color(const glm::vec4& color) {
        size_t n = 0;
        for (auto& l : DebugDraw::of(world).lines()) n += l.color == color;
        return n;
    }
};

const glm::vec4 kBlue{0, 0, 1, 1};
const glm::vec4 kRed{1, 0, 0, 1};

TEST_F(SlotPopulatorTest, SlotBeforeAForwardFacingWallGetsAHoldAlongTheNormal) {
    GameObject* s = slot("Slot 1", {0.5f, 1, 1.7f});
    populator->DEBUG_MODE = true;
    populator->PopulateHolds();

    ASSERT_EQ(populator->Holds.size(), 1u);
    GameObject* hold = populator->Holds[0].get();
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->parent(), s);
    EXPECT_TRUE(hold->active_in_hierarchy());
    expect_near(hold->position(), {0.5f, 1, 1.7f});
    expect_near(hold->up(), {0, 0, -1});

    EXPECT_EQ(lines(LogLevel::info, "Populate started"), 1u);
    EXPECT_EQ(lines(LogLevel::info, "Find normal of Slot 1"), 1u);
    EXPECT_EQ(lines(LogLevel::info, "Create hand (Griff rund) on slot (Slot 1)"), 1u);
    // Up and right pass the wall by; forward meets it.
    EXPECT_EQ(lines(LogLevel::warning, "Can't find a surface, please increse the raycast length."), 2u);
    EXPECT_EQ(lines_of_color(kRed), 2u);
    EXPECT_EQ(lines_of_color(kBlue), 1u);
    for (auto& l : DebugDraw::of(world).lines())
        if (l.color == kBlue) expect_near(l.from, {0.5f, 1, 1.2f}), expect_near(l.to, {0.5f, 1, 2.2f});

    // The lines show for ten seconds of game time.
    for (int i = 0; i < 72 * 9; ++i) world.step(1.0 / 72);
    EXPECT_EQ(DebugDraw::of(world).lines().size(), 3u);
    for (int i = 0; i < 72 * 2; ++i) world.step(1.0 / 72);
    EXPECT_TRUE(DebugDraw::of(world).lines().empty());
}

TEST_F(SlotPopulatorTest, SlotOutOfReachStaysEmptyWithThreeWarningsAndRedLines) {
    GameObject* far = slot("Slot weit", {0, 1, 1.3f}); // 0.6 m from the face, the rays reach 0.5
    populator->DEBUG_MODE = true;
    populator->PopulateHolds();
    EXPECT_TRUE(populator->Holds.empty());
    EXPECT_TRUE(far->children().empty());
    EXPECT_EQ(lines(LogLevel::warning, "Can't find a surface, please increse the raycast length."), 3u);
    EXPECT_EQ(lines_of_color(kRed), 3u);
    EXPECT_EQ(lines(LogLevel::info, "Surface didn't found for slot (Slot weit)"), 1u);

    // Without the debug switch it stays quiet.
    logs.clear();
    DebugDraw::of(world).clear();
    populator->DEBUG_MODE = false;
    populator->PopulateHolds();
    EXPECT_TRUE(logs.lines().empty());
    EXPECT_TRUE(DebugDraw::of(world).lines().empty());
}

TEST_F(SlotPopulatorTest, TwoRunsLeaveOneHoldPerSlotAndRemoveTheOldOnesAtOnce) {
    GameObject* a = slot("A", {-1, 1, 1.8f});
    GameObject* b = slot("B", {1, 1.5f, 1.8f});
    GameObject* elsewhere = world.create_object("Fremder Griff", b); // not placed by the populator
    populator->PopulateHolds();
    std::vector<ObjectRef> first = populator->Holds;
    ASSERT_EQ(first.size(), 2u);
    populator->PopulateHolds();
    for (auto& old : first) EXPECT_FALSE(old) << "destroyed within the call";
    EXPECT_EQ(populator->Holds.size(), 2u);
    EXPECT_EQ(a->children().size(), 1u);
    EXPECT_EQ(b->children().size(), 2u);
    EXPECT_TRUE(elsewhere->alive());
    world.step(1.0 / 72);
    EXPECT_EQ(a->children().size(), 1u);
}

TEST_F(SlotPopulatorTest, NearestOfSeveralSurfacesGivesTheNormal) {
    // An overhang just above the slot, nearer than the wall: the up ray meets its underside.
    GameObject* overhang = world.create_object("Ueberhang");
    overhang->set_position({0, 0.9f, 1.5f});
    overhang->set_local_scale({4, 0.1f, 1});
    overhang->add_component<BoxCollider>();
    slot("Ecke", {0, 0.7f, 1.6f}); // 0.15 below the overhang, 0.3 before the wall
    populator->PopulateHolds();
    ASSERT_EQ(populator->Holds.size(), 1u);
    expect_near(populator->Holds[0]->up(), {0, -1, 0});
}

TEST_F(SlotPopulatorTest, AboutAThirdKeepTheTemplatesMaterialWithTwoVariations) {
    for (int i = 0; i < 300; ++i) slot("S", {-1.9f + 0.0125f * i, 1, 1.8f});
    populator->HoldColorVariations = {red.get(), green.get()};
    world.random().seed(20240611);
    populator->PopulateHolds();
    ASSERT_EQ(populator->Holds.size(), 300u);
    int kept = 0, reds = 0, greens = 0;
    for (auto& h : populator->Holds) {
        Material* m = h->get_component<MeshRenderer>()->shared_material();
        kept += m == own.get(), reds += m == red.get(), greens += m == green.get();
    }
    EXPECT_EQ(kept + reds + greens, 300);
    EXPECT_GT(kept, 75);
    EXPECT_LT(kept, 125);
    EXPECT_GT(reds, 75);
    EXPECT_GT(greens, 75);
    EXPECT_EQ(hold_template->get_component<MeshRenderer>()->shared_material(), own.get());
}

TEST_F(SlotPopulatorTest, NoTemplatesIsReportedOnceAndPlacesNothing) {
    slot("A", {0, 1, 1.8f});
    slot("B", {1, 1, 1.8f});
    populator->HoldPrefabs.clear();
    populator->PopulateHolds();
    EXPECT_TRUE(populator->Holds.empty());
    EXPECT_EQ(logs.count(LogLevel::warning), 1u);
}

TEST_F(SlotPopulatorTest, WallWithoutAColliderGetsOneFromItsMesh) {
    Collider* box = wall->get_component<Collider>();
    world.destroy(box);
    world.step(1.0 / 72);
    ASSERT_EQ(wall->get_component<Collider>(), nullptr);
    slot("A", {0, 1, 1.8f});
    populator->PopulateHolds();
    EXPECT_NE(wall->get_component<MeshCollider>(), nullptr);
    ASSERT_EQ(populator->Holds.size(), 1u);
    expect_near(populator->Holds[0]->up(), {0, 0, -1});
}

} // namespace
} // namespace cw
