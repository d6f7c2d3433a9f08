// The counting exercise's countdown as the other subsystems see it: the walking rig resets it when
// the player leaves the counting rig. The counting subsystem's Timer implements it; a rig finds it
// among the components of its object.
#pragma once

namespace cw {

class CountingCountdown {
public:
    // The length of the exercise, and what the label shows once the countdown is reset.
    static constexpr float kSeconds = 120.0f;
    static constexpr const char* kResetLabel = "02:00";

    // Back to the full length, stopped, the label showing kResetLabel.
    virtual void ResetCountdown() = 0;

protected:
    ~CountingCountdown() = default;
};

} // namespace cw
