// The scene catalogue against the scenes folder: every name the code loads has its scene file and
// a place in the build order, and every scene file and build entry is in the catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "game/shared/scene_names.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

TEST(SceneCatalogue, NamesEverySceneFileAndTheBuildOrder) {
    const fs::path folder = fs::path(CITYWALK_SOURCE_DIR) / "scenes";
    std::set<std::string> catalogue(std::begin(scene_names::kAll), std::end(scene_names::kAll));
    EXPECT_EQ(catalogue.size(), std::size(scene_names::kAll)) << "a name twice";

    std::set<std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".json" && e.path().stem() != "build") files.insert(e.path().stem().string());
    EXPECT_EQ(files, catalogue) << "scene files and the catalogue differ";

    std::ifstream in(folder / "build.json");
    const nlohmann::json build = nlohmann::json::parse(in);
    std::set<std::string> order;
    for (const auto& name : build.at("scenes")) order.insert(name.get<std::string>());
    EXPECT_EQ(order, catalogue) << "build.json and the catalogue differ";
}

} // namespace
} // namespace cw
