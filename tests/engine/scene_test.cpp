// Scene files and the scene manager: loading, deferral, persisting objects, background loads,
// and bad files that name file, object and field while the rest of the scene loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/scene_fixture.h"
#include "core/log.h"
#include "core/world.h"
#include "engine/register_engine.h"
#include "scene/reflect_build.h"
#include "scene/scene_file.h"
#include "scene/scene_manager.h"

namespace cw {
namespace {

// A component with one field of each kind the loader reads.
class Sample : public Component {
public:
    // The defaults differ from the values in kTwoObjects (1.5 against 4, "x" against "hallo",
    // space against keypad5), so a field the loader skipped cannot pass for one it read.
    float speed = 1.5f;
    int count = 0;
    bool on = false;
    std::string label = "x";
    glm::vec3 offset{0.0f};
    Key key = Key::space;
    ObjectRef target;
    // A scene file gives an object's path here as it does for an ObjectRef, but the handle ends up
    // on the Sample component of that object; an object without one is an error.
    Handle<Sample> other;
    std::vector<ObjectRef> list;
    // Not registered as a field, so it holds only what on_create stored.
    std::string seen_at_create; // the target's name as on_create sees it

    void Touch() { ++count; }

protected:
    // Records whether the reference was already resolved when creation ran: the target's name, or
    // "null" if it was still empty.
    void on_create() override { seen_at_create = target ? target->name() : "null"; }
};

class SceneLoadingQuits : public Component {
protected:
    // Asks for scene B in the middle of a frame, from an object of the scene that B will replace.
    // This is safe to do only as long as load() defers the swap to the end of the frame.
    void on_update() override { world().scenes().load("B"); }
};

const TypeRegistry& registry() {
    // Built once on first use and then shared by all tests as a const reference. The engine's own
    // types go in first, the two test components after them.
    static TypeRegistry r = [] {
        TypeRegistry reg;
        register_engine(reg);
        // The strings are the keys that scene files use and that error lines quote. The member's
        // type decides how a value is read, so the same path text "/B" becomes an object for
        // target and a component for other.
        reg.component<Sample>("Sample")
            .field("speed", &Sample::speed)
            .field("count", &Sample::count)
            .field("on", &Sample::on)
            .field("label", &Sample::label)
            .field("offset", &Sample::offset)
            .field("key", &Sample::key)
            .field("target", &Sample::target)
            .field("other", &Sample::other)
            .field("list", &Sample::list)
            .operation("Touch", &Sample::Touch);
        reg.component<SceneLoadingQuits>("SceneLoadingQuits");
        return reg;
    }();
    return r;
}

// Each test gets a new World, a new log capture and a folder of its own. The usual order is to
// write the scene files, call catalogue, load a scene, and then step frames.
struct SceneTest : ::testing::Test {
    std::filesystem::path dir;
    World world{registry()};
    LogCapture logs;

    void SetUp() override {
        log::set_stdout_enabled(false);
        // The test's name keeps the folders of different tests apart. The folder is emptied before
        // use, so files left by a run that was cut off cannot slip into the catalogue.
        dir = std::filesystem::temp_directory_path() /
              ("cw_scene_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The clock gets the same frame time that step() passes, so frames do not depend on how
        // fast the machine runs.
        world.clock().set_fixed_frame_time(1.0 / 72);
    }
    void TearDown() override {
        log::set_stdout_enabled(true);
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / (name + ".json")) << text;
    }
    // Takes the scene list as JSON text, writes it as build.json and has the scene manager read
    // the folder. Call it after write(), because names in the list are checked against the files
    // present at that moment.
    void catalogue(const std::string& build) {
        write("build", "{\"scenes\": " + build + "}");
        ASSERT_TRUE(world.scenes().set_scenes_folder(dir));
    }
    // One call to world.step is one whole frame, including the end where a requested scene takes
    // over.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) world.step(1.0 / 72);
    }
};

// A refers to B, which comes later in the file, and to its own child Kid, which is inactive.
// References can therefore be resolved only after the whole scene has been built.
const char* kTwoObjects = R"({"objects": [
  {"name": "A", "position": [1, 2, 3], "tag": "Player", "components": [
     {"type": "Sample", "speed": 4, "count": 2, "on": true, "label": "hallo", "offset": [0, 1, 0],
      "key": "keypad5", "target": "/B", "other": "/B", "list": ["/B", "/A/Kid"]}],
   "children": [{"name": "Kid", "active": false}]},
  {"name": "B", "components": [{"type": "Sample"}]}
]})";

