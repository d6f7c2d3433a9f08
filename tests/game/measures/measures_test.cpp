// The measure components in small worlds built in code: the measure keys against the holder and
// the budget counter, the on/off measures and their warning, the key-driven pie, the info measures
// with their gate, the variable-driven pies, the two value counters and the evaluation charts.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "game/measures/budget_charts.h"
#include "game/measures/budget_model.h"
#include "game/measures/evaluation_charts.h"
#include "game/measures/measure_activation.h"
#include "packages/conversation/conversation.h"
#include "packages/first_person/first_person.h"

namespace cw {
namespace {

// Puts measure components into a world built in code, feeds them key presses, button presses or
// dialogue variables, and checks the active flags, label texts, fill amounts and log lines that
// result. The base fixture owns the world and the log capture, and its helpers create named root
// objects and step frames. Fixtures built on it wire their components in the constructor, and most
// step one frame there so that start-up is over before a test acts. Key input takes effect only
// when a frame is stepped, so tests queue input, step, then read. Components meet through shared
// objects: a key switches a measure's object, the holder sums what is active, and counters and
// charts read that sum.
struct MeasuresTest : ::testing::Test {
    MeasuresTest() { log::set_stdout_enabled(false); }
    World world{fixture::game_types()};
    LogCapture logs;

    void frames(int n = 1) {
        // One step is a 72nd of a second, so 72 frames are one second of world time; the warning
        // test counts its seconds this way.
        for (int i = 0; i < n; ++i) world.step(1.0 / 72);
    }
    // Keys go down together in one frame and up in the next.
    void tap(std::initializer_list<Key> keys) {
        // All keys are queued before the single step, so every component sees them pressed in the
        // same frame.
        for (Key k : keys) world.input().queue_key(k, true);
        frames();
        // The release needs a frame of its own, otherwise a later tap of the same key would not be
        // a new press. A tap therefore costs two frames, which counts wherever time is measured.
        for (Key k : keys) world.input().queue_key(k, false);
        frames();
    }
    void tap(Key k) { tap({k}); }
    GameObject* object(const std::string& name, bool active = true) {
        GameObject* o = world.create_object(name);
        o->set_active(active);
        return o;
    }
    Image* image(const std::string& name, float fill = 0.0f) {
        Image* i = world.create_object(name)->add_component<Image>();
        i->set_fill_amount(fill);
        return i;
    }
    Text* label(const std::string& name, const std::string& text = "") {
        Text* t = world.create_object(name)->add_component<Text>();
        t->text = text;
        return t;
    }
    // Compares whole lines, not parts of them: "3" does not match "Auswertsummme 1: 390000".
    // Counting starts at the last logs.clear().
    size_t lines(const std::string& text) const {
        size_t n = 0;
        for (auto& line : logs.lines()) n += line.text == text;
        return n;
    }
};

// The five measures with their keys 1 to 5, each with full and half objects, three symbols and a
// warning background, the holder and the budget counter.
struct MeasureKeysTest : MeasuresTest {
    struct Measure {
        MassnahmeAllesNichtsHalb* key;
        GameObject *full, *half, *active, *inactive, *halfSymbol, *warning;
    };
    // The pointers here and in Measure only refer to objects the world created; nothing in the
    // fixture frees them.
    WerteAuswertungHolder* holder;
    BudgetCounter* counter;
    Text* budget;
    std::array<Measure, 5> m;

