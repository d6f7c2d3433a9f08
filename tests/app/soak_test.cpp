// The first five minutes of the soak tours (tools/soak runs all sixty): the counters that
// `print stats` shows may not grow from minute 1 to minute 5 by more than tools/soak's bound nor
// rise in every minute, and every minute ends with no conversation running. The script parts are checked by the tour
// itself: a missing object or a refused command ends the run with a script error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/runner.h"

namespace cw {
namespace {

namespace fs = std::filesystem;

constexpr int kMinutes = 5;
constexpr long kCounterBound = 10; // as in tools/soak

// "stats objects=1 components=2 ... conversation=False" -> its fields.
std::map<std::string, std::string> stats_fields(const std::string& line) {
    std::map<std::string, std::string> fields;
    std::istringstream words(line.substr(6));
    std::string word;
    while (words >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos) fields[word.substr(0, eq)] = word.substr(eq + 1);
    }
    return fields;
}

// The tour up to the end of minute `minutes`.
std::string first_minutes(const std::string& tour, int minutes) {
    std::ifstream in(fs::path(CITYWALK_SOURCE_DIR) / tour);
    std::string text, line;
    const std::string end = "# end of minute " + std::to_string(minutes);
    while (std::getline(in, line)) {
        text += line + "\n";
        if (line == end) return text;
    }
    return {};
}

void expect_level_counters(const std::string& scene, const std::string& tour) {
    const std::string script = first_minutes(tour, kMinutes);
    ASSERT_FALSE(script.empty()) << tour << " has no end of minute " << kMinutes;
    const fs::path file = fs::temp_directory_path() / ("citywalk-soak-" + std::to_string(::getpid()) + "-" + scene + ".txt");
    std::ofstream(file) << script;
    const auto run = testing_support::run_citywalk("--headless --scene " + scene + " --script '" + file.string() + "'");
    fs::remove(file);
    ASSERT_TRUE(run.exited);
    ASSERT_EQ(run.exit_code, 0) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);

    std::vector<std::map<std::string, std::string>> samples; // [0] before the first frame, [k] minute k
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("stats ", 0) == 0) samples.push_back(stats_fields(line));
    ASSERT_EQ(samples.size(), size_t(kMinutes + 1));

    for (int minute = 1; minute <= kMinutes; ++minute)
        EXPECT_EQ(samples[minute]["conversation"], "False") << "minute " << minute;
    // Five minutes are too short for the hour's bound to catch a slow pile-up, so a counter that
    // rises in every minute fails too (one more routine or listener a minute).
    for (const char* counter : {"objects", "components", "perFrame", "routines", "listeners", "colliders"}) {
        ASSERT_TRUE(samples[1].count(counter)) << counter;
        std::vector<long> figures;
        for (int minute = 1; minute <= kMinutes; ++minute) figures.push_back(std::stol(samples[minute][counter]));
        EXPECT_LE(figures.back() - figures.front(), kCounterBound) << counter << " grew from " << figures.front()
                                                                   << " to " << figures.back();
        bool rose_every_minute = true;
        for (size_t k = 1; k < figures.size(); ++k) rose_every_minute &= figures[k] > figures[k - 1];
        EXPECT_FALSE(rose_every_minute) << counter << " rose in every minute, to " << figures.back();
    }
    // The districts are alive: traffic and pedestrians are in the physics world.
    EXPECT_GT(std::stol(samples[kMinutes]["colliders"]), 20);
}

TEST(SoakStart, IstZustandKeepsItsCountersLevel) { expect_level_counters("IstZustand", "tours/soak-istzustand.txt"); }
TEST(SoakStart, SmartCityKeepsItsCountersLevel) { expect_level_counters("SmartCity", "tours/soak-smartcity.txt"); }

} // namespace
} // namespace cw