// Parsing gives a description without touching the world; instantiate_scene then builds the
// objects, fills the fields, resolves the paths and runs on_create. The checks follow that order
// of work through one object.
TEST_F(SceneTest, FieldsReadByTheirDeclaredTypesAndReferencesResolveBeforeCreation) {
    SceneDesc desc = parse_scene_text(kTwoObjects, "scenes/T.json");
    instantiate_scene(world, desc);
    EXPECT_TRUE(logs.lines().empty()) << logs.lines()[0].text;
    GameObject* a = world.find_path("/A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tag(), "Player");
    EXPECT_EQ(a->position(), glm::vec3(1, 2, 3));
    auto* s = a->get_component<Sample>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->speed, 4.0f);
    EXPECT_EQ(s->count, 2);
    EXPECT_TRUE(s->on);
    EXPECT_EQ(s->label, "hallo");
    EXPECT_EQ(s->key, Key::keypad5);
    EXPECT_EQ(s->target.get(), world.find_path("/B"));
    EXPECT_EQ(s->other.get(), world.find_path("/B")->get_component<Sample>());
    ASSERT_EQ(s->list.size(), 2u);
    // Kid is inactive, yet both the reference and the path lookup have to find it.
    EXPECT_EQ(s->list[1].get(), world.find_path("/A/Kid"));
    EXPECT_EQ(s->seen_at_create, "B") << "an object later in the file exists when creation runs";
    EXPECT_FALSE(world.find_path("/A/Kid")->active_in_hierarchy());
    const TypeInfo* t = registry().find("Sample");
    // Printing goes the other way, from the live field back to text through the registered type;
    // references come out as paths again.
    EXPECT_EQ(print_field(*t, *s, "list", nullptr), "[/B, /A/Kid]");
    EXPECT_EQ(print_field(*t, *s, "offset", nullptr), "(0, 1, 0)");
    EXPECT_EQ(print_field(*t, *s, "on", nullptr), "True");
}

// Two classes under one name would mix their fields and factories: the second is refused at its
// registration with one error line, and the name keeps meaning the first class.
class Impostor : public Component {
public:
    int speed = 0;
};

TEST_F(SceneTest, ASecondClassUnderATakenNameIsRefused) {
    TypeRegistry reg;
    reg.component<Sample>("Sample").field("speed", &Sample::speed);
    reg.component<Sample>("Sample").field("label", &Sample::label); // the same class again: fine
    EXPECT_TRUE(logs.lines().empty());
    // The registration is refused, but the chained field calls still have to be harmless: they add
    // nothing to the first class and log nothing more. That is why one line is expected for the
    // whole statement.
    reg.component<Impostor>("Sample").field("speed", &Impostor::speed).field("extra", &Impostor::speed);
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_EQ(logs.lines()[0].level, LogLevel::error);
    EXPECT_TRUE(logs.contains("\"Sample\" is already registered for another class")) << logs.lines()[0].text;
    EXPECT_EQ(reg.refused_count(), 1u);
    const TypeInfo* sample = reg.find("Sample");
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->cpp_type, std::type_index(typeid(Sample)));
    // Lookup by C++ type must not know the refused class either, or it would lead to fields and a
    // factory that belong to Sample.
    EXPECT_EQ(reg.find(typeid(Impostor)), nullptr);
    EXPECT_EQ(sample->field("extra"), nullptr);
    EXPECT_NE(dynamic_cast<Sample*>(sample->make_component().get()), nullptr);
    // The game's own types all have names of their own.
    EXPECT_EQ(fixture::game_types().refused_count(), 0u);
}

