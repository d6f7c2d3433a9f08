// Crossing sides with the population's agents, pedestrian hits, the jam avoiders and the car
// behaviours, on small worlds with real trigger volumes.
#include <gtest/gtest.h>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/media/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/animation.h"
#include "engine/render/rendering.h"
#include "game/traffic/car_behaviours.h"
#include "game/traffic/crossing_sides.h"
#include "game/traffic/jam_avoidance.h"
#include "game/traffic/pedestrian_hits.h"
#include "packages/crowd/crowd.h"
#include "packages/road_traffic/road_traffic.h"

namespace cw {
namespace {

// Places kinematic bodies in small worlds and steps them, so that crossings, figures and cars get
// their trigger events from the physics step. The fixture builds trigger volumes and movers; one
// derived fixture adds a walking figure with a rag doll and a spawn point, another a car on a
// short route. A test moves an object with set_position and then calls frames, because enter, stay
// and exit arrive only with a step. Most outcomes are read from component fields, some from exact
// log lines.
struct StreetTest : ::testing::Test {
    StreetTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;

    // One frame is a fiftieth of a second, so the frame counts in the tests are times: 50 make one
    // second, 60 make 1.2 s.
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.step(1.0 / 50);
    }
    // The box is centred on the position, so the default size of 4 reaches 2 units to either side.
    GameObject* volume(const char* name, glm::vec3 at, glm::vec3 size = glm::vec3(4)) {
        GameObject* o = world.create_object(name);
        o->set_position(at);
        auto* box = o->add_component<BoxCollider>();
        box->size = size;
        box->isTrigger = true;
        return o;
    }
    // A mover with a kinematic body; its collider sits on a tagged child.
    GameObject* mover(const char* name, const char* tag, glm::vec3 at, bool trigger = false) {
        // The behaviour components go on this parent while the tag sits on the child with the
        // collider, so code that meets the collider has to look upwards to find the agent or car.
        GameObject* o = world.create_object(name);
        o->set_position(at);
        o->add_component<Rigidbody>()->isKinematic = true;
        GameObject* c = world.create_object("Body", o);
        c->set_tag(tag);
        c->add_component<BoxCollider>()->isTrigger = trigger;
        return o;
    }
    // A mover whose collider sits on its own object (name and tag compared there).
    GameObject* named(const char* name, const char* tag, glm::vec3 at) {
        GameObject* o = world.create_object(name);
        o->set_position(at);
        o->set_tag(tag);
        o->add_component<Rigidbody>()->isKinematic = true;
        o->add_component<BoxCollider>();
        return o;
    }
    // Counts whole-line matches only, which lets a test tell one event from two; a longer line
    // that contains the text is not counted.
    size_t lines(const char* text) {
        size_t n = 0;
        for (auto& l : logs.lines()) n += l.text == text;
        return n;
    }
};

TEST_F(StreetTest, CrossingSideListsPedestriansPerColliderAndReleasesThemASecondLate) {
    auto* side = volume("Side", {0, 0, 0})->add_component<SemaphoreMovementSide>();
    GameObject* p = mover("Walker", "People", {10, 0, 0});
    auto* agent = p->add_component<Passersby>();
    // A second tagged collider under the same parent, so that one walker touches the volume twice.
    GameObject* second = world.create_object("Arm", p);
    second->set_tag("People");
    second->add_component<SphereCollider>();
    // Lets the world run once with the walker at x = 10, outside the volume's edge at 2, so the
    // move afterwards is a real entry.
    frames();
    p->set_position({0, 0, 0});
    frames(2);
    EXPECT_EQ(side->PassersbiesOnCrosswalk(), 2); // found through the parent, once per collider
    EXPECT_TRUE(agent->insideCrossing);
    EXPECT_TRUE(agent->redLight); // pedestrians' go state is off
    side->ChangePeopleMoveState(true);
    frames();
    EXPECT_FALSE(agent->redLight); // cleared at the next physics step
    side->ChangePeopleMoveState(false);
    frames();
    // Set by hand to a standing agent that was walking before, so the late release can be seen to
    // bring the earlier state back.
    agent->animState = PedestrianAnimState::Idle;
    agent->lastAnimState = PedestrianAnimState::Walking;
    p->set_position({10, 0, 0});
    frames();
    EXPECT_EQ(side->PassersbiesOnCrosswalk(), 0);
    EXPECT_TRUE(agent->redLight && agent->insideCrossing); // kept for one more second
    // 45 frames are 0.9 s, still inside the second of grace; the ten after them bring it to 1.1 s.
    frames(45);
    EXPECT_TRUE(agent->insideCrossing);
    frames(10);
    EXPECT_FALSE(agent->redLight || agent->insideCrossing);
    EXPECT_EQ(agent->animState, PedestrianAnimState::Walking);
}

TEST_F(StreetTest, VehiclesStopInsideACrossingUntilItsGoState) {
    auto* side = volume("Side", {0, 0, 0}, {4, 4, 4})->add_component<SemaphoreMovementSide>();
    auto* path = world.create_object("Path")->add_component<CrowdPath>();
    path->points = {{-20, 0, 0}, {40, 0, 0}};
    // Without a loop the car has no way back to the start and into the crossing a second time.
    path->loop = false;
    GameObject* c = mover("Car", "Car", {-6, 0, 0});
    auto* car = c->add_component<CrowdCar>();
    car->path = path;
    car->gap = 0.5f;
    // The path runs along x and the crossing covers x from -2 to 2, so the car starts in front of
    // it, facing it.
    c->look_at({10, 0, 0});
    GameObject* ignored = mover("Tagged only", "Car", {0, 0, 30});
    (void)ignored;
    // Three seconds, enough to drive in from x = -6 and come to rest.
    frames(150);
    EXPECT_TRUE(car->insideCrossing);
    EXPECT_LT(c->position().x, 2.5f);
    EXPECT_FLOAT_EQ(car->currentSpeed, 0);
    side->ChangeForwardMoveState(true);
    frames(150);
    EXPECT_GT(c->position().x, 10);
    EXPECT_FALSE(car->insideCrossing);
}

// The pointers are unset until build has run, so a test must call it first.
struct Figure : StreetTest {
    GameObject* figure;
    NPCStats* stats;
    Passersby* agent;
    CrowdSpawnPoint* spawn;

