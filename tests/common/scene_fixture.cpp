/*
 * Builds scene files in a temporary folder and steps a world that loads them at a fixed pace. A
 * test writes its scenes and the build list first, then opens a scene by name, then plays frames.
 * Opening reads the catalogue again before it loads, so files written just before are seen.
 */
#include "common/scene_fixture.h"

#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/common/register_all.h"
#include "core/reflect.h"
#include "scene/scene_manager.h"

namespace cw::fixture {

const TypeRegistry& game_types() {
    static TypeRegistry registry = [] {
        TypeRegistry r;
        register_all(r);
        return r;
    }();
    return registry;
}

SceneFolder::SceneFolder() {
    std::string name = "cw_scenes_" + std::to_string(::getpid());
    if (auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name += std::string("_") + info->test_suite_name() + "_" + info->name();
    // Parameterised tests have slashes in their names, which would turn one folder into nested
    // ones.
    for (char& c : name)
        if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

SceneFolder::~SceneFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

SceneFolder& SceneFolder::scene(const std::string& name, const std::string& json) {
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // call returns.
    std::ofstream(dir_ / (name + ".json")) << json;
    return *this;
}

SceneFolder& SceneFolder::empty_scene(const std::string& name) {
    return scene(name, R"({"objects": [{"name": "Leer"}]})");
}

SceneFolder& SceneFolder::build(const std::vector<std::string>& order) {
    std::ofstream out(dir_ / "build.json");
    out << "{\"scenes\": [";
    for (size_t i = 0; i < order.size(); ++i) out << (i ? ", " : "") << '"' << order[i] << '"';
    out << "]}";
    return *this;
}

SceneWorld::SceneWorld() {
    log::set_stdout_enabled(false);
    // The same 1/72 s that frames() passes to step; change both together.
    world.clock().set_fixed_frame_time(1.0 / 72);
    world.scenes().set_lockstep(true);
}

SceneWorld::~SceneWorld() { log::set_stdout_enabled(true); }

bool SceneWorld::use_folder() { return world.scenes().set_scenes_folder(folder.path()); }

// When the catalogue cannot be read, nothing is loaded and the result is false.
bool SceneWorld::open(const std::string& name) { return use_folder() && world.scenes().load_now(name); }

void SceneWorld::frames(int n) {
    for (int i = 0; i < n; ++i) world.step(1.0 / 72);
}

} // namespace cw::fixture
