// Rig switching: bindings live only in the active rig, the wheelchair camera's prompt condition and
// its release-only way back, the wheelchair's stick rule and heading, the wheelchair rig (its
// template) rolling through its character controller on the ground, against a wall and off an
// edge, with the zones that look for it still seeing it once, the desktop "r" toggle, and
// the counting rig's way in and out with the countdown reset through the registered "Timer", and
// the walk-and-wheelchair tour through the district.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <glm/gtc/quaternion.hpp>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "common/runner.h"
#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/log.h"
#include "core/world.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "engine/input/input_actions.h"
#include "engine/input/input_bindings.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics.h"
#include "engine/register_engine.h"
#include "engine/render/rendering.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui.h"
#include "game/player/rig_switching.h"
#include "game/player/rig_switching.h"
#include "game/shared/countdown.h"
#include "packages/xr/xr.h"
#include "packages/xr/xr.h"
#include "scene/reflect_build.h"
#include "scene/reflect_build.h"

namespace cw {
namespace {

constexpr float kDt = 1.0f / 72;

// Counts the "started" events of one action while it is enabled (a rig's control).
class PressProbe : public Component {
public:
    InputActionRef button;
    int presses = 0;

private:
    void Pressed(const CallbackContext&) { ++presses; }
    InputBindings input_{*this, {{button, &InputAction::started, &PressProbe::Pressed}}};
};

// A countdown as the counting rig's timer offers it to the walking rig.
class FakeTimer : public Component, public CountingCountdown {
public:
    float timeRemaining = 120.0f;
    bool timerIsRunning = false;
    Handle<Text> timeText;
    void ResetCountdown() override {
        timeRemaining = kSeconds;
        timerIsRunning = false;
        if (Text* t = timeText.get()) t->text = kResetLabel;
    }
};

const TypeRegistry& types() {
    static TypeRegistry registry = [] {
        TypeRegistry r;
        register_engine(r);
        register_xr(r);
        return r;
    }();
    return registry;
}

struct RigTest : ::testing::Test {
    RigTest() { log::set_stdout_enabled(false); }
    World world{types()};
    LogCapture logs;

    InputActionRef action(const char* name, ActionType type = ActionType::button) {
        InputAction* a = world.actions().find(name);
        if (!a) a = &world.actions().add(name, type);
        return {name, a};
    }
    GameObject* object(const char* name, GameObject* parent = nullptr) { return world.create_object(name, parent); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(kDt);
    }
    // Delivered in the next frame's input phase; that frame is stepped.
    void set(const char* name, float value) {
        world.actions().find(name)->set_override({value, 0, 0, 0});
        frames(1);
    }
    void tap(const char* name) {
        set(name, 1);
        set(name, 0);
    }
    void key(Key k, bool down) {
        world.input().queue_key(k, down);
        frames(1);
    }
};

TEST_F(RigTest, SwitchActionFlipsRigsAndOnlyTheActiveRigsBindingsAnswer) {
    GameObject* rig1 = object("Rig1");
    GameObject* rig2 = object("Rig2");
    rig1->set_active(false);
    auto* probe1 = object("Controls", rig1)->add_component<PressProbe>();
    auto* probe2 = object("Controls", rig2)->add_component<PressProbe>();
    probe1->button = probe2->button = action("A");
    GameObject* s = object("Switcher");
    s->set_active(false); // fields first, as a scene sets them before enabling
    auto* switcher = s->add_component<WheelChairPlayerActivate>();
    switcher->playerRig1 = rig1;
    switcher->playerRig2 = rig2;
    switcher->switchAction = action("S");
    s->set_active(true);
    rig1->set_active(true);
    frames(1);
    // Both authored active; the first frame leaves rig 1 alone.
    EXPECT_TRUE(rig1->active_self());
    EXPECT_FALSE(rig2->active_self());
    EXPECT_EQ(switcher->activeRig.get(), rig1);

    tap("A");
    EXPECT_EQ(probe1->presses, 1);
    EXPECT_EQ(probe2->presses, 0);

    tap("S");
    EXPECT_FALSE(rig1->active_self());
    EXPECT_TRUE(rig2->active_self());
    tap("A");
    EXPECT_EQ(probe1->presses, 1);
    EXPECT_EQ(probe2->presses, 1);

    // Something else switches rig 1 on as well: the next flip still leaves exactly one rig on.
    rig1->set_active(true);
    tap("S");
    EXPECT_TRUE(rig1->active_self());
    EXPECT_FALSE(rig2->active_self());
    tap("A");
    EXPECT_EQ(probe1->presses, 2);
    EXPECT_EQ(probe2->presses, 1);

    // A disabled switcher no longer flips.
    switcher->set_enabled(false);
    tap("S");
    EXPECT_TRUE(rig1->active_self());
}

// The VR wheelchair set-up: zone with prompt, walking rig with the right controller, the
// wheelchair rig (inactive) and its seat, ChangeCamera on a control object outside both rigs.
struct WheelchairCameraTest : RigTest {
    GameObject* prompt;
    GameObject* walking;
    GameObject* right;
    GameObject* wheelchair;
    GameObject* seat;
    GameObject* camera;
    ActivateWheelchair* zone;
    XRController* controller;
    XRInteractorLineVisual* line;
    Rigidbody* body;

