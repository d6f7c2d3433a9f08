/*
 * Swaps the world's objects for those of a scene file picked by name or build index. Requests are
 * checked against the sorted catalogue that set_scenes_folder fills, so that call comes first. A
 * plain load then just records the name in pending_, while a background load parses into its own
 * AsyncLoad on a worker thread. end_of_frame collects both kinds, at most one scene change per
 * call, and hands a readable result to activate, where load_now ends too. The worker passes its
 * result on through finished_, so result_ is read only after that flag is seen.
 */
#include "scene/scene_manager.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/json_load.h"
#include "core/json_path.h"
#include "core/log.h"
#include "core/world.h"
#include "scene/assets.h"
#include "scene/scene_file.h"

namespace cw {

// The worker writes into this object through a plain pointer, so it has to end before the fields
// go. Destroying a thread that is still joinable would also terminate the program.
AsyncLoad::~AsyncLoad() {
    if (worker_.joinable()) worker_.join();
}

float AsyncLoad::progress() const {
    // Indexed by visible_stage_, which end_of_frame keeps within 0 to 3; stage 2, for example,
    // reads 0.6.
    static constexpr float kProgress[4] = {0.0f, 0.3f, 0.6f, 0.9f};
    if (done_) return 1.0f;
    return kProgress[visible_stage_];
}

SceneManager::SceneManager(World& world) : world_(world) {}
SceneManager::~SceneManager() { shutdown(); }

// Joins explicitly because a caller may still hold an AsyncLoad, in which case clearing the list
// would not run its destructor. A second call finds the list empty and does nothing. Loads dropped
// here never become done.
void SceneManager::shutdown() {
    for (auto& a : async_)
        if (a->worker_.joinable()) a->worker_.join();
    async_.clear();
}

bool SceneManager::set_scenes_folder(const std::filesystem::path& folder) {
    folder_ = folder;
    // Cleared before any check, so a failed call leaves no entries of the previous folder. If only
    // build.json fails, names_ is already filled and scenes still load by name.
    names_.clear();
    build_.clear();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        log::error("Scenes folder " + folder.string() + " does not exist");
        return false;
    }
    // Resolved once, so that the comparison with a link's resolved parent also holds when the
    // folder itself is reached through a link.
    const std::filesystem::path real_folder = std::filesystem::weakly_canonical(folder, ec);
    for (auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // is_regular_file follows links, so a link to a file passes here and is examined below.
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        std::string stem = entry.path().stem().string();
        if (stem == "build" || !is_scene_name(stem)) continue;
        // A link that leads out of the folder is not a scene of this folder.
        if (entry.is_symlink() && std::filesystem::canonical(entry.path(), ec).parent_path() != real_folder) {
            log::error("Scene file " + entry.path().string() + " links outside the scenes folder; refused");
            continue;
        }
        names_.push_back(stem);
    }
    // has_scene searches by halves and needs this order; the directory listing promises none.
    std::sort(names_.begin(), names_.end());

    std::filesystem::path build_file = folder / "build.json";
    JsonDocument doc = read_json_file(build_file, JsonKind::scene_list);
    if (!doc.ok()) {
        log::error(build_file.string() + ": " + doc.error + "; no scene has a build index");
        return false;
    }
    const nlohmann::json& j = doc.value;
    auto list = j.is_object() ? j.find("scenes") : j.end();
    if (list == j.end() || !list->is_array()) {
        log::error(JsonPath::of("scenes").line(build_file.string(), "expected a list of scene names"));
        return false;
    }
    // A bad entry keeps its place, so that the scenes after it keep their build indices; loading
    // that index reports it again.
    for (size_t i = 0; i < list->size(); ++i) {
        const auto& v = (*list)[i];
        auto bad = [&](const std::string& what) {
            log::error(JsonPath::of("scenes", i).line(build_file.string(), what));
        };
        std::string name = v.is_string() ? v.get<std::string>() : std::string();
        if (!v.is_string())
            bad("expected a scene name");
        else if (!is_scene_name(name))
            bad("\"" + name + "\" leaves the scenes folder and is refused");
        else if (!has_scene(name))
            bad("no scene file " + name + ".json");
        // With a.json and b.json present, the list ["a", 5, "b"] becomes "a", "", "b", and index 2
        // is still b.
        build_.push_back(has_scene(name) ? name : std::string());
    }
    return true;
}

