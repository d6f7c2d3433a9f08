#include "app/runner/script.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "core/parse_double.h"

namespace cw {
namespace {

enum class NumberRead { none, finite, out_of_range };

// Decimal numbers only, whatever the locale; "+" is allowed in front as in "+5". A word that
// reads fully but is nan, inf or beyond what a double holds counts as out of range.
NumberRead read_number(std::string_view word, double& value) {
    if (word.size() > 1 && word[0] == '+' && word[1] != '-' && word[1] != '+') word.remove_prefix(1);
    const char* end = word.data() + word.size();
    auto [ptr, ec] = parse_double(word, value);
    if (word.empty() || ptr != end) return NumberRead::none;
    if (ec == std::errc::result_out_of_range || !std::isfinite(value)) return NumberRead::out_of_range;
    return ec == std::errc() ? NumberRead::finite : NumberRead::none;
}

bool is_count(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The range limits are whole numbers; they print as such ("86400", not "86400.000000").
std::string whole(double limit) { return std::to_string(static_cast<long long>(limit)); }

// Reads `word` into `value` when it is a number within [-limit, limit]; else an error message
// that names the command's form, the range and the word.
std::string ranged(const std::string& word, double limit, const char* form, const char* unit, double& value) {
    if (read_script_number(word, value) && value >= -limit && value <= limit) return "";
    return std::string(form) + ", each a number from " + whole(-limit) + " to " + whole(limit) + unit + ", not '" +
           word + "'";
}

// The checks of a command's words beyond their count and its numbers' ranges; an error or empty.
using ExtraCheck = std::string (*)(const std::vector<std::string>& words, std::array<double, 4>& numbers);

std::string check_frames(const std::vector<std::string>& w, std::array<double, 4>& numbers) {
    long long count = 0;
    const char* end = w[1].data() + w[1].size();
    auto [ptr, ec] = std::from_chars(w[1].data(), end, count); // out of range beyond long long
    if (!is_count(w[1]) || ec != std::errc() || ptr != end || count > kScriptMaxFrames)
        return "'frames' takes a whole number of frames from 0 to " + std::to_string(kScriptMaxFrames) + ", not '" +
               w[1] + "'";
    numbers[0] = static_cast<double>(count);
    return "";
}

std::string check_wait(const std::vector<std::string>& w, std::array<double, 4>& numbers) {
    if (!read_script_number(w[1], numbers[0]) || numbers[0] < 0 || numbers[0] > kScriptMaxWaitSeconds)
        return "'wait' takes a number of seconds from 0 to " + whole(kScriptMaxWaitSeconds) + " (24 h), not '" + w[1] +
               "'";
    return "";
}

std::string check_call(const std::vector<std::string>& w, std::array<double, 4>&) {
    return w[2].find('.') == std::string::npos ? "'call' takes PATH TYPE.OPERATION" : "";
}

// A word that looks like a number but is none the game can hold (1e400, nan, inf) would otherwise
// become an infinite or undefined variable.
std::string check_variable(const std::vector<std::string>& w, std::array<double, 4>&) {
    double value = 0;
    if (read_number(w[2], value) == NumberRead::out_of_range)
        return "'variable' takes a finite number or a text, not '" + w[2] + "'";
    return "";
}

std::string check_xr_button(const std::vector<std::string>& w, std::array<double, 4>& numbers) {
    if (w[2] != "0" && w[2] != "1") return "'xr-button' takes PATH 0|1, not '" + w[2] + "'";
    numbers[0] = w[2] == "1" ? 1 : 0;
    return "";
}

// The head's yaw in degrees and, when given, its place in the stage.
std::string check_xr_head(const std::vector<std::string>& w, std::array<double, 4>& numbers) {
    if (!read_script_number(w[1], numbers[0]) || std::abs(numbers[0]) > kScriptMaxHeadYaw)
        return "'xr-head' takes YAW_DEGREES [X Y Z], the yaw a number from -360 to 360, not '" + w[1] + "'";
    if (w.size() == 2) return "";
    if (w.size() != 5) return "'xr-head' takes YAW_DEGREES [X Y Z]";
    for (int i = 0; i < 3; ++i)
        if (!read_script_number(w[2 + i], numbers[1 + i]) || std::abs(numbers[1 + i]) > kScriptMaxHeadPosition)
            return "'xr-head' takes YAW_DEGREES [X Y Z], each of X Y Z a number from -100 to 100 m, not '" + w[2 + i] +
                   "'";
    return "";
}

// One form of a command: its words ("mouse move" is "mouse" with the word "move"), what it does,
// how many arguments follow, which of them are numbers within [-limit, limit], and the message
// for a wrong count.
struct CommandForm {
    const char* name;
    const char* sub = nullptr; // the second word that selects this form, if any
    ScriptVerb verb;
    int min_args, max_args;    // after the command's words
    const char* usage;
    int first_number = -1;     // argument index of the first ranged number
    int numbers = 0;
    double limit = 0;
    const char* unit = "";
    ExtraCheck extra = nullptr;
};

const CommandForm kCommands[] = {
    {"frames", nullptr, ScriptVerb::frames, 1, 1, "'frames' takes a whole number of frames", -1, 0, 0, "", check_frames},
    {"wait", nullptr, ScriptVerb::wait, 1, 1, "'wait' takes a number of seconds", -1, 0, 0, "", check_wait},
    {"key", "down", ScriptVerb::key_down, 1, 1, "'key' takes down|up and a key name"},
    {"key", "up", ScriptVerb::key_up, 1, 1, "'key' takes down|up and a key name"},
    {"mouse", "down", ScriptVerb::mouse_down, 1, 1, "'mouse' takes down|up and a button"},
    {"mouse", "up", ScriptVerb::mouse_up, 1, 1, "'mouse' takes down|up and a button"},
    {"mouse", "move", ScriptVerb::mouse_move, 2, 2, "'mouse move' takes DX DY", 0, 2, kScriptMaxMouseMove, " pixels"},
    {"focus", nullptr, ScriptVerb::focus, 1, 1, "'focus' takes a path"},
    {"text", nullptr, ScriptVerb::text, 1, 1, "'text' takes one quoted text"},
    {"click", nullptr, ScriptVerb::click, 1, 1, "'click' takes a path"},
    {"press", nullptr, ScriptVerb::press, 1, 1, "'press' takes an action name"},
    {"release", nullptr, ScriptVerb::release, 1, 1, "'release' takes an action name"},
    {"value", nullptr, ScriptVerb::value, 3, 3, "'value' takes ACTION X Y", 1, 2, kScriptMaxActionValue, ""},
    {"rotation", nullptr, ScriptVerb::rotation, 5, 5, "'rotation' takes ACTION X Y Z W", 1, 4, kScriptMaxActionValue, ""},
    {"place", nullptr, ScriptVerb::place, 4, 4, "'place' takes PATH X Y Z", 1, 3, kScriptMaxPosition, " m"},
    {"call", nullptr, ScriptVerb::call, 2, 2, "'call' takes PATH TYPE.OPERATION", -1, 0, 0, "", check_call},
    {"activate", nullptr, ScriptVerb::activate, 1, 1, "'activate' takes a path"},
    {"deactivate", nullptr, ScriptVerb::deactivate, 1, 1, "'deactivate' takes a path"},
    {"variable", nullptr, ScriptVerb::variable, 2, 2, "'variable' takes NAME VALUE", -1, 0, 0, "", check_variable},
    {"print", nullptr, ScriptVerb::print, 1, 2,
     "'print' takes scene, variable NAME, PATH, PATH forward|up|children or PATH TYPE.FIELD"},
    {"xr-button", nullptr, ScriptVerb::xr_button, 2, 2, "'xr-button' takes PATH 0|1", -1, 0, 0, "", check_xr_button},
    {"xr-axis", nullptr, ScriptVerb::xr_axis, 2, 2, "'xr-axis' takes PATH VALUE", 1, 1, 1, ""},
    {"xr-stick", nullptr, ScriptVerb::xr_stick, 3, 3, "'xr-stick' takes PATH X Y", 1, 2, 1, ""},
    {"xr-head", nullptr, ScriptVerb::xr_head, 1, 4, "'xr-head' takes YAW_DEGREES [X Y Z]", -1, 0, 0, "", check_xr_head},
};

// What a command whose second word selects no form of it takes.
const char* family_usage(const std::string& name) {
    if (name == "key") return "'key' takes down|up and a key name";
    if (name == "mouse") return "'mouse' takes down BUTTON, up BUTTON or move DX DY";
    return nullptr;
}

// Finds the command's form, checks its words and reads its numbers; returns an error or empty.
std::string check(const std::vector<std::string>& w, ScriptVerb& verb, std::array<double, 4>& numbers) {
    const CommandForm* form = nullptr;
    bool known = false;
    for (const CommandForm& f : kCommands) {
        if (w[0] != f.name) continue;
        known = true;
        if (!f.sub || (w.size() > 1 && w[1] == f.sub)) {
            form = &f;
            break;
        }
    }
    if (!known) return "unknown command '" + w[0] + "'";
    if (!form) return family_usage(w[0]);
    const int skip = form->sub ? 2 : 1;
    const int args = static_cast<int>(w.size()) - skip;
    if (args < form->min_args || args > form->max_args) return form->usage;
    for (int i = 0; i < form->numbers; ++i) {
        std::string why = ranged(w[skip + form->first_number + i], form->limit, form->usage, form->unit, numbers[i]);
        if (!why.empty()) return why;
    }
    verb = form->verb;
    return form->extra ? form->extra(w, numbers) : "";
}

} // namespace

bool read_script_number(std::string_view word, double& value) {
    return read_number(word, value) == NumberRead::finite;
}

bool split_script_line(const std::string& line, std::vector<std::string>& words, std::string& error) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    word += line[i + 1];
                    i += 2;
                    continue;
                }
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                word += line[i++];
            }
            if (!closed) {
                error = "unterminated quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

bool parse_script(const std::string& text, std::vector<ScriptCommand>& out, ScriptError& error) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        ScriptCommand cmd;
        cmd.line = number;
        std::string why;
        if (!split_script_line(line, cmd.words, why)) {
            error = {number, why};
            return false;
        }
        if (cmd.words.empty()) continue;
        why = check(cmd.words, cmd.verb, cmd.numbers);
        if (!why.empty()) {
            error = {number, why};
            return false;
        }
        out.push_back(std::move(cmd));
    }
    return true;
}

} // namespace cw
