// The names scene files use for the game's fields and operations: the registry register_all()
// builds names exactly the fields and operations listed in registered_names.txt, in that order.
// A registration whose name changed (a member renamed, a scene name written in another case)
// shows here as the lines that differ.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/common/register_all.h"
#include "core/reflect.h"
#include "game/measures/budget_charts.h"
#include "game/ui/toggles.h"
#include "scene/reflect_build.h"

namespace cw {
namespace {

// The field names come from T itself through record_fields, while the label is plain text that has
// to be spelled as the list spells it. A record without fields gives just "record X fields:".
template <class T>
std::string record_line(const std::string& label) {
    std::string line = "record " + label + " fields:";
    for (const FieldInfo& f : record_fields<T>()) line += " " + f.name;
    return line;
}

// A type T with fields a and b and an operation Go gives "T fields: a b" and then "T operations:
// Go". Types keep the order of registry.all(), and the records follow in the fixed order below.
std::vector<std::string> registered_lines() {
    TypeRegistry registry;
    register_all(registry);
    std::vector<std::string> lines;
    for (const TypeInfo* t : registry.all()) {
        std::string fields = t->name + " fields:";
        for (const FieldInfo& f : t->fields) fields += " " + f.name;
        lines.push_back(fields);
        // A type without operations gets no second line, though one without fields still has its
        // bare "fields:" line.
        if (t->operations.empty()) continue;
        std::string ops = t->name + " operations:";
        for (const auto& op : t->operations) ops += " " + op.first;
        lines.push_back(ops);
    }
    // Three of these records share the name ButtonGameObjectPair, so the outer type in the label
    // keeps their lines apart.
    lines.push_back(record_line<SpecificToggleGameObject::ButtonGameObjectPair>(
        "SpecificToggleGameObject::ButtonGameObjectPair"));
    lines.push_back(record_line<SpecificToggleGameObjectOnHover::ButtonGameObjectPair>(
        "SpecificToggleGameObjectOnHover::ButtonGameObjectPair"));
    lines.push_back(record_line<GameObjectValuePair>("GameObjectValuePair"));
    lines.push_back(record_line<ButtonGameObjectPair>("ButtonGameObjectPair"));
    return lines;
}

// A file that cannot be opened yields an empty vector, which the test rejects first. Only a '#' in
// the first column marks a comment, and a stray trailing space counts as a difference.
std::vector<std::string> expected_lines() {
    std::ifstream in(std::string(CITYWALK_SOURCE_DIR) + "/tests/app/registered_names.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

TEST(Registration, SceneNamesOfAllFieldsAndOperationsAreTheListedOnes) {
    const std::vector<std::string> expected = expected_lines();
    ASSERT_FALSE(expected.empty()) << "tests/app/registered_names.txt is missing or empty";
    const std::vector<std::string> actual = registered_lines();
    // Sets ignore order and repeats, so the diff names only lines absent from one side.
    const std::set<std::string> want(expected.begin(), expected.end()), have(actual.begin(), actual.end());
    std::ostringstream diff;
    for (const std::string& line : expected)
        if (!have.count(line)) diff << "- " << line << "\n";
    for (const std::string& line : actual)
        if (!want.count(line)) diff << "+ " << line << "\n";
    ASSERT_EQ(diff.str(), "") << "the registered names differ from tests/app/registered_names.txt "
                                 "(- listed there, + registered)";
    // Reached only with an empty diff, this still catches a changed order or a line that occurs
    // twice.
    EXPECT_EQ(actual, expected) << "the same lines in another order";
}

} // namespace
} // namespace cw
