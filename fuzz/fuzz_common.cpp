/*
 * Gives the build-time repository path and a log switch that runs once.
 */
#include "fuzz_world.h"

#include "core/log.h"

namespace cw::fuzz {

std::filesystem::path repo_dir() { return CITYWALK_SOURCE_DIR; }

void quiet_log() {
    static bool done = (log::set_stdout_enabled(false), true);
    (void)done;
}

} // namespace cw::fuzz