    MeasureKeysTest() {
        holder = world.create_object("Holder")->add_component<WerteAuswertungHolder>();
        budget = label("Budget");
        const Key keys[] = {Key::alpha1, Key::alpha2, Key::alpha3, Key::alpha4, Key::alpha5};
        // One index picks the key, the cost and the holder's slot, so keys[] has to keep the order
        // of kMeasures: Key::alpha4 at index 3 is solar at 550000.
        for (std::size_t i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i);
            Measure& x = m[i];
            x.full = object("full" + n, false);
            x.half = object("half" + n, false);
            x.active = object("active" + n, false);
            // The inactive symbol and the warning start switched on, the state of a measure not
            // yet placed, so a test can see an accepted press hide them.
            x.inactive = object("inactive" + n);
            x.halfSymbol = object("halfSymbol" + n, false);
            x.warning = object("warning" + n);
            x.key = world.create_object("key" + n)->add_component<MassnahmeAllesNichtsHalb>();
            x.key->tastenCode = keys[i];
            x.key->kostenMassnahme = kMeasures[i].cost;
            x.key->werteSkript = holder;
            x.key->massnahmenHalter = x.full;
            x.key->massnahmenHalterHalb = x.half;
            x.key->symbolActiv = x.active;
            x.key->symbolInactiv = x.inactive;
            x.key->symbolHalb = x.halfSymbol;
            x.key->backgroundBalkenImage = x.warning;
            // The holder gets the full objects in measure order, since it values an entry by its
            // position in the array.
            holder->massnahmenArray.push_back(x.full);
        }
        // Only these three measures have a half object the holder knows. Waste and lighting can be
        // halved too, but their half adds nothing to the total.
        holder->kameraHalb = m[kSecurity].half;
        holder->gruenHalb = m[kGreening].half;
        holder->solarHalb = m[kSolar].half;
        counter = world.create_object("Counter")->add_component<BudgetCounter>();
        counter->budgetCount = budget;
        counter->werteSkript = holder;
        // Lets the counter write the starting 550000 into the label before the first press.
        frames();
    }
};

// Solar costs 550000, exactly the budget, and is still accepted: 0 + 550000 reaches the limit
// without passing it. Greening would then make 550000 + 290000 = 840000 and is refused.
TEST_F(MeasureKeysTest, SolarAloneTakesTheWholeBudgetAndRefusesTheNext) {
    EXPECT_EQ(budget->text, "550000");
    tap(Key::alpha4);
    EXPECT_TRUE(m[kSolar].full->active_self());
    EXPECT_TRUE(m[kSolar].active->active_self());
    EXPECT_FALSE(m[kSolar].inactive->active_self());
    EXPECT_FALSE(m[kSolar].warning->active_self());
    EXPECT_EQ(budget->text, "0");
    // Both sums read 0 because the press works with the total from before solar was placed. The
    // spelling with three m is part of the expected text.
    EXPECT_EQ(lines("Auswertsummme 1: 0"), 1u);
    EXPECT_EQ(lines("Auswertsummme 2: 0"), 1u);
    EXPECT_EQ(lines("Erste Aktion!"), 1u);

    // Emptied so that the three lines checked below can only come from the refused press and its
    // release.
    logs.clear();
    tap(Key::alpha2);
    EXPECT_FALSE(m[kGreening].full->active_self());
    EXPECT_TRUE(m[kGreening].inactive->active_self());
    EXPECT_TRUE(m[kGreening].warning->active_self()); // only an accepted full placement hides it
    // A refused press does not advance the press counter, so the next press of this key is again a
    // first one.
    EXPECT_EQ(m[kGreening].key->tastenDruckZahler, 0);
    ASSERT_EQ(logs.lines().size(), 3u);
    EXPECT_EQ(logs.lines()[0].text, "Auswertsummme 1: 550000");
    EXPECT_EQ(logs.lines()[1].text, "Zweite Aktion!");
    EXPECT_EQ(logs.lines()[2].text, "Minus");

    tap(Key::alpha4); // solar's second press: off, never half
    EXPECT_FALSE(m[kSolar].full->active_self());
    EXPECT_FALSE(m[kSolar].half->active_self());
    // The counter shows 550000 minus the holder's total, so nothing has to be booked back when
    // solar goes off.
    EXPECT_EQ(budget->text, "550000");
}

// Security, waste and lighting together take 30000 + 55000 + 15000 = 100000. That leaves room for
// greening's 290000, and its later steps change only its own share.
TEST_F(MeasureKeysTest, GreeningCyclesFullHalfOffWithTheOthersPlaced) {
    tap(Key::alpha1);
    tap(Key::alpha3);
    tap(Key::alpha5);
    tap(Key::alpha2);
    EXPECT_EQ(budget->text, "160000"); // 550000 - 390000
    tap(Key::alpha2);
    EXPECT_TRUE(m[kGreening].half->active_self());
    EXPECT_FALSE(m[kGreening].full->active_self());
    EXPECT_TRUE(m[kGreening].halfSymbol->active_self());
    EXPECT_EQ(lines("Dritte Aktion!"), 1u);
    EXPECT_EQ(lines("3"), 1u);
    // Half of greening counts 145000, so the total falls from 390000 to 245000 and 550000 - 245000
    // = 305000 is left.
    EXPECT_EQ(budget->text, "305000");
    tap(Key::alpha2);
    EXPECT_FALSE(m[kGreening].half->active_self());
    EXPECT_TRUE(m[kGreening].inactive->active_self());
    EXPECT_EQ(budget->text, "450000"); // up by 145000
    tap(Key::alpha2);                  // a first press again
    EXPECT_TRUE(m[kGreening].full->active_self());
}

// Each key checks the total held before the frame, here 0, so both fit on their own. Together they
// place 290000 + 550000 = 840000, and the label goes below zero: 550000 - 840000 = -290000.
TEST_F(MeasureKeysTest, TwoKeysInOneFrameBothSeeTheSameTotal) {
    tap({Key::alpha2, Key::alpha4});
    EXPECT_TRUE(m[kGreening].full->active_self());
    EXPECT_TRUE(m[kSolar].full->active_self());
    EXPECT_EQ(budget->text, "-290000");
}

TEST_F(MeasureKeysTest, HalfWasteAndLightingCountNothing) {
    tap(Key::alpha3);
    tap(Key::alpha5);
    // In full the two cost 55000 + 15000 = 70000. After the second presses both half objects are
    // active, yet the holder counts neither, so the label returns to 550000.
    EXPECT_EQ(budget->text, "480000");
    tap(Key::alpha3);
    tap(Key::alpha5);
    EXPECT_TRUE(m[kWaste].half->active_self());
    EXPECT_TRUE(m[kLighting].half->active_self());
    EXPECT_EQ(budget->text, "550000");
    // currentNumber carries the same amount as the label, as a number.
    EXPECT_FLOAT_EQ(counter->currentNumber, 550000);
}

// Two on/off measures sharing one budget label.
struct OnOffTest : MeasuresTest {
    WerteAuswertungHolder* holder;
    Text* budget;
    activateMassnahmen *solar, *cameras;
    GameObject* warning;

