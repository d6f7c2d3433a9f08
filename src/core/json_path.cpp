/*
 * Grows one string in place: a push saves the old length, so a pop just truncates.
 */
#include "core/json_path.h"

namespace cw {

void JsonPath::push(std::string_view key) {
    ends_.push_back(text_.size());
    // An empty first key leaves no text, so the next key gets no dot either.
    if (!text_.empty() && !key.starts_with('[')) text_ += '.';
    text_ += key;
}

void JsonPath::push(std::size_t index) {
    ends_.push_back(text_.size());
    text_ += '[';
    text_ += std::to_string(index);
    text_ += ']';
}

void JsonPath::pop() {
    // Needs a push not yet popped; "actions[2]" is cut back to length 7, "actions".
    text_.resize(ends_.back());
    ends_.pop_back();
}

void JsonPath::clear() {
    text_.clear();
    ends_.clear();
}

std::string JsonPath::field() const { return "field \"" + text_ + "\""; }

std::string JsonPath::line(std::string_view where, std::string_view message) const {
    std::string out(where);
    out += ", ";
    out += field();
    out += ": ";
    out += message;
    return out;
}

} // namespace cw
