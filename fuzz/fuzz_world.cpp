#include "fuzz_world.h"

#include "app/register_all.h"
#include "platform/assets.h"
#include "platform/input_actions.h"
#include "platform/log.h"
#include "platform/reflect.h"
#include "platform/scene_manager.h"
#include "platform/world.h"

namespace cw::fuzz {

std::filesystem::path repo_dir() { return CITYWALK_SOURCE_DIR; }

World& shared_world() {
    static World* world = [] {
        // Millions of inputs, each with its error lines: the messages are still built, only not
        // printed.
        log::set_stdout_enabled(false);
        static TypeRegistry types;
        register_all(types);
        auto* w = new World(types);
        w->clock().set_fixed_frame_time(1.0 / 72.0);
        w->assets().set_root(repo_dir() / "assets");
        w->actions().load(repo_dir() / "assets" / "input" / "actions.json");
        w->scenes().set_lockstep(true);
        // A scene a fuzzed component may ask for (build index 0): small, so loads stay cheap.
        w->scenes().set_scenes_folder(repo_dir() / "fuzz" / "scenes");
        return w;
    }();
    return *world;
}

} // namespace cw::fuzz