    // Reads budget, holder and warning, so the constructor must set those three before the first
    // call. The flag "on" keeps the measure's object and its two symbols consistent with each
    // other.
    activateMassnahmen* measure(const std::string& name, Key key, int cost, bool on) {
        auto* a = world.create_object(name)->add_component<activateMassnahmen>();
        a->tastenCode = key;
        a->kostenMassnahme = cost;
        a->budgetCount = budget;
        a->werteSkript = holder;
        a->massnahmenHalter = object(name + " Objekt", on);
        a->symbolActiv = object(name + " an", on);
        a->symbolInactiv = object(name + " aus", !on);
        a->backgroundBalken = warning;
        return a;
    }
    OnOffTest() {
        holder = world.create_object("Holder")->add_component<WerteAuswertungHolder>();
        // The label has to start with a number: these measures read the remaining budget from its
        // text and write the result back, with no counter component between.
        budget = label("Budget", "550000");
        warning = object("Warnung", false);
        cameras = measure("Kameras", Key::alpha1, 30000, false);
        solar = measure("Solar", Key::alpha4, 550000, false);
        // The empty references keep slots 1 and 2 free, so that solar lands in slot 3, where the
        // holder values it at 550000.
        holder->massnahmenArray = {cameras->massnahmenHalter, ObjectRef(), ObjectRef(), solar->massnahmenHalter};
        frames();
    }
};

TEST_F(OnOffTest, BooksRefusesWithAWarningAndRefunds) {
    tap(Key::alpha4);
    EXPECT_EQ(budget->text, "0");
    EXPECT_TRUE(solar->massnahmenHalter->active_self());
    EXPECT_TRUE(solar->symbolActiv->active_self());
    EXPECT_FALSE(solar->symbolInactiv->active_self());
    // endwertCount keeps the amount that the accepted press booked.
    EXPECT_EQ(solar->endwertCount, 550000);

    tap(Key::alpha1);
    EXPECT_EQ(lines("550000"), 1u); // the holder's total, logged at the press
    EXPECT_EQ(lines("Budget aufgebraucht"), 1u);
    EXPECT_TRUE(warning->active_self());
    EXPECT_FALSE(cameras->massnahmenHalter->active_self());
    EXPECT_TRUE(cameras->symbolInactiv->active_self());
    EXPECT_EQ(budget->text, "0");
    // With the release frame of the tap this makes 144 + 70 + 1 = 215 frames, one short of the 216
    // that are three seconds. The three frames after the check cross that limit.
    frames(2 * 72 + 70); // just under 3 s since the refusal
    EXPECT_TRUE(warning->active_self());
    frames(3);
    EXPECT_FALSE(warning->active_self());

    // The second press books the cost back onto the label: 0 + 550000.
    tap(Key::alpha4);
    EXPECT_EQ(budget->text, "550000");
    EXPECT_FALSE(solar->massnahmenHalter->active_self());
    EXPECT_TRUE(solar->symbolInactiv->active_self());
}

TEST_F(OnOffTest, RefundPastTheStartAndALabelWithoutANumber) {
    cameras->massnahmenHalter->set_active(true); // on from the scene's start
    // Lets the holder take in the camera object that was switched on directly, before the key is
    // pressed.
    frames();
    tap(Key::alpha1);
    // The refund is not capped at the starting budget: the label says 550000, and switching off
    // adds 30000.
    EXPECT_EQ(budget->text, "580000");
    EXPECT_FALSE(cameras->massnahmenHalter->active_self());

    // With words in front, the text does not read as a number. The press is then refused as if the
    // budget were used up, and the label is left as it was.
    budget->text = "Budget: 580000";
    tap(Key::alpha1);
    EXPECT_EQ(lines("Budget aufgebraucht"), 1u);
    EXPECT_FALSE(cameras->massnahmenHalter->active_self());
    EXPECT_EQ(budget->text, "Budget: 580000");
}

TEST_F(OnOffTest, AHolderTotalOutsideTheBudgetIgnoresThePress) {
    // Solar and cameras switched on by something else: 580000 placed.
    solar->massnahmenHalter->set_active(true);
    cameras->massnahmenHalter->set_active(true);
    frames();
    // Drops earlier lines, so that the one line expected below is the total logged at the press.
    logs.clear();
    tap(Key::alpha1);
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(logs.lines()[0].text, "580000");
    // The holder's 580000 lies above 550000, so the press ends after logging: no refund, no switch
    // and no warning, although the cameras are on and a normal press would turn them off.
    EXPECT_EQ(budget->text, "550000");
    EXPECT_TRUE(cameras->massnahmenHalter->active_self());
    EXPECT_FALSE(warning->active_self());
}

struct KeyPieTest : MeasuresTest {
    std::array<Image*, 5> parts;
    // Each measure gets all five parts, not just its own, because a part's fill is stacked on the
    // fill of the part before it. The images must therefore exist before this is called.
    ActivateauswertungNEU* measure(const char* name, Key key) {
        auto* a = world.create_object(name)->add_component<ActivateauswertungNEU>();
        a->piePartSicherheit = parts[0];
        a->piePartGruenung = parts[1];
        a->piePartAbfall = parts[2];
        a->piePartSolar = parts[3];
        a->piePartBeleuchtung = parts[4];
        a->nameMassnahme = name;
        // The cost is looked up by the name, so the spelling, umlaut included, must match the
        // entry in kMeasures.
        a->kostenMassnahme = kMeasures[measure_index(name)].cost;
        a->tastenCode = key;
        return a;
    }
    KeyPieTest() {
        for (std::size_t i = 0; i < 5; ++i) parts[i] = image("part" + std::to_string(i));
        measure("Sicherheit", Key::alpha1);
        measure("Begrünung", Key::alpha2);
        measure("Abfall", Key::alpha3);
        frames();
    }
};

TEST_F(KeyPieTest, SecurityNoneLeavesGreeningWhereItWas) {
    tap(Key::alpha1);
    EXPECT_FLOAT_EQ(parts[0]->fill_amount(), 30000.0f / 550000.0f);
    tap(Key::alpha2);
    // Greening stacks on security: 30000 + 290000 = 320000, about 0.582 of the budget.
    EXPECT_FLOAT_EQ(parts[1]->fill_amount(), 320000.0f / 550000.0f);
    tap(Key::alpha1);
    EXPECT_EQ(parts[0]->fill_amount(), 0.0f);
    // A press recomputes only the part of its own measure, so greening keeps the fill it got while
    // security was still placed.
    EXPECT_FLOAT_EQ(parts[1]->fill_amount(), 320000.0f / 550000.0f);
    tap(Key::alpha1); // half
    EXPECT_FLOAT_EQ(parts[0]->fill_amount(), 15000.0f / 550000.0f);
}

// Waste adds 55000 / 550000 = 0.1 to the part before it: 0.5 becomes 0.6. Its "none" step falls
// back to the earlier part's 0.5, not to 0, and the press after that writes nothing.
TEST_F(KeyPieTest, WasteFullNoneUnchangedThenFullAgain) {
    parts[1]->set_fill_amount(0.5f);
    const float full = 0.5f + 55000.0f / 550000.0f;
    tap(Key::alpha3);
    EXPECT_FLOAT_EQ(parts[2]->fill_amount(), full);
    tap(Key::alpha3);
    EXPECT_FLOAT_EQ(parts[2]->fill_amount(), 0.5f);
    parts[1]->set_fill_amount(0.2f); // an earlier part moves: the third press does not follow it
    tap(Key::alpha3);
    EXPECT_FLOAT_EQ(parts[2]->fill_amount(), 0.5f);
    tap(Key::alpha3);
    // The fourth press is a full one again and reads the earlier part afresh, giving 0.2 + 0.1 =
    // 0.3.
    EXPECT_FLOAT_EQ(parts[2]->fill_amount(), 0.2f + 55000.0f / 550000.0f);
}

TEST_F(MeasuresTest, InfoMeasuresOpenTheGateInTheSameFrame) {
    std::array<GameObject*, 3> shown;
    const Key keys[] = {Key::alpha1, Key::alpha2, Key::alpha3};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        auto* info = world.create_object("Info" + n)->add_component<ActivateMassnahmenInfo>();
        info->tastenCode = keys[i];
        info->massnahmenHalter = shown[i] = object("Massnahme" + n, false);
        info->symbolActiv = object("an" + n, false);
        info->symbolInactiv = object("aus" + n);
        info->infoTafel = object("Tafel" + n, false);
    }
    // After the info measures, so that it sees this frame's presses.
    auto* gate = world.create_object("Gate")->add_component<CheckMassnahmenActivate>();
    gate->objectsToCheck = {shown[0], shown[1], shown[2]};
    // Starts active so that the first frame shows the gate switching it off while some checked
    // object is inactive.
    GameObject* next = object("Weiter", true);
    GameObject* hint = object("Hinweis", true);
    gate->objectToActivate = next;
    gate->objectToDeactivate = hint;
    frames();
    EXPECT_FALSE(next->active_self());
    EXPECT_TRUE(hint->active_self()); // only switched off once all are active

