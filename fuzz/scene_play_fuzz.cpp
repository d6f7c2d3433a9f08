// Scenes played for many frames: the bytes choose a small scene (up to eight objects in a tree,
// each with components of any registered type and field values of each field's kind: numbers at
// their extremes, strings, paths to the scene's objects, lists of any length, nulls), which is
// loaded through the scene loader and played for 200 frames with key, mouse, click, control and
// operation events chosen by the bytes as well.
//
// What kind of value a field takes is learnt once per process from the registry: each field
// reads a few probe values into a component on an object that is never brought to life, and the
// reader's error says which kind it wanted ("expected a number", "expected a path or null", ...).
// Names (enum values, keys, actions, assets, audio clips) are the strings of the repository's
// scenes, assets and actions file that the field accepts. The time log writes only into the
// temporary folder citywalk-scene-play, emptied before each input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/component.h"
#include "core/game_object.h"
#include "core/reflect.h"
#include "core/settings.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "engine/ui/ui.h"
#include "fuzz_world.h"
#include "scene/assets.h"
#include "scene/scene_file.h"
#include "scene/scene_manager.h"

namespace cw::fuzz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kFrames = 200;
constexpr int kMaxObjects = 8;
constexpr int kMaxComponentsPerObject = 3;

// What a field (or a list entry, or a record's field) reads.
struct Kind {
    enum Form { Bool, Int, Float, String, Floats, Path, Choice, List, Record, Map, Events, Sample } form = Sample;
    int arity = 0;                           // Floats: 2, 3 or 4
    std::vector<std::string> choices;        // Choice: accepted names; String: seen values
    std::unique_ptr<Kind> entry;             // List, Map: the kind of an entry
    std::vector<std::pair<std::string, std::unique_ptr<Kind>>> fields; // Record
    std::vector<json> samples;               // values from the repository's scenes
};

struct FieldKind {
    std::string name;
    Kind kind;
};
struct ComponentKind {
    std::string type;
    std::vector<FieldKind> fields;
};

// A reader's errors for one value, joined.
class ProbeContext : public LoadContext {
public:
    using LoadContext::LoadContext;
    GameObject* resolve_object(std::string_view) override { return nullptr; }
    void error(std::string_view message) override {
        errors += field_path.str() + " ";
        errors += std::string(message) + "\n";
    }
    std::string errors;
};

using Reader = std::function<std::string(const json&)>; // the errors for a value

bool has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// What the repository offers as names and sample values.
struct Harvest {
    std::vector<std::string> strings;                           // every short string seen
    std::map<std::string, std::map<std::string, std::vector<json>>> samples; // type -> field -> values
    std::vector<std::string> tags, controls, calls;
};

void walk_strings(const json& j, std::set<std::string>& out) {
    if (j.is_string()) {
        if (j.get<std::string>().size() <= 64) out.insert(j.get<std::string>());
    } else if (j.is_structured()) {
        for (const auto& [k, v] : j.items()) {
            if (j.is_object()) out.insert(k);
            walk_strings(v, out);
        }
    }
}

void walk_objects(const json& objects, Harvest& h, std::set<std::string>& tags) {
    if (!objects.is_array()) return;
    for (const json& o : objects) {
        if (!o.is_object()) continue;
        if (o.contains("tag") && o["tag"].is_string()) tags.insert(o["tag"].get<std::string>());
        if (o.contains("components") && o["components"].is_array())
            for (const json& c : o["components"]) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
                auto& fields = h.samples[c["type"].get<std::string>()];
                for (const auto& [k, v] : c.items())
                    if (k != "type" && fields[k].size() < 8) fields[k].push_back(v);
            }
        if (o.contains("children")) walk_objects(o["children"], h, tags);
    }
}

json read_json(const fs::path& file) {
    std::ifstream f(file);
    return json::parse(f, nullptr, false);
}

