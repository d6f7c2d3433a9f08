// Revolving door, doors and blockades: door entries from both sides within 5 s each ending on
// time, a dropped routine leaving the door half turned, the door opening once and only for the
// player, the barrier's arrows staying, the boundaries at exactly 520 and at a corner, and the head
// blockade's sound once per stay.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/media/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/animation.h"
#include "engine/render/rendering.h"
#include "game/props/doors_and_blockades.h"

namespace cw {
namespace {

// Shared base for the scene tests below: a fresh world per test, helpers to build trigger zones
// and the objects that enter them, and a fixed 72 Hz clock. Nothing happens between steps, so each
// test moves an object, steps some frames and then looks at the result.
struct DoorTest : ::testing::Test {
    DoorTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) world.step(1.0 / 72);
    }
    // Rounds to the nearest whole frame, since the product may fall just under an integer and the
    // cast truncates: 5 s gives 360 frames, 0.01 s gives 1.
    void seconds(double s) { frames(static_cast<int>(s * 72 + 0.5)); }
    // The body is kinematic, so gravity and contacts don't move it and it stays where a test puts
    // it. Tests move it by assigning a position, which is a jump: zones lying between the old and
    // the new place are not entered on the way.
    GameObject* mover(const char* name, glm::vec3 at, const char* tag = "Untagged") {
        GameObject* o = world.create_object(name);
        o->set_tag(tag);
        o->set_position(at);
        o->add_component<BoxCollider>();
        o->add_component<Rigidbody>()->isKinematic = true;
        return o;
    }
    // A trigger volume whose components are added by `add` before it comes alive.
    template <class Add>
    GameObject* zone(const char* name, glm::vec3 at, Add add) {
        GameObject* o = world.create_object(name);
        // Inactive while `add` runs, so that the references and flags it sets are in place before
        // the components' start-up code sees them.
        o->set_active(false);
        o->set_position(at);
        o->add_component<BoxCollider>()->isTrigger = true;
        add(o);
        o->set_active(true);
        return o;
    }
    AudioSource* sound(GameObject* on) {
        auto* s = on->add_component<AudioSource>();
        s->clip = {"sounds/props/test.wav", 10.0, true};
        return s;
    }
};

// The wings' facing: yaw 0 looks along +z, 90 along +x.
void expect_yaw(GameObject* wings, float yaw_degrees, const char* when) {
    // Facing directions are compared instead of angles, so equivalent yaws agree: -90 matches 270,
    // and 180 matches -180.
    const float r = glm::radians(yaw_degrees);
    const glm::vec3 expected(std::sin(r), 0.0f, std::cos(r));
    EXPECT_LT(glm::distance(wings->forward(), expected), 1e-4f) << when;
}

TEST_F(DoorTest, RevolvingDoorTurnsForAnythingAndEachEntryEndsFiveSecondsLater) {
    GameObject* wings = world.create_object("Drehtuer");
    auto add_side = [&](bool entrance) {
        // `entrance` is captured by value because it is a parameter of the outer lambda and is
        // gone by the time `zone` calls the inner one. `wings` may be a reference, as it lives for
        // the whole test.
        return [&wings, entrance](GameObject* o) {
            auto* door = o->add_component<RotateSupermarketEntry>();
            door->entryToRotate = wings;
            door->isEntryBool = entrance;
        };
    };
    zone("Eingang", {0, 0, 0}, add_side(true));
    GameObject* exit_side = zone("Ausgang", {0, 0, 20}, add_side(false));
    GameObject* trolley = mover("Einkaufswagen", {0, 0, -10}); // not the player
    frames();
    expect_yaw(wings, 0, "at rest");

    trolley->set_position({0, 0, 0});
    frames(2);
    expect_yaw(wings, 90, "entered at the entrance");
    seconds(2);
    // The entrance's routine is still pending here, about 2 s into its 5 s, so from now on two
    // routines overlap and each has to keep its own deadline.
    trolley->set_position({0, 0, 20}); // through to the exit side within 5 s
    frames(2);
    expect_yaw(wings, -90, "entered at the exit");
    // Since the entrance was entered, 2 + 144 + 2 + 216 = 364 frames have run, just past the 360
    // that make 5 s. The exit's routine is only 218 frames old and must not have ended yet.
    seconds(3); // the entrance's routine ends 5 s after its entry
    expect_yaw(wings, 180, "5 s after the entrance");
    // Brings the exit's routine to 362 frames, again just over its 360.
    seconds(2);
    expect_yaw(wings, 0, "5 s after the exit");

    // Deactivated before its 5 s are over, the routine is dropped: the door stays half turned.
    trolley->set_position({0, 0, -10});
    frames(2);
    // The jump from z -10 to z 20 skips the entrance, so only the exit's routine is pending. The
    // door starts from yaw 0 this time and from 90 the first time, yet -90 is expected in both
    // cases.
    trolley->set_position({0, 0, 20});
    frames(2);
    expect_yaw(wings, -90, "entered at the exit again");
    exit_side->set_active(false);
    // Longer than the 5 s the routine had left at most, so a routine that survived the
    // deactivation would have turned the door by now.
    seconds(6);
    expect_yaw(wings, -90, "routine dropped");
}

