/*
 * Moves game time forward by one step per advance() and derives the local date from it once
 * set_local_start() has been called, else from the device's clock. The random draws below take
 * their bits from one engine, so the order of calls decides which number a caller gets.
 */
#include "core/clock.h"

#include <chrono>
#include <cmath>

namespace cw {

void Clock::advance(double dt) {
    ++frame_;
    delta_ = static_cast<float>(dt);
    if (fixed_frame_time_ > 0)
        time_ = static_cast<double>(frame_) * fixed_frame_time_;
    else
        time_ += dt;
}

void Clock::set_local_start(const LocalDateTime& start) {
    std::tm tm{};
    tm.tm_year = start.year - 1900;
    tm.tm_mon = start.month - 1;
    tm.tm_mday = start.day;
    tm.tm_hour = start.hour;
    tm.tm_min = start.minute;
    tm.tm_sec = start.second;
    tm.tm_isdst = -1;
    // timegm keeps the given wall-clock time independent of the machine's time zone.
    local_start_ = timegm(&tm);
    has_local_start_ = true;
}

LocalDateTime Clock::local_now() const {
    std::time_t t;
    double frac;
    std::tm tm{};
    if (has_local_start_) {
        // With a start of 12:00:00 and time_ at 90.25, whole is 90 and the result is 12:01:30 with
        // fraction 0.25.
        double whole = std::floor(time_);
        t = local_start_ + static_cast<std::time_t>(whole);
        frac = time_ - whole;
        gmtime_r(&t, &tm);
    } else {
        auto now = std::chrono::system_clock::now();
        auto secs = std::chrono::time_point_cast<std::chrono::seconds>(now);
        t = std::chrono::system_clock::to_time_t(secs);
        frac = std::chrono::duration<double>(now - secs).count();
        localtime_r(&t, &tm);
    }
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, frac};
}

float Random::range(float min, float max) {
    // The negated test also catches NaN bounds; no bits are drawn here.
    if (!(max > min)) return min;
    // 24 random bits give every float step of [0, 1], both ends included.
    std::uint64_t bits = engine_() >> 40;
    float unit = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
    return min + (max - min) * unit;
}

int Random::range(int min, int max) {
    if (max <= min) return min;
    // Widening first keeps the subtraction from overflowing int when the bounds lie far apart.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(min + static_cast<std::int64_t>(engine_() % span));
}

} // namespace cw