Harvest harvest(const TypeRegistry& types) {
    Harvest h;
    std::set<std::string> strings, tags{"Untagged", "MainCamera", "Player"};
    for (const auto& e : fs::directory_iterator(repo_dir() / "scenes")) {
        if (e.path().extension() != ".json") continue;
        const json scene = read_json(e.path());
        if (scene.is_discarded()) continue;
        walk_strings(scene, strings);
        if (scene.is_object() && scene.contains("objects")) walk_objects(scene["objects"], h, tags);
    }
    const fs::path assets = repo_dir() / "assets";
    for (const auto& e : fs::recursive_directory_iterator(assets)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), assets).generic_string();
        strings.insert(rel); // audio clips and images go by their file name
        if (e.path().extension() != ".json") continue;
        strings.insert(rel.substr(0, rel.size() - 5)); // data assets by name
        walk_strings(read_json(e.path()), strings);     // and their field names and values
    }
    std::set<std::string> controls;
    walk_strings(read_json(assets / "input" / "actions.json"), controls);
    for (const std::string& s : controls) {
        strings.insert(s);
        if (s.starts_with("<")) h.controls.push_back(s);
    }
    for (int k = 1; k < static_cast<int>(Key::count); ++k) strings.insert(std::string(key_name(Key(k))));
    // The scene dictionary: every registered type, field and operation name, material words.
    std::ifstream dict(repo_dir() / "fuzz" / "dict" / "scene_file.dict");
    for (std::string line; std::getline(dict, line);)
        if (line.size() > 6 && line.starts_with("\"\\\"") && line.ends_with("\\\"\""))
            strings.insert(line.substr(3, line.size() - 6));
    for (const TypeInfo* t : types.all())
        for (const auto& [op, fn] : t->operations) h.calls.push_back(t->name + "." + op);
    h.strings.assign(strings.begin(), strings.end());
    h.tags.assign(tags.begin(), tags.end());
    return h;
}

Kind classify(const Reader& read, const Harvest& h, int depth);

// A field whose reader wants a string of some set (enum names, keys, actions, assets, clips): the
// strings it accepts.
std::vector<std::string> accepted_strings(const Reader& read, const Harvest& h) {
    std::vector<std::string> out;
    for (const std::string& s : h.strings)
        if (out.size() < 64 && read(json(s)).empty()) out.push_back(s);
    return out;
}

Kind classify(const Reader& read, const Harvest& h, int depth) {
    Kind k;
    const std::string e = read(json::object());
    if (e.empty()) {
        // An object: a map of free names (an animator's parameters) or a record of named fields.
        const Reader any_name = [&read](const json& v) { return read(json{{"\x01probe", v}}); };
        if (!has(any_name(json::object()), "unknown field")) {
            k.form = Kind::Map;
            k.entry = std::make_unique<Kind>(depth < 3 ? classify(any_name, h, depth + 1) : Kind{});
            return k;
        }
        k.form = Kind::Record;
        if (depth >= 3) return k;
        for (const std::string& name : h.strings) {
            const Reader sub = [&read, name](const json& v) { return read(json{{name, v}}); };
            if (has(sub(json::object()), "unknown field")) continue;
            k.fields.emplace_back(name, std::make_unique<Kind>(classify(sub, h, depth + 1)));
        }
        return k;
    }
    if (has(e, "expected true or false")) k.form = Kind::Bool;
    else if (has(e, "expected a number")) k.form = has(read(json(1.5)), "whole number") ? Kind::Int : Kind::Float;
    else if (has(e, "expected a string")) k.form = Kind::String;
    else if (has(e, "expected [x, y]")) k.form = Kind::Floats, k.arity = 2;
    else if (has(e, "expected [r, g, b, a]")) k.form = Kind::Floats, k.arity = 4;
    else if (has(e, "expected [x, y, z]")) k.form = Kind::Floats, k.arity = 3;
    else if (has(e, "expected a path or null") && has(read(json("/\x01probe")), "no object at")) k.form = Kind::Path;
    else if (has(e, "expected a list") && depth < 3) {
        const Reader entry = [&read](const json& v) { return read(json::array({v})); };
        const std::string entry_error = entry(json::object());
        k.form = Kind::List;
        if (has(entry_error, "missing \"call\"")) {
            k.form = Kind::Events;
        } else if (entry_error.empty() || has(entry_error, "[0]")) {
            k.entry = std::make_unique<Kind>(classify(entry, h, depth + 1));
        } else {
            // A list read by a reader of its own (names of some set).
            k.entry = std::make_unique<Kind>();
            k.entry->form = Kind::Choice;
            k.entry->choices = accepted_strings(entry, h);
            if (k.entry->choices.empty()) k.form = Kind::Sample;
        }
    } else {
        k.form = Kind::Choice;
        k.choices = accepted_strings(read, h);
        if (k.choices.empty()) k.form = Kind::Sample;
    }
    return k;
}

