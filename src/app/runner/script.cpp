#include "app/runner/script.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace cw {
namespace {

enum class NumberRead { none, finite, out_of_range };

// Decimal numbers only, whatever the locale; "+" is allowed in front as in "+5". A word that
// reads fully but is nan, inf or beyond what a double holds counts as out of range.
NumberRead read_number(std::string_view word, double& value) {
    if (word.size() > 1 && word[0] == '+' && word[1] != '-' && word[1] != '+') word.remove_prefix(1);
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value, std::chars_format::general);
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

// Checks one command and reads its numbers; returns an error message or empty.
std::string check(const std::vector<std::string>& w, std::array<double, 4>& numbers) {
    const std::string& cmd = w[0];
    const size_t n = w.size() - 1;
    auto want = [&](size_t count, const char* form) -> std::string {
        return n == count ? "" : "'" + cmd + "' takes " + form;
    };
    // Arguments first..first+count-1 into numbers[0..count-1], all within [-limit, limit].
    auto all_ranged = [&](size_t first, size_t count, double limit, const char* form, const char* unit) {
        for (size_t i = 0; i < count; ++i) {
            std::string why = ranged(w[first + i], limit, form, unit, numbers[i]);
            if (!why.empty()) return why;
        }
        return std::string();
    };
    if (cmd == "frames") {
        if (n != 1) return "'frames' takes a whole number of frames";
        long long count = 0;
        const char* end = w[1].data() + w[1].size();
        auto [ptr, ec] = std::from_chars(w[1].data(), end, count); // out of range beyond long long
        if (!is_count(w[1]) || ec != std::errc() || ptr != end || count > kScriptMaxFrames)
            return "'frames' takes a whole number of frames from 0 to " + std::to_string(kScriptMaxFrames) + ", not '" +
                   w[1] + "'";
        numbers[0] = static_cast<double>(count);
        return "";
    }
    if (cmd == "wait") {
        if (n != 1) return "'wait' takes a number of seconds";
        if (!read_script_number(w[1], numbers[0]) || numbers[0] < 0 || numbers[0] > kScriptMaxWaitSeconds)
            return "'wait' takes a number of seconds from 0 to " + whole(kScriptMaxWaitSeconds) + " (24 h), not '" +
                   w[1] + "'";
        return "";
    }
    if (cmd == "key") {
        if (n != 2 || (w[1] != "down" && w[1] != "up")) return "'key' takes down|up and a key name";
        return "";
    }
    if (cmd == "mouse") {
        if (n >= 1 && (w[1] == "down" || w[1] == "up")) return want(2, "down|up and a button");
        if (n >= 1 && w[1] == "move") {
            if (n != 3) return "'mouse move' takes DX DY";
            return all_ranged(2, 2, kScriptMaxMouseMove, "'mouse move' takes DX DY", " pixels");
        }
        return "'mouse' takes down BUTTON, up BUTTON or move DX DY";
    }
    if (cmd == "focus" || cmd == "click" || cmd == "activate" || cmd == "deactivate") return want(1, "a path");
    if (cmd == "text") return want(1, "one quoted text");
    if (cmd == "press" || cmd == "release") return want(1, "an action name");
    if (cmd == "value") {
        if (n != 3) return "'value' takes ACTION X Y";
        return all_ranged(2, 2, kScriptMaxActionValue, "'value' takes ACTION X Y", "");
    }
    if (cmd == "rotation") {
        if (n != 5) return "'rotation' takes ACTION X Y Z W";
        return all_ranged(2, 4, kScriptMaxActionValue, "'rotation' takes ACTION X Y Z W", "");
    }
    if (cmd == "place") {
        if (n != 4) return "'place' takes PATH X Y Z";
        return all_ranged(2, 3, kScriptMaxPosition, "'place' takes PATH X Y Z", " m");
    }
    if (cmd == "call") {
        if (n != 2 || w[2].find('.') == std::string::npos) return "'call' takes PATH TYPE.OPERATION";
        return "";
    }
    if (cmd == "variable") {
        if (n != 2) return "'variable' takes NAME VALUE";
        // A word that looks like a number but is none the game can hold (1e400, nan, inf) would
        // otherwise become an infinite or undefined variable.
        double value = 0;
        if (read_number(w[2], value) == NumberRead::out_of_range)
            return "'variable' takes a finite number or a text, not '" + w[2] + "'";
        return "";
    }
    if (cmd == "print") {
        if (n == 1) return "";
        if (n == 2) return "";
        return "'print' takes scene, variable NAME, PATH, PATH forward|up|children or PATH TYPE.FIELD";
    }
    return "unknown command '" + cmd + "'";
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
        why = check(cmd.words, cmd.numbers);
        if (!why.empty()) {
            error = {number, why};
            return false;
        }
        out.push_back(std::move(cmd));
    }
    return true;
}

} // namespace cw
