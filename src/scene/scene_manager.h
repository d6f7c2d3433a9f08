// The scene manager: the catalogue (every NAME.json in the scenes folder, with build.json giving
// the build order), loads by name or build index that take effect at the end of the frame, and
// background loads that parse the scene file on a worker thread and take over on the main thread.
//
// A name outside the catalogue logs an error and the current scene stays; names are looked up in
// the catalogue, never joined to a path, and a name that would leave the folder ("../x", "a/b",
// "a\b", "/abs") is refused with a line that says so. Every failed load is one error line; the
// current scene stays.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/event.h"
#include "core/world.h"

namespace cw {

class World;
struct SceneDesc;

// A running background load. Progress goes 0 -> 0.9 while the file is read and parsed and reads
// 1 once the new scene has taken over.
class AsyncLoad {
public:
    ~AsyncLoad();
    float progress() const;
    bool is_done() const { return done_; }
    // Done, but the scene file could not be read: the current scene stayed (the scene manager has
    // logged why).
    bool failed() const { return failed_; }
    const std::string& scene() const { return scene_; }

private:
    friend class SceneManager;
    std::string scene_;
    std::filesystem::path file_;
    std::thread worker_;
    std::atomic<int> stage_{0};        // reached by the worker: 1 read, 2 parsed, 3 described
    std::atomic<bool> finished_{false};
    std::unique_ptr<SceneDesc> result_; // written by the worker before finished_
    int visible_stage_ = 0;             // what progress() reports, advanced on the main thread
    bool done_ = false;
    bool failed_ = false;
};

// A scene name is a file name in the scenes folder without ".json": not empty, no "/" or "\\",
// not "." or "..".
bool is_scene_name(std::string_view name);

class SceneManager : public WorldService {
public:
    explicit SceneManager(World& world);
    ~SceneManager() override;
    bool goes_before_objects() const override { return false; }
    void frame_end() override { end_of_frame(); }
    void world_shutdown() override { shutdown(); }

    // Reads the catalogue; false (after logging) when the folder or build.json is unusable.
    bool set_scenes_folder(const std::filesystem::path& folder);
    const std::filesystem::path& scenes_folder() const { return folder_; }
    bool has_scene(std::string_view name) const;
    // The build order as build.json lists it; "" where an entry names no scene file.
    const std::vector<std::string>& build_order() const { return build_; }
    // The scene at that index; none for an index outside the build order or an entry of build.json
    // that names no scene file (bad entries keep their place, so later indices do not shift).
    std::optional<std::string> scene_at(int build_index) const;
    const std::vector<std::string>& catalogue() const { return names_; }

    // The name of the scene that is active now ("" before the first load).
    const std::string& active_scene() const { return active_; }

    // Loads that take effect at the end of this frame; the asking handler finishes first.
    // A name or index outside the catalogue logs an error; the current scene stays.
    void load(std::string_view name);
    void load(int build_index);
    // Background loads; nullptr (after the error) when the scene is not in the catalogue.
    std::shared_ptr<AsyncLoad> load_async(std::string_view name);
    std::shared_ptr<AsyncLoad> load_async(int build_index);

    // Loads at once, between frames (the start of a run); false if not in the catalogue.
    bool load_now(std::string_view name);
    // Where every load ends: the parsed scene `name` replaces the current one (scene_building
    // raised, its objects created and enabled, scene_loaded raised).
    void activate(const std::string& name, const SceneDesc& desc);

    // The active scene's top-level "sky" value (nullptr: it has none) and its file, for messages.
    const nlohmann::json* active_sky() const { return active_sky_ ? &*active_sky_ : nullptr; }
    const std::string& active_file() const { return active_file_; }

    // Headless runs: a background load advances one stage a frame, waiting for its worker, so
    // that the same run prints the same progress on every machine.
    void set_lockstep(bool lockstep) { lockstep_ = lockstep; }

    // Raised when a new scene is active and its objects are about to be built: the scene-wide
    // settings (active_sky()) are the new scene's, its objects not there yet.
    Event<const std::string&> scene_building;
    // Raised after a new scene has been built (its objects created and enabled).
    Event<const std::string&> scene_loaded;

    // Called by the world at the end of each frame: advances background loads and carries out
    // a pending load.
    void end_of_frame();
    void shutdown();

private:
    std::filesystem::path file_for(std::string_view name) const;
    // The name if it can be loaded, else nullopt after one error line ending in `outcome`.
    std::optional<std::string> checked(std::string_view name, const char* outcome) const;
    std::optional<std::string> checked(int build_index, const char* outcome) const;

    World& world_;
    std::filesystem::path folder_;
    std::vector<std::string> names_; // every scene in the folder
    std::vector<std::string> build_; // "" where build.json names no scene file
    std::string active_;
    std::optional<nlohmann::json> active_sky_;
    std::string active_file_;
    std::optional<std::string> pending_;
    std::vector<std::shared_ptr<AsyncLoad>> async_;
    bool lockstep_ = false;
};

inline SceneManager& World::scenes() { return service<SceneManager>(); }

} // namespace cw
