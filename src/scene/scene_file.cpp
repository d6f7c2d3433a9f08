#include "scene/scene_file.h"

#include <algorithm>

#include "core/game_object.h"
#include "core/json_load.h"
#include "core/json_path.h"
#include "core/log.h"
#include "core/reflect.h"
#include "core/world.h"
#include "scene/assets.h"
#include "scene/path_index.h"
#include "scene/scene_reader.h"

namespace cw {
namespace {

using nlohmann::json;

bool read_vec3(const json& v, glm::vec3& out) {
    if (!v.is_array() || v.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i)
        if (!v[i].is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    return true;
}

constexpr int kMaxTemplateDepth = 8;

// A scene's structural errors are kept up to a bound; a file of nothing but broken entries gives
// that many lines and a count of the rest, not a line per entry.
void report(SceneDesc& scene, std::string line) {
    if (scene.errors.size() < kMaxSceneErrorLines)
        scene.errors.push_back(std::move(line));
    else
        ++scene.errors_not_kept;
}

// Paths in a template that begin with "./" are relative to the template's root object.
void rebase_paths(json& value, const std::string& root_path) {
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        if (s == ".") value = root_path;
        else if (s.starts_with("./")) value = root_path + s.substr(1);
    } else if (value.is_array() || value.is_object()) {
        for (auto& item : value) rebase_paths(item, root_path);
    }
}

// The template file's object (templates/NAME.json: {"object": {...}}), read once per parse.
const json* template_object(SceneDesc& scene, const std::string& name, std::string& error) {
    if (auto it = scene.templates.find(name); it != scene.templates.end()) return &it->second;
    if (scene.assets.empty()) return error = "templates need an assets folder", nullptr;
    if (!is_safe_relative_name(name)) return error = "\"" + name + "\" is not a template name", nullptr;
    // Describing objects and copying a template recurse into the document: the reader refuses a
    // file that nests deeper than its limit before any of that (authored ones nest under 20 levels).
    const std::string file = (scene.assets / "templates" / (name + ".json")).string();
    std::string why;
    const std::filesystem::path path = asset_path(scene.assets, "templates/" + name + ".json", &why);
    if (path.empty()) return error = file + " " + why, nullptr;
    JsonDocument doc = read_json_file(path, JsonKind::template_file);
    if (doc.missing) return error = "no template \"" + name + "\" (" + file + ")", nullptr;
    if (!doc.ok()) return error = file + ": " + doc.error, nullptr;
    json& j = doc.value;
    if (!j.is_object() || !j.contains("object") || !j["object"].is_object())
        return error = file + ": expected {\"object\": {...}}", nullptr;
    return &scene.templates.emplace(name, std::move(j["object"])).first->second;
}

// An entry with "template": the template's object, with the entry's own keys laid over it: its
// name, tag, activity, pose and persistence replace the template's, its components and children
// are added after the template's.
bool expand_template(json& entry, const std::string& parent_path, const std::string& where, SceneDesc& scene) {
    const json& name_value = entry["template"];
    if (!name_value.is_string()) {
        report(scene,
               JsonPath::of("template").line(scene.file + ": object " + where, "expected a template name"));
        return false;
    }
    std::string error;
    const std::string& template_name = name_value.get_ref<const std::string&>();
    if (std::find(scene.template_stack.begin(), scene.template_stack.end(), template_name) != scene.template_stack.end())
        error = "the template \"" + template_name + "\" uses itself; not laid out again";
    else if (scene.template_depth >= kMaxTemplateDepth)
        error = "templates nest deeper than " + std::to_string(kMaxTemplateDepth) + " levels";
    const json* object = error.empty() ? template_object(scene, template_name, error) : nullptr;
    if (!object) {
        report(scene, JsonPath::of("template").line(scene.file + ": object " + where, error));
        return false;
    }
    json merged = *object;
    auto string_name = [](const json& o) {
        auto it = o.find("name");
        return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // A name that is no string is reported when the merged object is described.
    std::string name = entry.contains("name") && entry["name"].is_string() ? entry["name"].get<std::string>()
                                                                            : string_name(merged);
    if (merged.contains("components")) rebase_paths(merged["components"], parent_path + "/" + name);
    if (merged.contains("children")) rebase_paths(merged["children"], parent_path + "/" + name);
    for (auto& [key, value] : entry.items()) {
        if (key == "template") continue;
        if ((key == "components" || key == "children") && value.is_array() && merged[key].is_array()) {
            for (auto& item : value) merged[key].push_back(std::move(item));
        } else {
            merged[key] = std::move(value);
        }
    }
    entry = std::move(merged);
    return true;
}

void describe_object(json& j, const std::string& parent_path, size_t index, SceneDesc& scene,
                     std::vector<ObjectDesc>& out) {
    std::string where = parent_path + "[" + std::to_string(index) + "]";
    if (!j.is_object()) {
        report(scene, scene.file + ": object " + where + ": expected an object; skipped");
        return;
    }
    // Budgets: past them one line is said (per scene, per outermost template use) and the rest of
    // the scene or of that use is skipped.
    if (++scene.entries_seen > kMaxSceneObjects) {
        if (!scene.scene_over)
            report(scene, scene.file + ": object " + where + ": the scene has more than " +
                                   std::to_string(kMaxSceneObjects) + " objects; the rest is skipped");
        scene.scene_over = true;
        return;
    }
    if (scene.template_depth > 0 && scene.object_count - scene.template_use_start >= kMaxObjectsPerTemplateUse) {
        if (!scene.template_use_over)
            report(scene, scene.file + ": object " + where + ": a template use lays out more than " +
                                   std::to_string(kMaxObjectsPerTemplateUse) + " objects; the rest of it is skipped");
        scene.template_use_over = true;
        return;
    }
    std::string template_name;
    if (auto t = j.find("template"); t != j.end() && t->is_string()) template_name = t->get<std::string>();
    bool from_template = j.contains("template");
    bool expanded = from_template && expand_template(j, parent_path, where, scene);
    if (from_template && !expanded) {
        j.erase("template");
        if (!j.contains("name")) return; // said already: nothing is left of the entry
    }
    if (from_template) {
        if (scene.template_depth == 0) {
            scene.template_use_start = scene.object_count;
            scene.template_use_over = false;
        }
        ++scene.template_depth;
    }
    if (expanded) scene.template_stack.push_back(template_name);
    struct DepthGuard {
        SceneDesc& scene;
        bool on;
        bool pushed;
        ~DepthGuard() {
            if (on) --scene.template_depth;
            if (pushed) scene.template_stack.pop_back();
        }
    } guard{scene, from_template, expanded};
    ObjectDesc o;
    auto name = j.find("name");
    if (name == j.end() || !name->is_string()) {
        report(scene, JsonPath::of("name").line(scene.file + ": object " + where,
                                                "expected a string; object skipped"));
        return;
    }
    o.name = name->get<std::string>();
    o.path = parent_path + "/" + o.name;
    auto field_error = [&](const JsonPath& field, const std::string& what) {
        report(scene, field.line(scene.file + ": object \"" + o.path + "\"", what));
    };
    for (auto& [key, value] : j.items()) {
        if (key == "name") continue;
        if (key == "tag") {
            if (value.is_string()) o.tag = value.get<std::string>();
            else field_error(JsonPath::of(key), "expected a string");
        } else if (key == "active" || key == "persist") {
            if (value.is_boolean()) (key == "active" ? o.active : o.persist) = value.get<bool>();
            else field_error(JsonPath::of(key), "expected true or false");
        } else if (key == "position" || key == "rotation" || key == "scale") {
            glm::vec3& target = key == "position" ? o.position : key == "rotation" ? o.rotation : o.scale;
            if (!read_vec3(value, target)) field_error(JsonPath::of(key), "expected [x, y, z]");
        } else if (key == "components") {
            if (!value.is_array()) {
                field_error(JsonPath::of(key), "expected a list");
                continue;
            }
            for (size_t i = 0; i < value.size(); ++i) {
                json& c = value[i];
                auto type = c.is_object() ? c.find("type") : c.end();
                if (!c.is_object() || type == c.end() || !type->is_string()) {
                    field_error(JsonPath::of("components", i, "type"),
                                "expected a type name; component skipped");
                    continue;
                }
                ComponentDesc d;
                d.type = type->get<std::string>();
                // The document is ours: move the entry instead of copying its values.
                d.fields = std::move(c);
                d.fields.erase("type");
                o.components.push_back(std::move(d));
            }
        } else if (key == "children") {
            if (!value.is_array()) {
                field_error(JsonPath::of(key), "expected a list");
                continue;
            }
            for (size_t i = 0; i < value.size(); ++i) describe_object(value[i], o.path, i, scene, o.children);
        } else {
            field_error(JsonPath::of(key), "unknown field");
        }
    }
    ++scene.object_count;
    out.push_back(std::move(o));
}

SceneDesc describe(json& root, const std::string& file, const std::filesystem::path& assets) {
    SceneDesc scene;
    scene.file = file;
    scene.assets = assets;
    // Without an object list there is no rest of the scene to load: the file is unusable, and a
    // load of it keeps the current scene instead of putting an empty one in its place.
    if (!root.is_object()) {
        scene.readable = false;
        report(scene, file + ": expected an object with \"objects\"");
        return scene;
    }
    for (auto& [key, value] : root.items()) {
        if (key == "objects") {
            if (!value.is_array()) {
                scene.readable = false;
                report(scene, JsonPath::of("objects").line(file, "expected a list"));
                continue;
            }
            for (size_t i = 0; i < value.size(); ++i) describe_object(value[i], "", i, scene, scene.roots);
        } else if (key == "sky") {
            scene.sky = value;
        } else {
            report(scene, file + ": unknown field \"" + key + "\"");
        }
    }
    return scene;
}

SceneDesc unreadable(const std::string& file, const std::string& why) {
    SceneDesc scene;
    scene.file = file;
    scene.readable = false;
    report(scene, file + ": " + why);
    return scene;
}

// Resolves references among the scene's objects and reports errors with file, object and field.
class SceneLoadContext : public LoadContext {
public:
    SceneLoadContext(World& world, const std::string& file) : LoadContext(world), file_(file), paths_(world) {}
    GameObject* resolve_object(std::string_view path) override { return paths_.find(path); }
    void error(std::string_view message) override {
        if (++errors_ > kMaxSceneErrorLines) return; // counted; said as one line at the end
        log::error(field_path.line(file_ + ": object \"" + object_ + "\", component " + component_, message));
    }
    // An error of the load that names no field (an unknown component type), under the same bound.
    void line(const std::string& text) {
        if (++errors_ <= kMaxSceneErrorLines) log::error(text);
    }
    void at(const std::string& object, const std::string& component) { object_ = object, component_ = component; }
    // Field errors past the bound, for one closing line.
    size_t errors_not_said() const { return errors_ > kMaxSceneErrorLines ? errors_ - kMaxSceneErrorLines : 0; }

private:
    std::string file_, object_, component_;
    size_t errors_ = 0;
    PathIndex paths_;
};

void build(World& world, const ObjectDesc& d, GameObject* parent, std::vector<GameObject*>& order,
           std::vector<std::pair<const ObjectDesc*, GameObject*>>& pairs) {
    GameObject* o = world.create_unregistered(d.name, parent);
    o->set_tag(d.tag);
    o->set_active(d.active);
    o->set_local_position(d.position);
    o->set_local_euler_angles(d.rotation);
    o->set_local_scale(d.scale);
    order.push_back(o);
    pairs.push_back({&d, o});
    for (const ObjectDesc& c : d.children) build(world, c, o, order, pairs);
}

// An entry the streaming reader hands on, described from its own text.
bool describe_entry_text(std::string_view entry, const std::string& parent_path, size_t index, SceneDesc& scene,
                         std::vector<ObjectDesc>& out) {
    JsonDocument doc = parse_json(entry, JsonKind::scene);
    if (!doc.ok()) return false;
    describe_object(doc.value, parent_path, index, scene, out);
    return true;
}

} // namespace

// Describing objects and the sky recurse into the document: the reader has refused a file that
// nests deeper than its limit (authored scenes nest under 20 levels).
SceneDesc parse_scene_document(const std::string& text, const std::string& file_label,
                               const std::filesystem::path& assets) {
    JsonDocument doc = parse_json(text, JsonKind::scene);
    if (!doc.ok()) return unreadable(file_label, doc.error);
    return describe(doc.value, file_label, assets);
}

// Most files are read once, by the streaming reader; one it hands back is read again as a
// document, which says what is wrong with it.
SceneDesc parse_scene_text(const std::string& text, const std::string& file_label,
                           const std::filesystem::path& assets) {
    if (text.size() <= json_size_limit(JsonKind::scene)) {
        SceneDesc scene;
        scene.file = file_label;
        scene.assets = assets;
        if (detail::read_scene_stream(text, scene, describe_entry_text)) return scene;
    }
    return parse_scene_document(text, file_label, assets);
}

SceneDesc parse_scene_file(const std::filesystem::path& file, std::atomic<int>* stage,
                           const std::filesystem::path& assets) {
    std::string text, error;
    if (!read_json_bytes(file, JsonKind::scene, text, error)) return unreadable(file.string(), error);
    if (stage) stage->store(1);
    // Parsing and describing are one pass.
    SceneDesc scene = parse_scene_text(text, file.string(), assets);
    if (stage) stage->store(2), stage->store(3);
    return scene;
}

std::vector<GameObject*> instantiate_scene(World& world, const SceneDesc& scene) {
    for (const std::string& e : scene.errors) log::error(e);
    if (scene.errors_not_kept)
        log::error(scene.file + ": " + std::to_string(scene.errors_not_kept) + " more errors in the file are not shown");
    std::vector<GameObject*> order, roots;
    std::vector<std::pair<const ObjectDesc*, GameObject*>> pairs;
    if (!scene.readable) return roots;
    for (const ObjectDesc& d : scene.roots) build(world, d, nullptr, order, pairs);
    for (GameObject* o : order)
        if (!o->parent()) roots.push_back(o);

    // Every component exists before any field is read, so references to components of objects
    // later in the file resolve.
    SceneLoadContext ctx(world, scene.file);
    const TypeRegistry& types = world.types();
    struct Made {
        Component* component;
        const TypeInfo* type;
        const ComponentDesc* desc;
        const ObjectDesc* object;
    };
    std::vector<Made> made;
    for (auto& [desc, object] : pairs) {
        for (const ComponentDesc& cd : desc->components) {
            const TypeInfo* type = types.find(cd.type);
            if (!type || !type->make_component) {
                ctx.line(scene.file + ": object \"" + desc->path + "\", component " + cd.type +
                         ": unknown component type; skipped");
                continue;
            }
            made.push_back({object->attach(type->make_component(), type), type, &cd, desc});
        }
    }
    for (const Made& m : made) {
        ctx.at(m.object->path, m.type->name);
        for (auto& [key, value] : m.desc->fields.items()) {
            auto at = ctx.field_path.at(key);
            if (key == "enabled") {
                if (value.is_boolean()) Hooks::set_enabled_flag(*m.component, value.get<bool>());
                else ctx.error("expected true or false");
                continue;
            }
            const FieldInfo* f = m.type->field(key);
            if (!f)
                ctx.error("unknown field");
            else
                f->read(static_cast<void*>(m.component), value, ctx);
        }
    }
    if (size_t more = ctx.errors_not_said())
        log::error(scene.file + ": " + std::to_string(more) + " more errors in the fields are not shown");
    for (auto& [desc, object] : pairs) {
        if (!desc->persist) continue;
        if (object->parent())
            log::error(JsonPath::of("persist").line(scene.file + ": object \"" + desc->path + "\"",
                                                    "only root objects persist"));
        else
            world.dont_destroy_on_load(object);
    }
    world.bring_to_life(order);
    return roots;
}

} // namespace cw
