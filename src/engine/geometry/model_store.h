// The models scenes name: a model reference "FAMILY/FILE.glb#Node" is that node of the file
// assets/models/FAMILY/FILE.glb (".gltf" too; without "#Node" the file's whole scene). Each file
// is read once and each reference baked once per world, on first use, with its levels of detail;
// every renderer and collider naming it shares the one mesh.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/world.h"
#include "engine/geometry/mesh.h"
#include "engine/geometry/model_file.h"

namespace cw {

struct Model {
    std::string reference;                // as named: "district/haus.glb#Haus"
    MeshData mesh;                        // with its levels of detail
    std::vector<ModelMaterial> materials; // one per material slot of the mesh's parts
};

// Whether `text` has the form of a model reference: a path ending in ".glb" or ".gltf", then
// optionally "#" and a node name. (It says nothing about whether the file exists.)
bool is_model_reference(std::string_view text);

class ModelStore : public WorldService {
public:
    explicit ModelStore(World& world) : world_(world) {}
    bool goes_before_objects() const override { return false; }
    static ModelStore& of(World& world) { return world.service<ModelStore>(); }

    // The model `reference` names, loaded on first use; nullptr with `error` when the file is
    // missing or broken or has no such node (asking again gives the same message, without reading
    // the file again). What a file holds but the engine leaves out (an embedded texture) is logged
    // once, naming the file.
    std::shared_ptr<const Model> get(std::string_view reference, std::string* error = nullptr);
    size_t file_count() const { return files_.size(); }

    // Whether models get their levels of detail and vertex-cache order (on unless turned off).
    // A world that never draws (the headless runner) turns them off, so its scene loads stay
    // fast: its models have level 0 alone. Turning them on makes them for the models loaded so far.
    void set_levels_of_detail(bool on);
    bool levels_of_detail() const { return levels_of_detail_; }

private:
    struct FileEntry {
        std::shared_ptr<const ModelFile> file; // nullptr: it failed, `error` says why
        std::string error;
        std::string label; // the file's path, for messages
    };
    struct ModelEntry {
        std::shared_ptr<Model> model;
        std::string error;
    };
    const FileEntry& file(const std::string& file_name);

    World& world_;
    bool levels_of_detail_ = true;
    std::map<std::string, FileEntry, std::less<>> files_;   // by the file's part of the reference
    std::map<std::string, ModelEntry, std::less<>> models_; // by reference
};

} // namespace cw