bool is_scene_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool SceneManager::has_scene(std::string_view name) const {
    return std::binary_search(names_.begin(), names_.end(), name, std::less<>());
}

std::optional<std::string> SceneManager::scene_at(int build_index) const {
    if (build_index < 0 || static_cast<size_t>(build_index) >= build_.size()) return std::nullopt;
    const std::string& name = build_[static_cast<size_t>(build_index)];
    if (name.empty()) return std::nullopt;
    return name;
}

std::optional<std::string> SceneManager::checked(std::string_view name, const char* outcome) const {
    // An empty name is let through to the next test, so it is reported as missing from the
    // catalogue, not as leaving the folder.
    if (!is_scene_name(name) && !name.empty()) {
        log::error("Scene name \"" + std::string(name) + "\" leaves the scenes folder and is refused" + outcome);
        return std::nullopt;
    }
    if (!has_scene(name)) {
        log::error("Scene \"" + std::string(name) + "\" is not in the scene catalogue" + outcome);
        return std::nullopt;
    }
    return std::string(name);
}

std::optional<std::string> SceneManager::checked(int build_index, const char* outcome) const {
    auto name = scene_at(build_index);
    if (!name) {
        // Tells an entry that is there but unusable from an index past either end; scene_at gives
        // nullopt for both.
        const bool listed = build_index >= 0 && static_cast<size_t>(build_index) < build_.size();
        log::error("No scene has build index " + std::to_string(build_index) +
                   (listed ? " (its entry in build.json names no scene file)" : "") + outcome);
    }
    return name;
}

namespace {
// One line for a scene that could not be read: the file's own errors, then what happens.
std::string not_loaded_line(const std::string& name, const SceneDesc& desc, const char* outcome) {
    std::string why;
    for (const std::string& e : desc.errors) why += (why.empty() ? "" : "; ") + e;
    return "Scene \"" + name + "\" could not be loaded (" + why + ")" + outcome;
}
constexpr const char* kStays = "; the current scene stays";
} // namespace

std::filesystem::path SceneManager::file_for(std::string_view name) const {
    // Only names found in the folder's listing get here, so the path stays inside the folder.
    return folder_ / (std::string(name) + ".json");
}

// The last accepted request of a frame wins. A refused one leaves an earlier pending name in
// place.
void SceneManager::load(std::string_view name) {
    if (auto checked_name = checked(name, kStays)) pending_ = std::move(*checked_name);
}

void SceneManager::load(int build_index) {
    if (auto name = checked(build_index, kStays)) pending_ = std::move(*name);
}

std::shared_ptr<AsyncLoad> SceneManager::load_async(std::string_view name) {
    if (!checked(name, kStays)) return nullptr;
    auto op = std::make_shared<AsyncLoad>();
    op->scene_ = std::string(name);
    op->file_ = file_for(name);
    // The worker gets a plain pointer, not a share. With a share, the last release could fall on
    // the worker, whose thread would then try to join itself.
    AsyncLoad* raw = op.get();
    std::filesystem::path assets = world_.assets().root(); // a copy for the worker
    auto parse = [raw, assets] {
        auto desc = std::make_unique<SceneDesc>(parse_scene_file(raw->file_, &raw->stage_, assets));
        raw->result_ = std::move(desc);
        // Must stay the last step: the release store pairs with the acquire loads in end_of_frame,
        // which makes result_ visible there.
        raw->finished_.store(true, std::memory_order_release);
    };
    try {
        op->worker_ = std::thread(parse);
    } catch (const std::system_error&) {
        // No threads here (a web build without them): the file is read now, in the foreground;
        // the load still shows its stages over the next frames.
        parse();
    }
    async_.push_back(op);
    return op;
}