    void build(bool destroy) {
        GameObject* prefab = world.create_object("Prefab");
        // The prefab is only the pattern for replacements and must not take part in the scene
        // itself.
        prefab->set_active(false);
        auto* path = world.create_object("Path")->add_component<CrowdPath>();
        path->points = {{0, 0, 0}, {0, 0, 1}};
        spawn = world.create_object("Spawn")->add_component<CrowdSpawnPoint>();
        spawn->path = path;
        spawn->prefab = prefab;
        // Closes the chain from the figure's agent to its path, from there to the spawn point and
        // on to the prefab.
        path->spawnPoint = spawn;

        figure = mover("Figure", "People", {0, 0, 0}, true);
        // Stays inactive until the limbs, the collider list and the settings are complete, because
        // the stats gather the rag-doll bodies once the figure becomes active.
        figure->set_active(false);
        agent = figure->add_component<Passersby>();
        agent->path = path;
        // Keeps the figure at the origin, where the tests put the cars.
        agent->walkSpeed = 0;
        figure->add_component<Animator>();
        GameObject* limb = world.create_object("Limb", figure);
        limb->add_component<Rigidbody>()->isKinematic = true;
        GameObject* spare = world.create_object("Spare limb", figure); // inactive: not a rag-doll body
        spare->set_active(false);
        spare->add_component<Rigidbody>()->isKinematic = true;
        stats = figure->add_component<NPCStats>();
        stats->boundsMass = 7;
        stats->destroy = destroy;
        stats->timeToDestroy = 1;
        stats->col = {figure->find_child("Body")->get_component<Collider>()};
        figure->set_active(true);
        frames();
    }
};

TEST_F(Figure, ACarKnocksItOverOnceAndAReplacementIsSpawned) {
    build(true);
    // Three rigid bodies hang on the figure, but the spare limb's is inactive and is left out.
    ASSERT_EQ(stats->ragdollElements.size(), 2u); // its own body and the limb's
    EXPECT_FLOAT_EQ(stats->ragdollElements[1]->mass, 7);
    // A trigger that stays after the hit, so that later cars still reach the figure.
    figure->add_component<SphereCollider>()->isTrigger = true;
    GameObject* ai = mover("AI", "AiCar", {0, 0, 10});
    ai->set_position({0, 0, 0});
    frames(2);
    EXPECT_FALSE(stats->hit); // "AiCar" does not knock anyone over
    GameObject* car = mover("Car", "Car", {0, 0, 10});
    car->set_position({0, 0, 0});
    frames(2);
    EXPECT_TRUE(stats->hit);
    EXPECT_FALSE(agent->enabled());
    EXPECT_FALSE(figure->get_component<Animator>()->enabled());
    EXPECT_FALSE(stats->ragdollElements[1]->isKinematic);
    // The hit removes the figure's own body, while the limb's body stays and is handed over to
    // physics.
    EXPECT_EQ(figure->get_component<Rigidbody>(), nullptr);
    GameObject* other = mover("Car 2", "Car", {0, 0, 10});
    other->set_position({0, 0, 0});
    frames(2); // a second car changes nothing
    // Only a few frames have passed since the hit, far less than timeToDestroy, so no replacement
    // may be waiting or made yet.
    EXPECT_EQ(spawn->queued() + spawn->spawned, 0u);
    // The raw pointer would dangle after the destruction; the handle turns false instead and can
    // still be tested.
    Handle<GameObject> gone = figure;
    // 1.2 s, past the timeToDestroy of 1 s counted from the hit.
    frames(60);
    EXPECT_FALSE(gone);
    // Exactly one, although two cars reached the figure.
    EXPECT_EQ(spawn->spawned, 1);
}

TEST_F(Figure, WithoutDestroyTheRagDollStays) {
    build(false);
    GameObject* car = mover("Car", "Car", {0, 0, 10});
    car->set_position({0, 0, 0});
    // Two seconds, twice timeToDestroy, so a removal would have happened by now.
    frames(100);
    EXPECT_TRUE(stats->hit);
    EXPECT_FALSE(figure->destroyed());
    EXPECT_EQ(spawn->spawned, 0);
}

TEST_F(StreetTest, StartPointWithTwoCarsFreesOnEveryExitAndOccupiesAgainOnStay) {
    GameObject* stopper = world.create_object("Stopper");
    stopper->set_tag("Stopper");
    auto* wall = stopper->add_component<BoxCollider>();
    GameObject* start = volume("StartPoint", {0, 0, 0});
    auto* rend = start->add_component<MeshRenderer>();
    auto mat = std::make_shared<Material>();
    // A shared material is assigned so the test can tell a colour change on the renderer's own
    // copy from one that would leak to other users of the material.
    rend->set_shared_materials({mat.get()});
    auto* sp = start->add_component<StartPointTrafficJamAvoider>();
    // The start point finds the stopper by this tag, so it has to match the one set above.
    sp->endPointStopperTag = "Stopper";
    frames();
    // A free start point opens the stopper on its first frame, although the collider was created
    // enabled.
    EXPECT_FALSE(wall->enabled());
    GameObject* a = mover("A", "AiCar", {0, 0, 0});
    GameObject* b = mover("B", "AiCar", {0.5f, 0, 0});
    frames(2);
    EXPECT_TRUE(sp->startPointBool && wall->enabled());
    // Red stands for occupied, green for free.
    EXPECT_EQ(rend->material()->color, Color(1, 0, 0, 1));
    EXPECT_EQ(mat->color, Color(1, 1, 1, 1)); // the shared material keeps its colour
    a->set_position({0, 0, 50});
    frames(); // a's exit frees it, b's stay of the same step occupies it again
    EXPECT_TRUE(sp->startPointBool && wall->enabled());
    EXPECT_EQ(rend->material()->color, Color(1, 0, 0, 1));
    b->set_position({0, 0, -50});
    // With the second car gone nothing stays in the volume, so this exit is final.
    frames();
    EXPECT_FALSE(sp->startPointBool);
    EXPECT_FALSE(wall->enabled());
    EXPECT_EQ(rend->material()->color, Color(0, 1, 0, 1));
}

TEST_F(StreetTest, CheckAtStartpointEnablesTheNamedStopper) {
    GameObject* stopper = world.create_object("EndpointStopper");
    auto* wall = stopper->add_component<BoxCollider>();
    // Lies 50 units away from the check volume, so nothing in this test enters it and its flag
    // changes only by hand.
    GameObject* start = volume("StartPoint", {0, 0, 50});
    auto* sp = start->add_component<StartPointTrafficJamAvoider>();
    // No object has this tag, which leaves the check component as the one that switches the
    // stopper here.
    sp->endPointStopperTag = "none";
    auto* check = volume("Check", {0, 0, 0})->add_component<CheckTrafficAtStartpoint>();
    (void)check;
    frames();
    EXPECT_FALSE(wall->enabled());
    sp->startPointBool = true;
    // The two names differ only in the capital P, and the comparison depends on it.
    named("Endpoint", "Untagged", {0, 0, 0}); // "Endpoint" acts while staying
    frames(2);
    EXPECT_TRUE(wall->enabled());
    EXPECT_EQ(lines("Aktiv"), 0u);
    wall->set_enabled(false);
    named("EndPoint", "Untagged", {0, 0, 0}); // "EndPoint" only on entering, with its log
    // The first object is still inside the volume, so the log lines, not the stopper alone, show
    // that the entering branch ran.
    frames(2);
    EXPECT_TRUE(wall->enabled());
    EXPECT_EQ(lines("True"), 1u);
    EXPECT_EQ(lines("Aktiv"), 1u);
}

TEST_F(StreetTest, CheckAtStartpointWithoutAStartPointCountsItFree) {
    world.create_object("EndpointStopper")->add_component<BoxCollider>();
    volume("Check", {0, 0, 0})->add_component<CheckTrafficAtStartpoint>();
    frames();
    named("EndPoint", "Untagged", {0, 0, 0});
    frames(2);
    // The line logged on entry is the start point's flag, which reads false when there is no start
    // point.
    EXPECT_EQ(lines("False"), 1u);
    EXPECT_TRUE(logs.contains("no active \"StartPoint\""));
}

// A car on a two-waypoint start route, its speed set by hand.
struct Standing : StreetTest {
    AITrafficCar* car;
    DisableCarWheenNotMoving* reset;
    GameObject* c;
    void SetUp() override {
        GameObject* route_object = world.create_object("Route");
        // The route is inactive while its waypoints are added, so it becomes active with the full
        // list.
        route_object->set_active(false);
        auto* route = route_object->add_component<AITrafficWaypointRoute>();
        for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(10, 0, 0)}) {
            GameObject* w = world.create_object("W", route_object);
            w->set_position(p);
            route->waypoints.push_back(w->add_component<AITrafficWaypoint>());
        }
        route_object->set_active(true);
        // Far from both waypoints, so a reset shows as a clear jump.
        c = mover("Car", "AiCar", {50, 0, 50});
        car = c->add_component<AITrafficCar>();
        car->startRoute = route;
        reset = c->add_component<DisableCarWheenNotMoving>();
        reset->disableTime = 1;
        car->set_enabled(false); // its speed is set by hand
    }
};

