// citywalk: the desktop window, the headless runner with --headless, the headset with --xr.
#include "app/common/options.h"
#include "app/desktop/desktop.h"
#include "app/runner/headless.h"
#include "app/xr/xr_front.h"
#include "core/log.h"

int main(int argc, char** argv) {
    cw::Options options;
    int exit_code = 0;
    if (!cw::parse_options(argc, argv, options, exit_code)) return exit_code;
    const int code = options.headless ? cw::run_headless(options)
                     : options.xr     ? cw::run_xr(options)
                                      : cw::run_desktop(options);
    cw::log::flush_repeats(); // a warning still held as a repeat is counted before the end
    return code;
}
