// citywalk-headless: the web build's headless runner (node runs it), the same runner as
// `citywalk --headless` without the window.
#include <cstdio>

#include "app/common/options.h"
#include "app/runner/headless.h"
#include "core/log.h"

int main(int argc, char** argv) {
    cw::Options options;
    int exit_code = 0;
    if (!cw::parse_options(argc, argv, options, exit_code)) return exit_code;
    if (!options.headless) {
        std::fprintf(stderr, "citywalk-headless runs headless only: add --headless\n");
        return 2;
    }
    const int code = cw::run_headless(options);
    cw::log::flush_repeats(); // a warning still held as a repeat is counted before the end
    return code;
}