    void SetUp() override {
        GameObject* z = object("Zone");
        z->set_position({0, 0, 0});
        z->add_component<BoxCollider>()->isTrigger = true;
        zone = z->add_component<ActivateWheelchair>();
        prompt = object("Prompt", z);
        prompt->set_active(false);
        zone->canvasText = prompt;

        walking = object("Walking");
        walking->set_position({0, 0, 10});
        camera = object("Camera", walking);
        camera->add_component<SphereCollider>()->radius = 0.2f;
        body = camera->add_component<Rigidbody>();
        body->isKinematic = true;
        zone->vrCameraCollider = camera->get_component<SphereCollider>();
        right = object("Right Controller", walking);
        right->add_component<XRRayInteractor>();
        line = right->add_component<XRInteractorLineVisual>();
        controller = right->add_component<XRController>();
        controller->modelParent = object("Model", right);

        wheelchair = object("Wheelchair");
        wheelchair->set_active(false);
        seat = object("Seat");
        seat->set_position({3, 0.5f, 4});
        seat->set_euler_angles({0, 90, 0});

        GameObject* control = object("Control");
        control->set_active(false);
        auto* cc = control->add_component<ChangeCamera>();
        cc->ButtonA = action("A");
        cc->ButtonB = action("B");
        cc->cameraMain = walking;
        cc->cameraWheelchair = wheelchair;
        cc->wheelchairStartTransform = seat;
        cc->controllerRight = right;
        cc->xrController = controller;
        cc->activateWheelchair = zone;
        control->set_active(true);
        frames(2);
    }
    void move_camera(glm::vec3 to) {
        walking->set_position(to);
        frames(3);
    }
};

TEST_F(WheelchairCameraTest, PromptFollowsTheHeadsetColliderOnly) {
    GameObject* other = object("Passer-by");
    other->add_component<SphereCollider>();
    other->add_component<Rigidbody>()->isKinematic = true;
    other->set_position({0, 0, 0});
    frames(3);
    EXPECT_FALSE(prompt->active_self()) << "any other collider leaves the prompt alone";
    move_camera({0, 0, 0});
    EXPECT_TRUE(prompt->active_self());
    other->set_position({0, 0, 20});
    frames(3);
    EXPECT_TRUE(prompt->active_self()) << "another collider leaving changes nothing";
    move_camera({0, 0, 10});
    EXPECT_FALSE(prompt->active_self());
}

TEST_F(WheelchairCameraTest, ButtonAOnlyAtTheWheelchairButtonBOnRelease) {
    tap("A");
    EXPECT_TRUE(walking->active_self()) << "no prompt, no switch";
    EXPECT_FALSE(wheelchair->active_self());

    move_camera({0, 0, 0});
    ASSERT_TRUE(prompt->active_self());
    tap("A");
    EXPECT_FALSE(walking->active_self());
    EXPECT_FALSE(line->enabled());
    EXPECT_FALSE(controller->modelParent->active_self());
    EXPECT_TRUE(wheelchair->active_self());
    EXPECT_EQ(wheelchair->position(), seat->position());
    EXPECT_NEAR(std::abs(glm::dot(wheelchair->rotation(), seat->rotation())), 1.0f, 1e-6f);

    set("B", 1);
    EXPECT_TRUE(wheelchair->active_self()) << "a press of B does nothing";
    EXPECT_FALSE(walking->active_self());
    set("B", 0);
    EXPECT_TRUE(walking->active_self());
    EXPECT_TRUE(line->enabled());
    EXPECT_TRUE(controller->modelParent->active_self());
    EXPECT_FALSE(wheelchair->active_self());
}

TEST_F(WheelchairCameraTest, ReleasingBWithoutEverEnteringShowsTheMainRig) {
    walking->set_active(false);
    line->set_enabled(false);
    controller->modelParent->set_active(false);
    tap("B");
    EXPECT_TRUE(walking->active_self());
    EXPECT_TRUE(line->enabled());
    EXPECT_TRUE(controller->modelParent->active_self());
    EXPECT_FALSE(wheelchair->active_self());
}

TEST(WheelchairRule, DeflectionScalesThePitchDoesNot) {
    const glm::vec3 ahead(0, 0, 1), right(1, 0, 0);
    const glm::vec3 down45 = glm::normalize(glm::vec3(0, -1, 1));
    struct Case {
        glm::vec2 stick;
        glm::vec3 forward, right;
        glm::vec3 step; // per second at speed 2
    };
    const Case cases[] = {
        {{0, 0}, ahead, right, {0, 0, 0}},
        {{0, 1}, ahead, right, {0, 0, 2}},
        {{0, 0.5f}, ahead, right, {0, 0, 1}},          // half deflection, half speed
        {{0, 1}, down45, right, {0, 0, 2}},            // looking down rolls at full speed
        {{-0.5f, 0}, ahead, right, {-1, 0, 0}},
        {{0.6f, 0.8f}, {1, 0, 0}, {0, 0, -1}, {1.6f, 0, -1.2f}},
        {{0, 1}, {0, -1, 0}, right, {0, 0, 0}},        // straight down: no heading
        {{1e-6f, 0}, ahead, right, {0, 0, 0}},         // at rest
    };
    for (const Case& c : cases) {
        glm::vec3 s = wheelchair_step(c.stick, c.forward, c.right, 2.0f, 1.0f);
        EXPECT_NEAR(glm::distance(s, c.step), 0.0f, 1e-5f)
            << c.stick.x << " " << c.stick.y << " gave " << s.x << " " << s.y << " " << s.z;
    }
}

// Without a CharacterController on the rig: the direct move, at the same height.
TEST_F(RigTest, WheelchairRollsWithTheMainCameraAndTurnsWithTheHeading) {
    GameObject* rig = object("Wheelchair");
    rig->set_position({10, 0.2f, 10});
    auto* move = rig->add_component<WheelchairMovement>();
    move->moveAction = action("Stick", ActionType::value);
    GameObject* cam = object("Camera", rig);
    cam->set_tag("MainCamera");
    cam->add_component<Camera>();
    cam->set_local_position({0, 1.2f, 0});
    cam->set_euler_angles({40, 90, 0}); // looking right (+x) and down
    GameObject* model = object("Model", rig);
    model->add_component<RotateWheelchair>()->cameraTransform = cam;
    frames(1);

    world.actions().find("Stick")->set_override({0, 0.5f, 0, 0});
    frames(72); // the value arrives in the first of these frames' input phase
    glm::vec3 p = rig->position();
    EXPECT_NEAR(p.y, 0.2f, 1e-6f);
    EXPECT_NEAR(p.z, 10.0f, 1e-4f);
    EXPECT_NEAR(p.x, 10.0f + 72 * kDt * 1.0f, 1e-3f); // half deflection: 1 m/s along the heading
    glm::vec3 f = model->forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-5f);
    EXPECT_NEAR(f.y, 0.0f, 1e-5f);

