#include "app/common/register_all.h"
#include "core/reflect.h"
#include "core/world.h"
#include "engine/input/input_actions.h"
#include "fuzz_world.h"
#include "scene/assets.h"
#include "scene/scene_manager.h"

namespace cw::fuzz {

World& game_world() {
    static World* world = [] {
        quiet_log();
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
