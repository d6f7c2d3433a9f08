// citywalk in the browser: the desktop window's front end on a WebGL 2 canvas (docs/web.md).
// main() sets the game up and returns with the frame loop running on the browser's
// requestAnimationFrame; the page hears how the start went (Module.onGameStarted / onGameFailed).
#include <emscripten.h>

#include "app/common/options.h"
#include "app/desktop/desktop.h"
#include "app/web/web_xr.h"
#include "core/log.h"

int main(int argc, char** argv) {
    // The frames use the options after main() has returned.
    static cw::Options options;
    int exit_code = 0;
    if (!cw::parse_options(argc, argv, options, exit_code)) {
        EM_ASM({ if (Module.onGameFailed) Module.onGameFailed($0); }, exit_code ? exit_code : 2);
        return exit_code;
    }
    // WebXR's side of the frames (src/app/web/web_xr.cpp): the flat view until a session runs.
    const int code = cw::run_desktop(options, cw::web_xr_extension());
    cw::log::flush_repeats();
    if (code != 0)
        EM_ASM({ if (Module.onGameFailed) Module.onGameFailed($0); }, code);
    else
        EM_ASM({ if (Module.onGameStarted) Module.onGameStarted(); });
    return code;
}