TEST_F(DoorTest, DoorOpensOnThePlayersFirstEntryAndStaysOpen) {
    Animator* animator = nullptr;
    Doors* doors = nullptr;
    zone("Tuer", {0, 0, 0}, [&](GameObject* o) {
        animator = o->add_component<Animator>();
        animator->state = "Door_closed";
        animator->states = {"Door_closed", "Door_open"};
        doors = o->add_component<Doors>();
    });
    GameObject* car = mover("Auto", {10, 0, 0}, "Car");
    GameObject* player = mover("Spieler", {-10, 0, 0}, "Player");
    frames();
    // The car overlaps the zone and stays there for the rest of the test. Its entry must neither
    // open the door nor use up the single opening, which is why the component is still expected to
    // be enabled.
    car->set_position({0, 0, 0});
    frames(3);
    EXPECT_EQ(animator->current_state(), "Door_closed");
    EXPECT_TRUE(doors->enabled());

    player->set_position({0, 0, 0});
    frames(3);
    EXPECT_EQ(animator->current_state(), "Door_open");
    EXPECT_FALSE(doors->enabled());
    player->set_position({-10, 0, 0});
    frames(3);
    player->set_position({0, 0, 0});
    frames(3);
    // The state name can't reveal a second opening, because it would be Door_open either way. The
    // count of changes can: one for the first entry, none for the second.
    EXPECT_EQ(animator->state_changes(), 1u);
}

TEST_F(DoorTest, BarrierShowsWhileThePlayerIsInsideAndItsArrowsStay) {
    GameObject* arrows = world.create_object("Pfeile");
    arrows->set_active(false);
    MeshRenderer* barrier = nullptr;
    zone("Gitter", {0, 0, 0}, [&](GameObject* o) {
        barrier = o->add_component<MeshRenderer>();
        o->add_component<DraengelGitterBlock>()->arrowsPizzeria = arrows;
    });
    GameObject* walker = mover("Fussgaenger", {10, 0, 0}, "People");
    GameObject* player = mover("Spieler", {-10, 0, 0}, "Player");
    frames();
    EXPECT_FALSE(barrier->enabled());
    // The walker is not moved out again, so the later checks run with it still inside the zone.
    walker->set_position({0, 0, 0});
    frames(3);
    EXPECT_FALSE(barrier->enabled());
    EXPECT_FALSE(arrows->active_self());

    player->set_position({0, 0, 0});
    frames(3);
    EXPECT_TRUE(barrier->enabled());
    EXPECT_TRUE(arrows->active_self());
    EXPECT_TRUE(barrier->game_object().active_self()); // hidden by its renderer, never deactivated
    // The barrier has to hide as soon as the player is gone, even though the walker is still
    // inside: only the player's presence counts.
    player->set_position({-10, 0, 0});
    frames(3);
    EXPECT_FALSE(barrier->enabled());
    EXPECT_TRUE(arrows->active_self());
}

// `beyond` is both input and output: it holds the side seen last, and a change is reported only
// when the new side differs from it. The sequence inside, beyond, beyond, inside therefore gives
// none, crossed, none, returned.
TEST(BoundaryStep, CrossesOnceAndReturnsOnce) {
    bool beyond = false;
    EXPECT_EQ(boundary_step(beyond, false), BoundaryChange::none);
    EXPECT_EQ(boundary_step(beyond, true), BoundaryChange::crossed);
    EXPECT_TRUE(beyond);
    EXPECT_EQ(boundary_step(beyond, true), BoundaryChange::none);
    EXPECT_EQ(boundary_step(beyond, false), BoundaryChange::returned);
    EXPECT_FALSE(beyond);
}

// Adds a camera that starts inside the boundaries and four walls, each with its own sound.
// `walls`, `sounds` and the list given to `expect_shown` share one index order, so a new wall has
// to take the same place in all of them.
struct BoundaryTest : DoorTest {
    GameObject* camera = nullptr;
    MakeBlockadeVisible* bounds = nullptr;
    MeshRenderer* walls[4] = {}; // up (x high), left (z high), down (x low), right (z low)
    AudioSource* sounds[4] = {};

