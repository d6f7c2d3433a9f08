/*
 * Plays a list of script commands against a World without a window, and holds the setup steps for
 * that run. The commands are read first, then the types are registered, the world is prepared, the
 * first scene is loaded and the commands run in order. ScriptRunner turns a command into frame
 * steps, input, changes to objects or a printed line. A command that cannot be carried out throws
 * ScriptFailure, which run_script reports with its line number. The exit code is 2 when the setup
 * fails, 1 for a failed command and 0 otherwise.
 */
#include "app/runner/headless.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/common/register_all.h"
#include "core/event.h"
#include "core/log.h"
#include "core/reflect.h"
#include "core/settings.h"
#include "core/world.h"
#include "engine/geometry/model_store.h"
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"
#include "packages/conversation/conversation.h"
#include "scene/assets.h"
#include "scene/scene_manager.h"

#ifndef CITYWALK_DATA_DIR
#define CITYWALK_DATA_DIR "."
#endif

namespace cw {
namespace {

// Flushed line by line, so that piped output keeps its order relative to what goes to stderr.
void out(const std::string& line) {
    log::flush_repeats(); // a held repeat count belongs before this line
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A folder given on the command line, else the one in the working directory, else the one the
// game was built from.
std::filesystem::path data_folder(const std::string& given, const char* name) {
    // A given path is returned as it is, and the last fallback is not tested either: the code that
    // opens the path deals with a missing one. The lookup also serves settings.json, as it only
    // joins names.
    if (!given.empty()) return given;
    // With an error code, exists does not throw; a failed lookup counts as not there.
    std::error_code ec;
    if (std::filesystem::exists(name, ec)) return name;
    return std::filesystem::path(CITYWALK_DATA_DIR) / name;
}

// Whole frames that cover `seconds` (rounded up). Both come range-checked (the script parser,
// the options), so the count fits; the clamp keeps a caller that skipped the checks defined.
long long frames_for(double seconds, double frame_time) {
    // The small subtraction absorbs rounding in the division: a quotient a hair above 72 must give
    // 72 frames, not 73. A real remainder still rounds up, so 0.5 s at 0.2 s a frame is 2.5 and
    // gives 3.
    const double n = std::ceil(seconds / frame_time - 1e-9);
    // Written as a negation so that NaN gives 0 as well.
    if (!(n > 0)) return 0;
    return n < 1e15 ? static_cast<long long>(n) : 1'000'000'000'000'000LL;
}

// Thrown by the helpers, which do not know the script line; run_script catches it and adds the
// line.
struct ScriptFailure {
    std::string message;
};

class ScriptRunner {
public:
    ScriptRunner(World& world, double frame_time) : world_(world), dt_(frame_time) {}

    // True when the run should end (a quit).
    bool frames(long long n) {
        for (long long i = 0; i < n; ++i) {
            world_.step(dt_);
            // Asked after each step, so a quit drops the frames that remain. With n = 0 the world
            // is not stepped at all.
            if (world_.quit_requested()) return true;
        }
        return false;
    }

    bool execute(const ScriptCommand& c) {
        const auto& w = c.words;
        // The parser has chosen the verb and read and range-checked every number (c.numbers).
        const auto& v = c.numbers;
        auto f = [](double d) { return static_cast<float>(d); };
        // Only the frame and wait verbs step the world here and can end the run. The others return
        // false without a step, so several of them can act between two frames.
        switch (c.verb) {
        case ScriptVerb::frames: return frames(static_cast<long long>(v[0]));
        case ScriptVerb::wait: return frames(frames_for(v[0], dt_));
        case ScriptVerb::key_down:
        case ScriptVerb::key_up: world_.input().queue_key(key(w[2]), c.verb == ScriptVerb::key_down); break;
        case ScriptVerb::mouse_down:
        case ScriptVerb::mouse_up:
            world_.input().queue_mouse_button(mouse_button(w[2]), c.verb == ScriptVerb::mouse_down);
            break;
        case ScriptVerb::mouse_move: world_.input().queue_mouse_move(f(v[0]), f(v[1])); break;
        case ScriptVerb::focus: world_.ui().queue_focus(&object(w[1])); break;
        case ScriptVerb::text: world_.input().queue_text(w[1]); break;
        case ScriptVerb::click: world_.ui().queue_click(&object(w[1])); break;
        // press, release, value and rotation share one four-part vector: a button uses x as 1 or
        // 0, a value x and y, a rotation all four.
        case ScriptVerb::press: action(w[1]).set_override(glm::vec4(1, 0, 0, 0)); break;
        case ScriptVerb::release: action(w[1]).set_override(glm::vec4(0)); break;
        case ScriptVerb::value: action(w[1]).set_override(glm::vec4(f(v[0]), f(v[1]), 0, 0)); break;
        case ScriptVerb::rotation: action(w[1]).set_override(glm::vec4(f(v[0]), f(v[1]), f(v[2]), f(v[3]))); break;
        case ScriptVerb::place: object(w[1]).set_position(glm::vec3(f(v[0]), f(v[1]), f(v[2]))); break;
        case ScriptVerb::call: call(w[1], w[2]); break;
        case ScriptVerb::activate:
        case ScriptVerb::deactivate: object(w[1]).set_active(c.verb == ScriptVerb::activate); break;
        case ScriptVerb::variable: world_.service<ConversationEngine>().set_variable(w[1], variable_value(w[2])); break;
        case ScriptVerb::print: print(w); break;
        case ScriptVerb::xr_button:
        case ScriptVerb::xr_axis:
        case ScriptVerb::xr_stick:
        case ScriptVerb::xr_head: throw ScriptFailure{"'" + w[0] + "' plays headset input: only a --xr run takes it"};
        }
        return false;
    }

private:
    // A word that reads fully as a number is a number, true and false are booleans, else text.
    static DialogueValue variable_value(const std::string& word) {
        if (word == "true") return true;
        if (word == "false") return false;
        double d = 0;
        if (read_script_number(word, d)) return d;
        return word;
    }

    static Key key(const std::string& name) {
        const auto k = key_from_name(name);
        // A misspelt name ends the script instead of being skipped, since later output would
        // otherwise rest on input that never came.
        if (!k) throw ScriptFailure{"unknown key '" + name + "'"};
        return *k;
    }

    static int mouse_button(const std::string& s) {
        if (s == "left" || s == "0") return 0;
        if (s == "right" || s == "1") return 1;
        if (s == "middle" || s == "2") return 2;
        throw ScriptFailure{"unknown mouse button '" + s + "' (left, right, middle)"};
    }

    GameObject& object(const std::string& path) {
        // Looked up anew for each command, because objects can come and go between two commands.
        GameObject* o = world_.find_path(path);
        if (!o) throw ScriptFailure{"no object at '" + path + "'"};
        return *o;
    }

    InputAction& action(const std::string& name) {
        InputAction* a = world_.actions().find(name);
        if (!a) throw ScriptFailure{"no input action '" + name + "'"};
        return *a;
    }

    // "Type.Member" -> the type and the component of that type on the object.
    std::pair<const TypeInfo*, Component*> component(GameObject& o, const std::string& type_dot_member,
                                                     std::string& member) {
        // Splits at the first dot: "Door.Lock.State" gives the type "Door" and the member
        // "Lock.State".
        size_t dot = type_dot_member.find('.');
        std::string type_name = type_dot_member.substr(0, dot);
        member = type_dot_member.substr(dot + 1);
        const TypeInfo* type = world_.types().find(type_name);
        // A type without an instance test cannot be matched to a component, so it is treated like
        // an unknown one.
        if (!type || !type->is_instance) throw ScriptFailure{"unknown component type '" + type_name + "'"};
        for (auto& c : o.components())
            if (c->alive() && type->is_instance(*c)) return {type, c.get()};
        // The type is known but no living component has it. The caller decides what that means:
        // call() fails, print() writes "missing".
        return {type, nullptr};
    }

    void call(const std::string& path, const std::string& what) {
        std::string op;
        // `type` is not null here, as an unknown type has already thrown; only `c` needs a test.
        auto [type, c] = component(object(path), what, op);
        if (!c) throw ScriptFailure{"no " + type->name + " on '" + path + "'"};
        auto* fn = type->operation(op);
        if (!fn) throw ScriptFailure{type->name + " has no operation '" + op + "'"};
        (*fn)(*c);
    }

    // The fixed words are tried before paths, so "print stats" gives the statistics even if an
    // object has that path. Each form also checks the word count.
    void print(const std::vector<std::string>& w) {
        if (w.size() == 2 && w[1] == "scene") {
            out("scene = " + world_.scenes().active_scene());
            return;
        }
        if (w.size() == 2 && w[1] == "stats") {
            out(engine_stats(world_));
            return;
        }
        if (w.size() == 2 && w[1] == "memory") {
            out("memory resident=" + std::to_string(resident_kib()) + " kB");
            return;
        }
        if (w.size() == 3 && w[1] == "variable") {
            auto value = world_.service<ConversationEngine>().variable(w[2]);
            out("variable " + w[2] + " = " + (value ? format_dialogue_value(*value) : "missing"));
            return;
        }
        const std::string& path = w[1];
        // Does not go through object(), which throws: a missing object is a result that a script
        // may want to print.
        GameObject* o = world_.find_path(path);
        if (!o) {
            out(path + " missing");
            return;
        }
        if (w.size() == 2) {
            out(describe_object(world_, path));
            return;
        }
        const std::string& what = w[2];
        if (what == "forward" || what == "up") {
            out(path + " " + what + " = " + format_vec3(what == "forward" ? o->forward() : o->up()));
            return;
        }
        if (what == "children") {
            out(path + " children = " + std::to_string(o->children().size()));
            return;
        }
        if (what.find('.') == std::string::npos)
            throw ScriptFailure{"print takes forward, up, children or TYPE.FIELD after the path"};
        std::string field;
        auto [type, c] = component(*o, what, field);
        if (!c) {
            out(path + " " + what + " missing");
            return;
        }
        // Tells an unknown field from one whose value prints as empty text. An unknown field is an
        // error in the script, while a missing component is a state of the world.
        bool found = false;
        std::string value = print_field(*type, *c, field, &found);
        if (!found) throw ScriptFailure{type->name + " has no field '" + field + "'"};
        out(path + " " + what + " = " + value);
    }

    World& world_;
    double dt_;
};

} // namespace

std::string engine_stats(World& world) {
    auto& talk = world.service<ConversationEngine>();
    // Null while no conversation runs; the line then says so and counts 0 responses.
    const ConversationController* running = talk.current_controller();
    return "stats objects=" + std::to_string(world.object_count()) +
           " components=" + std::to_string(world.component_count()) +
           " perFrame=" + std::to_string(world.per_frame_count()) +
           " routines=" + std::to_string(world.routine_count()) +
           " listeners=" + std::to_string(event_listeners_held()) +
           " colliders=" + std::to_string(world.physics().collider_count()) +
           " contacts=" + std::to_string(world.physics().overlapping_pairs()) +
           " conversation=" + format_bool(running != nullptr) +
           " responses=" + std::to_string(running ? running->offered_responses().size() : 0);
}

// The second number in statm is the resident size in pages. With 4096-byte pages, 500 pages give
// 500 * 4 = 2000. The result is 0 where the file cannot be read.
long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

std::string describe_object(World& world, const std::string& path) {
    GameObject* o = world.find_path(path);
    if (!o) return path + " missing";
    return path + " active=" + format_bool(o->active_self()) + " activeInHierarchy=" +
           format_bool(o->active_in_hierarchy()) + " position=" + format_vec3(o->position());
}

// Call it before the first scene is loaded, so that the seed, clock, settings and folders are in
// place while the scene is built. Only a malformed local time or a refused scenes folder makes it
// return false.
bool prepare_world(World& world, const Options& o) {
    world.clock().set_fixed_frame_time(o.frame_time);
    world.random().seed(o.seed);
    if (!o.local_time.empty()) {
        LocalDateTime t;
        if (!parse_local_time(o.local_time, t)) {
            log::error("--local-time expects YYYY-MM-DDTHH:MM:SS, not \"" + o.local_time + "\"");
            return false;
        }
        world.clock().set_local_start(t);
    }
    if (!o.settings.empty()) {
        // A broken settings file is one error line and the run goes on with the defaults.
        world.settings().load(o.settings);
    } else {
        std::filesystem::path def = data_folder("", "settings.json");
        std::error_code ec;
        // Having no default settings file is normal and goes unreported.
        if (std::filesystem::exists(def, ec)) world.settings().load(def);
    }
    // Must follow the loading of the settings, or the time step would be taken from the defaults.
    world.clock().set_fixed_delta_time(world.settings().fixed_timestep());
    std::filesystem::path assets = data_folder(o.assets, "assets");
    world.assets().set_root(assets);
    // A file that cannot be used is one error line; the game runs on without those actions.
    world.actions().load(assets / "input" / "actions.json");
    world.scenes().set_lockstep(o.headless);
    // The view and the sky are there from the first scene on, so a scene's sky is read (and its
    // faults reported) as the scene is built, headless or not.
    RenderSettings::of(world);
    // Levels of detail are for drawing; a headless run loads its models without them.
    ModelStore::of(world).set_levels_of_detail(!o.headless);
    return world.scenes().set_scenes_folder(data_folder(o.scenes, "scenes"));
}

// Stops at the first failing command; what earlier commands did stays done. A quit gives 0, just
// like reaching the end of the list.
int run_script(World& world, const std::vector<ScriptCommand>& commands, double frame_time) {
    ScriptRunner runner(world, frame_time);
    for (const ScriptCommand& c : commands) {
        try {
            if (runner.execute(c)) return 0; // quit
        } catch (const ScriptFailure& f) {
            // Held warnings and printed lines go out first, so the error comes after them in a
            // combined log.
            log::flush_repeats();
            std::fflush(stdout);
            std::fprintf(stderr, "script error at line %d: %s\n", c.line, f.message.c_str());
            return 1;
        }
    }
    return 0;
}

// A script wins over --frames and --seconds, which are then not looked at. With none of the three
// the list is a single command for 0 frames: the scene is loaded and the run ends.
bool read_run_commands(const Options& o, std::vector<ScriptCommand>& commands) {
    commands.clear();
    if (!o.script.empty()) {
        std::ifstream in(o.script);
        if (!in) {
            std::fprintf(stderr, "cannot read script %s\n", o.script.c_str());
            return false;
        }
        std::stringstream text;
        text << in.rdbuf();
        ScriptError error;
        if (!parse_script(text.str(), commands, error)) {
            std::fprintf(stderr, "script error at line %d: %s\n", error.line, error.message.c_str());
            return false;
        }
        return true;
    }
    long long frames = o.frames.value_or(0);
    // For example, 2 seconds at the default 1/72 become 144 frames.
    if (o.seconds) frames = frames_for(*o.seconds, o.frame_time);
    ScriptCommand run{0, ScriptVerb::frames, {"frames", std::to_string(frames)}, {}};
    // A double holds whole numbers exactly up to 2^53, which is above the 1e15 limit of
    // frames_for.
    run.numbers[0] = static_cast<double>(frames);
    commands.push_back(std::move(run));
    return true;
}

bool load_first_scene(World& world, const Options& o) {
    std::string first = o.scene;
    if (first.empty()) {
        // The build order is consulted only when no scene was named; an empty one ends the run
        // with an error.
        auto at0 = world.scenes().scene_at(0);
        if (!at0) {
            log::error("The build order has no scene at index 0");
            return false;
        }
        first = *at0;
    }
    return world.scenes().load_now(first);
}

int run_headless(const Options& o) {
    std::vector<ScriptCommand> commands;
    // Read before any world exists, so a script that does not parse ends the run without loading a
    // scene.
    if (!read_run_commands(o, commands)) return 2;
    // Comes before the World is built on the same registry, as scenes and script commands look up
    // types there by name.
    register_all(TypeRegistry::shared());
    World world(TypeRegistry::shared());
    if (!prepare_world(world, o)) return 2;
    if (!load_first_scene(world, o)) return 2;
    return run_script(world, commands, o.frame_time);
}

} // namespace cw
