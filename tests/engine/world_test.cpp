// Lifecycle order, per-phase lists, deactivation and destruction rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "core/world.h"

namespace cw {
namespace {

// Checks how a world drives components and objects: the order of lifecycle hooks, destruction,
// look-ups, parenting with cached poses, copying and services. Hooks append short strings to the
// vector behind this pointer, and a test compares the whole vector with an expected list, so a
// missing, extra or misplaced call fails it. Tests clear the vector after their set-up to look at
// one stretch of frames. The pointer is shared by probes, services and destructors, and has to be
// null whenever no live vector stands behind it.
std::vector<std::string>* g_log = nullptr;

// Records every lifecycle callback as "name:hook".
class Probe : public Component {
public:
    std::string label = "p";
    // Switched off where a test cares about transitions alone; the frame hooks still run but leave
    // no entries, so the expected list stays free of them.
    bool record_updates = true;

protected:
    void rec(const char* hook) {
        // Hooks can still run while the world is being torn down, after the fixture has withdrawn
        // its vector, hence the null check.
        if (g_log) g_log->push_back(label + ":" + hook);
    }
    void on_create() override { rec("create"); }
    void on_enable() override { rec("enable"); }
    void on_disable() override { rec("disable"); }
    void on_start() override { rec("start"); }
    void on_update() override {
        if (record_updates) rec("update");
    }
    void on_late_update() override {
        if (record_updates) rec("late");
    }
    void on_fixed_update() override {
        if (record_updates) rec("fixed");
    }
    void on_destroy() override { rec("destroy"); }
};

class Idle : public Component {};

struct WorldTest : ::testing::Test {
    World world;
    std::vector<std::string> calls;
    void SetUp() override {
        // Calls is declared after world and is therefore destroyed before it. TearDown has to null
        // the pointer first, or a hook run by the world's destructor would append to a dead
        // vector.
        g_log = &calls;
        world.clock().set_fixed_frame_time(0.02);
    }
    void TearDown() override { g_log = nullptr; }
    // On an active object, creation and enabling run inside add_component and so carry the default
    // label. On an inactive object they wait for activation, by which time the label is set and
    // they are recorded under it.
    Probe* probe(GameObject* o, const std::string& label, bool updates = true) {
        auto* p = o->add_component<Probe>();
        // The label is set after creation, so creation hooks of this helper record "p".
        p->label = label;
        p->record_updates = updates;
        return p;
    }
};

// Creation and enabling happen at once in add_component, while the label is still "p"; the start
// hook waits for the first step, where it precedes the physics step. The second frame repeats
// fixed, update and late without another start.
TEST_F(WorldTest, LifecycleOrderOfANewObject) {
    GameObject* o = world.create_object("A");
    Probe* p = o->add_component<Probe>();
    p->label = "a";
    world.step(0.02); // one physics step falls in this frame
    world.step(0.02);
    std::vector<std::string> want = {"p:create", "p:enable", "a:start", "a:fixed", "a:update", "a:late",
                                     "a:fixed",  "a:update", "a:late"};
    EXPECT_EQ(calls, want);
}

// The four switches between the steps each call their hook immediately, so toggling the component
// and toggling its object give the same disable and enable pair. The second step adds nothing to
// the list, because the start hook already ran in the first.
TEST_F(WorldTest, StartRunsOncePerLifeAcrossReEnabling) {
    GameObject* o = world.create_object("A");
    Probe* p = probe(o, "a", false);
    world.step(0.02);
    p->set_enabled(false);
    p->set_enabled(true);
    o->set_active(false);
    o->set_active(true);
    world.step(0.02);
    std::vector<std::string> want = {"p:create", "p:enable", "a:start",  "a:disable",
                                     "a:enable", "a:disable", "a:enable"};
    EXPECT_EQ(calls, want);
}

// Deactivating the root leaves the child's own flag true and changes its effective activity. The
// single entry after a further step shows that the disable hook ran and the frame hooks did not.
// After reactivation the list begins with enable and has no second start.
TEST_F(WorldTest, DeactivatingASubtreeDisablesItsComponentsAndStopsEveryFrameSteps) {
    GameObject* root = world.create_object("Root");
    GameObject* child = world.create_object("Child", root);
    probe(child, "c");
    world.step(0.02);
    calls.clear();
    root->set_active(false);
    EXPECT_FALSE(child->active_in_hierarchy());
    EXPECT_TRUE(child->active_self());
    world.step(0.02);
    EXPECT_EQ(calls, std::vector<std::string>{"c:disable"});
    calls.clear();
    root->set_active(true);
    world.step(0.02);
    std::vector<std::string> want = {"c:enable", "c:fixed", "c:update", "c:late"};
    EXPECT_EQ(calls, want);
}

// The object is switched off before the component is added, so even creation is held back and a
// whole step records nothing. Activation then runs create and enable, and the following step runs
// start.
TEST_F(WorldTest, ComponentsOnAnInactiveObjectAreCreatedOnFirstActivation) {
    GameObject* o = world.create_object("A");
    o->set_active(false);
    Probe* p = probe(o, "a", false);
    world.step(0.02);
    EXPECT_TRUE(calls.empty());
    o->set_active(true);
    world.step(0.02);
    std::vector<std::string> want = {"a:create", "a:enable", "a:start"};
    EXPECT_EQ(calls, want);
    EXPECT_TRUE(p->is_active_and_enabled());
}

TEST_F(WorldTest, ActivatingASubtreeSettlesEveryChildsActivityBeforeAnyHook) {
    // A component that looks at its children when it is created or enabled sees them active.
    struct ChildWatcher : Component {
        bool child_active_at_create = false, child_active_at_enable = false;
        void on_create() override { child_active_at_create = game_object().children()[0]->active_in_hierarchy(); }
        void on_enable() override { child_active_at_enable = game_object().children()[0]->active_in_hierarchy(); }
    };
    GameObject* root = world.create_object("Root");
    root->set_active(false);
    GameObject* child = world.create_object("Child", root);
    probe(root, "root", false);
    probe(child, "child", false);
    auto* w = root->add_component<ChildWatcher>();
    calls.clear();
    // Activation works in passes over the subtree: activity is settled, then creation runs for
    // root and child, then enabling for both. Creating and enabling one object at a time would put
    // root:enable before child:create and fail the list.
    root->set_active(true);
    EXPECT_TRUE(w->child_active_at_create);
    EXPECT_TRUE(w->child_active_at_enable);
    // Creation for the whole subtree comes before enabling, parents first.
    EXPECT_EQ(calls, (std::vector<std::string>{"root:create", "child:create", "root:enable", "child:enable"}));
}

TEST_F(WorldTest, ComponentEnabledDuringUpdateStartsNextFrameBeforeItsUpdate) {
    struct Enabler : Component {
        Component* target = nullptr;
        void on_update() override {
            // The target stays null until the test sets it, and the check on its enabled flag
            // keeps later frames from enabling it again.
            if (target && !target->enabled()) target->set_enabled(true);
        }
    };
    GameObject* o = world.create_object("A");
    auto* e = o->add_component<Enabler>();
    Probe* p = probe(o, "late-one");
    // Disabled before any step has run, so the probe has been created and enabled but not started.
    // Its start is therefore still due when the other component enables it during a frame.
    p->set_enabled(false);
    e->target = p;
    calls.clear();
    world.step(0.01); // no physics step in this frame
    EXPECT_EQ(calls, std::vector<std::string>{"late-one:enable"});
    calls.clear();
    // The second 0.01 brings the elapsed time to 0.02, so the physics step falls in this frame.
    // Start comes ahead of it, although the component was enabled in the previous frame's update
    // phase.
    world.step(0.01);
    std::vector<std::string> want = {"late-one:start", "late-one:fixed", "late-one:update", "late-one:late"};
    EXPECT_EQ(calls, want);
}

TEST_F(WorldTest, DeferredDestructionHappensAtTheEndOfTheFrame) {
    GameObject* o = world.create_object("A");
    GameObject* child = world.create_object("B", o);
    probe(o, "a", false);
    probe(child, "b", false);
    world.step(0.02);
    calls.clear();
    ObjectRef ref = o;
    // The handle is taken from the raw pointer of the child's component and does not keep it
    // alive. It must turn empty although destruction is requested for the parent alone.
    Handle<Component> cref = child->components()[0].get();
    // Only a request at this point: the handles stay filled and look-ups still find the child. The
    // next step disables parent and child first and then destroys them, again parent first, as the
    // expected list shows.
    world.destroy(o);
    EXPECT_TRUE(ref) << "still there until the frame ends";
    EXPECT_EQ(world.find("B"), child);
    world.step(0.02);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(cref);
    EXPECT_EQ(world.find("B"), nullptr);
    std::vector<std::string> want = {"a:disable", "b:disable", "a:destroy", "b:destroy"};
    EXPECT_EQ(calls, want);
}

TEST_F(WorldTest, ImmediateDestructionEmptiesHandlesAtOnce) {
    GameObject* o = world.create_object("A");
    ObjectRef ref = o;
    // Unlike the deferred form, this empties handles and removes the object from path look-ups
    // before it returns, without waiting for a step.
    world.destroy_immediate(o);
    EXPECT_FALSE(ref);
    EXPECT_EQ(world.find_path("/A"), nullptr);
    world.step(0.02); // memory is freed at the end of the frame without trouble
}

TEST_F(WorldTest, AnObjectDestroyingItselfInItsUpdateFinishesTheStep) {
    struct SelfDestroy : Component {
        int updates = 0;
        void on_update() override {
            ++updates;
            // The object goes away while its own hook is still on the stack. The increment after
            // the call writes to a member, so freeing the component right here would make that
            // write touch released memory.
            world().destroy_immediate(&game_object());
            ++updates; // the component's memory lives until the frame ends
        }
    };
    GameObject* o = world.create_object("A");
    // After the step the component's memory may be gone, so this pointer must not be read again;
    // the test asks the world for its object count instead.
    auto* s = o->add_component<SelfDestroy>();
    world.step(0.02);
    (void)s;
    EXPECT_EQ(world.object_count(), 0u);
}

TEST_F(WorldTest, IdleComponentsLeaveThePerFrameLists) {
    struct Counter : Component {
        int n = 0;
        void on_update() override { ++n; }
    };
    GameObject* o = world.create_object("A");
    for (int i = 0; i < 5; ++i) o->add_component<Idle>();
    auto* c = o->add_component<Counter>();
    world.step(0.02);
    world.step(0.02);
    EXPECT_EQ(c->n, 2);
    // Six components were added and both frames have run, yet one is listed: the five without
    // hooks have dropped out. The counter's value of 2 shows that dropping them cost it no update.
    EXPECT_EQ(world.per_frame_count(), 1u) << "only the component with an every-frame step stays listed";
}

TEST_F(WorldTest, FindByNameTagAndPath) {
    GameObject* a = world.create_object("A");
    GameObject* b = world.create_object("B", a);
    b->set_tag("Player");
    GameObject* hidden = world.create_object("Hidden", a);
    hidden->set_tag("Player");
    hidden->set_active(false);
    EXPECT_EQ(world.find("B"), b);
    EXPECT_EQ(world.find("Hidden"), nullptr) << "find sees active objects only";
    EXPECT_EQ(world.find_path("/A/Hidden"), hidden) << "paths reach inactive objects";
    std::vector<GameObject*> players;
    // The tag look-up fills the given vector and, like find, leaves out the inactive object
    // although it carries the same tag.
    world.find_all_with_tag("Player", players);
    EXPECT_EQ(players, std::vector<GameObject*>{b});
    // A path has to begin with a slash and every segment must match: the first of these lacks the
    // slash, the second names a child that does not exist.
    EXPECT_EQ(world.find_path("A/B"), nullptr);
    EXPECT_EQ(world.find_path("/A/B/C"), nullptr);
}

// Look-ups promise the first match in creation order; destroying others (at the end of a frame or
// at once, before or between the matches) must not reorder what is left.
TEST_F(WorldTest, LookUpsKeepCreationOrderAfterDestruction) {
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "destroyed at once" : "destroyed at the end of the frame");
        // Removes what the previous round left, its second and third cameras, so that the object
        // count and the first match belong to this round alone.
        world.clear_scene_objects();
        std::vector<GameObject*> doomed;
        doomed.push_back(world.create_object("Vorher"));
        GameObject* first = world.create_object("Kamera");
        first->set_tag("MainCamera");
        doomed.push_back(world.create_object("Dazwischen"));
        GameObject* second = world.create_object("Kamera");
        second->set_tag("MainCamera");
        doomed.push_back(world.create_object("Danach"));
        // The removed objects stand first, third and last of five. If removal moved the last entry
        // into the gap, taking them out in this order would leave the second camera ahead of the
        // first, and the look-ups below would return the wrong one.
        for (GameObject* o : doomed) immediate ? world.destroy_immediate(o) : world.destroy(o);
        if (!immediate) world.step(0.02);
        EXPECT_EQ(world.object_count(), 2u);
        EXPECT_EQ(world.find_with_tag("MainCamera"), first);
        EXPECT_EQ(world.find("Kamera"), first);
        std::vector<GameObject*> cameras;
        world.find_all_with_tag("MainCamera", cameras);
        EXPECT_EQ(cameras, (std::vector<GameObject*>{first, second}));
        // Objects made afterwards come after them.
        GameObject* third = world.create_object("Kamera");
        third->set_tag("MainCamera");
        // With the first camera gone, the older of the remaining two has to be found, not the one
        // created last.
        world.destroy(first);
        world.step(0.02);
        EXPECT_EQ(world.find_with_tag("MainCamera"), second);
    }
}