std::shared_ptr<AsyncLoad> SceneManager::load_async(int build_index) {
    auto name = checked(build_index, kStays);
    return name ? load_async(*name) : nullptr;
}

// The file is parsed before anything is cleared, so a failure leaves the current scene untouched.
// Pending and background loads are not cancelled and can still replace this scene later.
bool SceneManager::load_now(std::string_view name) {
    if (!checked(name, "")) return false;
    SceneDesc desc = parse_scene_file(file_for(name), nullptr, world_.assets().root());
    if (!desc.readable) {
        log::error(not_loaded_line(std::string(name), desc, ""));
        return false;
    }
    activate(std::string(name), desc);
    return true;
}

// Expects a readable desc, which the callers here check. The active_ fields are set before
// scene_building is raised, so its handlers read the new scene's values.
void SceneManager::activate(const std::string& name, const SceneDesc& desc) {
    world_.clear_scene_objects();
    active_ = name;
    active_sky_ = desc.sky;
    active_file_ = desc.file;
    scene_building.raise(name);
    instantiate_scene(world_, desc);
    scene_loaded.raise(name);
}

void SceneManager::end_of_frame() {
    // Background loads: one that showed its last stage for a frame takes over now.
    std::shared_ptr<AsyncLoad> ready;
    for (auto& a : async_) {
        bool finished = a->finished_.load(std::memory_order_acquire);
        // Stage 3 was set by an earlier call, so progress has shown 0.9 in between. If several
        // loads qualify, the one started first goes and the others wait for a later call.
        if (a->visible_stage_ == 3 && finished && !ready) {
            ready = a;
            continue;
        }
        if (lockstep_) {
            // The last stage is shown only once the worker has handed over its result, so that
            // the takeover frame is the same on every run.
            int want = a->visible_stage_ + 1;
            // From stage 0, want is 1 and the wait ends once stage_ reaches 1. From stage 2, want
            // is 3 and only finished_ will do. A parse that stops early still sets finished_, so
            // the wait ends.
            auto reached = [&] {
                return a->finished_.load(std::memory_order_acquire) || (want < 3 && a->stage_.load() >= want);
            };
            while (!reached()) std::this_thread::sleep_for(std::chrono::microseconds(50));
            a->visible_stage_ = std::min(3, want);
        } else {
            // Capped at 2 until finished_ is set, because the worker can report stage 3 before it
            // has stored result_.
            a->visible_stage_ = a->finished_.load(std::memory_order_acquire) ? 3 : std::min(2, a->stage_.load());
        }
    }
    if (pending_) {
        // Copied and reset before activate, so that a load asked for by a scene event handler is
        // kept for the next call and not wiped.
        std::string name = *pending_;
        pending_.reset();
        SceneDesc desc = parse_scene_file(file_for(name), nullptr, world_.assets().root());
        if (desc.readable) activate(name, desc);
        else log::error(not_loaded_line(name, desc, kStays));
        // A background load that was ready stays in async_ at stage 3 and takes over in a later
        // call.
        return;
    }
    if (!ready) return;
    if (ready->worker_.joinable()) ready->worker_.join();
    // Removed before activate, whose handlers may start another background load and so change
    // async_. The local ready keeps the object alive.
    std::erase(async_, ready);
    const SceneDesc& desc = *ready->result_;
    if (desc.readable) activate(ready->scene_, desc);
    else log::error(not_loaded_line(ready->scene_, desc, kStays));
    ready->failed_ = !desc.readable;
    // Set after activate, so handlers of scene_loaded still see this load as not done.
    ready->done_ = true;
}

} // namespace cw
