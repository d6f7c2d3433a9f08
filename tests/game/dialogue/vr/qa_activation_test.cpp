// The delayed trigger (0 seconds is the next frame, whole seconds later otherwise, a missing
// target a log line) and the q key that brings up the character once hidden.
#include <gtest/gtest.h>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "game/dialogue/vr/qa_activation.h"

namespace cw {
namespace {

constexpr double kDt = 1.0 / 72;

struct Quiet {
    Quiet() { log::set_stdout_enabled(false); }
    ~Quiet() { log::set_stdout_enabled(true); }
};

TEST(TriggerDialogueAfterTime, ActivatesItsTriggerAfterTheWholeSecondsAndZeroIsTheNextFrame) {
    struct Case {
        int seconds;
        int first_active_frame; // counted from the component's first frame, 1
    };
    // 2 s at 1/72 s a frame: the 144th frame after the first.
    const Case cases[] = {{0, 2}, {1, 73}, {2, 145}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        Quiet q;
        World world{fixture::game_types()};
        GameObject* trigger = world.create_object("Dialog Trigger");
        trigger->set_active(false);
        GameObject* o = world.create_object("Verzoegerung");
        auto* delay = o->add_component<TriggerDialogueAfterTime>();
        delay->dialogueTrigger = trigger;
        delay->timeToWait = c.seconds;
        int frame = 0;
        while (!trigger->active_self() && frame < 400) {
            world.step(kDt);
            ++frame;
        }
        EXPECT_EQ(frame, c.first_active_frame);
    }
}

TEST(TriggerDialogueAfterTime, AMissingTriggerIsALogLine) {
    Quiet q;
    LogCapture logs;
    World world{fixture::game_types()};
    auto* delay = world.create_object("Verzoegerung")->add_component<TriggerDialogueAfterTime>();
    delay->timeToWait = 0;
    world.step(kDt);
    world.step(kDt);
    EXPECT_TRUE(logs.contains("dialogueTrigger"));
}

TEST(ActivateQaA, HidesTheCharacterFirstAndShowsItForGoodOnQ) {
    Quiet q;
    World world{fixture::game_types()};
    GameObject* model = world.create_object("Fragen-Figur");
    auto* key = world.create_object("Taste")->add_component<ActivateQaA>();
    key->QaAModel = model;
    world.step(kDt);
    EXPECT_FALSE(model->active_self());

    world.input().queue_key(Key::w, true); // another key does nothing
    world.step(kDt);
    EXPECT_FALSE(model->active_self());

    world.input().queue_key(Key::q, true);
    world.step(kDt);
    EXPECT_TRUE(model->active_self());
    world.input().queue_key(Key::q, false);
    world.step(kDt);
    model->set_active(false); // hidden by someone else: only a new press of q shows it again
    world.step(kDt);
    EXPECT_FALSE(model->active_self());
    world.input().queue_key(Key::q, true);
    world.step(kDt);
    EXPECT_TRUE(model->active_self());
}

} // namespace
} // namespace cw
