// Table rows for scene values that cannot be used as they stand (an index past its list, a count
// at the end of its range): a small scene, a nudge after its first frames, and the one error or
// warning line the value must give while the game goes on.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "common/scene_fixture.h"

namespace cw::fixture {

struct BadValue {
    std::string objects;                          // the scene's "objects" list, without its brackets
    std::string line;                             // a part of the one line expected
    std::function<void(SceneWorld&)> nudge = {};  // after the first frames: a press, a toggle
    std::function<void(SceneWorld&)> setup = {};  // before the load: assets, input actions
    std::function<void(SceneWorld&)> check = {};  // at the end: what the component made of it
};

// Loads the row's scene, plays 10 frames, nudges, plays 80 more: one warning or error line, and
// it holds `line` (a line said every frame counts more than once); then the row's check.
inline void expect_one_line(const BadValue& row) {
    SCOPED_TRACE(row.line);
    SceneWorld w;
    if (row.setup) row.setup(w);
    w.folder.scene("S", "{\"objects\": [" + row.objects + "]}").build({"S"});
    ASSERT_TRUE(w.open("S")) << (w.logs.lines().empty() ? "" : w.logs.lines().front().text);
    w.frames(10);
    if (row.nudge) row.nudge(w);
    w.frames(80);
    log::info("end of the run"); // says a warning held back as a repeat, if there is one
    std::string said;
    for (const LogLine& l : w.logs.lines())
        if (l.level != LogLevel::info) said += std::string(level_name(l.level)) + ": " + l.text + "\n";
    EXPECT_EQ(w.logs.count(LogLevel::warning) + w.logs.count(LogLevel::error), 1u) << said;
    EXPECT_TRUE(w.logs.contains(row.line)) << said;
    if (row.check) row.check(w);
}

} // namespace cw::fixture