TEST_F(Standing, ResetsACarStandingLongerThanDisableTime) {
    // The reset member is the expected outcome, not an input.
    struct Case {
        float speed;
        bool pooling;
        bool reset;
    };
    // The limit lies at 0.1, which still counts as standing while 0.11 does not. A negative speed
    // does not count either, and pooling switches the reset off even at 0.
    for (Case k : {Case{0.1f, false, true}, Case{0.0f, false, true}, Case{0.11f, false, false},
                   Case{-0.5f, false, false}, Case{0.0f, true, false}}) {
        GameObject* ctl = world.create_object("Controller");
        ctl->add_component<AITrafficController>()->usePooling = k.pooling;
        c->set_position({50, 0, 50});
        reset->timer = 0;
        // Starts at 1 so that a 0 afterwards can only come from the reset.
        car->currentWaypoint = 1;
        car->set_current_speed(k.speed);
        // 1.2 s against a disableTime of 1 s.
        frames(60);
        const bool moved = c->position() != glm::vec3(50, 0, 50);
        EXPECT_EQ(moved, k.reset) << k.speed << " pooling " << k.pooling;
        if (k.reset) {
            // Put 1 m above waypoint 0 and turned to face waypoint 1 (so tilted slightly down).
            EXPECT_EQ(c->position(), glm::vec3(0, 1, 0));
            // From (0, 1, 0) to (10, 0, 0) the direction is (10, -1, 0), normalized to about
            // (0.995, -0.0995, 0).
            const glm::vec3 facing = glm::normalize(glm::vec3(10, 0, 0) - glm::vec3(0, 1, 0));
            EXPECT_NEAR(glm::distance(c->forward(), facing), 0, 1e-4);
            EXPECT_EQ(car->currentWaypoint, 0); // heads for waypoint 0 again
        }
        if (k.speed < 0) {
            EXPECT_FLOAT_EQ(reset->timer, 0); // reversing never counts as standing
        }
        // Destroyed at once, so that the next case finds only its own controller with its own
        // pooling setting.
        world.destroy_immediate(ctl);
    }
}