// CITYWALK_FUZZ_SKIP=Type,Type.field leaves those component types, or those fields, out of the
// scenes, to fuzz on past an open finding; unset, every registered type and field takes part.
bool skipped(const std::string& name) {
    static const std::string list = [] {
        const char* v = std::getenv("CITYWALK_FUZZ_SKIP");
        return v ? "," + std::string(v) + "," : std::string();
    }();
    return list.find("," + name + ",") != std::string::npos;
}

std::vector<ComponentKind> learn_kinds(World& world, const Harvest& h) {
    std::vector<ComponentKind> out;
    GameObject* probe = world.create_unregistered("probe", nullptr);
    probe->set_active(false);
    for (const TypeInfo* t : world.types().all()) {
        if (!t->make_component || skipped(t->name)) continue;
        Component* c = probe->attach(t->make_component(), t);
        ComponentKind ck{t->name, {}};
        for (const FieldInfo& f : t->fields) {
            if (skipped(t->name + "." + f.name)) continue;
            const Reader read = [&](const json& v) {
                ProbeContext ctx(world);
                ctx.field_path.push(f.name);
                f.read(static_cast<void*>(c), v, ctx);
                return ctx.errors;
            };
            FieldKind fk{f.name, classify(read, h, 0)};
            if (auto type = h.samples.find(t->name); type != h.samples.end())
                if (auto field = type->second.find(f.name); field != type->second.end()) fk.kind.samples = field->second;
            if (fk.kind.form == Kind::String)
                for (const json& s : fk.kind.samples)
                    if (s.is_string()) fk.kind.choices.push_back(s.get<std::string>());
            ck.fields.push_back(std::move(fk));
        }
        out.push_back(std::move(ck));
    }
    world.destroy_immediate(probe);
    return out;
}

// The learnt kinds, for a look at what the target makes (CITYWALK_FUZZ_KINDS=1).
std::string describe(const Kind& k) {
    static const char* names[] = {"bool", "int", "float", "string", "floats", "path", "choice", "list", "record", "map", "events", "sample"};
    std::string s = names[k.form];
    if (k.form == Kind::Floats) s += std::to_string(k.arity);
    if (k.form == Kind::Choice || k.form == Kind::String) s += "(" + std::to_string(k.choices.size()) + ")";
    if (k.form == Kind::List || k.form == Kind::Map) s += " of " + describe(*k.entry);
    if (k.form == Kind::Record) {
        s += " {";
        for (const auto& [name, field] : k.fields) s += " " + name + ": " + describe(*field);
        s += " }";
    }
    if (!k.samples.empty()) s += " +" + std::to_string(k.samples.size()) + " samples";
    return s;
}

// Everything the inputs share, made once.
struct Setup {
    World& world;
    Harvest harvest;
    std::vector<ComponentKind> components;
    fs::path temp; // the settings' streamingAssets
};

Setup& setup() {
    static Setup* s = [] {
        World& world = game_world();
        const fs::path dir = fs::temp_directory_path() / "citywalk-scene-play";
        fs::create_directories(dir);
        world.settings().set_streaming_assets(dir);
        auto* made = new Setup{world, harvest(world.types()), {}, dir};
        made->components = learn_kinds(world, made->harvest);
        if (std::getenv("CITYWALK_FUZZ_KINDS"))
            for (const ComponentKind& c : made->components)
                for (const FieldKind& f : c.fields) std::fprintf(stderr, "%s.%s: %s\n", c.type.c_str(), f.name.c_str(), describe(f.kind).c_str());
        return made;
    }();
    return *s;
}

// Values ------------------------------------------------------------------------------------

template <class T>
const T& pick(FuzzedDataProvider& in, const std::vector<T>& from) {
    return from[in.ConsumeIntegralInRange<size_t>(0, from.size() - 1)];
}

