/*
 * Turns the text of a headless script into a list of commands, stopping at the first fault.
 * parse_script reads line by line, has split_script_line cut the line into words and hands them to
 * check, which compares them with the forms the command allows. An empty string from check means
 * the line is good; other text becomes the error message, stored with the line's number. Numbers
 * are only tested here: a stored command carries its arguments as text.
 */
#include "app/script.h"

#include <charconv>
#include <cstdlib>
#include <sstream>

namespace cw {
namespace {

// strtod must stop exactly at the end of the word, so "5x" fails. The empty word is refused first,
// as its start is also its end and it would pass.
bool is_number(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

bool is_count(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    // At most nine digits, so the largest count, 999999999, fits a 32-bit int; leading zeros use
    // up digits too.
    return s.size() < 10;
}

// Checks one command; returns an error message or empty.
std::string check(const std::vector<std::string>& w) {
    // Needs at least one word; parse_script skips lines without words before calling.
    const std::string& cmd = w[0];
    const size_t n = w.size() - 1;
    auto want = [&](size_t count, const char* form) -> std::string {
        return n == count ? "" : "'" + cmd + "' takes " + form;
    };
    if (cmd == "frames") {
        if (n != 1 || !is_count(w[1])) return "'frames' takes a whole number of frames";
        return "";
    }
    if (cmd == "wait") {
        if (n != 1 || !is_number(w[1]) || std::strtod(w[1].c_str(), nullptr) < 0)
            return "'wait' takes a number of seconds";
        return "";
    }
    if (cmd == "key") {
        if (n != 2 || (w[1] != "down" && w[1] != "up")) return "'key' takes down|up and a key name";
        return "";
    }
    if (cmd == "mouse") {
        // The count includes down or up itself, so "mouse down left" has n = 2.
        if (n >= 1 && (w[1] == "down" || w[1] == "up")) return want(2, "down|up and a button");
        if (n >= 1 && w[1] == "move") {
            if (n != 3 || !is_number(w[2]) || !is_number(w[3])) return "'mouse move' takes DX DY";
            return "";
        }
        return "'mouse' takes down BUTTON, up BUTTON or move DX DY";
    }
    if (cmd == "focus" || cmd == "click" || cmd == "activate" || cmd == "deactivate") return want(1, "a path");
    if (cmd == "text") return want(1, "one quoted text");
    if (cmd == "press" || cmd == "release") return want(1, "an action name");
    if (cmd == "value") {
        if (n != 3 || !is_number(w[2]) || !is_number(w[3])) return "'value' takes ACTION X Y";
        return "";
    }
    if (cmd == "rotation") {
        if (n != 5) return "'rotation' takes ACTION X Y Z W";
        for (size_t i = 2; i <= 5; ++i)
            if (!is_number(w[i])) return "'rotation' takes ACTION X Y Z W";
        return "";
    }
    if (cmd == "place") {
        if (n != 4 || !is_number(w[2]) || !is_number(w[3]) || !is_number(w[4])) return "'place' takes PATH X Y Z";
        return "";
    }
    if (cmd == "call") {
        // The count is tested first, so w[2] exists when it is searched.
        if (n != 2 || w[2].find('.') == std::string::npos) return "'call' takes PATH TYPE.OPERATION";
        return "";
    }
    if (cmd == "variable") return want(2, "NAME VALUE");
    if (cmd == "print") {
        if (n == 1) return "";
        if (n == 2) return "";
        return "'print' takes scene, variable NAME, PATH, PATH forward|up|children or PATH TYPE.FIELD";
    }
    return "unknown command '" + cmd + "'";
}

} // namespace

// A quote or "#" is special only where a word starts: a#b is one word, while "a"b gives the two
// words a and b.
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
        // Also reached with an empty word, so text "" has its one argument.
        words.push_back(std::move(word));
    }
    return true;
}

// On a fault, out keeps the commands parsed before the bad line.
bool parse_script(const std::string& text, std::vector<ScriptCommand>& out, ScriptError& error) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number matches the script's text.
        ++number;
        ScriptCommand cmd;
        cmd.line = number;
        std::string why;
        if (!split_script_line(line, cmd.words, why)) {
            error = {number, why};
            return false;
        }
        if (cmd.words.empty()) continue;
        why = check(cmd.words);
        if (!why.empty()) {
            error = {number, why};
            return false;
        }
        out.push_back(std::move(cmd));
    }
    return true;
}

} // namespace cw
