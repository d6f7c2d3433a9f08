// Runs the built citywalk from the repository root, as the tour tests do.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cw::testing_support {

struct RunnerOutput {
    bool exited = false; // ended by itself (not by a signal)
    int exit_code = -1;
    std::string output;  // standard output and standard error, in the order written
};

// `arguments` follow the program name, e.g. "--headless --script tours/counting.txt".
RunnerOutput run_citywalk(const std::string& arguments);

// Expects every one of `lines` in `output`, in this order, searching from `from`; a missing one
// is a test failure that quotes it (and the output when `show_output`). Returns where the last
// found line starts.
size_t expect_in_order(const std::string& output, const std::vector<std::string>& lines, size_t from = 0,
                       bool show_output = true);

// The values of the lines of `output` that start with `prefix` ("/A Text.text = "), in order.
std::vector<std::string> printed_values(const std::string& output, const std::string& prefix);

} // namespace cw::testing_support
