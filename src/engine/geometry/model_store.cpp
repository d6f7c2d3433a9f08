/*
 * Resolves model references to shared, baked models through two caches: one entry per file name
 * and one per full reference. A lookup that misses checks the reference's form, fetches or reads
 * the file, bakes the chosen node and stores the outcome. Failures are stored too, as an entry
 * with a null pointer and a message, so a repeated request does no new work.
 */
#include "engine/geometry/model_store.h"

#include <algorithm>

#include "core/log.h"
#include "engine/geometry/mesh_tools.h"
#include "scene/assets.h"

namespace cw {

namespace {
bool ends_with_model_extension(std::string_view file) { return file.ends_with(".glb") || file.ends_with(".gltf"); }
} // namespace

// Without "#", the npos count makes substr take the whole text as the file part.
bool is_model_reference(std::string_view text) {
    const size_t hash = text.find('#');
    const std::string_view file = text.substr(0, hash);
    if (hash != std::string_view::npos && hash + 1 == text.size()) return false; // "x.glb#" names no node
    return ends_with_model_extension(file) && file.size() > 4;
}

const ModelStore::FileEntry& ModelStore::file(const std::string& file_name) {
    if (auto it = files_.find(file_name); it != files_.end()) return it->second;
    // The entry goes in before reading, so each early return below leaves a remembered failure.
    // Map nodes don't move on later inserts, so the returned reference stays valid.
    FileEntry& e = files_[file_name];
    const std::string asset_name = "models/" + file_name;
    std::string why;
    const std::filesystem::path path = asset_path(world_.assets().root(), asset_name, &why);
    if (path.empty()) {
        e.error = "\"" + file_name + "\" " + why;
        return e;
    }
    e.label = path.generic_string();
    auto loaded = std::make_shared<ModelFile>();
    if (!read_model_file(path, asset_name, *loaded, &why)) {
        e.error = e.label + ": " + why;
        return e;
    }
    for (const std::string& problem : loaded->problems) log::error(e.label + ", " + problem);
    // Set last: a null file is how get() recognises a failure.
    e.file = std::move(loaded);
    return e;
}

void ModelStore::set_levels_of_detail(bool on) {
    // Only a switch from off to on does work. It changes the stored meshes in place, so holders of
    // these shared models see the new data; switching off leaves finished models as they are.
    if (on && !levels_of_detail_)
        for (auto& [reference, entry] : models_)
            if (entry.model) prepare_for_drawing(entry.model->mesh);
    levels_of_detail_ = on;
}

std::shared_ptr<const Model> ModelStore::get(std::string_view reference, std::string* error) {
    auto it = models_.find(reference);
    if (it == models_.end()) {
        ModelEntry entry;
        const size_t hash = reference.find('#');
        const std::string file_name(reference.substr(0, hash));
        const std::string_view node = hash == std::string_view::npos ? std::string_view() : reference.substr(hash + 1);
        // The form is tested before file() is called, so malformed text adds no file entry. For
        // "a/b.glb#N", hash is 7, file_name "a/b.glb" and node "N".
        if (!is_model_reference(reference)) {
            entry.error = "\"" + std::string(reference) + "\" is no model reference (FAMILY/FILE.glb#Node)";
        } else if (const FileEntry& f = file(file_name); !f.file) {
            entry.error = f.error;
        } else {
            BakedModel baked;
            std::string why;
            if (!bake_model(*f.file, node, baked, &why)) {
                entry.error = f.label + ": " + why;
            } else {
                auto m = std::make_shared<Model>();
                m->reference = std::string(reference);
                m->mesh = std::move(baked.mesh);
                m->materials = std::move(baked.materials);
                // Single-sided materials hide back faces; such a model is drawn as closed.
                m->mesh.closed = std::none_of(m->materials.begin(), m->materials.end(),
                                              [](const ModelMaterial& mm) { return mm.double_sided; });
                if (levels_of_detail_)
                    prepare_for_drawing(m->mesh);
                else
                    weld_vertices(m->mesh);
                entry.model = std::move(m);
            }
        }
        it = models_.emplace(std::string(reference), std::move(entry)).first;
    }
    // On success the caller's error string is left untouched.
    if (!it->second.model && error) *error = it->second.error;
    return it->second.model;
}

} // namespace cw
