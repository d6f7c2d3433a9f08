// Data assets: named records under the assets folder (assets/NAME.json, with a "type" and its
// fields), loaded once and shared by every reference. They outlive scene loads.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "core/handle.h"
#include "core/reflect.h"
#include "core/world.h"

namespace cw {

class World;
struct TypeInfo;

class Asset : public Lifetime {
public:
    Asset();
    virtual ~Asset() = default;
    const std::string& name() const { return name_; }
    // Unique among all loaded objects and assets while it exists.
    int object_number() const { return number_; }
    const TypeInfo* type() const { return type_; }

private:
    friend class AssetStore;
    std::string name_;
    int number_;
    const TypeInfo* type_ = nullptr;
};

class AssetStore : public WorldService {
public:
    bool goes_before_objects() const override { return false; }
    explicit AssetStore(World& world) : world_(world) {}
    void set_root(std::filesystem::path root) { root_ = std::move(root); }
    const std::filesystem::path& root() const { return root_; }

    // The asset NAME (assets/NAME.json), loaded on first use. `expected` (optional) is the type
    // the reference asks for. Returns nullptr after logging an error naming file and field.
    Asset* load(std::string_view name, const TypeInfo* expected, std::string* error);
    // The asset NAME read from `text` (the contents of `file`, as named in messages) and kept as
    // if loaded from the file; load() ends here once it has read the file.
    Asset* load_text(std::string_view name, const std::string& text, const std::string& file,
                     const TypeInfo* expected, std::string* error);
    // A path under the assets folder for a file asset (sound, image); empty if the name would
    // leave the folder (also through a link) or the file does not exist.
    std::filesystem::path file(std::string_view name) const;
    size_t loaded_count() const { return assets_.size(); }

private:
    World& world_;
    std::filesystem::path root_ = "assets";
    std::map<std::string, std::unique_ptr<Asset>, std::less<>> assets_;
    std::map<std::string, bool, std::less<>> loading_; // cycle guard
};

// Reads the fields of a file that holds no scene objects (a data asset, a scene's sky): errors
// read "FILE, field "a.b": message", and a path to a scene object finds nothing.
class FileLoadContext : public LoadContext {
public:
    FileLoadContext(World& world, std::string file) : LoadContext(world), file_(std::move(file)) {}
    GameObject* resolve_object(std::string_view) override { return nullptr; }
    void error(std::string_view message) override;

private:
    std::string file_;
};

// A name is safe for the assets folder when it is relative and has no "." or ".." parts.
bool is_safe_relative_name(std::string_view name);
// The path of NAME under the assets folder `root`; empty, with `why` ("is not a name under the
// assets folder", "links outside the assets folder; refused"), when the name or a link on the
// way leads out of the folder. A path that does not exist is returned as it is.
std::filesystem::path asset_path(const std::filesystem::path& root, std::string_view name, std::string* why = nullptr);

inline AssetStore& World::assets() { return service<AssetStore>(); }

} // namespace cw