    tap(Key::alpha1);
    tap(Key::alpha2);
    // The loop kept no pointers to the components, so the first one is fetched by its path.
    auto* info0 = world.find_path("/Info0")->get_component<ActivateMassnahmenInfo>();
    EXPECT_TRUE(info0->symbolActiv->active_self());
    EXPECT_FALSE(info0->symbolInactiv->active_self());
    EXPECT_TRUE(info0->infoTafel->active_self());
    EXPECT_FALSE(next->active_self());
    // Only the press is queued, without tap, because the gate must open in that very frame and not
    // in the release frame after it.
    world.input().queue_key(Key::alpha3, true);
    frames();
    EXPECT_TRUE(shown[2]->active_self());
    EXPECT_TRUE(next->active_self());
    EXPECT_FALSE(hint->active_self());
    world.input().queue_key(Key::alpha3, false);
    tap(Key::alpha1); // no way back by key
    EXPECT_TRUE(shown[0]->active_self());
    // Closing is one-sided: once a checked object goes inactive the gate switches its target off
    // again, but it does not bring the hint back.
    shown[1]->set_active(false);
    frames();
    EXPECT_FALSE(next->active_self());
    EXPECT_FALSE(hint->active_self());
}

TEST_F(MeasuresTest, PiesFollowTheDialogueVariables) {
    ConversationEngine& engine = world.service<ConversationEngine>();
    // Images start at 1, so a fill of 0 after the first frame must have been written by the pie.
    Image* budgetPie = image("Budget", 1.0f);
    world.create_object("BudgetPie")->add_component<PieChartBudgetControl>()->piePartBudget = budgetPie;
    std::array<Image*, 5> parts;
    auto* pie = world.create_object("Pie")->add_component<pieChartControl>();
    for (std::size_t i = 0; i < 5; ++i) parts[i] = image("part" + std::to_string(i), 1.0f);
    pie->piePart1 = parts[0], pie->piePart2 = parts[1], pie->piePart3 = parts[2], pie->piePart4 = parts[3],
    pie->piePart5 = parts[4];
    frames();
    EXPECT_EQ(budgetPie->fill_amount(), 0.0f); // no whole set: empty
    for (Image* p : parts) EXPECT_EQ(p->fill_amount(), 0.0f);

    engine.set_variable("BudgetPlanung", 137500.0);
    engine.set_variable("BudgetPlanungGes", 550000.0);
    engine.set_variable("PieChart1Num", 0.25);
    engine.set_variable("PieChart2Num", 0.5);
    frames();
    // 137500 / 550000 = 0.25; the field checked next keeps the undivided amount.
    EXPECT_FLOAT_EQ(budgetPie->fill_amount(), 0.25f);
    EXPECT_EQ(world.find_path("/BudgetPie")->get_component<PieChartBudgetControl>()->piechart1Num, 137500.0f);
    EXPECT_FLOAT_EQ(parts[0]->fill_amount(), 0.25f);
    // The parts are cumulative: 0.25 + 0.5 = 0.75 for part 2, and the unset variables behind it
    // add 0, so parts 3 to 5 repeat 0.75.
    for (std::size_t i = 1; i < 5; ++i) EXPECT_FLOAT_EQ(parts[i]->fill_amount(), 0.75f) << i;
    EXPECT_EQ(pie->piechart2Num, 0.5f);

    engine.set_variable("PieChart5Num", "viel"); // a text that is no number reads 0
    engine.set_variable("BudgetPlanung", 900000.0);
    frames();
    // 900000 / 550000 is about 1.64, and the fill ends at 1.
    EXPECT_EQ(budgetPie->fill_amount(), 1.0f);
    EXPECT_FLOAT_EQ(parts[4]->fill_amount(), 0.75f);
}

