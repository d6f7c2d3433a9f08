// The measures' model and rules, free of any scene: the measure table and the budget, the value
// holder's pass, the full/half/none key table, the on/off booking against a budget label, the pie
// cycle by key, the stacked chart and the bars' share of the total. Components wire these to the
// engine; tests reach them directly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace cw {

// The budget every measure books against; not configurable.
inline constexpr float kMeasureBudget = 550000.0f;
inline constexpr std::size_t kMeasureCount = 5;

struct MeasureInfo {
    std::string_view name; // as the pie keys spell it
    float cost;
    bool half_counted;     // a half placement counts half the cost (else nothing)
};

// By index: the position in every value array and chart of the measures.
inline constexpr std::array<MeasureInfo, kMeasureCount> kMeasures{{
    {"Sicherheit", 30000.0f, true},
    {"Begrünung", 290000.0f, true},
    {"Abfall", 55000.0f, false},
    {"Solar", 550000.0f, true}, // the whole budget
    {"Beleuchtung", 15000.0f, false},
}};
inline constexpr int kSecurity = 0, kGreening = 1, kWaste = 2, kSolar = 3, kLighting = 4;

// The measure's index by its exact name, or -1.
int measure_index(std::string_view name);

// The sum of the values, added in index order into a float that starts at 0.
float BerechneWerteArraySumme(std::span<const float> values);

// The value holder's pass. `full_active[i]` is the own active flag of measure i's full object
// (at most five); `values` keeps its entries past `full_active`. An inactive full object clears
// its entry and then the half checks overwrite their fixed entries (greening, security, solar,
// in this order), so with both objects of a measure active the half value wins unless every
// later measure is placed in full.
struct HalfObjects {
    bool camera = false, green = false, solar = false;
};
void holder_pass(std::span<const bool> full_active, HalfObjects half, std::span<float, kMeasureCount> values);

// The full/half/none key: the first matching rule for the new press count n, the total S (this
// measure's own value included) and the measure's cost C.
enum class MeasureAction { Full, Half, None };
struct MeasureKeyStep {
    int rule;                  // 1..5
    MeasureAction action;
    const char* before = nullptr; // logged before the action
    const char* after = nullptr;  // logged after the action
};
MeasureKeyStep measure_key_rule(int n, float S, float C);
// Each action's own log line: "Erste Aktion!", "Dritte Aktion!", "Zweite Aktion!".
const char* measure_action_line(MeasureAction action);

// A budget label read as a 32-bit whole number: decimal digits with an optional sign, white space
// around allowed; anything else, or a number that does not fit, reads as nothing.
std::optional<std::int32_t> parse_budget_label(std::string_view text);

// One press of an on/off measure.
enum class OnOffOutcome { Ignored, SwitchOn, SwitchOff, Refused };
struct OnOffBooking {
    OnOffOutcome outcome = OnOffOutcome::Ignored;
    std::int32_t endwert = 0;  // the label's number (0 when it is none)
    std::int64_t budget = 0;   // the label's new number after SwitchOn / SwitchOff
};
// `total` is the holder's sum: outside 0..budget the press is ignored. A refund may take the
// label past the starting budget; a number past 32 bits makes the next press a refusal.
OnOffBooking book_on_off(float total, std::string_view label, bool is_on, std::int32_t cost);

// The budget pie by key: `counter` is the press counter, `cost` the measure's cost,
// `previous_fill` the fill of the part before this measure's (0 for security). The presses cycle
// full, none, half (half only for the measures whose half counts; the others keep their part).
// Returns the part's new fill, or nothing when it stays.
std::optional<float> pie_key_press(int& counter, int measure, float cost, float previous_fill);

// Fill amounts of images: limited to 0..1.
float clamp_fill(float amount);

// The stacked chart: part 0 = share 0, part k = share k + part k-1's fill, each limited to 0..1
// as an image keeps it, so once the sum passes 1 every later part shows 1.
void stacked_fills(std::span<const float, kMeasureCount> shares, std::span<float, kMeasureCount> fills);
// The shares of the budget, and their running sums (not limited).
void budget_shares(std::span<const float, kMeasureCount> values, std::span<float, kMeasureCount> shares);
void running_sums(std::span<const float, kMeasureCount> shares, std::span<float, kMeasureCount> sums);

// A bar's share of the total placed. With nothing placed (total 0) the bars are empty.
float bar_share(float value, float total);

// The planned part of the whole budget for the budget pie. A whole of 0 (the dialogue has not
// set one yet) shows an empty pie.
float budget_pie_fill(float planned, float whole);

} // namespace cw