TEST_F(SceneTest, BadFieldsAreReportedWithFileObjectAndFieldAndTheRestLoads) {
    struct Case {
        const char* component_json;
        const char* expected;
    };
    // The first two cases pin the line from the file name on; the others give only the part from
    // the field on, as the beginning is the same. In the list case "/C" resolves and "/X" does
    // not, so the message must carry the index 1.
    const Case cases[] = {
        {R"({"type": "Nope"})", "scenes/Bad.json: object \"/A\", component Nope: unknown component type"},
        {R"({"type": "Sample", "speeed": 1})", "scenes/Bad.json: object \"/A\", component Sample, field \"speeed\": unknown field"},
        {R"({"type": "Sample", "speed": "fast"})", "field \"speed\": expected a number"},
        {R"({"type": "Sample", "count": 1.5})", "field \"count\": expected a whole number"},
        // Read as a signed 64-bit number, 2^64 - 1 was -1 and passed.
        {R"({"type": "Sample", "count": 18446744073709551615})",
         "field \"count\": expected a whole number from -2147483648 to 2147483647"},
        {R"({"type": "Sample", "count": -2147483649})", "field \"count\": expected a whole number from -2147483648"},
        {R"({"type": "Sample", "offset": [1, 2]})", "field \"offset\": expected [x, y, z]"},
        {R"({"type": "Sample", "target": "/Nowhere"})", "field \"target\": no object at \"/Nowhere\""},
        {R"({"type": "Sample", "other": "/C"})", "field \"other\": no matching component on \"/C\""},
        {R"({"type": "Sample", "list": ["/C", "/X"]})", "field \"list[1]\": no object at \"/X\""},
        {R"({"type": "Sample", "key": "hyper"})", "field \"key\": unknown key \"hyper\""},
    };
    for (const Case& c : cases) {
        // A new world for each case, so that /A and /C are the objects of this case and not ones
        // left by the case before.
        World w{registry()};
        logs.clear();
        // The faulty component stands between the opening of A and a good Sample, with another
        // object after it. C has no Sample, which is what makes "/C" a valid target but a wrong
        // value for "other".
        std::string text = std::string(R"({"objects": [{"name": "A", "components": [)") + c.component_json +
                           R"(, {"type": "Sample", "label": "second"}]}, {"name": "C"}]})";
        instantiate_scene(w, parse_scene_text(text, "scenes/Bad.json"));
        ASSERT_TRUE(logs.contains(c.expected)) << c.component_json << " gave: "
                                               << (logs.lines().empty() ? "nothing" : logs.lines()[0].text);
        ASSERT_NE(w.find_path("/C"), nullptr) << "later objects still load";
        std::vector<Sample*> samples;
        w.find_path("/A")->get_components(samples);
        ASSERT_FALSE(samples.empty());
        // The last Sample is the good one whether or not the faulty component was created as well,
        // so the check holds for the unknown type too.
        EXPECT_EQ(samples.back()->label, "second") << "later components still load";
    }
}

// The ends of each whole-number type read; one past them is refused, whichever way the parser
// keeps the number (from 0 up unsigned, below 0 signed).
TEST(WholeNumberFields, FitTheirTypesRangeExactly) {
    // The second argument only carries the type to test; its value is not used. The number is
    // parsed from text so that it is stored the way a scene file's number would be.
    auto fits = [](const char* text, auto type) {
        return whole_number_fits<decltype(type)>(nlohmann::json::parse(text));
    };
    EXPECT_TRUE(fits("18446744073709551615", std::uint64_t{}));
    EXPECT_FALSE(fits("-1", std::uint64_t{}));
    EXPECT_TRUE(fits("255", std::uint8_t{}));
    EXPECT_FALSE(fits("256", std::uint8_t{}));
    EXPECT_TRUE(fits("-128", std::int8_t{}));
    EXPECT_FALSE(fits("-129", std::int8_t{}));
    EXPECT_FALSE(fits("128", std::int8_t{}));
    EXPECT_TRUE(fits("9223372036854775807", std::int64_t{}));
    // 2^63 is one above the largest signed 64-bit value and is kept as unsigned. Converted without
    // a range check it would turn into -2^63, which looks like a valid number.
    EXPECT_FALSE(fits("9223372036854775808", std::int64_t{}));
    EXPECT_TRUE(fits("-9223372036854775808", std::int64_t{}));
    EXPECT_FALSE(fits("18446744073709551615", int{}));
}