json number(FuzzedDataProvider& in, bool whole) {
    static const std::vector<json> wholes = {0, 1, -1, 2, 3, 4, 5, 7, 10, 100, 1000, 65535, 65536,
                                             std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
                                             2147483648LL, -2147483649LL, 9007199254740993LL,
                                             std::numeric_limits<long long>::min()};
    static const std::vector<json> reals = {0.0, 1.0, -1.0, 0.5, -0.5, 1e-7, 1e-45, 5e-324, 1e30, -1e30,
                                            3.4e38, 1e39, -1e39, 1e308, -1e308, 1.7976931348623157e308};
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.ConsumeIntegralInRange(-3, 12);
    case 1: return whole ? pick(in, wholes) : pick(in, reals);
    case 2: return whole ? json(in.ConsumeIntegral<int>()) : json(in.ConsumeFloatingPointInRange(-1000.0, 1000.0));
    default: return whole ? json(in.ConsumeIntegralInRange(0, 3)) : json(in.ConsumeProbability<double>());
    }
}

struct SceneShape {
    std::vector<std::string> paths; // of the objects to be made, "/O0/O2"
};

json path_value(FuzzedDataProvider& in, const SceneShape& shape) {
    static const std::vector<json> odd = {nullptr, "", "/", "//", "/O0/..", "O0", "/Nirgends", "/O0/"};
    if (in.ConsumeIntegralInRange(0, 7) == 0) return pick(in, odd);
    return pick(in, shape.paths);
}

json value(FuzzedDataProvider& in, const Kind& k, const SceneShape& shape, const Harvest& h, int depth = 0);

json list_of(FuzzedDataProvider& in, const std::function<json()>& entry) {
    // Mostly short lists; sometimes empty or long.
    const int n = in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 4) : in.ConsumeIntegralInRange(0, 40);
    json out = json::array();
    for (int i = 0; i < n; ++i) out.push_back(entry());
    return out;
}

json value(FuzzedDataProvider& in, const Kind& k, const SceneShape& shape, const Harvest& h, int depth) {
    // One value in sixteen is null or a sample from the repository's scenes.
    switch (in.ConsumeIntegralInRange(0, 15)) {
    case 0: return nullptr;
    case 1:
        if (!k.samples.empty()) return pick(in, k.samples);
        break;
    default: break;
    }
    switch (k.form) {
    case Kind::Bool: return in.ConsumeBool();
    case Kind::Int: return number(in, true);
    case Kind::Float: return number(in, false);
    case Kind::String:
        if (!k.choices.empty() && in.ConsumeBool()) return pick(in, k.choices);
        if (in.ConsumeIntegralInRange(0, 3) == 0) return pick(in, h.strings); // a scene's name, a tag, ...
        if (in.ConsumeIntegralInRange(0, 15) == 0) return std::string(5000, 'x');
        return in.ConsumeRandomLengthString(24);
    case Kind::Floats: {
        json a = json::array();
        for (int i = 0; i < k.arity; ++i) a.push_back(number(in, false));
        return a;
    }
    case Kind::Path: return path_value(in, shape);
    case Kind::Choice:
        if (in.ConsumeIntegralInRange(0, 7) == 0) return in.ConsumeRandomLengthString(12);
        return pick(in, k.choices);
    case Kind::List:
        if (depth > 3) return json::array();
        return list_of(in, [&] { return value(in, *k.entry, shape, h, depth + 1); });
    case Kind::Record: {
        json o = json::object();
        for (const auto& [name, field] : k.fields)
            if (depth <= 3 && in.ConsumeBool()) o[name] = value(in, *field, shape, h, depth + 1);
        return o;
    }
    case Kind::Map: {
        json o = json::object();
        for (int i = in.ConsumeIntegralInRange(0, 3); i > 0; --i)
            o[in.ConsumeBool() ? pick(in, h.strings) : in.ConsumeRandomLengthString(8)] =
                value(in, *k.entry, shape, h, depth + 1);
        return o;
    }
    case Kind::Events:
        return list_of(in, [&] {
            return json{{"object", path_value(in, shape)},
                        {"call", in.ConsumeIntegralInRange(0, 7) ? json(pick(in, h.calls)) : json("X.Y")}};
        });
    case Kind::Sample: break;
    }
    return k.samples.empty() ? json(nullptr) : pick(in, k.samples);
}

