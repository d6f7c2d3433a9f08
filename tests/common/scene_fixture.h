// Scene fixtures: scene files written to a fresh temporary folder, and a world that loads from it
// with every game type registered, frames of 1/72 s and the log captured (kept off stdout).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/world.h"
#include "scene/scene_manager.h"

namespace cw::fixture {

// Every type of the game (engine and subsystems), registered once.
const TypeRegistry& game_types();

// A folder of scene files, named after the running test and removed with the fixture.
class SceneFolder {
public:
    SceneFolder();
    ~SceneFolder();
    SceneFolder(const SceneFolder&) = delete;
    SceneFolder& operator=(const SceneFolder&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    // NAME.json with this text.
    SceneFolder& scene(const std::string& name, const std::string& json);
    // NAME.json with one empty object, for targets whose content does not matter.
    SceneFolder& empty_scene(const std::string& name);
    // build.json with this build order.
    SceneFolder& build(const std::vector<std::string>& order);

private:
    std::filesystem::path dir_;
};

struct SceneWorld {
    SceneFolder folder;
    World world{game_types()};
    LogCapture logs;

    SceneWorld();
    ~SceneWorld();

    // Reads the folder's catalogue again (after new files or a new build order).
    bool use_folder();
    // Reads the catalogue and loads `name` at once, as the start of a run does.
    bool open(const std::string& name);
    void frames(int n);
    const std::string& scene() { return world.scenes().active_scene(); }
    // The component of type T on the object at `path`, or nullptr.
    template <class T>
    T* at(const std::string& path) {
        GameObject* o = world.find_path(path);
        return o ? o->get_component<T>() : nullptr;
    }
};

} // namespace cw::fixture