// Two grades of fault: text that is not JSON makes the whole description unreadable, while a bad
// entry or field costs only itself.
TEST_F(SceneTest, BrokenFilesAndBadObjectsAreReported) {
    SceneDesc broken = parse_scene_text("{\"objects\": [", "scenes/X.json");
    EXPECT_FALSE(broken.readable);
    ASSERT_FALSE(broken.errors.empty());
    EXPECT_NE(broken.errors[0].find("scenes/X.json: syntax error"), std::string::npos);

    // The first entry has no name and so no path; its error has to call it by its index, [0]. The
    // entries with names are called by their path.
    SceneDesc odd = parse_scene_text(
        R"({"objects": [{"position": [0, 0, 0]}, {"name": "Ok", "scale": "big", "extra": 1}, {"name": "Also"}]})",
        "scenes/Y.json");
    // Errors found while parsing are kept in the description, and they are looked for in the log
    // only after the scene has been instantiated.
    instantiate_scene(world, odd);
    EXPECT_TRUE(logs.contains("scenes/Y.json: object [0], field \"name\": expected a string"));
    EXPECT_TRUE(logs.contains("scenes/Y.json: object \"/Ok\", field \"scale\": expected [x, y, z]"));
    EXPECT_TRUE(logs.contains("scenes/Y.json: object \"/Ok\", field \"extra\": unknown field"));
    EXPECT_NE(world.find_path("/Ok"), nullptr);
    EXPECT_NE(world.find_path("/Also"), nullptr);
}

TEST_F(SceneTest, CatalogueRefusesNamesOutsideTheFolder) {
    write("A", R"({"objects": [{"name": "InA"}]})");
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "Z.json") << R"({"objects": []})";
    // The file outside really exists, so a refusal can only come from the check of the name or of
    // the link's target, not from a missing file.
    std::ofstream(dir.parent_path() / "Outside.json") << R"({"objects": []})";
    // A link in the folder that leads out of it is not a scene either.
    std::filesystem::create_symlink(dir.parent_path() / "Outside.json", dir / "Link.json");
    catalogue(R"(["A", "../Outside"])");
    EXPECT_TRUE(logs.contains("field \"scenes[1]\": \"../Outside\" leaves the scenes folder and is refused"));
    EXPECT_TRUE(logs.contains("Link.json links outside the scenes folder; refused"));
    EXPECT_FALSE(world.scenes().has_scene("Link"));
    // A scene has to be active first, or "the current scene stays" could not be checked.
    ASSERT_TRUE(world.scenes().load_now("A"));
    // Two kinds of answer: names with path parts are refused as leaving the folder, even "sub/Z",
    // which exists below it. Plain names such as "Link", "build" and the empty one are merely
    // absent from the catalogue.
    const std::pair<const char*, const char*> cases[] = {
        {"../Outside", "leaves the scenes folder and is refused; the current scene stays"},
        {"sub/Z", "leaves the scenes folder and is refused"},
        {"/tmp/Outside", "leaves the scenes folder and is refused"},
        {"..\\Outside", "leaves the scenes folder and is refused"},
        {"..", "leaves the scenes folder and is refused"},
        {"Link", "is not in the scene catalogue; the current scene stays"},
        {"", "is not in the scene catalogue"},
        {"build", "is not in the scene catalogue"},
    };
    for (auto [name, line] : cases) {
        SCOPED_TRACE(name);
        // Both deferred ways must refuse alike: one line, with A still active after a full frame.
        // The background way also returns null, so there is no operation to wait for.
        for (bool async : {false, true}) {
            logs.clear();
            if (async) EXPECT_EQ(world.scenes().load_async(name), nullptr);
            else world.scenes().load(name);
            step();
            EXPECT_EQ(world.scenes().active_scene(), "A");
            ASSERT_EQ(logs.lines().size(), 1u);
            EXPECT_NE(logs.lines()[0].text.find(line), std::string::npos) << logs.lines()[0].text;
        }
        logs.clear();
        EXPECT_FALSE(world.scenes().load_now(name));
        EXPECT_EQ(logs.count(LogLevel::error), 1u);
    }
    // This file lies beside the test's folder, so TearDown does not remove it.
    std::filesystem::remove(dir.parent_path() / "Outside.json");
}

