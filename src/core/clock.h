// The one clock (game time, frame time, fixed physics step, local date and time) and the shared
// seedable random generator. Front ends and tests drive both.
#pragma once

#include <cstdint>
#include <ctime>
#include <random>

namespace cw {

struct LocalDateTime {
    int year = 2026, month = 1, day = 1, hour = 12, minute = 0, second = 0;
    double fraction = 0; // sub-second part
};

class Clock {
public:
    // Game time in seconds since start; frame k (from 1) of a fixed-step run has time k * dt.
    double time() const { return time_; }
    float delta_time() const { return delta_; }
    float fixed_delta_time() const { return fixed_delta_; }
    void set_fixed_delta_time(float dt) { fixed_delta_ = dt; }
    std::uint64_t frame_count() const { return frame_; }

    // Starts the next frame, dt seconds after the previous one.
    void advance(double dt);
    // Fixed-step runs compute time as frame * dt so that long runs do not drift.
    void set_fixed_frame_time(double dt) { fixed_frame_time_ = dt; }
    double fixed_frame_time() const { return fixed_frame_time_; }

    // Local date and time: the device's, or a fixed start (headless runs) that advances with
    // game time.
    void set_local_start(const LocalDateTime& start);
    LocalDateTime local_now() const;

private:
    double time_ = 0;
    float delta_ = 0;
    float fixed_delta_ = 0.02f;
    double fixed_frame_time_ = 0; // 0: variable frame time
    std::uint64_t frame_ = 0;
    bool has_local_start_ = false;
    std::time_t local_start_ = 0;
};

// Uniform random numbers from one shared, seedable generator.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
    void seed(std::uint64_t s) { engine_.seed(s); }
    // Float in [min, max] (both ends inclusive).
    float range(float min, float max);
    // Integer in [min, max) (max exclusive); returns min when the range is empty.
    int range(int min, int max);
    float value() { return range(0.0f, 1.0f); }

private:
    std::mt19937_64 engine_;
};

} // namespace cw
