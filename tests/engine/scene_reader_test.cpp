// The streaming scene reader against the document path: for the authored scenes and for files
// with every kind of fault, both describe the same scene (objects, components with their field
// values as read, errors in the same order, counts).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/json_load.h"
#include "scene/scene_file.h"
#include "scene/scene_reader.h"

namespace cw {
namespace {

// Binary mode keeps the bytes as they lie in the file, so line ends and marks reach both readers
// unchanged. A file that cannot be opened gives an empty string, not an error.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// How the streaming reader takes a text: all of it, handing some entries to the document path, or
// not at all (the whole file goes to the document path).
enum class Way { streamed, entries_handed_on, document };

// Runs only the streaming reader and tells from its result and the number of callbacks how it took
// the text. The counter is static so that the lambda can reach it without a capture; it therefore
// has to be set to 0 on every call, and two calls must not run at once.
Way way_of(const std::string& text) {
    static int handed_on;
    handed_on = 0;
    SceneDesc scene;
    const bool read = detail::read_scene_stream(
        text, scene, [](std::string_view entry, const std::string&, size_t, SceneDesc&, std::vector<ObjectDesc>&) {
            // The callback adds no objects; it only counts the entry and answers whether it parses
            // as JSON. The scene filled here is therefore incomplete for handed-on entries and is
            // dropped, while the comparison of contents is left to expect_same_description.
            ++handed_on;
            return parse_json(entry, JsonKind::scene).ok(); // as the document path refuses it
        });
    // Giving up is asked first, because entries may have been handed on before the reader met the
    // fault that ends streaming. In the case "an unknown key last" the entry with "tag": 1 comes
    // before "zz", and the answer still has to be document.
    return !read ? Way::document : handed_on ? Way::entries_handed_on : Way::streamed;
}

// Both paths get the same file name and assets folder, since either can show up in the error lines
// being compared. Comparing the text form covers the whole description at once and prints a
// readable difference on failure. With the default empty path, templates have no folder to come
// from.
void expect_same_description(const std::string& text, const std::filesystem::path& assets = {}) {
    const SceneDesc streamed = parse_scene_text(text, "scenes/T.json", assets);
    const SceneDesc document = parse_scene_document(text, "scenes/T.json", assets);
    EXPECT_EQ(detail::scene_desc_text(streamed), detail::scene_desc_text(document));
}

TEST(SceneReader, DescribesTheAuthoredScenesAsTheDocumentDoes) {
    const std::filesystem::path root = CITYWALK_SOURCE_DIR;
    int scenes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root / "scenes")) {
        // build.json lies among the scenes but holds the list of scene names, so it is left out
        // along with files of other kinds.
        if (entry.path().extension() != ".json" || entry.path().stem() == "build") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string text = read_file(entry.path());
        expect_same_description(text, root / "assets");
        // Entries handed on are allowed here, so an authored scene may use templates. What must
        // not happen is that the streaming reader gives up a whole file, which the comparison
        // above would not notice.
        EXPECT_NE(way_of(text), Way::document);
        // Equal descriptions could also be two equal lists of errors, so the authored scenes must
        // be readable and free of errors as well.
        const SceneDesc desc = parse_scene_text(text, "scenes/T.json", root / "assets");
        EXPECT_TRUE(desc.readable);
        // The message is evaluated only when the check fails, so errors[0] is not reached on an
        // empty list.
        EXPECT_TRUE(desc.errors.empty()) << desc.errors[0];
        ++scenes;
    }
    // A wrong or empty folder would let the loop pass without checking anything; at least six
    // scenes must have been compared.
    EXPECT_GT(scenes, 5);
}

