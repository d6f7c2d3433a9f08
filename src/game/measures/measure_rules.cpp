/*
 * Holds the arithmetic and decisions behind the measures as plain functions of their arguments;
 * the only state changed is what the caller passes in. The holder's pass turns active flags into
 * costs, whose sum feeds the key table and the on/off booking. The same costs, divided by the
 * budget, feed the stacked chart. Fills pass through clamp_fill, while shares and running sums
 * stay unlimited.
 */
#include "game/measures/measure_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cw {

int measure_index(std::string_view name) {
    for (std::size_t i = 0; i < kMeasures.size(); ++i)
        if (kMeasures[i].name == name) return static_cast<int>(i);
    return -1;
}

float BerechneWerteArraySumme(std::span<const float> values) {
    float sum = 0.0f;
    for (float v : values) sum += v;
    return sum;
}

void holder_pass(std::span<const bool> full_active, HalfObjects half, std::span<float, kMeasureCount> values) {
    const std::size_t n = std::min(full_active.size(), kMeasureCount);
    for (std::size_t i = 0; i < n; ++i) {
        if (full_active[i]) {
            values[i] = kMeasures[i].cost;
            continue;
        }
        // The clearing must come before the half checks, or it would wipe the half value just
        // written. The checks run at each inactive index: with security active both in full and at
        // half, index 0 gives 30000, then an inactive greening at index 1 lowers it to 15000.
        values[i] = 0.0f;
        if (half.green) values[kGreening] = kMeasures[kGreening].cost / 2;
        if (half.camera) values[kSecurity] = kMeasures[kSecurity].cost / 2;
        if (half.solar) values[kSolar] = kMeasures[kSolar].cost / 2;
    }
}

// Whatever matches no earlier rule ends in None, including a first press that does not fit. For a
// cost of 290000, press 1 at a total of 0 gives Full; press 2 sees 290000 + 145000 = 435000, which
// fits, and gives Half; press 3 falls through to None.
MeasureKeyStep measure_key_rule(int n, float S, float C) {
    const float B = kMeasureBudget;
    if (n == 1 && S + C >= 0.0f && S + C <= B) return {1, MeasureAction::Full};
    if (C == B && n == 3 && S + 275000.0f <= B) return {2, MeasureAction::None, nullptr, "2"};
    if (n == 2 && C != B && S + C / 2 >= 0.0f && S + C / 2 <= B) return {3, MeasureAction::Half, nullptr, "3"};
    if (n == 2 && C == B && S + C / 2 <= B) return {4, MeasureAction::Half, "Spagulli", nullptr};
    return {5, MeasureAction::None, nullptr, "Minus"};
}

const char* measure_action_line(MeasureAction action) {
    switch (action) {
    case MeasureAction::Full: return "Erste Aktion!";
    case MeasureAction::None: return "Zweite Aktion!";
    case MeasureAction::Half: return "Dritte Aktion!";
    }
    return "";
}

std::optional<std::int32_t> parse_budget_label(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches a blank label as well as a lone sign.
    if (text.empty()) return std::nullopt;
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Checked after each digit, so a long label cannot overflow the 64-bit value. Exactly
        // 2147483648 passes here because it is valid with a minus sign; the check below rejects it
        // as a positive number.
        if (magnitude > std::int64_t(1) << 31) return std::nullopt; // past any 32-bit value
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

OnOffBooking book_on_off(float total, std::string_view label, bool is_on, std::int32_t cost) {
    OnOffBooking b;
    if (total > kMeasureBudget || total < 0.0f) return b;
    const std::optional<std::int32_t> endwert = parse_budget_label(label);
    b.endwert = endwert.value_or(0);
    // The subtraction is done in 64 bits so it cannot wrap. A label of 550000 and a cost of 290000
    // leave 260000; a second cost of 290000 would give -30000 and is refused.
    if (endwert && !is_on && std::int64_t(*endwert) - cost >= 0) {
        b.outcome = OnOffOutcome::SwitchOn;
        b.budget = std::int64_t(*endwert) - cost;
    } else if (endwert && is_on) {
        b.outcome = OnOffOutcome::SwitchOff;
        b.budget = std::int64_t(*endwert) + cost;
    } else {
        b.outcome = OnOffOutcome::Refused;
    }
    return b;
}

float clamp_fill(float amount) {
    // NaN fails every comparison, so std::clamp would hand it back unchanged.
    if (std::isnan(amount)) return 0.0f;
    return std::clamp(amount, 0.0f, 1.0f);
}

std::optional<float> pie_key_press(int& counter, int measure, float cost, float previous_fill) {
    if (measure < 0 || measure >= static_cast<int>(kMeasureCount)) return std::nullopt;
    const float share = cost / kMeasureBudget;
    const int p = counter;
    // Advances before the result is chosen, so the third press of waste or lighting returns
    // nothing but still restarts the cycle.
    counter = p == 0 || p == 1 ? p + 1 : 0; // any other count is the third press
    switch (p) {
    case 0: return clamp_fill(previous_fill + share);
    case 1: return clamp_fill(previous_fill);
    default:
        if (!kMeasures[measure].half_counted) return std::nullopt; // waste and lighting stay
        return clamp_fill(previous_fill + share / 2);
    }
}

void stacked_fills(std::span<const float, kMeasureCount> shares, std::span<float, kMeasureCount> fills) {
    fills[0] = clamp_fill(shares[0]);
    // Builds on the limited fill before it, so the parts must be computed in index order.
    for (std::size_t k = 1; k < kMeasureCount; ++k) fills[k] = clamp_fill(shares[k] + fills[k - 1]);
}

void budget_shares(std::span<const float, kMeasureCount> values, std::span<float, kMeasureCount> shares) {
    for (std::size_t k = 0; k < kMeasureCount; ++k) shares[k] = values[k] / kMeasureBudget;
}

void running_sums(std::span<const float, kMeasureCount> shares, std::span<float, kMeasureCount> sums) {
    float sum = 0.0f;
    // The sum is raised first and then stored, so each entry includes its own share.
    for (std::size_t k = 0; k < kMeasureCount; ++k) sums[k] = sum += shares[k];
}

// The zero test keeps 0 / 0 from arising when nothing is placed.
float bar_share(float value, float total) { return total == 0.0f ? 0.0f : clamp_fill(value / total); }

float budget_pie_fill(float planned, float whole) { return whole == 0.0f ? 0.0f : clamp_fill(planned / whole); }

} // namespace cw