// A bad entry of build.json keeps its place: the scenes after it keep their indices, and loading
// the bad index says why instead of loading its neighbour.
TEST_F(SceneTest, BadBuildEntriesKeepTheirPlace) {
    write("A", R"({"objects": [{"name": "InA"}]})");
    write("C", R"({"objects": [{"name": "InC"}]})");
    // Index 1 has no file and index 2 is not a string. Were they dropped, "C" would move from 3 to
    // 1, and index 1 would load it.
    catalogue(R"(["A", "Missing", 7, "C"])");
    EXPECT_TRUE(logs.contains("field \"scenes[1]\": no scene file Missing.json"));
    EXPECT_TRUE(logs.contains("field \"scenes[2]\": expected a scene name"));
    EXPECT_EQ(world.scenes().scene_at(3), "C");
    EXPECT_EQ(world.scenes().scene_at(1), std::nullopt);
    ASSERT_TRUE(world.scenes().load_now("A"));
    // 1 and 2 are the bad entries, 9 lies past the end of the list; all three give the same kind
    // of error.
    for (int index : {1, 2, 9}) {
        SCOPED_TRACE(index);
        logs.clear();
        world.scenes().load(index);
        EXPECT_EQ(world.scenes().load_async(index), nullptr);
        step();
        EXPECT_EQ(world.scenes().active_scene(), "A");
        // One error from load and one from load_async, which is why two are expected.
        EXPECT_EQ(logs.count(LogLevel::error), 2u);
        EXPECT_TRUE(logs.contains("No scene has build index " + std::to_string(index)));
    }
    world.scenes().load(3);
    step();
    EXPECT_EQ(world.scenes().active_scene(), "C");
}

// One frame tells the whole story: Switcher asks for B in its update, Watch still finds Switcher
// in the late update, and B takes over when the frame ends.
TEST_F(SceneTest, LoadsTakeEffectAtTheEndOfTheFrameAndPersistingObjectsSurvive) {
    write("A", R"({"objects": [{"name": "Keeper", "persist": true, "children": [{"name": "Inner"}]},
                               {"name": "Switcher", "components": [{"type": "SceneLoadingQuits"}]}]})");
    write("B", R"({"objects": [{"name": "InB"}]})");
    catalogue(R"(["A", "B"])");
    ASSERT_TRUE(world.scenes().load_now("A"));
    ObjectRef switcher = world.find_path("/Switcher");
    ObjectRef keeper = world.find_path("/Keeper");
    // Sits on Keeper because that object persists: the component and the raw pointer to it outlast
    // the change of scene and can be read afterwards.
    struct Watch : Component {
        bool saw_switcher_in_late = false;
        void on_late_update() override { saw_switcher_in_late = world().find_path("/Switcher") != nullptr; }
    };
    auto* watch = keeper->add_component<Watch>();
    step();
    EXPECT_TRUE(watch->saw_switcher_in_late) << "the old scene lasts until the frame ends";
    EXPECT_EQ(world.scenes().active_scene(), "B");
    EXPECT_FALSE(switcher);
    EXPECT_TRUE(keeper);
    // Inner is not marked as persisting itself; it survives as a child of Keeper.
    EXPECT_NE(world.find_path("/Keeper/Inner"), nullptr);
    EXPECT_NE(world.find_path("/InB"), nullptr);
}

