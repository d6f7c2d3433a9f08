// The registry's field forms on a component whose fields sit in another base class than
// Component, which is not at the start of the object: read from a scene, printed and copied with
// the object. And the JSON paths that error lines name.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "core/json_path.h"
#include "core/log.h"
#include "core/world.h"
#include "scene/reflect_checks.h"
#include "scene/scene_file.h"

namespace cw {
namespace {

// Each expectation depends on the pushes and pops before it, since one path is edited throughout.
// An index pushed first gives "[0]" without a leading dot, and a key puts a dot only after
// something that is already there.
TEST(JsonPath, KeysJoinWithDotsAndIndicesStandInBrackets) {
    JsonPath p;
    EXPECT_EQ(p.str(), "");
    p.push(std::size_t{0});
    p.push("entries");
    p.push(std::size_t{12});
    p.push("links");
    EXPECT_EQ(p.str(), "[0].entries[12].links");
    p.pop();
    p.pop();
    p.push("id");
    EXPECT_EQ(p.str(), "[0].entries.id");
    {
        // The guard must be held in a variable: it keeps "x" on the path until the block closes,
        // and the check after the block shows the path back at "[0].entries.id".
        auto at = p.at("x");
        EXPECT_EQ(p.field(), "field \"[0].entries.id.x\"");
    }
    EXPECT_EQ(p.str(), "[0].entries.id");
    p.clear();
    EXPECT_TRUE(p.empty());
    p.push("a");
    p.push("[b]"); // a key of that spelling reads as an index would
    EXPECT_EQ(p.str(), "a[b]");
    EXPECT_EQ(JsonPath::of("scenes", 3).line("build.json", "expected a scene name"),
              "build.json, field \"scenes[3]\": expected a scene name");
}

// The virtual destructor matters to the layout: a polymorphic first base takes the start of the
// object in the common ABIs, so Component lands behind it.
struct Tuning {
    virtual ~Tuning() = default;
    int level = 1;
    int steps = 0;
    float gain = 0.0f;
    std::string note;
    std::map<std::string, float, std::less<>> weights;
};

// Tuning has to stay the first base. With Component first, both pointers would hold the same
// address and the test would no longer exercise the pointer adjustment.
class Tuned : public Tuning, public Component {};

const TypeRegistry& registry() {
    static const TypeRegistry r = [] {
        TypeRegistry reg;
        // Three ways of taking a value are mixed here. A plain field stores what it reads, steps
        // refuses numbers outside 0 to 5 and keeps its old value, and gain passes through a setter
        // that clamps, so 2 is stored as 1. print_as changes only how note is printed, not what is
        // stored.
        reg.component<Tuned>("Tuned")
            .field(CW_MEMBER(Tuning, level))
            .field_with(CW_MEMBER(Tuning, steps), read_int_between<0, 5>, print_int)
            .property<float>(
                "gain", [](const Tuned& t) { return t.gain; },
                [](Tuned& t, float g) { t.gain = std::clamp(g, 0.0f, 1.0f); })
            .field(CW_MEMBER(Tuning, note))
            .print_as("note", [](const Tuned& t) { return "<" + t.note + ">"; })
            .field(CW_MEMBER(Tuning, weights));
        return reg;
    }();
    return r;
}

TEST(FieldForms, ReachMembersOfABaseClassThroughTheRegisteredType) {
    World world{registry()};
    LogCapture logs;
    log::set_stdout_enabled(false);
    instantiate_scene(world, parse_scene_text(R"({"objects": [
      {"name": "A", "components": [{"type": "Tuned", "level": 3, "steps": 4, "gain": 2, "note": "n",
                                    "weights": {"a": 0.5, "b": "x", "c": 2}}]},
      {"name": "B", "components": [{"type": "Tuned", "steps": 9}]}]})",
                                              "scenes/T.json"));
    log::set_stdout_enabled(true);
    std::vector<std::string> lines;
    for (const LogLine& l : logs.lines()) lines.push_back(l.text);
    // Exact equality also proves what stays silent: the clamped gain of 2 logs nothing.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"(scenes/T.json: object "/A", component Tuned, field "weights.b": expected a number)",
                         R"(scenes/T.json: object "/B", component Tuned, field "steps": )"
                         "9 is outside 0 to 5; it stays 0"}));

    auto* a = world.find_path("/A")->get_component<Tuned>();
    ASSERT_NE(a, nullptr);
    // Both sides are cast to void* because comparing a Component* with a Tuned* would convert the
    // latter first and always find them equal.
    ASSERT_NE(static_cast<void*>(static_cast<Component*>(a)), static_cast<void*>(a))
        << "the registry's pointer (to the Component) must be another than the object's and the fields'";
    EXPECT_EQ(a->level, 3);
    EXPECT_EQ(a->steps, 4);
    EXPECT_EQ(a->gain, 1.0f);
    EXPECT_EQ(a->note, "n");
    // One bad entry costs only itself: "b" is dropped while "a" before it and "c" after it are
    // kept.
    EXPECT_EQ(a->weights, (std::map<std::string, float, std::less<>>{{"a", 0.5f}, {"c", 2.0f}}));
    EXPECT_EQ(world.find_path("/B")->get_component<Tuned>()->steps, 0);

    GameObject* copy = world.instantiate(*world.find_path("/A"));
    const TypeInfo& type = *registry().find("Tuned");
    const Tuned* copied = copy->get_component<Tuned>();
    // The original is printed again after the copy was made, so both must give the same text.
    for (const Tuned* c : {static_cast<const Tuned*>(a), copied}) {
        SCOPED_TRACE(c == a ? "read" : "copied");
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(print_field(type, *c, "level", nullptr), "3");
        EXPECT_EQ(print_field(type, *c, "steps", nullptr), "4");
        EXPECT_EQ(print_field(type, *c, "gain", nullptr), "1");
        EXPECT_EQ(print_field(type, *c, "note", nullptr), "<n>");
        EXPECT_EQ(print_field(type, *c, "weights", nullptr), "{a: 0.5, c: 2}");
    }
}

} // namespace
} // namespace cw
