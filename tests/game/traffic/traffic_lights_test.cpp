// Traffic-light controllers and light heads: the cycles of both controllers with their durations,
// the flashing (count 0, rate 0, long frames, the invisible first step), the go states through the
// heads' events, and lamps glowing through their own material instances.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/render/rendering.h"
#include "game/traffic/crossing_sides.h"
#include "game/traffic/light_heads.h"
#include "game/traffic/traffic_lights.h"

namespace cw {
namespace {

// The base for these tests owns one world, a log capture and the two material assets. Time moves
// when a test calls frames or run_for, so a test can check the state left by creation before the
// first step.
struct LightsTest : ::testing::Test {
    LightsTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;
    std::shared_ptr<Material> housing = std::make_shared<Material>();
    std::shared_ptr<Material> lamp = std::make_shared<Material>(); // shared by every lamp model
    double dt = 0.05;

    // The lamp glass sits at index 1, behind the housing. Passing 1 for materials cuts the list
    // down to the housing, which gives the incomplete model that the one-material test needs.
    MeshRenderer* lamp_renderer(GameObject* head, const char* name, int materials = 2) {
        auto* r = world.create_object(name, head)->add_component<MeshRenderer>();
        std::vector<Material*> list{housing.get(), lamp.get()};
        list.resize(static_cast<size_t>(materials));
        r->set_shared_materials(list);
        return r;
    }
    // The head comes back inactive with its lamp renderers and glow texture names filled in. The
    // caller has to activate it, so that its creation code finds these fields set. Yellow and
    // arrow lamps are added for car heads alone, chosen at compile time.
    template <class Head>
    Head* head(const char* name) {
        GameObject* o = world.create_object(name);
        o->set_active(false);
        Head* h = o->add_component<Head>();
        h->mshG = lamp_renderer(o, "G");
        h->mshR = lamp_renderer(o, "R");
        h->greenG.name = "glow/green.png";
        h->redG.name = "glow/red.png";
        if constexpr (std::is_same_v<Head, ViewCarSemaphore>) {
            h->mshY = lamp_renderer(o, "Y");
            h->mshA = lamp_renderer(o, "A");
        }
        return h;
    }
    // A missing material counts as dark, so a check on a head that has not made its instances
    // fails instead of dereferencing null.
    static bool lit(const Handle<Material>& m) { return m && m->is_keyword_enabled("_EMISSION"); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(dt);
    }
    // Adding 0.5 rounds to the nearest frame. A quotient such as 4.95 / 0.05 may land just under
    // 99, and plain truncation would then run 98 frames.
    void run_for(double seconds) { frames(static_cast<int>(seconds / dt + 0.5)); }
};

// The times at which a head's green goes on and off.
struct GreenLog {
    std::vector<std::pair<double, bool>> changes;
    // The listener holds the address of this log, so the log has to stay where it is while the
    // event can fire. Times come from the world's clock, which makes two changes in the same frame
    // compare equal.
    void watch(World& w, Event<bool>& e) {
        e.add([this, &w](bool on) { changes.push_back({w.clock().time(), on}); });
    }
};

struct OneWay : LightsTest {
    ViewCarSemaphore* car = nullptr;
    ViewPeopleSemaphore* people = nullptr;
    OneWaySemaphoreSystem* ctl = nullptr;
    GreenLog car_green, people_green;