    world.actions().find("Stick")->set_override({0, 0, 0, 0});
    frames(1);
    glm::vec3 rest = rig->position();
    frames(10);
    EXPECT_EQ(rig->position(), rest);

    // Looking straight down keeps the model's last heading.
    cam->set_euler_angles({90, 0, 0});
    frames(1);
    EXPECT_NEAR(model->forward().x, 1.0f, 1e-5f);
    model->get_component<RotateWheelchair>()->cameraTransform = nullptr;
    frames(1); // no camera: nothing
    EXPECT_NEAR(model->forward().x, 1.0f, 1e-5f);
}

// The wheelchair rig of the district (its template) on a ground with a platform 0.5 m high, a wall
// 6 m ahead and two zones on the way: the pizza counter (it looks for the tag "PlayerWC") and a
// zone that reacts to anything entering it.
struct WheelchairRigScene : fixture::SceneWorld {
    GameObject* rig = nullptr;
    WheelchairMovement* movement = nullptr;
    InputAction* stick = nullptr;

    WheelchairRigScene() {
        world.assets().set_root(std::string(CITYWALK_SOURCE_DIR) + "/assets");
        stick = &world.actions().add("LeftStick", ActionType::value);
        world.actions().add("HeadRotation", ActionType::value); // the head, looking ahead (+z)
        folder.scene("Rollbahn", R"({"objects": [
            {"name": "Boden", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
            {"name": "Podest", "position": [0, 0.25, 0], "components": [{"type": "BoxCollider", "size": [4, 0.5, 4]}]},
            {"name": "Wand", "position": [0, 1, 6.5], "components": [{"type": "BoxCollider", "size": [20, 2, 1]}]},
            {"name": "Pizzaausgabe", "position": [0, 0.5, 3.5],
             "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 1, 1]},
                            {"type": "PizzaDetector", "pizzaObject": "/Pizzaausgabe/Pizza"}],
             "children": [{"name": "Pizza", "active": false}]},
            {"name": "Zaehlzone", "position": [0, 1, 4.5],
             "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 1]},
                            {"type": "ChairCarCounter"}]},
            {"template": "wheelchair-rig", "name": "Rollstuhl Rig", "active": true, "position": [0, 0.5, 0]}
        ]})");
        folder.build({"Rollbahn"});
        if (!open("Rollbahn")) return;
        rig = world.find_path("/Rollstuhl Rig");
        if (rig) movement = rig->get_component<WheelchairMovement>();
        frames(1);
    }
    void roll(glm::vec2 v, float seconds) {
        stick->set_override({v.x, v.y, 0, 0});
        frames(int(std::lround(seconds * 72)));
    }
    size_t logged(const std::string& text) const {
        size_t n = 0;
        for (const LogLine& line : logs.lines()) n += line.text == text ? 1 : 0;
        return n;
    }
};