TEST_F(MeasuresTest, ValueManagerCountsChangesAfterTheFirstFrame) {
    GameObject* cameras = object("Kameras", false);
    GameObject* trees = object("Baeume", true); // active from the start: costs nothing
    Text* text = label("Zaehler");
    auto* manager = world.create_object("Manager")->add_component<GameObjectValueManager>();
    // The pair without an object is skipped, so its 99 never shows up in the counter.
    manager->gameObjectValuePairs = {{cameras, 30000}, {ObjectRef(), 99}, {trees, 290000}};
    manager->counterText = text;
    // The first frame records which objects are active; only later differences from that record
    // change the value.
    frames();
    EXPECT_EQ(text->text, "550000");
    cameras->set_active(true);
    frames();
    EXPECT_EQ(text->text, "520000");
    cameras->set_active(false);
    frames();
    EXPECT_EQ(text->text, "550000");
    trees->set_active(false);
    frames();
    // Switching an object off always pays its value, even one that was never charged: 550000 +
    // 290000 = 840000, above the starting budget.
    EXPECT_EQ(text->text, "840000");
    trees->set_active(true), trees->set_active(false); // undone within the frame: not seen
    frames();
    EXPECT_EQ(manager->currentValue, 840000);
}

TEST_F(MeasuresTest, ToggleButtonsMoveTheCounterTheOtherWay) {
    GameObject* bench = object("Bank", true);
    GameObject* fountain = object("Brunnen", false);
    Button* b1 = world.create_object("Knopf1")->add_component<Button>();
    Button* b2 = world.create_object("Knopf2")->add_component<Button>();
    Text* text = label("Zaehler");
    auto* toggles = world.create_object("Toggles")->add_component<SpecificToggleGameObjectWithCounter>();
    // The middle pair has no button. It is reported as one error and left out, while the pairs
    // around it still work.
    toggles->buttonGameObjectPairs = {{b1, bench, 30000}, {Handle<Button>(), fountain, 5}, {b2, fountain, 15000}};
    toggles->counterText = text;
    // The buttons only react after this frame has hooked the pairs up. From then on press() acts
    // at once, so the checks below step no further frames.
    frames();
    EXPECT_EQ(text->text, "550000");
    ASSERT_EQ(logs.count(LogLevel::error), 1u);
    EXPECT_TRUE(logs.contains("Stelle sicher, dass der Button im Inspector zugewiesen ist."));

    b1->press();
    // Switching off subtracts here, the reverse of GameObjectValueManager: 550000 - 30000 =
    // 520000, and switching on adds the amount back.
    EXPECT_EQ(text->text, "520000");
    EXPECT_FALSE(bench->active_self());
    EXPECT_EQ(lines("Subtrahiere: 30000"), 1u);
    b1->press();
    EXPECT_EQ(text->text, "550000");
    EXPECT_TRUE(bench->active_self());
    EXPECT_EQ(lines("Addiere: 30000"), 1u);
    b2->press();
    EXPECT_EQ(text->text, "565000");
    EXPECT_TRUE(fountain->active_self());
}

