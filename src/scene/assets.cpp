/*
 * Loads JSON records by name, keeps one object for each name and hands out plain pointers to it;
 * the store stays the owner. A request passes the cache, the name and cycle checks and the path
 * check before the file is read. The text is then parsed, the record is created from its "type"
 * and its fields are filled through reflection. A field that refers to another asset comes back
 * into load() in the middle of this, so names in progress are tracked.
 */
#include "scene/assets.h"

#include <nlohmann/json.hpp>

#include "core/json_load.h"
#include "core/log.h"
#include "core/reflect.h"
#include "core/world.h"

namespace cw {

int allocate_object_number();

Asset::Asset() : number_(allocate_object_number()) {}

// Checks each part between slashes. "a/b" passes; "a/" fails, because after the slash `start`
// equals the size and the last part is empty, which is why the loop also runs at start == size.
bool is_safe_relative_name(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string_view part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

std::filesystem::path asset_path(const std::filesystem::path& root, std::string_view name, std::string* why) {
    auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        return std::filesystem::path{};
    };
    if (!is_safe_relative_name(name)) return refuse("is not a name under the assets folder");
    std::filesystem::path p = root / std::string(name);
    // The name itself stays inside; only a link on the way can lead out.
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(p, ec);
    if (ec) return p; // missing, or a dangling link: reading it says so
    // The root is resolved too, since it may itself be reached through a link. With the root at
    // /data/assets, a link to /data/other/x gives "../other/x" and is refused, while
    // /data/assets/a.json gives "a.json".
    const std::filesystem::path real_root = std::filesystem::canonical(root, ec);
    if (ec) return p;
    const std::filesystem::path inside = real.lexically_relative(real_root);
    if (inside.empty() || *inside.begin() == "..") return refuse("links outside the assets folder; refused");
    return p;
}

std::filesystem::path AssetStore::file(std::string_view name) const {
    std::filesystem::path p = asset_path(root_, name);
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec) ? p : std::filesystem::path{};
}

void FileLoadContext::error(std::string_view message) { log::error(field_path.line(file_, message)); }

Asset* AssetStore::load(std::string_view name, const TypeInfo* expected, std::string* error) {
    auto set_error = [&](std::string e) {
        if (error) *error = e;
        return nullptr;
    };
    if (auto it = assets_.find(name); it != assets_.end()) {
        Asset* a = it->second.get();
        // The types must be the same, so a record of a derived type is refused too.
        if (expected && a->type_ != expected) return set_error("asset \"" + std::string(name) + "\" is a " + a->type_->name);
        return a;
    }
    if (!is_safe_relative_name(name)) return set_error("\"" + std::string(name) + "\" is not an asset name");
    // If A refers to B and B to A, the second request for A finds it here, not yet in the cache;
    // without this check the two would load each other without end.
    if (loading_.count(name)) return set_error("asset \"" + std::string(name) + "\" refers to itself");
    const std::string json_name = std::string(name) + ".json";
    const std::string file = (root_ / json_name).string();
    std::string why, text;
    const std::filesystem::path path = asset_path(root_, json_name, &why);
    if (path.empty()) return set_error(file + " " + why);
    bool missing = false;
    if (!read_json_bytes(path, JsonKind::data_asset, text, why, &missing))
        return set_error(missing ? "no asset \"" + std::string(name) + "\" (" + file + ")" : file + ": " + why);
    return load_text(name, text, file, expected, error);
}

Asset* AssetStore::load_text(std::string_view name, const std::string& text, const std::string& file,
                             const TypeInfo* expected, std::string* error) {
    auto set_error = [&](std::string e) {
        if (error) *error = e;
        return nullptr;
    };
    // For a name already present, emplace() below would keep the old record, and the pointer
    // returned would belong to one that is not kept.
    if (assets_.count(name)) return set_error("asset \"" + std::string(name) + "\" is loaded already");
    JsonDocument doc = parse_json(text, JsonKind::data_asset);
    if (!doc.ok()) return set_error(file + ": " + doc.error);
    nlohmann::json& j = doc.value;
    if (!j.is_object()) return set_error(file + ": expected an object with \"type\"");
    auto type_it = j.find("type");
    if (type_it == j.end() || !type_it->is_string())
        return set_error(JsonPath::of("type").line(file, "expected a type name"));
    const TypeInfo* type = world_.types().find(type_it->get<std::string>());
    // Component types share the registry but are registered without make_asset, so their names
    // count as unknown here.
    if (!type || !type->make_asset)
        return set_error(
            JsonPath::of("type").line(file, "unknown asset type \"" + type_it->get<std::string>() + "\""));
    if (expected && type != expected)
        return set_error(file + ": a " + type->name + " where a " + expected->name + " is expected");

    loading_[std::string(name)] = true;
    std::unique_ptr<Asset> asset = type->make_asset();
    asset->name_ = std::string(name);
    asset->type_ = type;
    FileLoadContext ctx(world_, file);
    for (auto& [key, value] : j.items()) {
        if (key == "type") continue;
        auto at = ctx.field_path.at(key);
        // The reader's result is not checked: a bad or unknown field is reported, and the record
        // is still kept with the rest of its fields.
        const FieldInfo* f = type->field(key);
        if (!f)
            ctx.error("unknown field");
        else
            f->read(static_cast<void*>(asset.get()), value, ctx);
    }
    loading_.erase(std::string(name));
    Asset* raw = asset.get();
    // Added only once its fields are read, so a look-up in the cache never meets a half-read
    // record.
    assets_.emplace(std::string(name), std::move(asset));
    return raw;
}

} // namespace cw