    BoundaryTest() {
        camera = world.create_object("Main Camera");
        camera->set_tag("MainCamera");
        camera->add_component<Camera>();
        // Inside on both axes: x 470 lies between 421 and 520, and z 240 is above 183. The tests
        // start from here with no boundary crossed.
        camera->set_position({470, 1.3f, 240});
        GameObject* root = world.create_object("Grenzen");
        root->set_active(false);
        const char* names[] = {"Oben", "Links", "Unten", "Rechts"};
        for (int i = 0; i < 4; ++i) {
            GameObject* wall = world.create_object(names[i], root);
            walls[i] = wall->add_component<MeshRenderer>();
            sounds[i] = sound(wall);
        }
        bounds = root->add_component<MakeBlockadeVisible>();
        bounds->rendBlock = walls[0], bounds->rendBlockLeft = walls[1];
        bounds->rendBlockDown = walls[2], bounds->rendBlockRight = walls[3];
        bounds->audioUp = sounds[0], bounds->audioLeft = sounds[1];
        bounds->audioDown = sounds[2], bounds->audioRight = sounds[3];
        root->set_active(true); // vrCamera unset: the main camera is watched
        frames();
    }
    void expect_shown(std::initializer_list<bool> shown, const char* where) {
        int i = 0;
        // The index is advanced inside the comparison, and the message is built afterwards, so `i
        // - 1` names the wall that was just compared.
        for (bool s : shown) EXPECT_EQ(walls[i++]->enabled(), s) << where << ", wall " << i - 1;
    }
};

TEST_F(BoundaryTest, TheBoundaryValueItselfCountsAsCrossedAndGoingBackKeepsTheSound) {
    expect_shown({false, false, false, false}, "inside");
    camera->set_position({520, 1.3f, 240});
    frames();
    expect_shown({true, false, false, false}, "at x 520");
    EXPECT_TRUE(sounds[0]->is_playing());
    EXPECT_TRUE(bounds->isAboveTriggerX);
    // Half a second at 72 frames per second. A sound restarted on each frame beyond the boundary
    // would stay near 0 instead of passing 0.4 s.
    frames(36);
    const double played = sounds[0]->time();
    EXPECT_GT(played, 0.4); // standing beyond does not restart it

    // Just 0.01 below the limit is enough to count as back inside: the wall hides at once, while
    // the sound already started plays on.
    camera->set_position({519.99f, 1.3f, 240});
    frames();
    expect_shown({false, false, false, false}, "back at x 519.99");
    EXPECT_TRUE(sounds[0]->is_playing());
    EXPECT_GT(sounds[0]->time(), played);
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(sounds[i]->is_playing());

    // Moves from the high x side to both low limits in one frame. The low comparisons include
    // their limits too, so x 421 and z 183 each count as crossed.
    camera->set_position({421, 1.3f, 183}); // the lower corner, both values exactly
    frames();
    expect_shown({false, false, true, true}, "at the lower corner");
    EXPECT_TRUE(sounds[2]->is_playing());
    EXPECT_TRUE(sounds[3]->is_playing());
    EXPECT_FALSE(sounds[1]->is_playing());
}

TEST_F(BoundaryTest, ACornerShowsTwoWallsAndPlaysTwoSoundsInOneFrame) {
    // The two axes are judged independently, so a diagonal exit must not let one boundary suppress
    // the other.
    camera->set_position({525, 1.3f, 300});
    frames();
    expect_shown({true, true, false, false}, "beyond the upper corner");
    EXPECT_TRUE(sounds[0]->is_playing());
    EXPECT_TRUE(sounds[1]->is_playing());
    EXPECT_FALSE(sounds[2]->is_playing());
    EXPECT_FALSE(sounds[3]->is_playing());
}

// The rig switches: the walking rig's camera goes inactive and the wheelchair's renders. The
// boundaries follow the camera that renders now.
TEST_F(BoundaryTest, AfterARigSwitchTheNewMainCameraIsWatched) {
    GameObject* chair = world.create_object("Rollstuhl Kamera");
    chair->set_tag("MainCamera");
    chair->add_component<Camera>();
    chair->set_position({470, 1.1f, 240});
    // The old camera stays at its inside position. If it were still the one watched, the
    // wheelchair's move to z 182 below would show no wall.
    camera->set_active(false);
    frames();
    chair->set_position({470, 1.1f, 182});
    frames();
    expect_shown({false, false, false, true}, "the wheelchair beyond z 183");
    EXPECT_TRUE(sounds[3]->is_playing());
}

