// Handles are values with generations: every copy reads empty once the target is destroyed (at
// once, or when the frame ends for deferred destruction), and a slot that a later object or
// component takes is never reached through an old handle.
#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <vector>

#include "core/world.h"

namespace cw {
namespace {

constexpr double kFrame = 1.0 / 60;

struct Marker : Component {};

// Runs at the end of the frame, after deferred destruction.
struct FrameEnd : WorldService {
    std::function<void()> call;
    void frame_end() override { call(); }
};

static_assert(std::is_trivially_copyable_v<ObjectRef>);
static_assert(std::is_trivially_copyable_v<Handle<Marker>>);

TEST(GenerationHandles, EveryCopyReadsEmptyWhenItsTargetGoes) {
    enum What { object, parent, component };
    struct Case {
        const char* name;
        What destroyed;
        bool deferred;
        bool object_goes; // the handles to the object read empty afterwards (those to its component always do)
    };
    const Case cases[] = {
        {"the object, at once", object, false, true},
        {"the object, at the end of the frame", object, true, true},
        {"its parent, at once", parent, false, true},
        {"its parent, at the end of the frame", parent, true, true},
        {"the component, at the end of the frame", component, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        GameObject* p = world.create_object("Parent");
        GameObject* o = world.create_object("A", p);
        Marker* m = o->add_component<Marker>();
        const ObjectRef to_object = o;
        const Handle<Marker> to_marker = m;
        // Copies and a handle to the base class, all made before the destruction.
        const ObjectRef object_copy = to_object;
        const Handle<Marker> marker_copy = to_marker;
        const Handle<Component> as_component = to_marker;
        bool marker_at_frame_end = true;
        world.service<FrameEnd>().call = [&] { marker_at_frame_end = bool(to_marker); };

        if (c.destroyed == component)
            world.destroy(static_cast<Component*>(m));
        else if (c.deferred)
            world.destroy(c.destroyed == object ? o : p);
        else
            world.destroy_immediate(c.destroyed == object ? o : p);
        if (c.deferred) {
            EXPECT_EQ(to_object.get(), o) << "destruction waits for the end of the frame";
            EXPECT_EQ(as_component.get(), m);
            world.step(kFrame);
            EXPECT_FALSE(marker_at_frame_end) << "empty from the destruction on, before the frame's last steps";
        } else {
            // A handle made from the pointer after destruction is empty as well.
            EXPECT_FALSE(ObjectRef(o));
        }
        for (const ObjectRef* h : {&to_object, &object_copy}) {
            EXPECT_EQ(bool(*h), !c.object_goes);
            EXPECT_EQ(h->get(), c.object_goes ? nullptr : o);
        }
        EXPECT_FALSE(to_marker);
        EXPECT_FALSE(marker_copy);
        EXPECT_FALSE(as_component);
        EXPECT_EQ(marker_copy.get(), nullptr);
        EXPECT_TRUE(marker_copy.was_set());
        EXPECT_TRUE(to_marker == marker_copy) << "two empty handles are equal";
    }
}

// LIFO reuse of slots makes the next object and component take the slots just freed; the old
// handles must stay empty through any number of such rounds, also once the memory is freed (and
// perhaps handed to the new object at the same address).
TEST(GenerationHandles, ASlotTakenAgainIsNeverReachedThroughAnOldHandle) {
    World world;
    std::vector<ObjectRef> old_objects;
    std::vector<Handle<Marker>> old_markers;
    std::vector<Handle<Component>> old_components;
    GameObject* o = world.create_object("A");
    Marker* m = o->add_component<Marker>();
    const std::uint32_t object_slot = o->life_slot(), marker_slot = m->life_slot();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        old_objects.push_back(o);
        old_markers.push_back(m);
        old_components.push_back(m);
        if (round % 2) {
            world.destroy_immediate(o); // the memory is still there when the next one is made
        } else {
            world.destroy(o);
            world.step(kFrame); // destroyed and freed
        }
        o = world.create_object("B");
        m = o->add_component<Marker>();
        ASSERT_EQ(o->life_slot(), object_slot) << "the new object takes the freed slot";
        ASSERT_EQ(m->life_slot(), marker_slot) << "the new component takes the freed slot";
        const ObjectRef now = o;
        const Handle<Marker> marker_now = m;
        EXPECT_EQ(now.get(), o);
        EXPECT_EQ(marker_now.get(), m);
        for (size_t i = 0; i < old_objects.size(); ++i) {
            EXPECT_FALSE(old_objects[i]) << "handle of round " << i;
            EXPECT_FALSE(old_markers[i]) << "handle of round " << i;
            EXPECT_FALSE(old_components[i]) << "handle of round " << i;
            EXPECT_FALSE(old_objects[i] == now);
            EXPECT_FALSE(old_markers[i] == marker_now);
            EXPECT_FALSE(old_objects[i] == o);
        }
    }
}

} // namespace
} // namespace cw