// The new scene's objects and components take the slots the old scene left; handles into the old
// scene (held in a test, or in a persisting component's fields) read empty all the same.
TEST_F(SceneTest, HandlesIntoTheOldSceneReadEmptyWhileTheNewSceneReusesItsSlots) {
    write("A", R"({"objects": [{"name": "Keeper", "persist": true,
                                "components": [{"type": "Sample", "target": "/Old", "other": "/Old"}]},
                               {"name": "Old", "components": [{"type": "Sample", "target": "/Keeper"}]}]})");
    write("B", R"({"objects": [{"name": "New", "components": [{"type": "Sample", "target": "/Keeper", "other": "/New"}]}]})");
    catalogue(R"(["A", "B"])");
    ASSERT_TRUE(world.scenes().load_now("A"));
    GameObject* old = world.find_path("/Old");
    Sample* keeper = world.find_path("/Keeper")->get_component<Sample>();
    ObjectRef old_object = old;
    Handle<Sample> old_sample = old->get_component<Sample>();
    Handle<Sample> keeper_handle = keeper;
    ASSERT_EQ(keeper->target.get(), old);
    // The slots are noted before the load, since the old object and its component no longer exist
    // after it.
    const std::uint32_t slots[] = {old->life_slot(), old_sample->life_slot()};

    world.scenes().load("B");
    step();
    GameObject* fresh = world.find_path("/New");
    ASSERT_NE(fresh, nullptr);
    Sample* fresh_sample = fresh->get_component<Sample>();
    // Asserted because the rest depends on it: only when a new object sits in the same slot do the
    // empty handles show that they tell the old life from the new one.
    ASSERT_EQ(fresh->life_slot(), slots[0]) << "the new scene reuses the old scene's slots";
    ASSERT_EQ(fresh_sample->life_slot(), slots[1]);
    EXPECT_FALSE(old_object);
    EXPECT_FALSE(old_sample);
    EXPECT_FALSE(keeper->target) << "a persisting component's reference into the old scene";
    EXPECT_FALSE(keeper->other);
    // The counter-check: a handle to something that persisted must go on working.
    EXPECT_EQ(keeper_handle.get(), keeper);
    // The new scene's path "/Keeper" resolves to the object carried over from scene A, as B has no
    // such entry.
    EXPECT_EQ(fresh_sample->target.get(), &keeper->game_object());
    EXPECT_EQ(fresh_sample->other.get(), fresh_sample);
}

// In lockstep the stages of a background load are tied to frames and not to the speed of a worker,
// so the exact progress values can be compared.
TEST_F(SceneTest, BackgroundLoadReportsProgressAndTakesOverOnTheMainThread) {
    write("Small", R"({"objects": [{"name": "Loader"}]})");
    std::string big = R"({"objects": [)";
    for (int i = 0; i < 2000; ++i) big += (i ? "," : "") + std::string(R"({"name": "O)") + std::to_string(i) + "\"}";
    write("Big", big + "]}");
    catalogue(R"(["Small", "Big"])");
    world.scenes().set_lockstep(true);
    ASSERT_TRUE(world.scenes().load_now("Small"));
    auto op = world.scenes().load_async(1);
    ASSERT_NE(op, nullptr);
    std::vector<float> seen{op->progress()};
    int frames = 0;
    // The limit of 30 frames turns a load that gets stuck into a failed check instead of an
    // endless loop.
    while (!op->is_done() && frames < 30) {
        step();
        ++frames;
        seen.push_back(op->progress());
        // Until the operation is done the old scene must stay active, whatever the progress says.
        if (!op->is_done()) {
            EXPECT_EQ(world.scenes().active_scene(), "Small");
        }
    }
    EXPECT_TRUE(op->is_done());
    EXPECT_EQ(world.scenes().active_scene(), "Big");
    EXPECT_NE(world.find_path("/O1999"), nullptr);
    EXPECT_EQ(world.find_path("/Loader"), nullptr);
    // Five values for four frames: the first was read before any step, then 0.3, 0.6 and 0.9, and
    // 1.0 in the frame in which Big takes over.
    std::vector<float> want{0.0f, 0.3f, 0.6f, 0.9f, 1.0f};
    EXPECT_EQ(seen, want) << "one stage a frame in lockstep, the same on every run";
    EXPECT_EQ(world.scenes().load_async("Nope"), nullptr);
}