TEST(WheelchairRig, RollsOnTheGroundOffAnEdgeAndIsStoppedByAWall) {
    WheelchairRigScene s;
    ASSERT_TRUE(s.rig);
    ASSERT_TRUE(s.movement);
    ASSERT_TRUE(s.rig->get_component<CharacterController>()) << "the template rolls through a controller";
    // On the platform: it stands on it, not in it.
    s.frames(10);
    EXPECT_NEAR(s.rig->position().y, 0.5f, 0.011f);
    EXPECT_TRUE(s.movement->grounded());

    // Ahead (+z) for 2 s: off the platform's edge at z 2, down onto the ground.
    s.roll({0, 1}, 2);
    glm::vec3 p = s.rig->position();
    EXPECT_GT(p.z, 3.0f) << "rolled on";
    EXPECT_GE(p.y, -0.001f) << "sank into the ground";
    EXPECT_LE(p.y, 0.011f) << "the wheelchair keeps the platform's height after its edge";
    EXPECT_EQ(s.world.find_path("/Pizzaausgabe/Pizza")->active_self(), true) << "the pizza counter sees the wheelchair";

    // On into the wall (its face at z 6): stopped its radius (0.4) short, still on the ground.
    s.roll({0, 1}, 3);
    p = s.rig->position();
    EXPECT_LT(p.z, 6.0f - 0.4f + 1e-3f) << "through the wall";
    EXPECT_GT(p.z, 6.0f - 0.4f - 0.05f) << "stopped well before the wall";
    EXPECT_GE(p.y, -0.001f);
    EXPECT_LE(p.y, 0.011f);
    EXPECT_TRUE(s.movement->grounded());
    EXPECT_EQ(s.logged("REIN"), 1u) << "the zone hears the wheelchair once (one collider)";

    // Along the wall at an angle: it slides sideways, not into it.
    const float z = p.z;
    s.roll({0.6f, 0.8f}, 1);
    p = s.rig->position();
    EXPECT_NEAR(p.x, 1.2f, 0.05f) << "the stick's sideways part, 0.6 × 2 m/s for 1 s";
    EXPECT_NEAR(p.z, z, 1e-3f);

    // The stick at rest: it stays where it is, on the ground.
    s.roll({0, 0}, 0.1f);
    const glm::vec3 rest = s.rig->position();
    s.frames(72);
    EXPECT_NEAR(glm::distance(s.rig->position(), rest), 0.0f, 1e-3f);
    for (const LogLine& line : s.logs.lines()) EXPECT_LT(line.level, LogLevel::warning) << line.text;
}