TEST_F(StreetTest, TrafficJamAvoiderStartsOnEnterAndStopsOnStay) {
    GameObject* c = world.create_object("Car");
    c->add_component<Rigidbody>()->isKinematic = true;
    auto* car = c->add_component<AITrafficCar>();
    auto* sensor = c->add_component<BoxCollider>();
    sensor->isTrigger = true;
    auto* avoider = c->add_component<TrafficJamAvoider>();
    frames();
    // The car must stand before the entry, otherwise the isDriving check below would prove
    // nothing.
    car->StopDriving();
    GameObject* other = named("Other", "AiCar", {0, 0, 30});
    other->set_position({0, 0, 0});
    frames(); // the step it enters: no stay yet
    EXPECT_TRUE(avoider->endPointCollision);
    EXPECT_FALSE(avoider->startPointStay);
    EXPECT_TRUE(car->isDriving);
    EXPECT_TRUE(logs.contains("TrafficChecker() ausgeführt getriggert: Startpunkt:FalseEndpunkt: True"));
    EXPECT_EQ(lines("StartDriving"), 1u);
    frames(); // it stays: stopping wins over the entered flag
    EXPECT_TRUE(avoider->startPointStay);
    EXPECT_FALSE(car->isDriving);
    EXPECT_TRUE(logs.contains("TrafficChecker() ausgeführt getriggert: Startpunkt:TrueEndpunkt: True"));
    EXPECT_EQ(lines("Startpunkt getriggert: True"), 1u);
    EXPECT_EQ(lines("StopDriving"), 1u);
    other->set_position({0, 0, 30});
    frames(2);
    EXPECT_TRUE(avoider->startPointStay); // no exit handling: the flags keep their values
    EXPECT_FALSE(car->isDriving);
    // Something else entering: the stay flag left over stops the car once more; its stays then
    // clear that flag too, and with both flags off the car is left as it is.
    named("Post", "Untagged", {0, 0, 0});
    // The first frame is the entry, which brings the second "StopDriving"; the next two are stays
    // and give the two "False" lines.
    frames(3);
    EXPECT_FALSE(avoider->endPointCollision);
    EXPECT_FALSE(avoider->startPointStay);
    EXPECT_FALSE(car->isDriving);
    EXPECT_EQ(lines("StartDriving"), 1u);
    EXPECT_EQ(lines("StopDriving"), 2u);
    EXPECT_EQ(lines("Startpunkt getriggert: False"), 2u);
}