// References inside the copied tree move to the copy (target, other and list[1]), while one that
// leads out of it, list[0], keeps pointing at the same object.
TEST_F(SceneTest, CopiedTemplatesKeepFieldsAndPointReferencesIntoTheCopy) {
    instantiate_scene(world, parse_scene_text(R"({"objects": [
        {"name": "Outside"},
        {"name": "Template", "components": [{"type": "Sample", "label": "car", "target": "/Template/Wheel",
                                             "other": "/Template/Wheel", "list": ["/Outside", "/Template"]}],
         "children": [{"name": "Wheel", "components": [{"type": "Sample", "enabled": false}]}]}]})",
                                              "scenes/T.json"));
    GameObject* tmpl = world.find_path("/Template");
    GameObject* copy = world.instantiate(*tmpl);
    auto* s = copy->get_component<Sample>();
    ASSERT_NE(s, nullptr);
    GameObject* wheel = copy->find_child("Wheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(s->label, "car");
    EXPECT_EQ(s->target.get(), wheel);
    EXPECT_EQ(s->other.get(), wheel->get_component<Sample>());
    EXPECT_EQ(s->list[0].get(), world.find_path("/Outside"));
    EXPECT_EQ(s->list[1].get(), copy);
    // The copy's references are already set when its on_create runs, just as they are for a scene
    // read from a file.
    EXPECT_EQ(s->seen_at_create, "Wheel");
    // "enabled" is accepted on a component although Sample does not register it, and the copy
    // takes it over as well.
    EXPECT_FALSE(wheel->get_component<Sample>()->enabled());
}

TEST_F(SceneTest, TemplatesAreLaidOutWithTheirEntrysOverridesAndRelativePaths) {
    std::filesystem::create_directories(dir / "assets" / "templates");
    // Three kinds of path in one template: "./Head" starts at the template's root, "." is that
    // root itself, and "/Outside" is looked up in the scene.
    std::ofstream(dir / "assets" / "templates" / "rig.json") << R"({"object": {
        "name": "Rig", "tag": "Player", "position": [1, 0, 0],
        "components": [{"type": "Sample", "target": "./Head", "list": [".", "/Outside"]}],
        "children": [{"name": "Head", "position": [0, 1.299999, 0]},
                     {"name": "Hand", "template": "hand"}]}})";
    std::ofstream(dir / "assets" / "templates" / "hand.json") << R"({"object": {
        "name": "Hand", "components": [{"type": "Sample", "target": "."}]}})";
    std::ofstream(dir / "assets" / "templates" / "loop.json") << R"({"object": {
        "name": "Loop", "children": [{"name": "Again", "template": "loop"}]}})";
    // Templates are read from the "templates" folder below this root, so it has to be set before
    // the scene loads.
    world.assets().set_root(dir / "assets");
    // The entries cover an override of name and pose, a plain second copy, a missing template and
    // one that contains itself. The last two must not stop the others from loading.
    write("T", R"({"objects": [
        {"name": "Outside"},
        {"template": "rig", "name": "Walker", "position": [470, 0, 240],
         "components": [{"type": "Sample", "label": "extra"}]},
        {"template": "rig"},
        {"name": "Ghost", "template": "nowhere"},
        {"name": "Twice", "template": "loop"}]})");
    catalogue(R"(["T"])");
    ASSERT_TRUE(world.scenes().load_now("T"));

    GameObject* walker = world.find_path("/Walker");
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->tag(), "Player");
    EXPECT_EQ(walker->position(), glm::vec3(470, 0, 240)) << "the entry's pose replaces the template's";
    std::vector<Sample*> samples;
    walker->get_components(samples);
    ASSERT_EQ(samples.size(), 2u) << "the entry's components come after the template's";
    EXPECT_EQ(samples[0]->target.get(), world.find_path("/Walker/Head"));
    EXPECT_EQ(samples[0]->list[0].get(), walker);
    EXPECT_EQ(samples[0]->list[1].get(), world.find_path("/Outside"));
    EXPECT_EQ(samples[1]->label, "extra");
    GameObject* hand = world.find_path("/Walker/Hand");
    ASSERT_NE(hand, nullptr);
    // Hand's "." stays with the nested template's own root; taken from the outer one it would lead
    // to Walker.
    EXPECT_EQ(hand->get_component<Sample>()->target.get(), hand) << "a nested template's paths are its own";

    GameObject* plain = world.find_path("/Rig");
    ASSERT_NE(plain, nullptr) << "a second copy keeps the template's name and place";
    EXPECT_EQ(plain->position(), glm::vec3(1, 0, 0));
    EXPECT_EQ(plain->get_component<Sample>()->target.get(), world.find_path("/Rig/Head"));

    EXPECT_NE(world.find_path("/Ghost"), nullptr) << "an object whose template is missing still loads";
    // Ghost is the fourth entry, hence [3]: this error gives the index even though the entry has a
    // name.
    EXPECT_TRUE(logs.contains("object [3], field \"template\": no template \"nowhere\""));
    EXPECT_TRUE(logs.contains("the template \"loop\" uses itself"));
}