// The value holder with measures switched on directly, and the three evaluation charts on it.
struct EvaluationTest : MeasuresTest {
    WerteAuswertungHolder* holder;
    std::array<GameObject*, 5> full;
    EvaluationTest() {
        holder = world.create_object("Holder")->add_component<WerteAuswertungHolder>();
        // No key components here: tests flip these objects directly and the holder picks the
        // change up in the next frame.
        for (std::size_t i = 0; i < 5; ++i) holder->massnahmenArray.push_back(full[i] = object("full" + std::to_string(i), false));
    }
    std::array<Image*, 5> images(const std::string& prefix) {
        std::array<Image*, 5> out;
        // A full start makes an expected 0 meaningful, since the chart has to write it.
        for (std::size_t i = 0; i < 5; ++i) out[i] = image(prefix + std::to_string(i), 1.0f);
        return out;
    }
    static std::array<float, 5> fills(const std::array<Image*, 5>& im) {
        return {im[0]->fill_amount(), im[1]->fill_amount(), im[2]->fill_amount(), im[3]->fill_amount(), im[4]->fill_amount()};
    }
};

TEST_F(EvaluationTest, StackedBarsAndSharesOfTheTotal) {
    auto stacked = images("stacked");
    auto shares = images("share");
    auto* diagram = world.create_object("Diagramm")->add_component<BalkenDiagrammSkript>();
    diagram->WerteHolder = holder;
    for (Image* i : stacked) diagram->balkenImages.push_back(i);
    auto* bars = world.create_object("Balken")->add_component<BalkenAuswerter>();
    bars->WerteSkript = holder;
    for (Image* i : shares) bars->balkenImages.push_back(i);
    frames();
    EXPECT_EQ(lines("55"), 1u);
    EXPECT_EQ(fills(stacked), (std::array<float, 5>{0, 0, 0, 0, 0}));
    // With nothing placed the total is 0, and the shares come out as 0 instead of a division by
    // zero.
    EXPECT_EQ(fills(shares), (std::array<float, 5>{0, 0, 0, 0, 0})); // nothing placed: empty

    full[kSecurity]->set_active(true);
    full[kGreening]->set_active(true);
    frames();
    // The stacked bars divide running sums by the budget: 30000, then 320000 from greening
    // onwards. The share bars divide each cost by the 320000 placed, giving 0.09375 and 0.90625.
    const float a = 30000.0f / 550000.0f, b = 320000.0f / 550000.0f;
    const auto s = fills(stacked);
    EXPECT_FLOAT_EQ(s[0], a);
    for (std::size_t k = 1; k < 5; ++k) EXPECT_FLOAT_EQ(s[k], b) << k;
    EXPECT_FLOAT_EQ(diagram->percentageValues[4], b);
    EXPECT_FLOAT_EQ(shares[0]->fill_amount(), 30000.0f / 320000.0f);
    EXPECT_FLOAT_EQ(shares[1]->fill_amount(), 290000.0f / 320000.0f);

    full[kSecurity]->set_active(false);
    full[kGreening]->set_active(false);
    full[kSolar]->set_active(true);
    frames();
    // The running sum reaches 550000 at solar and stays there for lighting, so the last two bars
    // are full, while only solar has a share of the total.
    EXPECT_EQ(fills(stacked), (std::array<float, 5>{0, 0, 0, 1, 1}));
    EXPECT_EQ(fills(shares), (std::array<float, 5>{0, 0, 0, 1, 0}));
}

