// Values of the stand-in packages' scene components that count what they make.
#include <gtest/gtest.h>

#include "common/bad_values.h"
#include "core/game_object.h"

namespace cw {
namespace {

using fixture::BadValue;
using fixture::SceneWorld;

TEST(PackageSceneValues, ACountThatCannotStepIsOneLineAndTheSpawnGoesOn) {
    const BadValue rows[] = {
        {R"({"name": "Figur", "active": false},
            {"name": "Weg", "components": [{"type": "CrowdPath", "points": [[0, 0, 0], [10, 0, 0]]}]},
            {"name": "Quelle", "components": [{"type": "CrowdSpawnPoint", "path": "/Weg", "prefab": "/Figur",
             "initialCount": 2, "spawned": 2147483647}]})",
         "/Quelle: CrowdSpawnPoint.spawned is 2147483647; adding 1 leaves the range of whole numbers",
         {}, {}, [](SceneWorld& w) {
             // Both figures are made: the template and its two copies.
             size_t figures = 0;
             for (const GameObject* o : w.world.roots()) figures += o->name() == "Figur";
             EXPECT_EQ(figures, 3u);
         }},
    };
    for (const BadValue& row : rows) fixture::expect_one_line(row);
}

} // namespace
} // namespace cw