TEST_F(DoorTest, BoundariesWithoutWallsOrSoundsStillFollowTheCamera) {
    GameObject* cam = world.create_object("Kamera");
    cam->set_position({470, 0, 240});
    auto* bounds = world.create_object("Grenzen")->add_component<MakeBlockadeVisible>();
    bounds->vrCamera = cam;
    // Lowered from 520 so that x 480 counts as crossed, which shows that the field is used and not
    // a fixed limit.
    bounds->triggerAboveXValue = 480;
    frames();
    cam->set_position({480, 0, 100});
    frames();
    EXPECT_TRUE(bounds->isAboveTriggerX);
    EXPECT_TRUE(bounds->isBelowTriggerZ);
    EXPECT_FALSE(bounds->isAboveTriggerZ);
    // Unassigned walls and sounds are a permitted setup: the flags are still updated and nothing
    // is logged.
    EXPECT_EQ(logs.count(LogLevel::warning), 0u);
}

// Both objects are made by member initializers, which works because the base class, and with it
// `world`, is constructed first. The head carries no tag of its own and the body carries the
// player's, so a test can tell recognition by collider from recognition by tag.
struct HeadBlockadeTest : DoorTest {
    GameObject* head = mover("Kopf", {10, 0, 0});
    GameObject* body = mover("Koerper", {-10, 0, 0}, "Player");
};

TEST_F(HeadBlockadeTest, SoundPlaysOncePerStayOfTheHead) {
    MeshRenderer* wall = nullptr;
    AudioSource* audio = nullptr;
    BlockadeVisible* blockade = nullptr;
    zone("Wand", {0, 0, 0}, [&](GameObject* o) {
        wall = o->add_component<MeshRenderer>();
        audio = sound(o);
        blockade = o->add_component<BlockadeVisible>();
        blockade->vrCameraCollider = head->get_component<Collider>();
    });
    frames();
    EXPECT_FALSE(wall->enabled());

    // The body stays inside from here on. The wall's later hiding and the sound's restart
    // therefore depend on the head alone.
    body->set_position({0, 0, 0}); // the player's body is not the head
    frames(3);
    EXPECT_FALSE(wall->enabled());
    EXPECT_FALSE(audio->is_playing());

    head->set_position({0, 0, 0});
    frames(2);
    EXPECT_TRUE(wall->enabled());
    EXPECT_TRUE(audio->is_playing());
    EXPECT_TRUE(blockade->hasPlayedAudio);
    seconds(1);
    EXPECT_GT(audio->time(), 0.9); // staying does not start it again
    // Calls the handler directly while the head is still inside, which movement alone wouldn't do.
    // `hasPlayedAudio` is set, so the playback position must stay near 1 s instead of dropping to
    // 0.
    Hooks::trigger_enter(*blockade, *head->get_component<Collider>()); // nor a repeated enter
    EXPECT_GT(audio->time(), 0.9);

    head->set_position({10, 0, 0});
    frames(2);
    EXPECT_FALSE(wall->enabled());
    EXPECT_FALSE(blockade->hasPlayedAudio);
    head->set_position({0, 0, 0});
    // Two frames are about 0.03 s, well under the 0.1 checked below. A sound that merely carried
    // on from the first stay would be past 0.9 s.
    frames(2);
    EXPECT_TRUE(wall->enabled());
    EXPECT_LT(audio->time(), 0.1); // re-entering plays it from the beginning
    EXPECT_EQ(logs.count(LogLevel::warning), 0u);
}

// One zone has a sound but no renderer, the other a renderer but no sound.
TEST_F(HeadBlockadeTest, WithoutRendererOrSoundItWarnsOnceAndWorksWithWhatItHas) {
    zone("Nur Ton", {0, 0, 0}, [&](GameObject* o) {
        sound(o);
        o->add_component<BlockadeVisible>()->vrCameraCollider = head->get_component<Collider>();
    });
    MeshRenderer* silent_wall = nullptr;
    zone("Stumm", {0, 0, 5}, [&](GameObject* o) {
        silent_wall = o->add_component<MeshRenderer>();
        o->add_component<BlockadeVisible>()->vrCameraCollider = head->get_component<Collider>();
    });
    frames();
    // One warning per zone, logged before the head has entered either of them.
    EXPECT_EQ(logs.count(LogLevel::warning), 2u);
    head->set_position({0, 0, 0});
    frames(2);
    head->set_position({0, 0, 5});
    frames(2);
    EXPECT_TRUE(silent_wall->enabled());
    // The second visit to the zone without a renderer: neither entering nor leaving may add to the
    // two warnings from the start.
    head->set_position({0, 0, 0});
    frames(2);
    EXPECT_EQ(logs.count(LogLevel::warning), 2u);
}

} // namespace
} // namespace cw
