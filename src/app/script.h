// Headless scripts: one command a line, "#" starts a comment, arguments with spaces in double
// quotes. The format is described in docs/headless-scripts.md.
#pragma once

#include <string>
#include <vector>

namespace cw {

struct ScriptCommand {
    int line = 0;
    std::vector<std::string> words; // the command and its arguments, quotes removed
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// Splits a line into words; false (with a message) for an unterminated quote.
bool split_script_line(const std::string& line, std::vector<std::string>& words, std::string& error);

// Parses and checks a whole script (command names and argument counts and forms). On a fault
// returns false with the first error's line number.
bool parse_script(const std::string& text, std::vector<ScriptCommand>& out, ScriptError& error);

} // namespace cw