TEST(SceneReader, DescribesEveryKindOfEntryAndFaultAsTheDocumentDoes) {
    struct Case {
        const char* name;
        // The route the streaming reader is expected to take, checked apart from the description
        // so that a needless fall back to the document path shows as a failure.
        Way way;
        std::string text;
    };
    // Builds a scene that repeats one entry n times, with a comma before each but the first: the
    // entry X and n = 2 give {"objects": [X,X]}. With n above kMaxSceneObjects it makes a file
    // that is over the budget.
    auto entries = [](const std::string& one, int n) {
        std::string s = R"({"objects": [)";
        for (int i = 0; i < n; ++i) s += (i ? "," : "") + one;
        return s + "]}";
    };
    const Case cases[] = {
        {"every key, nested values, the sky", Way::streamed,
         R"({"sky": {"top": [0.1, 0.2, 0.3], "on": true}, "objects": [
              {"name": "A", "tag": "Player", "active": false, "persist": true, "position": [1, -2, 3.5],
               "rotation": [0, 90, 0], "scale": [2, 2, 2],
               "components": [{"type": "X", "list": [1, [2, {"k": null}], "s"], "o": {}, "e": []}, {"type": "Y"}],
               "children": [{"name": "B", "children": [{"name": "C"}]}, {"name": "B"}]},
              {"name": "D", "components": []}, {"name": "E", "children": []}]})"},
        {"strings", Way::streamed, R"({"objects": [{"name": "Stra\u00dfe \ud83d\ude00 \"q\" \\ \/ \b\f\n\r\t", "tag": "Straße",
                        "components": [{"type": "X", "s": "\u0000 end"}]}]})"},
        {"numbers", Way::streamed, R"({"objects": [{"name": "N", "position": [-0, 0, 1e2], "components": [{"type": "X",
                        "n": [0, -0, 18446744073709551615, 18446744073709551616, -9223372036854775808,
                              -9223372036854775809, 1.5e3, 2E-2, 0.1, 4.9e-324, 123456789012345678901234]}]}]})"},
        {"no objects", Way::streamed, R"({"sky": 5})"},
        {"no entries", Way::streamed, R"({"objects": []})"},
        {"a byte order mark", Way::streamed, "\xEF\xBB\xBF{\"objects\": [{\"name\": \"A\"}]}"},
        // Faults inside entries: the entry alone is read again as a document.
        {"bad values", Way::entries_handed_on, R"({"objects": [{"name": "A", "tag": 5, "active": "yes", "persist": 1, "position": [1, 2],
                           "rotation": [1, 2, "3"], "scale": {}, "extra": 1},
                          {"name": "Fine"}, {"name": "Also", "position": [[1], 2, 3]}]})"},
        {"bad components", Way::entries_handed_on, R"({"objects": [{"name": "A", "components": [5, {"x": 1}, {"type": 5}, {"type": "X"}]},
                              {"name": "B", "components": {"type": "X"}}]})"},
        {"names", Way::entries_handed_on, R"({"objects": [{"tag": "T"}, {"name": 5, "children": [{"name": "Lost"}]},
                     {"children": [{"name": "Lost", "tag": 1}], "name": "Late"}, {"name": "After"}]})"},
        {"errors of children and parent in the document's order", Way::entries_handed_on,
         R"({"objects": [{"name": "P", "children": [{"name": "C1", "tag": 1}, 7, {"name": "C2", "zz": 1}],
                          "active": 3, "components": [{"type": 1}], "aa": 2}]})"},
        {"a child's fault leaves its parent as read", Way::entries_handed_on,
         R"({"objects": [{"name": "P", "children": [{"name": "C1", "tag": 1}, {"name": "C2"}], "tag": "ok"}]})"},
        {"templates without an assets folder", Way::entries_handed_on, R"({"objects": [{"name": "T", "template": "x"}, {"template": 3}]})"},
        {"many errors", Way::entries_handed_on, entries(R"({"name": "A", "tag": 1})", 250)},
        {"the scene's budget", Way::entries_handed_on, entries(R"({"name": "a"})", static_cast<int>(kMaxSceneObjects) + 2)},
        // Faults only the whole document tells of.
        {"a key twice in an entry", Way::document, R"({"objects": [{"name": "A", "name": "B"}]})"},
        {"a key twice in a component", Way::document, R"({"objects": [{"name": "A", "components": [{"type": "X", "a": 1, "a": 2}]}]})"},
        {"a key twice in a value", Way::document, R"({"objects": [{"name": "A", "components": [{"type": "X", "a": {"b": 1, "b": 1}}]}]})"},
        {"a key twice after a fault", Way::document, R"({"objects": [{"name": "A", "x": 1, "tag": "a", "tag": "b"}]})"},
        {"a key twice in the document", Way::document, R"({"objects": [], "objects": []})"},
        {"an unknown key first", Way::document, R"({"author": "me", "objects": [{"name": "A", "tag": 1}]})"},
        {"an unknown key last", Way::document, R"({"objects": [{"name": "A", "tag": 1}], "zz": 1})"},
        {"objects no list", Way::document, R"({"objects": {"name": "A"}})"},
        {"an entry no object", Way::document, R"({"objects": [{"name": "A"}, 5, [1]]})"},
        {"a document no object", Way::document, R"([{"name": "A"}])"},
        {"a scalar document", Way::document, "5"},
        {"nothing", Way::document, ""},
        {"a syntax error", Way::document, R"({"objects": [{"name": "A",}]})"},
        {"cut short", Way::document, R"({"objects": [{"name": "A")"},
        {"more after the document", Way::document, R"({"objects": []} {})"},
        {"a control character", Way::document, "{\"objects\": [{\"name\": \"a\tb\"}]}"},
        {"no UTF-8", Way::document, "{\"objects\": [{\"name\": \"\xC0\x80\"}, {\"name\": \"\xED\xA0\x80\"}]}"},
        {"a lone surrogate", Way::document, R"({"objects": [{"name": "\udc00"}]})"},
        {"a bad escape", Way::document, R"({"objects": [{"name": "\x41"}]})"},
        {"a number too large", Way::document, R"({"objects": [{"name": "A", "components": [{"type": "X", "n": 1e400}]}]})"},
        {"a number too small for a double, read as 0", Way::document,
         R"({"objects": [{"name": "A", "components": [{"type": "X", "n": 1e-400}]}]})"},
        {"a bad number", Way::document, R"({"objects": [{"name": "A", "position": [01, 2, 3]}]})"},
        {"half a mark", Way::document, "\xEF\xBB{\"objects\": []}"},
        {"nested too deep", Way::document, R"({"objects": [{"name": "A", "components": [{"type": "X", "v": )" + std::string(300, '[') +
                                std::string(300, ']') + "}]}]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Route and result are checked separately: a reader that sent everything to the document
        // path would describe each case correctly and still fail here.
        EXPECT_EQ(way_of(c.text), c.way);
        expect_same_description(c.text);
    }
}