// A broken or vanished scene file: one error line naming the scene, the file and the fault, by
// every way of loading; the current scene stays.
TEST_F(SceneTest, AnUnreadableTargetIsOneLineAndKeepsTheCurrentScene) {
    write("A", R"({"objects": [{"name": "InA"}]})");
    write("Broken", R"({"objects": [)");
    write("NotAnObject", R"([1, 2])");
    // This file is valid at first, so that the catalogue accepts it, and is deleted only
    // afterwards.
    write("Vanishing", R"({"objects": []})");
    catalogue(R"(["A", "Broken", "NotAnObject", "Vanishing"])");
    std::filesystem::remove(dir / "Vanishing.json"); // gone after the catalogue was read
    world.scenes().set_lockstep(true);
    ASSERT_TRUE(world.scenes().load_now("A"));
    const std::pair<const char*, const char*> cases[] = {
        {"Broken", "Broken.json: syntax error"},
        {"NotAnObject", "NotAnObject.json: expected an object"},
        {"Vanishing", "Vanishing.json: cannot be read"},
    };
    for (auto [name, why] : cases) {
        SCOPED_TRACE(name);
        // Way 0 is the load at the end of the frame, way 1 the background load, and way 2 the
        // immediate one. Only way 1 yields an operation, so op stays null for the others.
        for (int way = 0; way < 3; ++way) {
            logs.clear();
            std::shared_ptr<AsyncLoad> op;
            if (way == 0) world.scenes().load(name);
            if (way == 1) {
                ASSERT_NE(op = world.scenes().load_async(name), nullptr);
            }
            if (way == 2) {
                EXPECT_FALSE(world.scenes().load_now(name));
            }
            // Six frames are more than the four a good load takes in lockstep; the other two ways
            // are settled after one.
            step(way == 1 ? 6 : 1);
            if (op) {
                // A failed load still counts as done, with full progress, so code that waits for
                // the end does not wait forever. Whether it worked has to be asked with failed().
                EXPECT_TRUE(op->is_done());
                EXPECT_TRUE(op->failed());
                EXPECT_EQ(op->progress(), 1.0f);
            }
            EXPECT_EQ(world.scenes().active_scene(), "A");
            EXPECT_NE(world.find_path("/InA"), nullptr);
            ASSERT_EQ(logs.lines().size(), 1u) << "way " << way;
            const std::string& line = logs.lines()[0].text;
            EXPECT_NE(line.find(std::string("Scene \"") + name + "\" could not be loaded ("), std::string::npos) << line;
            EXPECT_NE(line.find(why), std::string::npos) << line;
            // The ending is checked only for the two deferred ways; load_now tells its caller
            // directly by returning false.
            if (way != 2) {
                EXPECT_TRUE(line.ends_with("; the current scene stays")) << line;
            }
        }
    }
}

} // namespace
} // namespace cw