    // The heads and the controller are wired up while inactive, and the logs listen before
    // anything is activated, so the first green cannot be missed. The default arguments give four
    // flashes with half-second steps.
    void build(float flickRate = 0.5f, int maxFlickCount = 4) {
        car = head<ViewCarSemaphore>("Car head");
        people = head<ViewPeopleSemaphore>("People head");
        GameObject* o = world.create_object("Crossing");
        o->set_active(false);
        ctl = o->add_component<OneWaySemaphoreSystem>();
        ctl->firstWayCarLights = {car};
        ctl->allPeopleLights = {people};
        ctl->yellowTime = 1, ctl->greenTime = 2, ctl->redTime = 1, ctl->peopleTime = 3;
        ctl->flickRate = flickRate, ctl->maxFlickCount = maxFlickCount;
        car_green.watch(world, car->OnCarGreenChanged);
        people_green.watch(world, people->OnPeopleGreenChanged);
        // The controller's creation runs before the heads': its ChangeRed(true) must cope.
        o->set_active(true);
        car->game_object().set_active(true);
        people->game_object().set_active(true);
    }
};

// Checks the order of the lamps at the start, then the times of the first two car changes, both
// pedestrian changes and the start of the second car green.
TEST_F(OneWay, RunsTheWholeCycleWithItsDurations) {
    build();
    // No frame has run yet: both reds come from activation alone.
    EXPECT_TRUE(lit(car->redMat));
    EXPECT_TRUE(lit(people->redMat));
    frames(1);
    EXPECT_TRUE(lit(car->yellowMat)); // red and yellow
    EXPECT_TRUE(lit(car->redMat));
    run_for(40);
    // Flashing: one more flickRate of steady green, then off and on every 0.5 s, ending in the frame
    // after the fourth off.
    const double flash = 0.5 * 8 + 0.05;
    // With these settings the flash lasts 4.05 s, so the car's green runs from 1 to 1 + 2 + 4.05 =
    // 7.05 s.
    const double car_on = 1, car_off = car_on + 2 + flash;
    // Yellow and red, 1 s each, separate the car's green from the pedestrians': on at 9.05 s, off
    // at 9.05 + 3 + 4.05 = 16.1 s. The next car green is due at 18.1 s, well within the 40 s run.
    const double people_on = car_off + 1 + 1, people_off = people_on + 3 + flash;
    const double next_car_on = people_off + 1 + 1;
    ASSERT_GE(car_green.changes.size(), 3u);
    ASSERT_GE(people_green.changes.size(), 2u);
    // Waits end on whole frames, so small delays add up along the cycle. The tolerance therefore
    // widens from 0.15 s for the first change to 0.6 s for the last.
    const double slack = 3 * dt;
    EXPECT_NEAR(car_green.changes[0].first, car_on, slack);
    EXPECT_TRUE(car_green.changes[0].second);
    EXPECT_NEAR(car_green.changes[1].first, car_off, slack);
    EXPECT_FALSE(car_green.changes[1].second);
    EXPECT_NEAR(people_green.changes[0].first, people_on, 2 * slack);
    EXPECT_NEAR(people_green.changes[1].first, people_off, 3 * slack);
    EXPECT_NEAR(car_green.changes[2].first, next_car_on, 4 * slack);
    EXPECT_EQ(logs.count(LogLevel::warning), 0u);
}

TEST_F(OneWay, FlashingShowsSteadyGreenForOneStepThenBlinksWithTheGoStateOn) {
    build();
    // The side gets its car head before activation, as the heads do with their renderers. From
    // then on its forwardMoveState shows what a listener to the head sees.
    GameObject* side_object = world.create_object("Side");
    side_object->set_active(false);
    auto* side = side_object->add_component<SemaphoreMovementSide>();
    side->carSemaphores = {car};
    side_object->set_active(true);

    run_for(3.0); // yellow 1 + green 2
    while (!ctl->greenFlicking) frames(1);
    EXPECT_TRUE(side->forwardMoveState);
    // The first step switches the lit green on again: nothing visible, nothing counted.
    while (!ctl->currentFlickerState) {
        EXPECT_TRUE(lit(car->greenMat));
        frames(1);
    }
    EXPECT_TRUE(lit(car->greenMat));
    // An on step leaves the count at 0. The count rises when the green goes off, as the check
    // after the next loop shows.
    EXPECT_EQ(ctl->currentFlickCount, 0);
    while (ctl->currentFlickerState) frames(1);
    EXPECT_FALSE(lit(car->greenMat));
    EXPECT_EQ(ctl->currentFlickCount, 1);
    EXPECT_TRUE(side->forwardMoveState); // only the glow flashes
    while (ctl->greenFlicking) frames(1);
    // The go state drops when flashing ends, and in that same frame the yellow is already lit.
    EXPECT_FALSE(side->forwardMoveState);
    EXPECT_TRUE(lit(car->yellowMat));
    EXPECT_FALSE(ctl->currentFlickerState); // a complete phase leaves it false
}

// How long a car's green lasts from on to off, for unusual flashing settings.
TEST_F(LightsTest, FlashingEdgeCases) {
    // The expected times follow one rule: steady green, two steps for each flash, and one closing
    // frame. A step takes at least a whole frame, so rate 0 with count 3 gives 2 * 3 + 1 = 7
    // frames, and 0.25 s frames with count 2 give 5 frames, or 3.25 s in all. A count of zero or
    // less leaves just the closing frame.
    struct Case {
        const char* name;
        float flickRate;
        int maxFlickCount;
        double frame;
        double expected; // seconds from green on to green off
    };
    const Case cases[] = {
        {"no flashing", 0.5f, 0, 0.05, 2.0 + 0.05},
        {"negative count", 0.5f, -2, 0.05, 2.0 + 0.05},
        {"rate 0: one step a frame", 0.0f, 3, 0.05, 2.0 + 0.05 * 7},
        {"frames longer than the rate", 0.1f, 2, 0.25, 2.0 + 0.25 * 5},
    };
    for (const Case& c : cases) {
        // A fresh world for each case starts the clock at zero and keeps heads and controllers of
        // earlier cases out. The log capture belongs to the fixture and collects across all cases.
        World w{fixture::game_types()};
        dt = c.frame;
        GameObject* o = w.create_object("Crossing");
        o->set_active(false);
        auto* ctl = o->add_component<OneWaySemaphoreSystem>();
        GameObject* h = w.create_object("Head");
        auto* car = h->add_component<ViewCarSemaphore>(); // no renderers: reported, nothing lit
        ctl->firstWayCarLights = {car};
        ctl->yellowTime = 1, ctl->greenTime = 2, ctl->redTime = 1, ctl->peopleTime = 1;
        ctl->flickRate = c.flickRate, ctl->maxFlickCount = c.maxFlickCount;
        GreenLog green;
        green.watch(w, car->OnCarGreenChanged);
        o->set_active(true);
        // Eight seconds are enough: green comes on after 1 s of yellow, and the longest case ends
        // it about 3.25 s later.
        for (int i = 0; i < static_cast<int>(8 / c.frame); ++i) w.step(c.frame);
        ASSERT_GE(green.changes.size(), 2u) << c.name;
        // One frame of deviation is allowed, and the extra one percent absorbs rounding when the
        // difference is exactly a frame.
        EXPECT_NEAR(green.changes[1].first - green.changes[0].first, c.expected, c.frame * 1.01) << c.name;
    }
    EXPECT_TRUE(logs.contains("mshG is not set"));
}

// With no heads to switch, the controller's own fields are the evidence that the cycle moves on.
// Its settings are written after creation but before the first frame, in time for the first wait.
TEST_F(LightsTest, EmptyHeadArraysStillRunTheirWaits) {
    GameObject* o = world.create_object("Crossing");
    auto* ctl = o->add_component<OneWaySemaphoreSystem>();
    ctl->yellowTime = 1, ctl->greenTime = 1, ctl->redTime = 1, ctl->peopleTime = 1;
    ctl->flickRate = 0.25f, ctl->maxFlickCount = 1;
    frames(1);
    EXPECT_FALSE(ctl->peopleSemaphoreState);
    // Together with the first frame this reaches 5 s. The pedestrians' phase starts at about 4.55
    // s and its steady green lasts 1 s, so the checks fall inside it.
    run_for(1 + 1 + 0.75 + 1 + 1 + 0.2);
    EXPECT_TRUE(ctl->peopleSemaphoreState);
    EXPECT_EQ(ctl->flickType, SemaphoreSystem::FlickType::PeopleGreen);
}

struct Arrow : LightsTest {
    ViewCarSemaphore* first = nullptr;
    ViewCarSemaphore* second = nullptr;
    ViewPeopleSemaphore* people = nullptr;
    TogetherArrowSemaphoreSystem* ctl = nullptr;
    GreenLog first_green, second_green, people_green, first_arrow;

