// citywalk: the desktop window, or the headless runner with --headless.
#include "app/desktop.h"
#include "app/headless.h"
#include "app/options.h"

int main(int argc, char** argv) {
    cw::Options options;
    int exit_code = 0;
    if (!cw::parse_options(argc, argv, options, exit_code)) return exit_code;
    if (options.headless) return cw::run_headless(options);
    return cw::run_desktop(options);
}
