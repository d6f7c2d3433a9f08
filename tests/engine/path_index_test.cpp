// The scene loader's path index answers as World::find_path does, also where names repeat: the
// world tries each root of a name in turn, but takes only the first child of a name.
#include <gtest/gtest.h>

#include "core/world.h"
#include "scene/path_index.h"

namespace cw {
namespace {

TEST(PathIndex, AnswersAsFindPathDoes) {
    World world;
    GameObject* a1 = world.create_object("A");
    GameObject* a2 = world.create_object("A");
    world.create_object("X", a2);          // only the second root A has an X
    world.create_object("Y", a1);
    GameObject* b = world.create_object("B");
    GameObject* c1 = world.create_object("C", b);
    GameObject* c2 = world.create_object("C", b);
    world.create_object("D", c2);          // under the second C: find_path does not go there
    world.create_object("E", c1);
    world.create_object("", b);            // a child without a name
    world.create_object("F", world.find_path("/B//")); // under the child without a name
    const char* paths[] = {"/A", "/A/X", "/A/Y", "/B", "/B/C", "/B/C/D", "/B/C/E", "/B/", "/B//", "/B//F", "/B/F",
                           "//", "/", "", "B", "/Z", "/B/Z", "/B/C/E/", "/B/C/E/Z", "/A/X/"};
    PathIndex index(world);
    for (const char* p : paths) {
        SCOPED_TRACE(p);
        EXPECT_EQ(index.find(p), world.find_path(p));
    }
    EXPECT_NE(index.find("/A/X"), nullptr);
    EXPECT_EQ(index.find("/B/C/D"), nullptr);
    EXPECT_NE(index.find("/B/C/E"), nullptr);
}

} // namespace
} // namespace cw