// Entries with templates are laid out by the document path inside a streamed file.
TEST(SceneReader, TemplatesInAStreamedFileAreLaidOutAsTheDocumentDoes) {
    const auto dir = std::filesystem::temp_directory_path() / "cw_scene_reader_templates";
    std::filesystem::create_directories(dir / "templates");
    // Each stream is a temporary, closed at the end of its statement, so the template is complete
    // on disk before a scene is parsed against it.
    std::ofstream(dir / "templates" / "lamp.json")
        << R"({"object": {"name": "Lamp", "components": [{"type": "X", "target": "./Bulb"}],
                          "children": [{"name": "Bulb", "template": "bulb"}]}})";
    std::ofstream(dir / "templates" / "bulb.json") << R"({"object": {"name": "Glass", "tag": "Light"}})";
    // This template names itself, so laying it out has to stop by itself. The scene below uses it
    // in "Loop" and asks for a template without a file in "Missing"; both faults must read the
    // same by either path.
    std::ofstream(dir / "templates" / "self.json") << R"({"object": {"name": "S", "template": "self"}})";
    const std::string text = R"({"objects": [
        {"name": "Street", "children": [{"name": "L1", "template": "lamp", "position": [1, 0, 0]},
                                        {"template": "lamp"}, {"name": "Plain", "tag": "x"}]},
        {"name": "Loop", "template": "self"}, {"name": "Missing", "template": "none"}]})";
    // way_of needs no assets folder, as its callback only parses the entry and lays out no
    // template.
    EXPECT_EQ(way_of(text), Way::entries_handed_on);
    expect_same_description(text, dir);
    const SceneDesc desc = parse_scene_text(text, "scenes/T.json", dir);
    // Three roots mean that "Loop" and "Missing" stay in the scene despite their faults. The sizes
    // are asserted because the lines below index into the lists.
    ASSERT_EQ(desc.roots.size(), 3u);
    ASSERT_EQ(desc.roots[0].children.size(), 3u);
    EXPECT_EQ(desc.roots[0].children[0].path, "/Street/L1");
    // The template writes "./Bulb", relative to its own root. Its copy takes the entry's name L1
    // under /Street, so the field reads /Street/L1/Bulb. The inner entry's name "Bulb" likewise
    // wins over the "Glass" of its own template, or the path would lead nowhere.
    EXPECT_EQ(desc.roots[0].children[0].components.at(0).fields["target"], "/Street/L1/Bulb");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace cw