json pose(FuzzedDataProvider& in) {
    json a = json::array();
    for (int i = 0; i < 3; ++i) a.push_back(in.ConsumeIntegralInRange(0, 7) ? json(in.ConsumeIntegralInRange(-5, 5)) : number(in, false));
    return a;
}

// The scene: objects O0..On, each under an earlier one or a root, with their components.
json make_scene(FuzzedDataProvider& in, const Setup& s) {
    const int n = in.ConsumeIntegralInRange(1, kMaxObjects);
    SceneShape shape;
    std::vector<int> parent(n, -1);
    for (int i = 0; i < n; ++i) {
        parent[i] = i == 0 ? -1 : in.ConsumeIntegralInRange(-1, i - 1);
        shape.paths.push_back((parent[i] < 0 ? "" : shape.paths[parent[i]]) + "/O" + std::to_string(i));
    }
    std::vector<json> objects(n);
    for (int i = 0; i < n; ++i) {
        json& o = objects[i];
        o["name"] = "O" + std::to_string(i);
        if (in.ConsumeIntegralInRange(0, 7) == 0) o["active"] = false;
        if (in.ConsumeIntegralInRange(0, 3) == 0) o["tag"] = pick(in, s.harvest.tags);
        if (in.ConsumeBool()) o["position"] = pose(in);
        if (in.ConsumeIntegralInRange(0, 3) == 0) o["rotation"] = pose(in);
        if (in.ConsumeIntegralInRange(0, 3) == 0) o["scale"] = pose(in);
        if (parent[i] < 0 && in.ConsumeIntegralInRange(0, 7) == 0) o["persist"] = true;
        o["components"] = json::array();
        for (int c = in.ConsumeIntegralInRange(0, kMaxComponentsPerObject); c > 0; --c) {
            const ComponentKind& type = pick(in, s.components);
            json comp{{"type", type.type}};
            if (in.ConsumeIntegralInRange(0, 7) == 0) comp["enabled"] = false;
            for (const FieldKind& f : type.fields)
                if (in.ConsumeBool()) comp[f.name] = value(in, f.kind, shape, s.harvest);
            o["components"].push_back(std::move(comp));
        }
    }
    // Children into their parents, last first, so that each object is complete when it moves.
    for (int i = n - 1; i > 0; --i) {
        if (parent[i] < 0) continue;
        json& children = objects[parent[i]]["children"];
        if (!children.is_array()) children = json::array();
        children.insert(children.begin(), std::move(objects[i]));
    }
    json scene{{"objects", json::array()}};
    for (int i = 0; i < n; ++i)
        if (parent[i] < 0) scene["objects"].push_back(objects[i]);
    return scene;
}

// Playing -----------------------------------------------------------------------------------

struct Live {
    std::vector<Handle<GameObject>> objects;
    std::vector<std::pair<Handle<Component>, const TypeInfo*>> components;
};

void collect(GameObject& o, Live& live) {
    live.objects.emplace_back(&o);
    for (const auto& c : o.components())
        if (const TypeInfo* t = c->type_name().empty() ? nullptr : o.world().types().find(c->type_name()))
            live.components.emplace_back(c.get(), t);
    for (GameObject* child : o.children()) collect(*child, live);
}

GameObject* some_object(FuzzedDataProvider& in, const Live& live) {
    return live.objects.empty() ? nullptr : pick(in, live.objects).get();
}