TEST(WheelchairRig, PlacedAboveTheGroundItFallsOntoItAndStaysThere) {
    WheelchairRigScene s;
    ASSERT_TRUE(s.rig);
    s.rig->set_position({-10, 3, -10});
    s.frames(72); // 1 s: more than the 0.78 s that 3 m take
    EXPECT_NEAR(s.rig->position().y, 0.0f, 0.011f);
    EXPECT_TRUE(s.movement->grounded());
    EXPECT_EQ(s.movement->vertical_speed(), 0.0f);
    s.frames(72);
    EXPECT_NEAR(s.rig->position().y, 0.0f, 0.011f);
    EXPECT_EQ(s.rig->position().x, -10.0f);
    EXPECT_EQ(s.rig->position().z, -10.0f);
}

TEST_F(RigTest, DesktopKeyTogglesBetweenWalkingAndWheelchair) {
    // As scenes set it up: the way in sits on the walking player, the way back on the disabler.
    GameObject* avatar = object("Avatar");
    GameObject* wheel = object("WheelchairPlayer");
    GameObject* model = object("WheelchairModel");
    GameObject* disabler = object("Disabler");
    auto fill = [&](auto* c) {
        c->avatar1 = avatar;
        c->wheelchairPlayer = wheel;
        c->wheelchairModel = model;
        c->playerDisabler = disabler;
    };
    fill(avatar->add_component<ActivateWheelchairPlayer>());
    fill(disabler->add_component<ActivateMainPlayerAgain>());
    wheel->set_active(false);
    disabler->set_active(false);
    frames(1);

    key(Key::r, true);
    EXPECT_FALSE(avatar->active_self());
    EXPECT_TRUE(wheel->active_self());
    EXPECT_FALSE(model->active_self());
    EXPECT_TRUE(disabler->active_self());
    key(Key::r, false);
    frames(2);
    EXPECT_TRUE(wheel->active_self()) << "one press, one switch";

    key(Key::r, true);
    EXPECT_TRUE(avatar->active_self());
    EXPECT_FALSE(wheel->active_self());
    EXPECT_TRUE(model->active_self());
    EXPECT_FALSE(disabler->active_self());
}

