// The animation controller: named states, one of which plays at a time on the default layer, and
// bool parameters. Playing the state that already plays does not restart it. The poses themselves
// are the front end's; this is the state that components switch and read.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/component.h"

namespace cw {

// Scene fields: `state`, the state it starts in; `states`, the controller's state names (empty:
// any name is a state); `parameters`, the bool parameters with their start values
// ({"reverse": false}). A state stays until another is played; there are no automatic transitions.
class Animator : public Component {
public:
    std::string state;
    std::vector<std::string> states;
    std::map<std::string, bool, std::less<>> parameters;

    // Plays `state_name` from its beginning, unless it is the state that plays now (then nothing
    // changes). A name outside `states`, or an animator that is disabled or on an inactive object,
    // logs a warning and changes nothing.
    void play(std::string_view state_name);
    // The state that plays (the start state until another is played).
    const std::string& current_state() const { return begun_ ? current_ : state; }
    bool is_playing(std::string_view state_name) const { return current_state() == state_name; }
    // Game seconds since the current state began (since the animator began, for the start state).
    double state_time() const;
    // How many times a state began through play() (a no-restart request does not count).
    std::uint64_t state_changes() const { return changes_; }
    bool has_state(std::string_view state_name) const;

    // Bool parameters. Setting one the controller does not list adds it; an unknown one reads false.
    void set_bool(std::string_view parameter, bool value);
    bool get_bool(std::string_view parameter) const;
    bool has_parameter(std::string_view parameter) const { return parameters.find(parameter) != parameters.end(); }

protected:
    void on_start() override;

private:
    void begin();

    std::string current_;
    bool begun_ = false;
    double entered_at_ = 0;
    std::uint64_t changes_ = 0;
};

} // namespace cw
