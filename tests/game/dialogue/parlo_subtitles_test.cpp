// Subtitles and the talking hop: ranking by power into the slots, reach, the panel, styles carried
// over, hidden names, speakers that are gone, the listener fallback, and hops per listed line.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/dialogue/dialogue_fixture.h"
#include "game/dialogue/parlo_convo.h"
#include "game/dialogue/parlo_subtitles.h"

namespace cw {
namespace {

// Checks what ParloSubtitles shows for the lines listed as active, and the push JumpWhenTalking
// gives a body when its character speaks. The fixture builds three slots, each a text label and a
// name label under one panel, and a listener that stays in place while speakers are put at chosen
// distances. A test says lines through the dialogue manager and steps a frame; the subtitles then
// pick the lines in reach, rank them and write the labels. Lines are read again in each frame, so
// changes to a record after it was said still count.
struct SubtitlesTest : dialogue_test::DialogueTest {
    GameObject* panel = world.create_object("Panel");
    GameObject* ear = world.create_object("Ohr");
    ParloSubtitles* subtitles = nullptr;
    std::vector<Text*> texts, names;

    SubtitlesTest() {
        for (int i = 0; i < 3; ++i) {
            texts.push_back(world.create_object("Text " + std::to_string(i), panel)->add_component<Text>());
            names.push_back(world.create_object("Name " + std::to_string(i), panel)->add_component<Text>());
        }
        subtitles = world.create_object("Untertitel")->add_component<ParloSubtitles>();
        // Text and name fields are paired by index, so both lists must be filled in the same
        // order.
        for (int i = 0; i < 3; ++i) subtitles->textFields.push_back(texts[i]), subtitles->nameFields.push_back(names[i]);
        subtitles->subtitleUIArea = panel;
        subtitles->listenerTarget = ear;
    }
    // Ten seconds keep the line listed for the whole of a test. The power is set before the line
    // is said, so the first frame already ranks by it.
    ParloLine& say(const std::string& who, const std::string& text, float power) {
        ParloLine& l = line(who, text, 10.0f);
        l.power = power;
        ParloDialogue::SayLine(world, l);
        return l;
    }
};

TEST_F(SubtitlesTest, TheStrongestLinesFillTheSlotsInFallingPower) {
    speaker("Anna", {0, 0, 3});
    speaker("Ben", {0, 0, -3});
    say("Anna", "leise", 1);
    say("Ben", "laut", 30);
    say("Anna", "mittel", 10);
    say("Ben", "stark", 20);
    frames(1); // shown in the frame the lines were said
    // All four lines are counted as in range, but only as many as there are slots are kept. With
    // powers 30, 20, 10 and 1 the weakest, "leise", gets none.
    EXPECT_EQ(subtitles->numberInRange, 4);
    EXPECT_EQ(subtitles->maxNumberSubtitles, 3);
    ASSERT_EQ(subtitles->linesInRange.size(), 3u);
    EXPECT_EQ(texts[0]->text, "laut");
    EXPECT_EQ(texts[1]->text, "stark");
    EXPECT_EQ(texts[2]->text, "mittel");
    EXPECT_EQ(names[0]->text, "Ben: ");
    EXPECT_EQ(names[2]->text, "Anna: ");
    EXPECT_TRUE(panel->active_self());
}

TEST_F(SubtitlesTest, ReachEndsAtTheLinesDistanceAndPausesAreNeverShown) {
    speaker("Anna", {0, 0, 12});
    ParloLine& l = say("Anna", "genau an der Grenze", 10);
    ParloLine& pause = line("", "Pause", 10.0f);
    ParloDialogue::SayLine(world, pause);
    frames(1);
    // Anna is 12 m away, exactly at the line's default reach, so the limit is inclusive. The pause
    // is not counted, since it never enters the list of active lines.
    EXPECT_EQ(subtitles->numberInRange, 1);
    EXPECT_EQ(texts[0]->text, "genau an der Grenze");
    EXPECT_TRUE(texts[0]->enabled());
    EXPECT_FALSE(texts[1]->enabled());
    EXPECT_FALSE(names[1]->enabled());

    // Shortening the reach of a line already being said takes it out of range in the next frame,
    // and with nothing left to show the panel is switched off.
    l.distance = 11.9f;
    frames(1);
    EXPECT_EQ(subtitles->numberInRange, 0);
    EXPECT_FALSE(panel->active_self());
    EXPECT_EQ(texts[0]->text, "genau an der Grenze"); // the labels keep their last texts
}

TEST_F(SubtitlesTest, ALineWithoutPresetKeepsTheSlotsStyleAndAHiddenNameStaysHidden) {
    speaker("Anna", {0, 0, 1});
    SubtitlePreset preset;
    preset.font = "";
    preset.fontStyle = FontStyle::Italic;
    preset.fontSize = 24;
    preset.color = {1, 0.8f, 0, 1};
    ParloLine& styled = line("Anna", "gelb", 0.1f);
    styled.subtitleStyle = &preset;
    ParloDialogue::SayLine(world, styled);
    frames(1);
    EXPECT_EQ(texts[0]->fontSize, 24);
    EXPECT_EQ(texts[0]->font, ""); // a preset without a font clears it too
    // The styled line lasts 0.1 s, 8 frames at most; after these ten it is gone and the next line
    // takes the same first slot.
    frames(10);
    ParloLine& plain = line("Anna", "schlicht", 1.0f);
    plain.subtitleShowsSpeaker = false;
    ParloDialogue::SayLine(world, plain);
    frames(1);
    EXPECT_EQ(texts[0]->text, "schlicht");
    // The plain line brings no preset, so the slot keeps the italic and the colour the earlier
    // line set.
    EXPECT_EQ(texts[0]->fontStyle, FontStyle::Italic);
    EXPECT_EQ(texts[0]->color, (Color{1, 0.8f, 0, 1}));
    EXPECT_FALSE(names[0]->enabled());
}

TEST_F(SubtitlesTest, LinesWhoseSpeakerIsGoneAreSkipped) {
    GameObject* anna = speaker("Anna", {0, 0, 1});
    say("Anna", "weg", 10);
    world.destroy_immediate(anna);
    frames(1);
    // The line stays listed until its time is up, even without its speaker, so whoever walks the
    // list must expect entries whose speaker is gone.
    EXPECT_EQ(active_count(), 1u);
    EXPECT_EQ(subtitles->numberInRange, 0);
}

TEST_F(SubtitlesTest, WithoutAListenerItFallsBackToTheMainCameraOrLeavesThePanelAlone) {
    for (bool camera : {true, false}) {
        // A second component without a listener is used here; the fixture's own has one and does
        // not log this message.
        ParloSubtitles* s = world.create_object("Ohne Hoerer")->add_component<ParloSubtitles>();
        s->subtitleUIArea = panel;
        GameObject* cam = camera ? world.create_object("Main Camera") : nullptr;
        logs.clear();
        frames(1);
        EXPECT_TRUE(logs.contains("ParloDialogue: No subtitle listener has been assigned. Using 'Main Camera' "
                                  "if possible, but please assign this yourself!"));
        EXPECT_EQ(s->listenerTarget.get(), cam);
        // Camera and component are removed so that the second round really finds no "Main Camera"
        // and no leftover component logs the message.
        if (cam) world.destroy_immediate(cam);
        world.destroy_immediate(&s->game_object());
    }
}

TEST_F(SubtitlesTest, ACharacterHopsAtEachOfItsLinesAndTwiceAsHardForALineListedTwice) {
    // Upward speed after one step for lines listed once and twice: twice the push.
    float speed[2] = {0, 0};
    for (int listed = 1; listed <= 2; ++listed) {
        ParloDialogue::reset_program_state();
        GameObject* anna = world.create_object("Anna " + std::to_string(listed));
        // Assembled while inactive: the identity, the conversation's lines and the force must be
        // set before the components are enabled.
        anna->set_active(false);
        anna->set_position({10.0f * listed, 0, 0}); // apart: no contact between the two
        anna->add_component<ParloSpeaker>()->identity = "Hopser " + std::to_string(listed);
        auto* body = anna->add_component<Rigidbody>();
        body->useGravity = false;
        anna->add_component<SphereCollider>();
        auto* convo = anna->add_component<ParloConvo>();
        // The conversation serves only as the list of lines to hop at; the test says them itself,
        // so no start of its own may add a push.
        convo->startOnAwake = false;
        ParloLine& own = line("Hopser " + std::to_string(listed), "Hopp", 0.1f);
        ParloLine& other = line("Jemand", "Nicht ich", 0.1f);
        // The number of entries is what is tested: the hop listens once for each listed entry, so
        // one start event of a line listed twice pushes twice.
        for (int i = 0; i < listed; ++i) convo->lines.push_back(&own);
        convo->lines.push_back(&other);
        anna->add_component<JumpWhenTalking>()->jumpForce = 100;
        anna->set_active(true);
        frames(1); // first frame: listening
        ParloDialogue::SayLine(world, other);
        frames(1);
        EXPECT_FLOAT_EQ(body->velocity().y, 0.0f);
        ParloDialogue::SayLine(world, own);
        frames(5); // the push acts over the next physics step, whichever frame it falls in
        // Gravity is off, so the upward speed comes from the push alone and the two rounds can be
        // compared directly.
        speed[listed - 1] = body->velocity().y;
    }
    EXPECT_GT(speed[0], 0.0f);
    EXPECT_NEAR(speed[1], 2 * speed[0], 1e-4f);
}

} // namespace
} // namespace cw
