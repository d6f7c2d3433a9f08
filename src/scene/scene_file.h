// Scene files: parsing (safe on a worker thread) and instantiation (main thread).
// The format is described in docs/scene-files.md.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

namespace cw {

class World;
class GameObject;

struct ComponentDesc {
    std::string type;
    nlohmann::json fields; // every key but "type"
};

struct ObjectDesc {
    std::string name;
    std::string path; // "/A/B", for messages
    std::string tag = "Untagged";
    bool active = true;
    bool persist = false;
    glm::vec3 position{0.0f}, rotation{0.0f}, scale{1.0f};
    std::vector<ComponentDesc> components;
    std::vector<ObjectDesc> children;
};

struct SceneDesc {
    std::string file;  // as named in messages
    std::vector<ObjectDesc> roots;
    std::optional<nlohmann::json> sky;
    std::vector<std::string> errors; // structural errors, logged when the scene is instantiated
    bool readable = true;            // false: missing file, syntax error or no object list; nothing to build
    size_t object_count = 0;
    size_t entries_seen = 0;    // object entries met, named or not, for the scene's budget
    size_t errors_not_kept = 0; // structural errors past kMaxSceneErrorLines

    // Parsing state for templates: the assets folder, the template files read so far, the
    // nesting depth, the templates being laid out now (outermost first), and the object count at
    // the start of the outermost template use with whether that use ran over its budget.
    std::filesystem::path assets;
    std::map<std::string, nlohmann::json, std::less<>> templates;
    int template_depth = 0;
    std::vector<std::string> template_stack;
    size_t template_use_start = 0;
    bool template_use_over = false;
    bool scene_over = false;
};

// Budgets that keep a small file from making runaway work: objects in one scene, and objects one
// template use may lay out (templates that use others multiply).
inline constexpr size_t kMaxSceneObjects = 200000;
inline constexpr size_t kMaxObjectsPerTemplateUse = 10000;
// Error lines one scene load says of its file (structural, then field errors); the rest are counted.
inline constexpr size_t kMaxSceneErrorLines = 200;

// Stages of parsing, for background progress: 1 read, 2 parsed, 3 described. `assets` is the
// assets folder, where an object's "template" names a template file (templates/NAME.json);
// without it templates are an error.
SceneDesc parse_scene_file(const std::filesystem::path& file, std::atomic<int>* stage = nullptr,
                           const std::filesystem::path& assets = {});
SceneDesc parse_scene_text(const std::string& text, const std::string& file_label,
                           const std::filesystem::path& assets = {});
// The same by way of the whole document: parsed first, then described. parse_scene_text comes to
// this for a file its streaming reader hands back (a fault only the document shows); tests and
// the fuzzer compare the two.
SceneDesc parse_scene_document(const std::string& text, const std::string& file_label,
                               const std::filesystem::path& assets = {});

// Builds the scene's objects in `world`: creates all, sets fields (references resolve among all
// objects, the new ones included), then runs creation for all and enabling for all, in file
// order. Errors are logged naming file, object and field; the rest of the scene still loads.
// Returns the new root objects.
std::vector<GameObject*> instantiate_scene(World& world, const SceneDesc& scene);

} // namespace cw
