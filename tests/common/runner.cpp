/*
 * Starts the built program through a shell and captures its output and its exit code, then
 * searches text captured that way. The two searches need nothing but a string, so they work on
 * output from any runner. One checks that lines appear in order, the other collects the values
 * printed after a prefix.
 */
#include "common/runner.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

#include <gtest/gtest.h>

namespace cw::testing_support {

RunnerOutput run_citywalk(const std::string& arguments) {
    const std::string command = std::string("cd '") + CITYWALK_SOURCE_DIR + "' && '" + CITYWALK_RUNNER + "' " +
                                arguments + " 2>&1";
    RunnerOutput r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer;
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) r.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    r.exited = WIFEXITED(status);
    r.exit_code = r.exited ? WEXITSTATUS(status) : -1;
    return r;
}

size_t expect_in_order(const std::string& output, const std::vector<std::string>& lines, size_t from,
                       bool show_output) {
    size_t last = from;
    for (const std::string& line : lines) {
        const size_t found = output.find(line, from);
        if (found == std::string::npos) {
            ADD_FAILURE() << "missing, in order: " << line << (show_output ? output : std::string());
            continue;
        }
        last = found;
        // One past the match's start, so a line listed twice needs two occurrences: "a" twice in
        // "a a" matches at 0, then at 2.
        from = found + 1;
    }
    return last;
}

std::vector<std::string> printed_values(const std::string& output, const std::string& prefix) {
    std::vector<std::string> values;
    for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1)) {
        if (at != 0 && output[at - 1] != '\n') continue;
        const size_t value = at + prefix.size();
        // On a last line without a newline, find gives npos and substr stops at the end.
        values.push_back(output.substr(value, output.find('\n', value) - value));
    }
    return values;
}

} // namespace cw::testing_support
