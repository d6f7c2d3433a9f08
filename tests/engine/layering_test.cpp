// The modules' include rule: a source file under src/ includes only headers of its own module and
// of the modules below it, as the build links them (the module graph that src/CMakeLists.txt
// writes to the build folder). A lower layer that includes a higher one, or a game subsystem that
// includes another, fails here with the file, the line and the module it may not reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace cw {
namespace {

namespace fs = std::filesystem;

using Graph = std::map<std::string, std::vector<std::string>>; // module folder -> direct deps

Graph read_graph(const fs::path& file) {
    Graph g;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream deps(line.substr(colon + 1));
        std::vector<std::string>& out = g[line.substr(0, colon)];
        for (std::string d; deps >> d;) out.push_back(d);
    }
    return g;
}

// The module a path under src/ belongs to: the longest module folder that holds it directly.
std::string module_of(const Graph& g, const std::string& path) {
    const std::string folder = fs::path(path).parent_path().generic_string();
    return g.count(folder) ? folder : "";
}

std::set<std::string> reachable(const Graph& g, const std::string& from) {
    std::set<std::string> seen{from};
    std::vector<std::string> todo{from};
    while (!todo.empty()) {
        const std::string m = todo.back();
        todo.pop_back();
        const auto it = g.find(m);
        if (it == g.end()) continue;
        for (const std::string& d : it->second)
            if (seen.insert(d).second) todo.push_back(d);
    }
    return seen;
}

struct Breach {
    std::string file, included, module;
    int line;
};

// Every project include in `src` that leaves what its module may reach.
std::vector<Breach> breaches(const Graph& g, const fs::path& src) {
    static const std::regex include(R"(^\s*#\s*include\s+"([^"]+)\")");
    std::vector<Breach> out;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        const std::string rel = fs::relative(entry.path(), src).generic_string();
        const std::string own = module_of(g, rel);
        if (own.empty()) continue; // the executable's main
        const std::set<std::string> allowed = reachable(g, own);
        std::ifstream in(entry.path());
        std::string text;
        int n = 0;
        while (std::getline(in, text)) {
            ++n;
            std::smatch m;
            if (!std::regex_search(text, m, include)) continue;
            const std::string target = module_of(g, m[1].str());
            if (!target.empty() && !allowed.count(target)) out.push_back({rel, m[1].str(), target, n});
        }
    }
    std::sort(out.begin(), out.end(), [](const Breach& a, const Breach& b) { return std::tie(a.file, a.line) < std::tie(b.file, b.line); });
    return out;
}

std::string said(const std::vector<Breach>& list) {
    std::string s;
    for (const Breach& b : list)
        s += b.file + ":" + std::to_string(b.line) + " includes " + b.included + " (module " + b.module + ")\n";
    return s;
}

TEST(Layering, EveryIncludeStaysWithinTheModulesItsModuleLinks) {
    const Graph g = read_graph(CITYWALK_MODULE_GRAPH);
    ASSERT_GT(g.size(), 10u) << "the module graph is missing: " << CITYWALK_MODULE_GRAPH;
    const std::vector<Breach> found = breaches(g, fs::path(CITYWALK_SOURCE_DIR) / "src");
    EXPECT_TRUE(found.empty()) << said(found);
}

// The check itself: in a small tree, an include upwards and one between peers are found, one
// downwards is not.
TEST(Layering, TheCheckFindsUpwardAndSidewaysIncludes) {
    const fs::path dir = fs::temp_directory_path() / ("citywalk-layering-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(dir);
    for (const char* sub : {"core", "engine/ui", "game/a", "game/b"}) fs::create_directories(dir / sub);
    auto write = [&](const char* file, const char* text) { std::ofstream(dir / file) << text; };
    write("core/world.h", "#include \"engine/ui/ui.h\"\n#include <vector>\n");
    write("engine/ui/ui.h", "#include \"core/world.h\"\n");
    write("game/a/a.cpp", "// a\n#include \"game/b/b.h\"\n#include \"engine/ui/ui.h\"\n");
    write("game/b/b.h", "#include \"core/world.h\"\n");
    const Graph g = {{"core", {}}, {"engine/ui", {"core"}}, {"game/a", {"engine/ui"}}, {"game/b", {"engine/ui"}}};
    const std::string found = said(breaches(g, dir));
    EXPECT_EQ(found, "core/world.h:1 includes engine/ui/ui.h (module engine/ui)\n"
                     "game/a/a.cpp:2 includes game/b/b.h (module game/b)\n")
        << found;
    fs::remove_all(dir);
}

} // namespace
} // namespace cw