TEST_F(RigTest, ChangePlayerSwapsOnceAndForGood) {
    GameObject* a1 = object("A1");
    GameObject* a2 = object("A2");
    GameObject* arrows = object("Arrows");
    a1->set_active(false);
    auto* c = object("Switch")->add_component<changePlayer>();
    c->avatar1 = a1;
    c->avatar2 = a2;
    c->arrows = arrows;
    frames(1);
    EXPECT_TRUE(a1->active_self());
    EXPECT_FALSE(a2->active_self());
    for (int i = 0; i < 2; ++i) {
        key(Key::r, true);
        key(Key::r, false);
        EXPECT_FALSE(a1->active_self());
        EXPECT_TRUE(a2->active_self());
        EXPECT_FALSE(arrows->active_self());
    }
}

// The counting zone, the switcher it shows, the counting rig with its way back and a timer.
struct CountingRigTest : RigTest {
    GameObject* lamp;
    GameObject* prompt;
    GameObject* switcher;
    GameObject* main;
    GameObject* counter;
    GameObject* start;
    GameObject* timeUp;
    GameObject* player;
    GameObject* back;
    Text* label;

    void build(bool with_timer) {
        GameObject* zone = object("Zone");
        zone->add_component<BoxCollider>()->isTrigger = true;
        auto* zc = zone->add_component<ActivateCounterAvatar>();
        zc->lampe = lamp = object("Lamp");
        zc->aktiviereZaehlungText = prompt = object("Prompt");
        zc->avatarSwitcherCounter = switcher = object("Switcher");
        prompt->set_active(false);
        switcher->set_active(false);

        main = object("Main");
        player = object("Body", main);
        player->set_tag("Player");
        player->set_position({0, 0, 10});
        player->add_component<SphereCollider>();
        player->add_component<Rigidbody>()->isKinematic = true;
        counter = object("Counter");
        counter->set_active(false);
        start = object("Start");
        start->set_active(false);
        timeUp = object("TimeUp");

        auto* to = switcher->add_component<ChangeToCounterAvatar>();
        to->mainAvatar = main;
        to->CounterAvatar = counter;
        to->texfeldBeginnen = start;
        to->Abutton = action("A");

        back = object("Back", counter);
        auto* b = back->add_component<BackToMainavatar>();
        b->mainAvatar = main;
        b->CounterAvatar = counter;
        b->zeitAbgelaufenText = timeUp;
        b->Secondary = action("B");
        label = object("Label")->add_component<Text>();
        label->text = "01:13";
        if (with_timer) {
            auto* t = back->add_component<FakeTimer>();
            t->timeRemaining = 72.5f;
            t->timerIsRunning = true;
            t->timeText = label;
        }
        frames(1);
    }
};

TEST_F(CountingRigTest, InsideTheZoneAEntersTheCountingRigAndBLeavesItWithTheTimerReset) {
    build(true);
    tap("A");
    EXPECT_TRUE(main->active_self()) << "A does nothing outside the zone";

    player->set_position({0, 0, 0});
    frames(3);
    EXPECT_FALSE(lamp->active_self());
    EXPECT_TRUE(prompt->active_self());
    EXPECT_TRUE(switcher->active_self());

    tap("A");
    EXPECT_FALSE(main->active_self());
    EXPECT_TRUE(counter->active_self());
    EXPECT_TRUE(start->active_self());
    frames(1); // the counting rig's first frame finds its timer

    tap("B");
    EXPECT_TRUE(main->active_self());
    EXPECT_FALSE(counter->active_self());
    EXPECT_FALSE(timeUp->active_self());
    auto* timer = back->get_component<FakeTimer>();
    EXPECT_EQ(back->get_component<BackToMainavatar>()->MyScript.get(), timer);
    EXPECT_EQ(timer->timeRemaining, 120.0f);
    EXPECT_FALSE(timer->timerIsRunning);
    EXPECT_EQ(label->text, "02:00");
    EXPECT_EQ(logs.count(LogLevel::warning), 0u);

    // The counting rig's binding went with it.
    tap("B");
    EXPECT_TRUE(main->active_self());

    player->set_position({0, 0, 10});
    frames(3);
    EXPECT_TRUE(lamp->active_self());
    EXPECT_FALSE(prompt->active_self());
    EXPECT_FALSE(switcher->active_self());
}

