// Conversations: the order lines are said in, loops, exit conditions that hold, jump or branch out
// of the list, re-enabling, and the conditions' checks with their failures.
#include <gtest/gtest.h>

#include "game/dialogue/dialogue_fixture.h"
#include "game/dialogue/parlo_convo.h"

namespace cw {
namespace {

// Checks which lines a ParloConvo starts, and when, by stepping a world in fixed frames of 1/72 s.
// Two speakers stand ten metres apart, so distance conditions can be met or broken by moving one
// of them. A test builds its records, hands them to talk(), which hooks a recorder to each start
// event before it enables the conversation, and then advances the clock. The results are read from
// the recorded texts, the conversation's own line indices and the captured log. Conversations and
// lines refer to conditions and records by raw pointer, so the fixture owns both for the length of
// a test.
struct ConvoTest : dialogue_test::DialogueTest {
    std::vector<std::unique_ptr<ParloCondition>> conditions;
    std::vector<std::string> said; // line texts in the order they started
    GameObject* host = nullptr;
    ParloConvo* convo = nullptr;

    ConvoTest() {
        speaker("Anna");
        speaker("Ben", {0, 0, 10});
    }
    // The type picks the measurement: 0 takes the distance between the two named objects, 1 the
    // distance from the first object to condPosition, 2 the time since the start; condFloat is the
    // limit for each. Each record has its own heap allocation, so references handed out earlier
    // stay valid when the vector grows.
    ParloCondition& condition(int type, float value, std::string obj0 = "", std::string obj1 = "") {
        conditions.push_back(std::make_unique<ParloCondition>());
        ParloCondition& c = *conditions.back();
        c.condType = type;
        c.condFloat = value;
        c.condObj0 = std::move(obj0);
        c.condObj1 = std::move(obj1);
        return c;
    }
    // A conversation over `lines`, enabled now (its first line comes 0.2 s later).
    ParloConvo& talk(std::vector<ParloLine*> lines, bool loop = false) {
        host = world.create_object("Gespraech");
        host->set_active(false);
        convo = host->add_component<ParloConvo>();
        convo->loop = loop;
        for (ParloLine* l : lines) convo->lines.push_back(l);
        // One recorder per distinct record.
        for (size_t i = 0; i < lines.size(); ++i) {
            // A record listed twice has one start event name, so a second recorder would write its
            // text twice for each start.
            bool first = true;
            for (size_t k = 0; k < i; ++k) first = first && lines[k] != lines[i];
            if (first)
                ParloDialogue::StartListening(world, started_line_event(*lines[i]),
                                              [this, l = lines[i]] { said.push_back(l->line); });
        }
        // Activation comes last: the lines, the loop flag and the recorders must be in place
        // before the conversation starts.
        host->set_active(true);
        return *convo;
    }
    // Rounds to the nearest whole frame: 0.5 s gives 36 frames, and 2.7 s is 194.4 and gives 194.
    void seconds(double s) { frames(static_cast<int>(s * 72 + 0.5)); }
};

TEST_F(ConvoTest, AnEmptyConversationSaysNothing) {
    talk({});
    seconds(1);
    EXPECT_TRUE(said.empty());
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(ConvoTest, TwoLinesFollowEachOtherOnceAndTheLastIsNotWaitedFor) {
    talk({&line("Anna", "Eins", 0.5f), &line("Ben", "Zwei", 0.5f)});
    // 14 frames are 0.194 s, just short of the 0.2 s delay; the 15th reaches 0.208 s and starts
    // the first line.
    frames(14);
    EXPECT_TRUE(said.empty()); // 0.2 s after enabling
    frames(1);
    EXPECT_EQ(said, std::vector<std::string>{"Eins"});
    seconds(0.5);
    EXPECT_EQ(said, (std::vector<std::string>{"Eins", "Zwei"}));
    seconds(3);
    EXPECT_EQ(said.size(), 2u);
    // Without a loop the index stays on the last line after it has ended, and nothing more is said
    // in the three seconds.
    EXPECT_EQ(convo->lineNum, 1);
}

TEST_F(ConvoTest, ALoopStartsAgainAsSoonAsItsLastLineEnds) {
    talk({&line("Anna", "Eins", 0.5f), &line("Ben", "Zwei", 0.5f)}, true);
    frames(15 + 36); // the first line at 0.2 s, each 36 frames long
    EXPECT_EQ(said.size(), 2u);
    EXPECT_EQ(convo->lineNum, 0); // set as the last line starts
    // The second round has no new 0.2 s delay: "Eins" starts in the frame "Zwei" ends, and "Zwei"
    // follows 36 frames later.
    frames(36 + 36);
    EXPECT_EQ(said, (std::vector<std::string>{"Eins", "Zwei", "Eins", "Zwei"}));
}

TEST_F(ConvoTest, ALoopWhoseLastLineHasAConditionJumpsFromTheStart) {
    ParloLine& last = line("Ben", "Zwei", 0.5f);
    last.condition = &condition(2, -1.0f); // always met
    // The loop has already set lineNum to 0 when the last line starts, so the jump counts from
    // there: 0 + 1 is "Zwei" again. Counted from the last line it would be 1 + 1 = 2, outside the
    // list.
    last.condJump0 = 1;
    talk({&line("Anna", "Eins", 0.5f), &last}, true);
    frames(15 + 36 + 36);
    EXPECT_EQ(said, (std::vector<std::string>{"Eins", "Zwei", "Zwei"}));
}

TEST_F(ConvoTest, AnExitConditionHoldsTheConversationUntilTheNextPollFindsItMet) {
    ParloLine& wait = line("Anna", "Komm naeher", 0.5f);
    wait.condition = &condition(0, 3.0f, "Anna", "Ben"); // Ben stands 10 m away
    talk({&wait, &line("Ben", "Da bin ich", 0.5f)});
    // The first line ends about 0.7 s in. The two further seconds span several polls, all of which
    // find Ben 10 m away with a limit of 3 m.
    seconds(0.2 + 0.5 + 2);
    EXPECT_EQ(said.size(), 1u);
    world.find("Ben")->set_position({0, 0, 2});
    // Polls come every half second, so 36 frames are enough for one to see Ben at 2 m and start
    // the next line.
    seconds(0.5);
    EXPECT_EQ(said, (std::vector<std::string>{"Komm naeher", "Da bin ich"}));
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(ConvoTest, ABranchThatIsNotMetTakesTheSecondJumpOrLeavesTheListWithAWarning) {
    struct Case {
        int jump1;
        std::vector<std::string> said;
        bool warned;
    };
    // The jump is added to the index of the asking line: 0 + 2 reaches "Nein" and passes over
    // "Ja", while 0 + 5 lies beyond the three entries, which stops the conversation with a
    // warning.
    for (const Case& c : {Case{2, {"Frage", "Nein"}, false}, Case{5, {"Frage"}, true}}) {
        said.clear();
        logs.clear();
        ParloLine& ask = line("Anna", "Frage", 0.5f);
        ask.condition = &condition(0, 3.0f, "Anna", "Ben");
        ask.conditionIsBranch = true;
        ask.condJump1 = c.jump1;
        talk({&ask, &line("Ben", "Ja", 0.5f), &line("Ben", "Nein", 0.5f)});
        seconds(0.2 + 0.5 + 2);
        EXPECT_EQ(said, c.said) << c.jump1;
        const std::string warning = "Jumped outside of conversation through branching condition " +
                                    conditions.back()->name() + " (ParloCondition). Stopping convo in /Gespraech (line 0)";
        EXPECT_EQ(logs.contains(warning), c.warned) << c.jump1;
        // Each case gets a host of its own, so the finished conversation must go before the next
        // is built under the same name.
        world.destroy_immediate(host);
    }
}

TEST_F(ConvoTest, TheTimeConditionCountsFromTheStartAndStillNeedsItsNamedObject) {
    ParloCondition& time = condition(2, 5.0f);
    EXPECT_FALSE(time.CheckCondition(world));
    // One frame beyond 360 puts the clock clearly past 5 s, so the check does not hang on how the
    // frame times add up.
    frames(5 * 72 + 1);
    EXPECT_TRUE(time.CheckCondition(world));

    // The time limit has passed by now, so the missing object alone makes this check fail,
    // although a time condition measures nothing from it.
    ParloCondition& named = condition(2, 5.0f, "Niemand");
    EXPECT_FALSE(named.CheckCondition(world));
    EXPECT_TRUE(logs.contains("Condition check could not find Niemand - condition: " + named.name() +
                              " (ParloCondition)"));
}

TEST_F(ConvoTest, ConditionChecksFailWithAnErrorForMissingObjectsAndUnknownTypes) {
    struct Case {
        int type;
        const char* obj0;
        const char* obj1;
        const char* error;
    };
    // The limit of 100 is far above any distance here, so only the fault itself can fail a check.
    // An empty second name is looked up like any other, which leaves the gap between the two
    // spaces in the first message.
    for (const Case& c : {Case{0, "Anna", "", "Condition check could not find  - condition: "},
                          Case{0, "", "Ben", "Condition check has no object to measure from"},
                          Case{1, "", "", "Condition check has no object to measure from"},
                          Case{7, "Anna", "", "Condition type set incorrectly: "}}) {
        logs.clear();
        ParloCondition& cond = condition(c.type, 100.0f, c.obj0, c.obj1);
        EXPECT_FALSE(cond.CheckCondition(world)) << c.error;
        // A waiting conversation checks again every half second: the fault is said once.
        EXPECT_FALSE(cond.CheckCondition(world)) << c.error;
        EXPECT_FALSE(cond.CheckCondition(world)) << c.error;
        EXPECT_EQ(count_logged(c.error), 1u) << c.error;
        EXPECT_EQ(logs.count(LogLevel::error), 1u) << c.error;
        // Three checks failed and the first was logged, which leaves two counted but not said.
        EXPECT_EQ(cond.faults_unsaid, 2) << c.error;
    }
    // Once the object is there the condition is checked again; losing it again is said again.
    logs.clear();
    ParloCondition& later = condition(0, 100.0f, "Anna", "Spaeter");
    EXPECT_FALSE(later.CheckCondition(world));
    GameObject* spaeter = world.create_object("Spaeter");
    EXPECT_TRUE(later.CheckCondition(world));
    world.destroy_immediate(spaeter);
    // The successful check in between ended the first fault, so the same message may be logged a
    // second time.
    later.ResetObjects();
    EXPECT_FALSE(later.CheckCondition(world));
    EXPECT_EQ(count_logged("Condition check could not find Spaeter"), 2u);
    // Met ones: distances up to condFloat, read at the check.
    ParloCondition& near = condition(0, 10.0f, "Anna", "Ben");
    // The limit is inclusive: Anna and Ben are exactly 10 m apart, and below Ben at z = 10 is
    // exactly 1 m from the point at z = 9. Moved to z = 11 he is 11 m and 2 m away, and both
    // checks fail.
    EXPECT_TRUE(near.CheckCondition(world));
    ParloCondition& at = condition(1, 1.0f, "Ben");
    at.condPosition = {0, 0, 9};
    EXPECT_TRUE(at.CheckCondition(world));
    world.find("Ben")->set_position({0, 0, 11});
    EXPECT_FALSE(near.CheckCondition(world));
    EXPECT_FALSE(at.CheckCondition(world));
}

TEST_F(ConvoTest, AMissingSpeakerHoldsTheConversationAtItsLine) {
    talk({&line("Anna", "Eins", 0.5f), &line("Carla", "Zwei", 0.5f), &line("Ben", "Drei", 0.5f)});
    // Carla's line is never said, so no end event comes to carry the conversation on to "Drei".
    // The error count of one shows that the line is not tried again either.
    seconds(5);
    EXPECT_EQ(said, std::vector<std::string>{"Eins"});
    EXPECT_EQ(convo->prevLineNum, 1);
    EXPECT_EQ(count_logged("Missing speakerIdentity: Carla"), 1u);
}

TEST_F(ConvoTest, EnablingAgainRepeatsAOneLineConversationButNotAFinishedLongerOne) {
    struct Case {
        int lines;
        size_t said_after_reenable;
    };
    // Both cases end at two texts for different reasons: the single line is said once more after
    // enabling, 1 + 1, while the pair was complete before and adds nothing, 2 + 0.
    for (const Case& c : {Case{1, 2}, Case{2, 2}}) {
        said.clear();
        std::vector<ParloLine*> ls;
        for (int i = 0; i < c.lines; ++i) ls.push_back(&line("Anna", "Satz " + std::to_string(i), 0.5f));
        talk(ls);
        seconds(3);
        convo->set_enabled(false);
        convo->set_enabled(true);
        seconds(3);
        EXPECT_EQ(said.size(), c.said_after_reenable) << c.lines;
        world.destroy_immediate(host);
    }
}

TEST_F(ConvoTest, ConverseAnswersOnlyItsOwnObject) {
    ParloConvo& c = talk({&line("Anna", "Eins", 0.5f)});
    c.startOnAwake = false;
    // No frame is stepped here, so the delayed start cannot run and only this call could say a
    // line. It passes Anna, not the conversation's host, and prevLineNum stays at -1, meaning no
    // line said yet.
    c.Converse(world.find("Anna"));
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(c.prevLineNum, -1);
}

} // namespace
} // namespace cw
