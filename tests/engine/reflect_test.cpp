// The JSON paths that error lines name.
#include <gtest/gtest.h>

#include <string>

#include "core/json_path.h"

namespace cw {
namespace {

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

} // namespace
} // namespace cw
