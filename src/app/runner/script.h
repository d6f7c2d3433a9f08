// Headless scripts: one command a line, "#" starts a comment, arguments with spaces in double
// quotes. The format is described in docs/headless-scripts.md.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

// The ranges a script's numbers must keep; a number outside them is a script error at parse time,
// so a run never meets an infinite wait or a position the physics cannot hold.
inline constexpr long long kScriptMaxFrames = 100'000'000;  // about 16 days at 72 frames a second
inline constexpr double kScriptMaxWaitSeconds = 86'400;      // 24 h of game time
inline constexpr double kScriptMaxMouseMove = 100'000;       // pixels, each axis
inline constexpr double kScriptMaxActionValue = 1'000;       // each component of value and rotation
inline constexpr double kScriptMaxPosition = 1'000'000;      // metres, each axis
inline constexpr double kScriptMaxHeadYaw = 360;             // degrees, xr-head
inline constexpr double kScriptMaxHeadPosition = 100;        // metres in the stage, xr-head

// What a command does. The parser sets it from the command table (script.cpp), which also holds
// each command's arguments and ranges; the runner switches on it.
enum class ScriptVerb : std::uint8_t {
    frames, wait, key_down, key_up, mouse_down, mouse_up, mouse_move, focus, text, click, press, release,
    value, rotation, place, call, activate, deactivate, variable, print,
    // Headset input, played through the OpenXR runtime: a --xr run only.
    xr_button, xr_axis, xr_stick, xr_head,
};

struct ScriptCommand {
    int line = 0;
    ScriptVerb verb = ScriptVerb::frames;
    std::vector<std::string> words; // the command and its arguments, quotes removed
    // The numeric arguments, read and range-checked by the parser, in argument order: N of
    // frames, S of wait, DX DY of mouse move, X Y of value, X Y Z W of rotation, X Y Z of place,
    // the value of xr-button and xr-axis, X Y of xr-stick, YAW X Y Z of xr-head.
    std::array<double, 4> numbers{};
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// A word that reads fully as a finite decimal number (an optional sign, digits, point,
// exponent), independent of the locale. False for anything else, also for "nan", "inf" and a
// number beyond the range of a double.
bool read_script_number(std::string_view word, double& value);

// Splits a line into words; false (with a message) for an unterminated quote.
bool split_script_line(const std::string& line, std::vector<std::string>& words, std::string& error);

// Parses and checks a whole script (command names, argument counts and forms, the ranges of
// numbers). On a fault returns false with the first error's line number.
bool parse_script(const std::string& text, std::vector<ScriptCommand>& out, ScriptError& error);

} // namespace cw