    // True gives the first way the first green and false gives it to the second way. Unlike in
    // OneWay, the heads are activated before the controller here, so both orders of creation are
    // covered. The logs are attached before the controller starts.
    void build(bool blockFirstWay) {
        first = head<ViewCarSemaphore>("First");
        second = head<ViewCarSemaphore>("Second");
        people = head<ViewPeopleSemaphore>("People");
        for (auto* h : {&first->game_object(), &second->game_object(), &people->game_object()}) h->set_active(true);
        GameObject* o = world.create_object("Crossing");
        o->set_active(false);
        ctl = o->add_component<TogetherArrowSemaphoreSystem>();
        ctl->firstWayCarLights = {first};
        ctl->secondWayCarLights = {second};
        ctl->allPeopleLights = {people};
        ctl->blockFirstWay = blockFirstWay;
        ctl->yellowTime = 1, ctl->greenTime = 2, ctl->redTime = 1, ctl->peopleTime = 2;
        ctl->flickRate = 0.5f, ctl->maxFlickCount = 2;
        first_green.watch(world, first->OnCarGreenChanged);
        second_green.watch(world, second->OnCarGreenChanged);
        people_green.watch(world, people->OnPeopleGreenChanged);
        first_arrow.watch(world, first->OnArrowChanged);
        o->set_active(true);
    }
};

// Follows one full rotation and the start of the next, comparing the order of the three greens as
// well as the time at which the first way returns.
TEST_F(Arrow, RotatesFirstWaySecondWayPedestriansAndRepeats) {
    build(true);
    EXPECT_TRUE(lit(second->redMat));
    // One car phase: yellow 1, green 2, flashing 0.5 * 4, yellow 1, red 1.
    const double car_phase = 1 + 2 + 2 + 1 + 1, people_phase = 2 + 2 + 1;
    // The phases are 7 s and 5 s, so this runs 14 + 5 + 1 + 2.5 = 22.5 s. The first way turns
    // green again at about 20 s, while the second way would follow at about 27 s, which is why its
    // log must hold exactly two changes.
    run_for(2 * car_phase + people_phase + 1 + 2.5);
    ASSERT_GE(first_green.changes.size(), 3u);
    ASSERT_EQ(second_green.changes.size(), 2u);
    ASSERT_EQ(people_green.changes.size(), 2u);
    EXPECT_LT(first_green.changes[1].first, second_green.changes[0].first);
    EXPECT_LT(second_green.changes[1].first, people_green.changes[0].first);
    EXPECT_LT(people_green.changes[1].first, first_green.changes[2].first);
    EXPECT_NEAR(first_green.changes[2].first, 2 * car_phase + people_phase + 1, 0.3);
    // The arrow goes with the green, and flashes with it.
    ASSERT_GE(first_arrow.changes.size(), 2u);
    // Exact equality is intended: both events have to fire in the same frame and so read the same
    // clock value.
    EXPECT_DOUBLE_EQ(first_arrow.changes[0].first, first_green.changes[0].first);
    EXPECT_DOUBLE_EQ(first_arrow.changes[1].first, first_green.changes[1].first);
    EXPECT_TRUE(ctl->blockFirstWay);
}

TEST_F(Arrow, BlockFirstWayFalseStartsWithTheSecondWay) {
    build(false);
    // The second way's green runs from about 1 s to 5 s, so at 4 s it has come on but not gone
    // off. Ten more seconds take the run past the first way's green at about 8 s.
    run_for(4);
    ASSERT_EQ(second_green.changes.size(), 1u);
    EXPECT_TRUE(first_green.changes.empty());
    EXPECT_EQ(ctl->semState, 1);
    run_for(10);
    EXPECT_FALSE(first_green.changes.empty()); // then the first
}

TEST_F(Arrow, FlashesGreenAndArrowTogether) {
    build(true);
    // Steady green ends at about 3 s. The loop then stops in the frame of the first off step,
    // where both glows must be dark together.
    run_for(3);
    while (ctl->currentFlickCount == 0) frames(1);
    EXPECT_FALSE(lit(first->greenMat));
    EXPECT_FALSE(lit(first->arrowMat));
    while (ctl->currentFlickerState == false) frames(1);
    EXPECT_TRUE(lit(first->greenMat));
    EXPECT_TRUE(lit(first->arrowMat));
}

// The two heads share one lamp material. Switching the keyword on that asset would light every
// lamp using it, so the head under test must change a copy of its own.
TEST_F(LightsTest, HeadsLightOnlyTheirOwnMaterialInstance) {
    auto* a = head<ViewCarSemaphore>("A");
    auto* b = head<ViewCarSemaphore>("B");
    a->game_object().set_active(true);
    b->game_object().set_active(true);
    a->ChangeGreen(true); // no listeners: only the glow changes
    EXPECT_TRUE(lit(a->greenMat));
    EXPECT_EQ(a->greenMat->texture("_EmissionMap")->name, "glow/green.png");
    EXPECT_FALSE(lit(b->greenMat));
    EXPECT_FALSE(lamp->is_keyword_enabled("_EMISSION"));
    a->ChangeGreenEmission(false);
    EXPECT_FALSE(lit(a->greenMat));
}

// The green lamp lacks the second material, so greenMat stays null and ChangeGreen has to cope
// with that. The red lamp on the same head must still work.
TEST_F(LightsTest, ALampWithOneMaterialIsReportedAndStaysDark) {
    GameObject* o = world.create_object("Head");
    o->set_active(false);
    auto* h = o->add_component<ViewPeopleSemaphore>();
    h->mshG = lamp_renderer(o, "G", 1);
    h->mshR = lamp_renderer(o, "R");
    o->set_active(true);
    h->ChangeGreen(true);
    h->ChangeRed(true);
    EXPECT_FALSE(h->greenMat);
    EXPECT_TRUE(lit(h->redMat));
    EXPECT_TRUE(logs.contains("/Head: mshG has 1 material(s)"));
}

TEST_F(LightsTest, AHeadInformsEverySideItGoverns) {
    auto* car = head<ViewCarSemaphore>("Car");
    auto* people = head<ViewPeopleSemaphore>("People");
    SemaphoreMovementSide* sides[2];
    // The loop variable is a reference to the pointer, so the assignment below fills the array.
    // The sides are activated before the heads here and must still receive their events.
    for (auto*& s : sides) {
        GameObject* o = world.create_object("Side");
        o->set_active(false);
        s = o->add_component<SemaphoreMovementSide>();
        s->carSemaphores = {car};
        s->peopleSemaphores = {people};
        o->set_active(true);
    }
    car->game_object().set_active(true);
    people->game_object().set_active(true);
    car->ChangeGreen(true);
    car->ChangeArrow(true);
    people->ChangeGreen(true);
    for (auto* s : sides) EXPECT_TRUE(s->ForwardMoveState() && s->ArrowMoveState() && s->PeopleMoveState());
    car->ChangeArrow(false);
    car->ChangeGreenEmission(false); // glow only: no event
    for (auto* s : sides) EXPECT_TRUE(s->ForwardMoveState() && !s->ArrowMoveState());
    // Immediate destruction removes the side before the next event is sent. Its pointer in the
    // array is dangling from here on, so the last check reads the second side alone.
    world.destroy_immediate(&sides[0]->game_object());
    car->ChangeGreen(false); // the destroyed side is no listener any more
    EXPECT_FALSE(sides[1]->ForwardMoveState());
}

} // namespace
} // namespace cw