TEST_F(EvaluationTest, PanelOnZFreezesThePlayerUntilU) {
    GameObject* player = world.create_object("Spieler");
    auto* controller = player->add_component<FirstPersonController>();
    auto* eval = player->add_component<ActivateAuswertung>();
    GameObject* panel = object("Auswertung", false);
    auto pie = images("pie");
    eval->auswertungsObjekt = panel;
    eval->WerteSkript = holder;
    eval->piePartSicherheit = pie[0], eval->piePartGruenung = pie[1], eval->piePartAbfall = pie[2],
    eval->piePartSolar = pie[3], eval->piePartBeleuchtung = pie[4];
    full[kSecurity]->set_active(true);
    frames(2);
    // The test never assigns MyScript; the component finds the controller on its own object.
    EXPECT_EQ(eval->MyScript.get(), controller);
    EXPECT_FLOAT_EQ(eval->sicherheitFloat, 30000.0f / 550000.0f);
    // The pie is cumulative too, so with only security placed the last part carries security's
    // share.
    EXPECT_FLOAT_EQ(pie[4]->fill_amount(), 30000.0f / 550000.0f);
    EXPECT_GE(lines(format_float(30000.0f / 550000.0f)), 1u);

    world.input().queue_key(Key::z, true);
    world.input().queue_key(Key::u, true); // both held: "z" wins
    logs.clear();
    frames();
    EXPECT_TRUE(panel->active_self());
    EXPECT_FALSE(controller->playerCanMove);
    EXPECT_FALSE(controller->cameraCanMove);
    EXPECT_EQ(logs.lines().size(), 2u); // refreshed twice while "z" is held
    // Both keys go up before further frames run, which shows that the open panel and the frozen
    // player do not depend on a held key.
    world.input().queue_key(Key::z, false);
    world.input().queue_key(Key::u, false);
    frames(3);
    EXPECT_TRUE(panel->active_self()); // stays open after the release
    EXPECT_FALSE(controller->playerCanMove);
    world.input().queue_key(Key::u, true);
    frames();
    EXPECT_FALSE(panel->active_self());
    EXPECT_TRUE(controller->playerCanMove);
    EXPECT_TRUE(controller->cameraCanMove);
}

} // namespace
} // namespace cw
