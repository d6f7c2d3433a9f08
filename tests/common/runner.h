// Runs the built citywalk from the repository root, as the tour tests do.
#pragma once

#include <string>

namespace cw::testing_support {

struct RunnerOutput {
    bool exited = false; // ended by itself (not by a signal)
    int exit_code = -1;
    std::string output;  // standard output and standard error, in the order written
};

// `arguments` follow the program name, e.g. "--headless --script tours/counting.txt".
RunnerOutput run_citywalk(const std::string& arguments);

} // namespace cw::testing_support
