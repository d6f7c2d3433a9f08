// The measures' rules without a scene: the holder's pass with overlapping objects, the first
// matching rule of the measure key, the label parse and the on/off bookings, the pie cycle, the
// stacked chart and the shares of the bars and the budget pie.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>

#include "game/measures/measure_rules.h"

namespace cw {
namespace {

using Values = std::array<float, kMeasureCount>;

// Comparing floats with EXPECT_EQ is sound here because the costs are whole numbers far below
// 2^24, so they and their sum 30000 + 290000 + 55000 + 550000 + 15000 are held exactly.
TEST(MeasureTable, CostsAndBudget) {
    float all = 0;
    for (const MeasureInfo& m : kMeasures) all += m.cost;
    EXPECT_EQ(all, 940000.0f); // all five are more than the budget
    EXPECT_EQ(kMeasures[kSolar].cost, kMeasureBudget);
    // The name has to match with its umlaut and its capital letter. An unknown name gives -1,
    // which pie_key_press takes as a measure that changes nothing.
    EXPECT_EQ(measure_index("Begrünung"), kGreening);
    EXPECT_EQ(measure_index("Begruenung"), -1);
    EXPECT_EQ(measure_index("solar"), -1);
}

TEST(HolderPass, FullHalfAndOverlappingObjects) {
    struct Case {
        const char* what;
        std::array<bool, 5> full;
        // The three flags stand for security, greening and solar, so they do not line up with the
        // five flags of full. With all three set, entries 0, 1 and 3 get half their cost: 15000,
        // 145000 and 275000.
        HalfObjects half;
        Values expected;
    };
    const Case cases[] = {
        {"nothing", {}, {}, {0, 0, 0, 0, 0}},
        {"all full", {true, true, true, true, true}, {}, {30000, 290000, 55000, 550000, 15000}},
        {"halves of security, greening, solar", {}, {true, true, true}, {15000, 145000, 0, 275000, 0}},
        // Greening's both objects: a later inactive measure lets the half overwrite the full value.
        {"greening both, later one off", {false, true, false, false, false}, {false, true, false}, {0, 145000, 0, 0, 0}},
        {"greening both, all later ones full", {false, true, true, true, true}, {false, true, false},
         {0, 290000, 55000, 550000, 15000}},
    };
    for (const Case& c : cases) {
        // The array starts at zero for each case because holder_pass leaves entries past its list
        // untouched; values from an earlier case must not carry over.
        Values v{};
        holder_pass(c.full, c.half, v);
        EXPECT_EQ(v, c.expected) << c.what;
    }
}

// The length of the flag list decides how far the pass writes. With two flags, entry 0 becomes
// 30000 and entry 1 is cleared from 2 to 0, since a measure that is off is written as 0 and not
// skipped.
TEST(HolderPass, EntriesPastTheListKeepTheirValue) {
    Values v{1, 2, 3, 4, 5};
    const std::array<bool, 2> full{true, false};
    holder_pass(full, {}, v);
    EXPECT_EQ(v, (Values{30000, 0, 3, 4, 5}));
}

TEST(MeasureKeyRule, FirstMatchingRule) {
    struct Case {
        const char* what;
        int n;
        float S, C;
        int rule;
        MeasureAction action;
        const char* before;
        const char* after;
    };
    // Worked numbers against the budget of 550000: with greening, security, waste and the fifth
    // measure full the total is 390000, and half of greening more gives 535000, which fits. From
    // 500000 the same half gives 645000, which does not. A first press of 30000 on top of 550000
    // gives 580000 and falls through to rule 5.
    const Case cases[] = {
        {"solar alone fits exactly", 1, 0, 550000, 1, MeasureAction::Full, nullptr, nullptr},
        {"any first press after solar", 1, 550000, 30000, 5, MeasureAction::None, nullptr, "Minus"},
        {"greening halves with the others full", 2, 390000, 290000, 3, MeasureAction::Half, nullptr, "3"},
        {"third press switches off", 3, 245000, 290000, 5, MeasureAction::None, nullptr, "Minus"},
        {"half does not fit", 2, 500000, 290000, 5, MeasureAction::None, nullptr, "Minus"},
        {"solar's second press always ends off", 2, 550000, 550000, 5, MeasureAction::None, nullptr, "Minus"},
        {"solar's second press before the holder counted it", 2, 0, 550000, 4, MeasureAction::Half, "Spagulli", nullptr},
        {"solar's third press from half", 3, 275000, 550000, 2, MeasureAction::None, nullptr, "2"},
        {"solar's third press past the half", 3, 300000, 550000, 5, MeasureAction::None, nullptr, "Minus"},
        {"a negative total refuses", 1, -40000, 30000, 5, MeasureAction::None, nullptr, "Minus"},
    };
    for (const Case& c : cases) {
        const MeasureKeyStep s = measure_key_rule(c.n, c.S, c.C);
        // The rule number is compared as well as the action, because rules 2 and 5 both give None
        // and rules 3 and 4 both give Half; a wrong order of the rules could otherwise pass
        // unseen.
        EXPECT_EQ(s.rule, c.rule) << c.what;
        EXPECT_EQ(s.action, c.action) << c.what;
        // EXPECT_STREQ treats a null pointer and an empty string as different, so null is replaced
        // on both sides: no text and an empty text count as the same here.
        EXPECT_STREQ(s.before ? s.before : "", c.before ? c.before : "") << c.what;
        EXPECT_STREQ(s.after ? s.after : "", c.after ? c.after : "") << c.what;
    }
}

// Blanks around the number and a leading sign are accepted, blanks inside it are not. The result
// is optional so that a label of "0" stays distinct from text that is no number.
TEST(BudgetLabel, ParsesOnlyWhole32BitNumbers) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    const Case cases[] = {
        {"550000", 550000}, {"  42\n", 42}, {"-5", -5}, {"+7", 7}, {"0", 0},
        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"", std::nullopt}, {" ", std::nullopt}, {"-", std::nullopt}, {"12a", std::nullopt},
        {"1 2", std::nullopt}, {"5.0", std::nullopt}, {"Budget", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_budget_label(c.text), c.value) << '"' << c.text << '"';
}

// A total outside 0 to 550000 gives Ignored. Within it, switching on needs a label that covers the
// cost: 550000 - 550000 leaves 0 and is allowed, 0 - 30000 is refused. Switching off adds the cost
// back with no upper limit, so 550000 + 30000 gives 580000.
TEST(OnOffBooking, AgainstTheLabel) {
    struct Case {
        const char* what;
        float total;
        const char* label;
        bool on;
        std::int32_t cost;
        OnOffOutcome outcome;
        // 64 bits wide, since a 32-bit label plus a 32-bit cost can exceed the 32-bit range.
        std::int64_t budget;
    };
    const Case cases[] = {
        {"whole budget for the whole cost", 0, "550000", false, 550000, OnOffOutcome::SwitchOn, 0},
        {"nothing left", 550000, "0", false, 30000, OnOffOutcome::Refused, 0},
        {"refund", 550000, "0", true, 550000, OnOffOutcome::SwitchOff, 550000},
        {"refund past the start", 0, "550000", true, 30000, OnOffOutcome::SwitchOff, 580000},
        {"not a number, even when on", 0, "Budget", true, 30000, OnOffOutcome::Refused, 0},
        {"total above the budget", 550001, "550000", false, 30000, OnOffOutcome::Ignored, 0},
        {"total below 0", -1, "550000", false, 30000, OnOffOutcome::Ignored, 0},
        {"negative label", 0, "-10", false, 0, OnOffOutcome::Refused, 0},
    };
    for (const Case& c : cases) {
        const OnOffBooking b = book_on_off(c.total, c.label, c.on, c.cost);
        EXPECT_EQ(b.outcome, c.outcome) << c.what;
        // The budget has a meaning just for the two outcomes that switch something; the zeros in
        // the Refused and Ignored rows are fillers and are not compared.
        if (c.outcome == OnOffOutcome::SwitchOn || c.outcome == OnOffOutcome::SwitchOff) {
            EXPECT_EQ(b.budget, c.budget) << c.what;
        }
    }
    // No wrap-around: a refund past 32 bits is written as it is and refused at the next press.
    const OnOffBooking big = book_on_off(0, "2147483647", true, 1);
    EXPECT_EQ(big.budget, 2147483648LL);
    EXPECT_EQ(book_on_off(0, "2147483648", true, 1).outcome, OnOffOutcome::Refused);
}

// The caller keeps the counter between presses, and the third press sets it back to 0 so that the
// fourth is full again. The returned fill is the end of the measure's part: the previous part's
// end plus the share of the budget.
TEST(PieKeyPress, CyclesFullNoneHalf) {
    const float sec = 30000.0f / 550000.0f;
    int counter = 0;
    EXPECT_FLOAT_EQ(*pie_key_press(counter, kSecurity, 30000, 0), sec);
    EXPECT_FLOAT_EQ(*pie_key_press(counter, kSecurity, 30000, 0), 0);
    EXPECT_FLOAT_EQ(*pie_key_press(counter, kSecurity, 30000, 0), sec / 2);
    EXPECT_EQ(counter, 0);
    EXPECT_FLOAT_EQ(*pie_key_press(counter, kSecurity, 30000, 0), sec);
    // A count outside the cycle, up to the end of int's range, is its third press.
    counter = std::numeric_limits<int>::max();
    // Adding one to this counter would overflow an int, which is undefined in C++, so the press
    // has to be settled without relying on that sum.
    EXPECT_FLOAT_EQ(*pie_key_press(counter, kSecurity, 30000, 0), sec / 2);
    EXPECT_EQ(counter, 0);

    // Waste: full, none, unchanged, then full again; the previous part is where it starts.
    const float prev = 0.4f, waste = 55000.0f / 550000.0f;
    counter = 0;
    EXPECT_FLOAT_EQ(*pie_key_press(counter, kWaste, 55000, prev), prev + waste);
    EXPECT_FLOAT_EQ(*pie_key_press(counter, kWaste, 55000, prev), prev);
    // Waste has no half, so with 0.4 before it the fills are 0.5, then 0.4, then no value. An
    // empty result tells the caller to leave the fill alone, yet the press still closes the cycle.
    EXPECT_EQ(pie_key_press(counter, kWaste, 55000, prev), std::nullopt);
    EXPECT_EQ(counter, 0);
    EXPECT_FLOAT_EQ(*pie_key_press(counter, kWaste, 55000, prev), prev + waste);

    // Past the whole pie the fill stays at 1; an unknown measure changes nothing.
    counter = 0;
    EXPECT_EQ(*pie_key_press(counter, kSolar, 550000, 0.5f), 1.0f);
    counter = 0;
    EXPECT_EQ(pie_key_press(counter, -1, 550000, 0.5f), std::nullopt);
    EXPECT_EQ(counter, 0);
}

// Values become shares of the budget first, and each fill is then the sum of the shares up to its
// own. A measure with no value repeats the fill before it. Past the budget, the fourth sum is
// 925000 / 550000, about 1.68, and is cut to 1.
TEST(StackedChart, RunningSumsLimitedToOne) {
    struct Case {
        const char* what;
        Values values;
        Values fills;
    };
    const float sec = 30000.0f / 550000.0f, sg = 320000.0f / 550000.0f;
    const Case cases[] = {
        {"nothing placed", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"security and greening", {30000, 290000, 0, 0, 0}, {sec, sg, sg, sg, sg}},
        {"solar alone", {0, 0, 0, 550000, 0}, {0, 0, 0, 1, 1}},
        {"past the budget", {30000, 290000, 55000, 550000, 15000}, {sec, sg, 375000.0f / 550000.0f, 1, 1}},
    };
    for (const Case& c : cases) {
        Values shares{}, fills{};
        budget_shares(c.values, shares);
        stacked_fills(shares, fills);
        // Compared with a tolerance, because adding rounded shares can differ in the last bits
        // from dividing the summed costs once.
        for (std::size_t k = 0; k < kMeasureCount; ++k) EXPECT_FLOAT_EQ(fills[k], c.fills[k]) << c.what << " part " << k;
    }
    // The running sums themselves are not limited.
    Values shares{}, sums{};
    budget_shares(Values{30000, 290000, 55000, 550000, 15000}, shares);
    running_sums(shares, sums);
    // About 1.71: the limit belongs to stacked_fills, so a caller of running_sums can still see by
    // how much the budget is exceeded.
    EXPECT_FLOAT_EQ(sums[4], 940000.0f / 550000.0f);
    // Fractions used directly: a quarter and a half.
    Values fills{};
    stacked_fills(Values{0.25f, 0.5f, 0, 0, 0}, fills);
    EXPECT_EQ(fills, (Values{0.25f, 0.75f, 0.75f, 0.75f, 0.75f}));
}

TEST(Shares, BarsAndBudgetPie) {
    EXPECT_FLOAT_EQ(bar_share(30000, 320000), 30000.0f / 320000.0f);
    EXPECT_EQ(bar_share(550000, 550000), 1.0f);
    EXPECT_EQ(bar_share(0, 0), 0.0f); // nothing placed: empty bars
    EXPECT_EQ(budget_pie_fill(137500, 550000), 0.25f);
    // A whole of 0 needs its own case: the division would give infinity, which a limit of 1 would
    // turn into a full pie, and 0 / 0 would give NaN.
    EXPECT_EQ(budget_pie_fill(137500, 0), 0.0f); // no whole yet: empty pie
    EXPECT_EQ(budget_pie_fill(0, 0), 0.0f);
    EXPECT_EQ(budget_pie_fill(600000, 550000), 1.0f);
    EXPECT_EQ(clamp_fill(-0.5f), 0.0f);
}

} // namespace
} // namespace cw
