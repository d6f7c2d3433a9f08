#include "engine/render/animation.h"

#include <algorithm>

#include "core/game_object.h"
#include "core/log.h"
#include "core/world.h"

namespace cw {

void Animator::begin() {
    if (begun_) return;
    begun_ = true;
    current_ = state;
    entered_at_ = world().clock().time();
}

// The start state begins with the first frame, so that code which adds an animator and then sets
// its start state gets that state.
void Animator::on_start() { begin(); }

bool Animator::has_state(std::string_view state_name) const {
    return states.empty() || std::find(states.begin(), states.end(), state_name) != states.end();
}

void Animator::play(std::string_view state_name) {
    if (!is_active_and_enabled()) {
        log::warning("Animator on " + game_object().path() + " is not active; state \"" + std::string(state_name) +
                     "\" not played");
        return;
    }
    if (!has_state(state_name)) {
        log::warning("Animator on " + game_object().path() + " has no state \"" + std::string(state_name) + "\"");
        return;
    }
    begin();
    if (current_ == state_name) return; // it plays already: no restart
    current_.assign(state_name);
    entered_at_ = world().clock().time();
    ++changes_;
}

double Animator::state_time() const { return begun_ ? world().clock().time() - entered_at_ : 0.0; }

void Animator::set_bool(std::string_view parameter, bool value) {
    if (auto it = parameters.find(parameter); it != parameters.end())
        it->second = value;
    else
        parameters.emplace(std::string(parameter), value);
}

bool Animator::get_bool(std::string_view parameter) const {
    auto it = parameters.find(parameter);
    return it != parameters.end() && it->second;
}

} // namespace cw