TEST_F(StreetTest, HonksAtThePlayerAndReportsTheSpeed) {
    GameObject* c = mover("Car", "AiCar", {0, 0, 0});
    auto* car = c->add_component<AITrafficCar>();
    // Disabled so that it does not drive and change the speed set below.
    car->set_enabled(false);
    auto* horn = c->add_component<AudioSource>();
    horn->clip = AudioClip{"sounds/hupe.wav", 1.0, true}; // a clip of no length would end at once
    auto* zone = c->add_component<SphereCollider>();
    zone->isTrigger = true;
    // Both visitors are placed 1 unit away, well inside this radius, so only their tags differ.
    zone->radius = 3;
    c->add_component<HonkWhenCollideWithplayer>();
    auto* speed = c->add_component<PlayCarAudioSpeed>();
    car->set_current_speed(4.5f);
    frames();
    EXPECT_FLOAT_EQ(speed->carSpeed, 4.5f);
    mover("Dog", "Untagged", {0, 0, 1});
    frames(2);
    EXPECT_FALSE(horn->is_playing());
    mover("Walker", "Player", {0, 0, 1});
    frames(2);
    EXPECT_TRUE(horn->is_playing());
    // 1.2 s, longer than the clip of 1 s, with the player inside the zone the whole time.
    frames(60);
    EXPECT_FALSE(horn->is_playing()); // once on entering, not again while the player stays
}

} // namespace
} // namespace cw