TEST_F(WorldTest, ComponentLookupOnParentsAndChildren) {
    GameObject* a = world.create_object("A");
    GameObject* b = world.create_object("B", a);
    GameObject* c = world.create_object("C", b);
    Idle* on_a = a->add_component<Idle>();
    Idle* on_c = c->add_component<Idle>();
    // The search starts at the object itself: C finds its own component, while B has none and goes
    // up to A. Downwards, B reaches C, but an inactive C is passed over unless the argument asks
    // for inactive objects too.
    EXPECT_EQ(c->get_component_in_parent<Idle>(), on_c);
    EXPECT_EQ(b->get_component_in_parent<Idle>(), on_a);
    EXPECT_EQ(b->get_component_in_children<Idle>(), on_c);
    c->set_active(false);
    EXPECT_EQ(b->get_component_in_children<Idle>(), nullptr);
    EXPECT_EQ(b->get_component_in_children<Idle>(true), on_c);
}

TEST_F(WorldTest, ParentingKeepsOrResetsTheWorldPose) {
    GameObject* parent = world.create_object("P");
    parent->set_position({10, 0, 0});
    parent->set_euler_angles({0, 90, 0});
    GameObject* o = world.create_object("O");
    o->set_position({10, 0, 5});
    // Keeping the world pose means recomputing the local one. The object lies 5 along +z from a
    // parent turned 90 degrees about y, so its local position becomes (-5, 0, 0) while its world
    // position stays at (10, 0, 5).
    o->set_parent(parent, true);
    EXPECT_NEAR(glm::distance(o->position(), glm::vec3(10, 0, 5)), 0.0f, 1e-4f);
    GameObject* o2 = world.create_object("O2");
    o2->set_local_position({0, 0, 1});
    o2->set_parent(parent, false);
    // Local (0, 0, 1) under a parent turned 90 degrees about y lies along +x.
    EXPECT_NEAR(glm::distance(o2->position(), glm::vec3(11, 0, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(parent->forward(), glm::vec3(1, 0, 0)), 0.0f, 1e-4f);
}

// World poses are cached: every change above an object (its parent, its grandparent, a new parent)
// reaches its cached position, rotation, scale and matrix, whichever of them were read before.
TEST(CachedWorldPose, FollowsEveryChangeAbove) {
    struct Chain {
        GameObject *grand, *parent, *child, *other;
    };
    struct Case {
        const char* name;
        // A plain function pointer, which lambdas without captures convert to; each change
        // therefore reaches its objects through the Chain argument.
        void (*act)(const Chain&);
        glm::vec3 position, forward, scale; // the child's, after the change
    };
    // Grand at (10, 0, 0) turned 90 degrees about y and scaled by 2, Parent at local (1, 0, 0),
    // Child at local (0, 0, 1): Parent at (10, 0, -2), Child at (12, 0, -2) looking along +x.
    const Case cases[] = {
        {"grandparent moved", [](const Chain& c) { c.grand->set_position({0, 0, 0}); }, {2, 0, -2}, {1, 0, 0}, glm::vec3(2)},
        {"grandparent turned", [](const Chain& c) { c.grand->set_rotation(glm::quat(1, 0, 0, 0)); }, {12, 0, 2}, {0, 0, 1}, glm::vec3(2)},
        {"grandparent turned about its own axes", [](const Chain& c) { c.grand->rotate({0, 90, 0}); }, {8, 0, -2}, {0, 0, -1}, glm::vec3(2)},
        {"grandparent rescaled", [](const Chain& c) { c.grand->set_local_scale(glm::vec3(1)); }, {11, 0, -1}, {1, 0, 0}, glm::vec3(1)},
        {"parent moved", [](const Chain& c) { c.parent->set_local_position({0, 0, 0}); }, {12, 0, 0}, {1, 0, 0}, glm::vec3(2)},
        {"parent turned by Euler angles", [](const Chain& c) { c.parent->set_local_euler_angles({0, 270, 0}); }, {10, 0, 0}, {0, 0, 1}, glm::vec3(2)},
        {"grandparent moved twice, the child read between",
         [](const Chain& c) {
             c.grand->set_position({0, 0, 0});
             (void)c.child->position();
             // The read before this line fills the child's cache again at (2, 0, -2). The second
             // move has to reach that fresh cache too, giving (2, 1, -2).
             c.grand->translate({0, 1, 0}, true);
         },
         {2, 1, -2}, {1, 0, 0}, glm::vec3(2)},
        {"only rotations read after a move, then the grandparent turned",
         [](const Chain& c) {
             c.grand->set_position({0, 0, 0});
             (void)c.child->rotation();
             // The read before this line refreshes the rotation while the position may still be
             // out of date. The turn must reach both: Parent comes to (2, 0, 0) and Child to (2,
             // 0, 2).
             c.grand->set_rotation(glm::quat(1, 0, 0, 0));
         },
         {2, 0, 2}, {0, 0, 1}, glm::vec3(2)},
        {"child put under another root, keeping its pose, which then moves",
         [](const Chain& c) {
             // Keeping its pose, the child stays at (12, 0, -2) with scale 2 under a parent at the
             // origin, so moving that parent up by 5 gives (12, 5, -2).
             c.child->set_parent(c.other);
             c.other->set_position({0, 5, 0});
         },
         {12, 5, -2}, {1, 0, 0}, glm::vec3(2)},
        {"parent made a root without keeping its pose", [](const Chain& c) { c.parent->set_parent(nullptr, false); }, {1, 0, 1}, {0, 0, 1}, glm::vec3(1)},
        {"parent put under another root, which then moves",
         [](const Chain& c) {
             // Without keeping the pose the local values stay as they are: Parent stands at (1, 0,
             // 0) with scale 1 and Child at (1, 0, 1), and the move then lifts both by 5.
             c.parent->set_parent(c.other, false);
             c.other->set_position({0, 5, 0});
         },
         {1, 5, 1}, {0, 0, 1}, glm::vec3(1)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new world for each case, so no pose or cached value carries over from the change
        // before.
        World w;
        Chain c;
        c.grand = w.create_object("Grand");
        c.grand->set_position({10, 0, 0});
        c.grand->set_euler_angles({0, 90, 0});
        c.grand->set_local_scale(glm::vec3(2));
        c.parent = w.create_object("Parent", c.grand);
        c.parent->set_local_position({1, 0, 0});
        c.child = w.create_object("Child", c.parent);
        c.child->set_local_position({0, 0, 1});
        c.other = w.create_object("Other");
        // Every part of every cache is read before the change.
        ASSERT_NEAR(glm::distance(c.child->position(), glm::vec3(12, 0, -2)), 0, 1e-4f);
        for (GameObject* o : {c.grand, c.parent, c.child, c.other})
            (void)o->rotation(), (void)o->lossy_scale(), (void)o->local_to_world(), (void)o->position();
        k.act(c);
        EXPECT_NEAR(glm::distance(c.child->position(), k.position), 0, 1e-4f);
        EXPECT_NEAR(glm::distance(c.child->transform_point({0, 0, 0}), k.position), 0, 1e-4f); // the matrix
        EXPECT_NEAR(glm::distance(c.child->forward(), k.forward), 0, 1e-4f);
        EXPECT_NEAR(glm::distance(c.child->lossy_scale(), k.scale), 0, 1e-4f);
    }
}

TEST_F(WorldTest, EulerAnglesRoundTrip) {
    GameObject* o = world.create_object("O");
    const glm::vec3 cases[] = {{0, 0, 0}, {30, 45, 60}, {0, 270, 0}, {350, 10, 5}, {10, 200, 300}};
    for (const glm::vec3& e : cases) {
        o->set_euler_angles(e);
        GameObject* probe_obj = world.create_object("Q");
        probe_obj->set_euler_angles(o->euler_angles());
        // One rotation can be written as several sets of Euler angles, so the rotations are
        // compared, not the angles. The absolute value is needed because a quaternion and its
        // negative describe the same rotation.
        EXPECT_NEAR(std::abs(glm::dot(probe_obj->rotation(), o->rotation())), 1.0f, 1e-4f) << e.x << " " << e.y;
    }
}

TEST_F(WorldTest, InstantiateCopiesTheSubtreeAndRunsItsLifecycle) {
    GameObject* tmpl = world.create_object("Template");
    GameObject* child = world.create_object("Child", tmpl);
    child->set_local_position({1, 2, 3});
    // Switched off before copying, so that the copy's own flag can be seen to come from the
    // template.
    tmpl->set_active(false);
    GameObject* copy = world.instantiate(*tmpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, tmpl);
    ASSERT_EQ(copy->children().size(), 1u);
    EXPECT_EQ(copy->children()[0]->local_position(), glm::vec3(1, 2, 3));
    EXPECT_FALSE(copy->active_self()) << "the copy keeps the template's own flag";
    EXPECT_NE(copy->object_number(), tmpl->object_number());
}

TEST_F(WorldTest, PersistingObjectsSurviveClearingTheScene) {
    GameObject* keep = world.create_object("Dialogue Manager");
    world.create_object("Child", keep);
    world.dont_destroy_on_load(keep);
    world.create_object("SceneThing");
    // Takes effect without a step. The child was not marked itself and survives through its
    // persisting parent.
    world.clear_scene_objects();
    EXPECT_EQ(world.find_path("/Dialogue Manager/Child") != nullptr, true);
    EXPECT_EQ(world.find("SceneThing"), nullptr);
}

// Services made in any order take part in the frame in their frame order; one made during a phase
// joins from the next call; at the end, package services go before the objects and engine
// services after them.
template <int Order, bool BeforeObjects>
struct Recorder : WorldService {
    std::string name = "s" + std::to_string(Order);
    int frame_order() const override { return Order; }
    bool goes_before_objects() const override { return BeforeObjects; }
    void frame_input() override { rec("input"); }
    void frame_fixed_step(float) override { rec("fixed"); }
    void frame_end() override { rec("end"); }
    void world_shutdown() override { rec("shutdown"); }
    ~Recorder() override { rec("gone"); }
    void rec(const char* what) {
        if (g_log) g_log->push_back(name + ":" + what);
    }
};
using Late = Recorder<20, false>;
using Early = Recorder<5, false>;
using Package = Recorder<100, true>;

// Logs from its destructor rather than from a hook, marking when the component's memory is
// released relative to the services.
struct FreedProbe : Component {
    ~FreedProbe() override {
        if (g_log) g_log->push_back("object:gone");
    }
};

struct MadeDuringInput : WorldService {
    World& world;
    explicit MadeDuringInput(World& w) : world(w) {}
    // The first call makes the service in the middle of the phase; in later frames the same call
    // merely returns the one already made.
    void frame_input() override { world.service<Early>(); }
};

TEST(WorldServices, RunInFrameOrderJoinAfterThePhaseAndGoAroundTheObjects) {
    std::vector<std::string> calls;
    g_log = &calls;
    {
        World world;
        world.clock().set_fixed_frame_time(0.02);
        // Made in the order 100, then 20, with 5 following during the frame, so a list kept in
        // order of making would fail the comparisons below.
        world.service<Package>();
        world.service<Late>();
        world.service<MadeDuringInput>();
        EXPECT_EQ(&world.service<Late>(), world.service_if_made<Late>()) << "one of each type";
        EXPECT_EQ(world.service_if_made<Early>(), nullptr);
        world.step(0.02); // Early is made during the input phase: it misses that phase
        EXPECT_NE(world.service_if_made<Early>(), nullptr);
        EXPECT_EQ(calls, (std::vector<std::string>{"s20:input", "s100:input", "s5:fixed", "s20:fixed", "s100:fixed",
                                                   "s5:end", "s20:end", "s100:end"}));
        calls.clear();
        world.step(0.02);
        EXPECT_EQ(calls.front(), "s5:input") << "the lower order first, whatever the order of making";
        calls.clear();
        world.create_object("Objekt")->add_component<FreedProbe>();
    }
    // Shutdown reaches the three services in frame order while all of them still exist.
    // Destruction comes afterwards and is split around the objects: the package service goes
    // first, then the component, then the two engine services.
    EXPECT_EQ(calls, (std::vector<std::string>{"s5:shutdown", "s20:shutdown", "s100:shutdown", "s100:gone",
                                               "object:gone", "s20:gone", "s5:gone"}));
    // Reset by hand, as no fixture does it here, and not before the inner scope has closed, since
    // the shutdown and destructor entries are written while the world is destroyed.
    g_log = nullptr;
}

} // namespace
} // namespace cw