// One frame's events: most frames have none. `said` (when printing) gets what was done.
void events(FuzzedDataProvider& in, World& world, const Live& live, const Harvest& h, std::string* said) {
    auto say = [&](const std::string& what) {
        if (said) *said = what;
    };
    const int op = in.ConsumeIntegralInRange(0, 31);
    switch (op) {
    case 1: case 2: {
        const Key k = Key(in.ConsumeIntegralInRange(1, static_cast<int>(Key::count) - 1));
        const bool down = op == 1;
        world.input().queue_key(k, down);
        say(std::string("key ") + std::string(key_name(k)) + (down ? " down" : " up"));
        break;
    }
    case 3: {
        const float dx = in.ConsumeFloatingPointInRange(-50.f, 50.f), dy = in.ConsumeFloatingPointInRange(-50.f, 50.f);
        world.input().queue_mouse_move(dx, dy);
        say("mouse move " + std::to_string(dx) + " " + std::to_string(dy));
        break;
    }
    case 4: {
        const int b = in.ConsumeIntegralInRange(0, 2);
        const bool down = in.ConsumeBool();
        world.input().queue_mouse_button(b, down);
        say("mouse " + std::to_string(b) + (down ? " down" : " up"));
        break;
    }
    case 5:
        if (GameObject* o = some_object(in, live)) world.ui().queue_click(o), say("click " + o->path());
        break;
    case 6:
        if (GameObject* o = some_object(in, live)) world.ui().queue_pointer_enter(o), say("pointer enter " + o->path());
        break;
    case 7:
        if (!h.controls.empty()) {
            const std::string& control = pick(in, h.controls);
            const glm::vec4 v(in.ConsumeFloatingPointInRange(-1.f, 1.f), in.ConsumeFloatingPointInRange(-1.f, 1.f), 0, 1);
            world.actions().set_control(control, v);
            say("control " + control + " " + std::to_string(v.x) + " " + std::to_string(v.y));
        }
        break;
    case 8: {
        if (live.components.empty()) break;
        const auto& [c, type] = pick(in, live.components);
        if (!type->operations.empty()) {
            const auto& [name, call] = pick(in, type->operations);
            if (Component* target = c.get()) {
                say("call " + target->game_object().path() + " " + type->name + "." + name);
                call(*target);
            }
        }
        break;
    }
    case 9:
        if (GameObject* o = some_object(in, live)) {
            const bool active = in.ConsumeBool();
            say("set " + o->path() + (active ? " active" : " inactive"));
            o->set_active(active);
        }
        break;
    case 10: {
        const std::string text = in.ConsumeRandomLengthString(8);
        world.input().queue_text(text);
        say("text " + json(text).dump(-1, ' ', false, json::error_handler_t::replace));
        break;
    }
    default: break;
    }
}

// A world of its own for each input, set up as a headless run sets it up, so that an input plays
// the same whatever ran before it (and the world's teardown is tested too).
std::unique_ptr<World> fresh_world(const Setup& s) {
    auto w = std::make_unique<World>(s.world.types());
    w->clock().set_fixed_frame_time(1.0 / 72.0);
    w->random().seed(1);
    w->settings().set_streaming_assets(s.temp);
    w->assets().set_root(repo_dir() / "assets");
    w->actions().load(repo_dir() / "assets" / "input" / "actions.json");
    w->scenes().set_lockstep(true);
    w->scenes().set_scenes_folder(repo_dir() / "fuzz" / "scenes");
    // What the last input's time log wrote goes (the fork mode's workers share the folder).
    std::error_code ec;
    fs::remove_all(s.temp / "Time_Logs", ec);
    return w;
}

} // namespace
} // namespace cw::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cw::fuzz;
    Setup& s = setup();
    std::unique_ptr<cw::World> world = fresh_world(s);
    FuzzedDataProvider in(data, size);
    // Random strings may be no UTF-8: their bad bytes become U+FFFD.
    const std::string text = make_scene(in, s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // CITYWALK_FUZZ_PRINT=1: the scene and each frame's events on standard error, to make a
    // finding into a scene file and a script.
    static const bool print = std::getenv("CITYWALK_FUZZ_PRINT") != nullptr;
    if (print) std::fprintf(stderr, "scene: %s\n", text.c_str());
    cw::SceneDesc desc = cw::parse_scene_text(text, "scenes/Fuzz.json", world->assets().root());
    if (!desc.readable) return 0;
    world->scenes().activate("Fuzz", desc);
    Live live;
    for (cw::GameObject* r : world->roots()) collect(*r, live);
    for (int f = 0; f < kFrames; ++f) {
        std::string said;
        events(in, *world, live, s.harvest, print ? &said : nullptr);
        if (!said.empty()) std::fprintf(stderr, "frame %d: %s\n", f, said.c_str());
        world->step(1.0 / 72.0);
    }
    return 0;
}
