// The dialogue manager: a line's life from start to end, pauses, missing and duplicate speakers,
// the line events with listeners that drop the event being raised, and the program-wide list of
// lines across a change of manager.
#include <gtest/gtest.h>

#include "engine/media/audio.h"
#include "game/dialogue/dialogue_fixture.h"

namespace cw {
namespace {

using dialogue_test::DialogueTest;

// Calls ParloDialogue directly, with no conversation above it, and follows what a line does to the
// shared state. SayLine finds the registered speaker, raises the start event, lists the line and
// raises the end event once the length has passed; a pause goes straight to its end event. Tests
// hook their listeners before saying a line, because the start event is raised inside the call.
// The list of active lines belongs to the program and not to a manager, so it can outlive the
// manager that filled it.
TEST_F(DialogueTest, ALineIsListedAfterItsStartEventAndEndsInTheFirstFrameItsLengthHasPassed) {
    struct Case {
        float length;
        // At 72 frames a second 0.5 s is 36 frames and 1 s is 72; a length of zero still takes one
        // frame.
        int frames_to_end; // at 1/72 s a frame
    };
    for (const Case& c : {Case{0.0f, 1}, Case{0.5f, 36}, Case{1.0f, 72}}) {
        speaker("Anna");
        ParloLine& l = line("Anna", "Hallo", c.length);
        // Starts as true so that the check below also fails if the listener is never called.
        bool listed_at_start = true;
        ParloDialogue::StartListening(world, started_line_event(l),
                                      [&] { listed_at_start = active_count() > 0; });
        hear(l);
        ParloDialogue::SayLine(world, l);
        EXPECT_FALSE(listed_at_start);
        ASSERT_EQ(heard, std::vector<std::string>{started_line_event(l)});
        EXPECT_EQ(active_count(), 1u);
        EXPECT_EQ(l.speaker.get(), world.find("Anna"));
        // Stops one frame short of the end, so the line must still be listed here and gone after
        // one more.
        frames(c.frames_to_end - 1);
        EXPECT_EQ(active_count(), 1u) << c.length;
        frames(1);
        EXPECT_EQ(active_count(), 0u) << c.length;
        EXPECT_EQ(heard.back(), ended_line_event(l)) << c.length;
        // The next round registers "Anna" afresh, which would be refused as a duplicate while this
        // one exists.
        world.destroy_immediate(world.find("Anna"));
        heard.clear();
    }
}

TEST_F(DialogueTest, TheClipPlaysAtTheSpeakerAndOutlastsAShorterLine) {
    GameObject* anna = speaker("Anna");
    AudioSource* source = anna->add_component<AudioSource>();
    ParloLine& l = line("Anna", "Hallo", 0.5f);
    l.clip = AudioClip{"sounds/dialogue/test.wav", 2.0, true};
    ParloDialogue::SayLine(world, l);
    EXPECT_TRUE(source->is_playing());
    EXPECT_EQ(source->clip.name, "sounds/dialogue/test.wav");
    // 36 frames are the line's 0.5 s; the clip of 2 s still has 1.5 s to run.
    frames(36);
    EXPECT_EQ(active_count(), 0u);
    EXPECT_TRUE(source->is_playing()); // the end of a line does not stop its sound
}

TEST_F(DialogueTest, ALineWithoutItsSpeakerIsNotSaidAndRaisesNoEvent) {
    ParloLine& l = line("Bob", "Wo bin ich?", 0.1f);
    hear(l);
    ParloDialogue::SayLine(world, l);
    // 0.1 s would be over after 8 frames, so 20 leave ample time for an end event that must not
    // come.
    frames(20);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(active_count(), 0u);
    EXPECT_EQ(count_logged("The speaker for this line was not found in the scene."), 1u);
    EXPECT_TRUE(logs.contains("Missing speakerIdentity: Bob"));
}

TEST_F(DialogueTest, PauseLinesOnlyEndAndWarnWhenTheyHaveText) {
    for (const char* text : {"", "Hm."}) {
        logs.clear();
        heard.clear();
        ParloLine& pause = line("", text, 0.25f);
        hear(pause);
        ParloDialogue::SayLine(world, pause);
        // A pause is neither listed nor announced with a start event. Its end event after 0.25 s,
        // 18 frames, is the only sign of it, and that is what anything waiting for the pause must
        // listen to.
        EXPECT_EQ(active_count(), 0u);
        EXPECT_TRUE(heard.empty());
        frames(18);
        EXPECT_EQ(heard, std::vector<std::string>{ended_line_event(pause)}) << text;
        if (*text)
            EXPECT_TRUE(logs.contains("Line has no speaker, handling it as pause. Line: Hm."));
        else
            EXPECT_TRUE(logs.lines().empty());
    }
}

TEST_F(DialogueTest, ADuplicateIdentityIsRefusedAndItsSpeakerLaterRemovesTheFirstOnesEntry) {
    GameObject* first = speaker("Anna");
    GameObject* second = speaker("Anna");
    EXPECT_EQ(count_logged("The speaker identity \"Anna\" is already registered by /Anna"), 1u);
    EXPECT_EQ(logs.count(LogLevel::error), 1u);
    // The first registration wins: the refused one logs a single error and leaves the entry
    // pointing at the first object.
    EXPECT_EQ(ParloDialogue::FindSpeaker(world, "Anna"), first);

    second->get_component<ParloSpeaker>()->set_enabled(false);
    EXPECT_EQ(ParloDialogue::FindSpeaker(world, "Anna"), nullptr);
    EXPECT_TRUE(logs.contains("Missing speakerIdentity: Anna"));
}

TEST_F(DialogueTest, StopListeningDropsTheNameWithEveryListener) {
    int calls = 0;
    ListenerId a = ParloDialogue::StartListening(world, "EndedLine_1", [&] { ++calls; });
    ParloDialogue::StartListening(world, "EndedLine_1", [&] { ++calls; });
    // The id given belongs to the first listener only, yet the whole name leaves the dictionary,
    // so the second is not called either. Triggering a name that is no longer there does nothing.
    ParloDialogue::StopListening("EndedLine_1", a);
    manager->TriggerEvent("EndedLine_1");
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(manager->lineEventDictionary->contains("EndedLine_1"));
}

TEST_F(DialogueTest, AListenerDroppingTheRaisedEventStillLetsEveryListenerPresentRun) {
    std::vector<int> order;
    // Declared ahead and captured by reference, because the listener needs its own id, which is
    // known only after StartListening returns.
    ListenerId first = 0;
    first = ParloDialogue::StartListening(world, "EndedLine_7", [&] {
        order.push_back(1);
        ParloDialogue::StopListening("EndedLine_7", first);
        // A new listener on the same name belongs to the next trigger.
        ParloDialogue::StartListening(world, "EndedLine_7", [&] { order.push_back(3); });
    });
    ParloDialogue::StartListening(world, "EndedLine_7", [&] { order.push_back(2); });
    manager->TriggerEvent("EndedLine_7");
    // The trigger runs the listeners present when it began: 2 still runs although its name was
    // dropped by 1, and 3 has to wait. On the second trigger only 3 is left, which makes 1, 2, 3.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    manager->TriggerEvent("EndedLine_7");
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(DialogueTest, OneLineSaidTwiceIsListedTwiceAndEndsTwiceUnderOneName) {
    speaker("Anna");
    ParloLine& l = line("Anna", "Nochmal", 0.5f);
    hear(l);
    ParloDialogue::SayLine(world, l);
    frames(18);
    // Said again halfway through, the record gets a second entry with its own time: the first ends
    // at frame 36, the second at frame 54. Whoever listens for the end event hears it for both.
    ParloDialogue::SayLine(world, l);
    EXPECT_EQ(active_count(), 2u);
    frames(18);
    EXPECT_EQ(active_count(), 1u);
    frames(18);
    EXPECT_EQ(active_count(), 0u);
    const std::string s = started_line_event(l), e = ended_line_event(l);
    EXPECT_EQ(heard, (std::vector<std::string>{s, s, e, e}));
}

TEST_F(DialogueTest, WithoutAManagerEveryLookupLogsAndNothingIsSaid) {
    world.destroy_immediate(manager_object);
    logs.clear();
    speaker("Anna");
    ParloLine& l = line("Anna", "Hallo");
    ParloDialogue::SayLine(world, l);
    // The two messages come from two separate steps: enabling the speaker, which tries to register
    // its identity, and SayLine.
    EXPECT_EQ(count_logged("An active ParloDialogue component must be present in the scene"), 2u);
    EXPECT_EQ(active_count(), 0u);
}

TEST_F(DialogueTest, LinesOfAManagerThatIsGoneAreDroppedWhenTheNextOneTakesOver) {
    speaker("Anna");
    ParloLine& l = line("Anna", "Tschuess", 5.0f);
    ParloDialogue::SayLine(world, l);
    // Deactivating the manager drops its wait: the line stays listed and never ends.
    manager_object->set_active(false);
    // 400 frames are more than 5.5 s, past the line's 5 s, so a wait that was still running would
    // have ended it.
    frames(400);
    EXPECT_EQ(active_count(), 1u);
    world.destroy_immediate(manager_object);
    EXPECT_EQ(active_count(), 1u);
    GameObject* next = world.create_object("Dialog 2");
    // Adding the new manager is what empties the list left behind; destroying the old one did not
    // touch it.
    ParloDialogue* second = next->add_component<ParloDialogue>();
    EXPECT_EQ(ParloDialogue::dDialogue.get(), second);
    EXPECT_EQ(active_count(), 0u);
    EXPECT_TRUE(second->lineEventDictionary->empty());
}

} // namespace
} // namespace cw