TEST_F(CountingRigTest, WithoutATimerLeavingWarnsOnceAndStillSwitches) {
    build(false);
    counter->set_active(true);
    main->set_active(false);
    frames(1);
    EXPECT_TRUE(logs.contains("no Timer on /Counter/Back"));
    tap("B");
    EXPECT_TRUE(main->active_self());
    EXPECT_FALSE(counter->active_self());
    EXPECT_EQ(label->text, "01:13");
    EXPECT_EQ(logs.count(LogLevel::warning), 1u);
}

// The tour walks, teleports into the wheelchair zone, takes the seat and rolls, with the runner.
TEST(WalkAndWheelchairTour, WalkTeleportSeatAndRoll) {
    const testing_support::RunnerOutput run = testing_support::run_citywalk("--headless --scene IstZustand --script tours/walk-and-wheelchair.txt");
    const std::string& output = run.output;
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 0) << output;

    const char* expected[] = {
        "/XR Origin active=True activeInHierarchy=True position=(452, 1.299999, 228)\n",
        "/XR Origin active=True activeInHierarchy=True position=(452, 1.299999, 230.22144)\n",  // 2 s at 4 km/h
        "/XR Origin active=True activeInHierarchy=True position=(452, 1.299999, 231.00696)\n",  // 45° down
        "/XR Origin active=True activeInHierarchy=True position=(452, 1.299999, 231.00696)\n",  // straight down
        "/XR Origin active=True activeInHierarchy=True position=(452.2, 1.299999, 236.1648)\n", // teleported
        "/Rollstuhlzone/Hinweis active=True",
        "/XR Origin active=False",
        "/Rollstuhl Rig active=True activeInHierarchy=True position=(452, ", // the seat (below)
        "XRInteractorLineVisual.enabled = False\n",
        "/Rollstuhl Rig active=True activeInHierarchy=True position=(452, ", // 2 m/s
        "/Rollstuhl Rig active=True activeInHierarchy=True position=(452, ", // half, looking down
        "/Rollstuhl Rig/Rollstuhl forward = (0.7071069, 0, 0.7071067)\n",
        "/Rollstuhl Rig active=True",  // B pressed, not yet released
        "/XR Origin active=True",
        "/Rollstuhl Rig active=False",
    };
    testing_support::expect_in_order(output, {std::begin(expected), std::end(expected)});
    // The wheelchair rolls on the ground through its controller: x and z as printed, the height
    // the ground's top (0) within the controller's skin width (0.01).
    const std::vector<std::string> rolled =
        testing_support::printed_values(output, "/Rollstuhl Rig active=True activeInHierarchy=True position=");
    const glm::vec3 along[] = {{452, 0, 238}, {452, 0, 239.99951f}, {452, 0, 240.99927f}, {452, 0, 240.99927f}};
    ASSERT_EQ(rolled.size(), std::size(along)) << output;
    for (size_t i = 0; i < rolled.size(); ++i) {
        SCOPED_TRACE(rolled[i]);
        glm::vec3 p;
        char open, comma;
        std::istringstream in(rolled[i]);
        ASSERT_TRUE(in >> open >> p.x >> comma >> p.y >> comma >> p.z);
        EXPECT_NEAR(p.x, along[i].x, 1e-4f);
        EXPECT_NEAR(p.z, along[i].z, 1e-4f);
        EXPECT_GE(p.y, -1e-3f);
        EXPECT_LE(p.y, 0.011f);
    }
    EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;
}

} // namespace
} // namespace cw
