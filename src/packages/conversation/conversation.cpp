/*
 * Reads dialogue databases from JSON and runs one conversation at a time over them. The reader
 * turns entry ids into indices, so the engine can follow links without searching. The engine shows
 * a line, then either offers the responses that follow it or waits for a timer or a continue call,
 * and ends when no linked entry qualifies. The controller checks each request against the current
 * state before passing it on. UI calls and event handlers may end or replace the conversation, so
 * the engine compares a run number after them. Variables are shared by all databases and outlast a
 * conversation.
 */
#include "packages/conversation/conversation.h"

#include <climits>
#include <fstream>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "core/json_load.h"
#include "core/json_path.h"
#include "core/log.h"
#include "core/parse_double.h"
#include "core/routine.h"
#include "core/world.h"
#include "scene/assets.h"

namespace cw {

// Values and conditions -------------------------------------------------------------------------

float dialogue_value_as_float(const DialogueValue& value) {
    if (const double* d = std::get_if<double>(&value)) return static_cast<float>(*d);
    if (const bool* b = std::get_if<bool>(&value)) return *b ? 1.0f : 0.0f;
    const std::string& s = std::get<std::string>(value);
    double d = 0;
    auto [ptr, ec] = parse_double(s, d);
    // The whole text has to be a number: "12" gives 12, while "12 apples" stops before the end and
    // gives 0.
    if (ec != std::errc() || ptr != s.data() + s.size()) return 0.0f;
    return static_cast<float>(d);
}

std::string format_dialogue_value(const DialogueValue& value) {
    if (const double* d = std::get_if<double>(&value)) return format_number(*d);
    if (const bool* b = std::get_if<bool>(&value)) return format_bool(*b);
    return std::get<std::string>(value);
}

namespace {

template <class T>
bool compare(const T& a, CompareOp op, const T& b) {
    switch (op) {
    case CompareOp::Equal: return a == b;
    case CompareOp::NotEqual: return a != b;
    case CompareOp::Less: return a < b;
    case CompareOp::LessEqual: return a <= b;
    case CompareOp::Greater: return a > b;
    case CompareOp::GreaterEqual: return a >= b;
    }
    // Reached only when `op` holds a value outside the enumerators.
    return false;
}

constexpr std::pair<CompareOp, const char*> kOps[] = {
    {CompareOp::Equal, "=="},   {CompareOp::NotEqual, "!="}, {CompareOp::Less, "<"},
    {CompareOp::LessEqual, "<="}, {CompareOp::Greater, ">"},  {CompareOp::GreaterEqual, ">="},
};

} // namespace

bool condition_holds(const DialogueCondition& c, const DialogueValue* v) {
    // A null value stands for an unknown variable and fails every operator, even !=.
    if (!v) return false;
    if (v->index() == c.value.index()) {
        if (const double* d = std::get_if<double>(v)) return compare(*d, c.op, std::get<double>(c.value));
        // Two texts compare as texts, character by character: "10" < "9" holds because '1' sorts
        // before '9'.
        if (const std::string* s = std::get_if<std::string>(v)) return compare(*s, c.op, std::get<std::string>(c.value));
        const bool a = std::get<bool>(*v), b = std::get<bool>(c.value);
        if (c.op == CompareOp::Equal) return a == b;
        if (c.op == CompareOp::NotEqual) return a != b;
        // Ordering has no meaning for true and false, so these operators fail. The reader refuses
        // such conditions, which leaves this for conditions built in code.
        return false;
    }
    // Mixed types meet as floats: true equals 1, and a text that is not a number equals 0.
    return compare(dialogue_value_as_float(*v), c.op, dialogue_value_as_float(c.value));
}

// Parsing ---------------------------------------------------------------------------------------

namespace {

using nlohmann::json;

// Reports errors as "FILE, field "a[0].b": message" (JsonPath).
class DatabaseReader {
public:
    explicit DatabaseReader(std::string file) : file_(std::move(file)) {}

    void error(std::string_view message) const { log::error(path_.line(file_, message)); }

    // Field `key` (or entry `index`) while reading it; popped when the scope ends.
    JsonPath::Scope at(std::string_view key) { return path_.at(key); }
    JsonPath::Scope at(size_t index) { return path_.at(index); }

    // The comma form reports the error and returns false in one statement. Whole numbers are
    // stored as doubles too, so 3 and 3.0 end up as the same kind of value; on failure `out` is
    // unchanged.
    bool read_value(const json& j, DialogueValue& out) const {
        if (j.is_boolean()) out = j.get<bool>();
        else if (j.is_number()) out = j.get<double>();
        else if (j.is_string()) out = j.get<std::string>();
        else return error("expected a number, a text or true/false"), false;
        return true;
    }
    bool read_string(const json& j, std::string& out) const {
        if (!j.is_string()) return error("expected a string"), false;
        out = j.get<std::string>();
        return true;
    }
    // Keys of `j` that are not in `known` are reported.
    void check_keys(const json& j, std::initializer_list<std::string_view> known) {
        for (auto& [key, value] : j.items()) {
            bool ok = false;
            for (std::string_view k : known) ok = ok || k == key;
            if (!ok) {
                // The scope needs a name: a temporary would be popped at once and the message
                // would lose the field.
                auto s = at(key);
                error("unknown field");
            }
        }
    }

    // Goes on after a bad field so that one load reports all the problems of the condition, then
    // rejects it as a whole. "op" may be absent, in which case the default of `DialogueCondition`
    // stays.
    std::optional<DialogueCondition> condition(const json& j) {
        if (!j.is_object()) return error(R"(expected {"variable": NAME, "op": "==", "value": VALUE})"), std::nullopt;
        check_keys(j, {"variable", "op", "value"});
        DialogueCondition c;
        bool ok = true;
        if (!j.contains("variable")) ok = false, error("missing \"variable\"");
        else {
            auto s = at("variable");
            ok = read_string(j["variable"], c.variable) && ok;
        }
        if (j.contains("op")) {
            auto s = at("op");
            std::string op;
            if (!read_string(j["op"], op)) ok = false;
            else {
                bool found = false;
                for (auto& [value, name] : kOps)
                    if (op == name) c.op = value, found = true;
                if (!found) ok = false, error("unknown op \"" + op + "\" (==, !=, <, <=, >, >=)");
            }
        }
        if (!j.contains("value")) ok = false, error("missing \"value\"");
        else {
            // Read after "op", because whether a true/false value is allowed depends on the
            // operator.
            auto s = at("value");
            if (!read_value(j["value"], c.value)) ok = false;
            else if (std::holds_alternative<bool>(c.value) && c.op != CompareOp::Equal && c.op != CompareOp::NotEqual)
                ok = false, error("true and false compare only with == and !=");
        }
        return ok ? std::optional(std::move(c)) : std::nullopt;
    }

    std::optional<DialogueAssignment> assignment(const json& j) {
        if (!j.is_object()) return error(R"(expected {"variable": NAME, "set": VALUE} or "add")"), std::nullopt;
        check_keys(j, {"variable", "set", "add"});
        DialogueAssignment a;
        bool ok = true;
        if (!j.contains("variable")) ok = false, error("missing \"variable\"");
        else {
            auto s = at("variable");
            ok = read_string(j["variable"], a.variable) && ok;
        }
        const bool set = j.contains("set"), add = j.contains("add");
        // Equal flags cover both wrong cases: neither key present (false, false) and both present
        // (true, true).
        if (set == add) return error(R"(expected one of "set" and "add")"), std::nullopt;
        a.kind = set ? DialogueAssignment::Kind::Set : DialogueAssignment::Kind::Add;
        auto s = at(set ? "set" : "add");
        // An "add" value that is not a number is refused here, and `apply` relies on that when it
        // takes the double out of the variant without checking.
        if (!read_value(j[set ? "set" : "add"], a.value)) ok = false;
        else if (add && !std::holds_alternative<double>(a.value)) ok = false, error("\"add\" takes a number");
        return ok ? std::optional(std::move(a)) : std::nullopt;
    }

    // One object or a list of them.
    template <class T, class Read>
    void list_or_one(const json& j, std::vector<T>& out, Read read) {
        // An element that fails has already been reported and is left out; the others in the list
        // are kept.
        if (j.is_array()) {
            for (size_t i = 0; i < j.size(); ++i) {
                auto s = at(i);
                if (auto v = (this->*read)(j[i])) out.push_back(std::move(*v));
            }
        } else if (auto v = (this->*read)(j)) {
            out.push_back(std::move(*v));
        }
    }

    // A link of an entry, kept until every entry of its conversation is read.
    struct PendingLink {
        size_t entry;      // the linking entry, an index into the conversation's kept entries
        size_t file_entry; // its index in the file's list, for messages
        size_t index;      // the link's index in its list
        int id;
    };
    using ActorNames = std::unordered_set<std::string_view>;

    // An entry id (a whole number already) must fit an int; one that does not is named as written
    // rather than cut to another entry's id.
    std::optional<int> read_id(const json& j, const Conversation& c, std::string_view left_out) const {
        // Unsigned values are tested as unsigned: 18446744073709551615 converted to a signed
        // 64-bit number would be -1 and pass the range test. 3000000000 exceeds the largest int,
        // 2147483647, and is refused.
        const bool fits = j.is_number_unsigned() ? j.get<std::uint64_t>() <= std::uint64_t(INT_MAX)
                                                 : j.get<std::int64_t>() >= INT_MIN && j.get<std::int64_t>() <= INT_MAX;
        if (fits) return j.get<int>();
        error(j.dump() + " is out of range for an entry id in conversation \"" + c.title + "\" (whole numbers from " +
              std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) + "); " + std::string(left_out));
        return std::nullopt;
    }

    // Returning false drops the whole entry, which happens for a bad id or a field of the wrong
    // type. A bad link, condition or assignment costs only itself, and an unknown actor is
    // reported but kept.
    bool entry(const json& j, DialogueEntry& e, size_t file_entry, std::vector<PendingLink>& links_out,
               const Conversation& c, const ActorNames& actors) {
        if (!j.is_object()) return error("expected an entry object"), false;
        check_keys(j, {"id", "response", "actor", "text", "links", "conditions", "assignments"});
        if (!j.contains("id")) return error("missing \"id\""), false;
        {
            auto s = at("id");
            if (!j["id"].is_number_integer()) return error("expected a whole number"), false;
            auto id = read_id(j["id"], c, "this entry is left out");
            if (!id) return false;
            e.id = *id;
        }
        if (j.contains("response")) {
            auto s = at("response");
            if (!j["response"].is_boolean()) return error("expected true or false"), false;
            e.response = j["response"].get<bool>();
        }
        if (j.contains("actor")) {
            auto s = at("actor");
            if (!read_string(j["actor"], e.actor)) return false;
            if (!actors.contains(e.actor)) error("unknown actor \"" + e.actor + "\"");
        }
        if (j.contains("text")) {
            auto s = at("text");
            if (!read_string(j["text"], e.text)) return false;
        }
        if (j.contains("links")) {
            auto s = at("links");
            const json& links = j["links"];
            if (!links.is_array()) return error("expected a list of entry ids"), false;
            for (size_t i = 0; i < links.size(); ++i) {
                auto si = at(i);
                if (!links[i].is_number_integer()) {
                    error("expected an entry id");
                    continue;
                }
                // `c.entries.size()` is the index this entry will have once the caller appends it,
                // which is why the caller must discard these links if it rejects the entry.
                if (auto id = read_id(links[i], c, "the link is left out"))
                    links_out.push_back({c.entries.size(), file_entry, i, *id});
            }
        }
        if (j.contains("conditions")) {
            auto s = at("conditions");
            list_or_one(j["conditions"], e.conditions, &DatabaseReader::condition);
        }
        if (j.contains("assignments")) {
            auto s = at("assignments");
            list_or_one(j["assignments"], e.assignments, &DatabaseReader::assignment);
        }
        return true;
    }

    // Works in two passes, since a link may point to an entry further down: the first keeps the
    // entries and collects their links as ids, the second replaces the ids with indices. Returning
    // false leaves the conversation out.
    bool conversation(const json& j, Conversation& c, const ActorNames& actors) {
        if (!j.is_object()) return error("expected a conversation object"), false;
        check_keys(j, {"title", "speaker", "entries"});
        if (!j.contains("title")) return error("missing \"title\""), false;
        {
            auto s = at("title");
            if (!read_string(j["title"], c.title)) return false;
        }
        if (j.contains("speaker")) {
            auto s = at("speaker");
            if (!read_string(j["speaker"], c.speaker)) return false;
            if (!actors.contains(c.speaker)) error("unknown actor \"" + c.speaker + "\"");
        }
        if (!j.contains("entries") || !j["entries"].is_array() || j["entries"].empty()) {
            auto s = at("entries");
            return error("expected a list of entries, the first one an actor line"), false;
        }
        auto s = at("entries");
        const json& entries = j["entries"];
        c.entries.reserve(entries.size());
        // Ids to entry indices: large conversations are read in time linear in their size.
        std::unordered_map<int, int> index_of;
        index_of.reserve(entries.size());
        std::vector<PendingLink> links;
        for (size_t i = 0; i < entries.size(); ++i) {
            auto si = at(i);
            DialogueEntry e;
            // Marks where this entry's links begin. A rejected entry must take its links back out,
            // or they would attach to the next kept entry, which gets the same index.
            const size_t first_link = links.size();
            if (!entry(entries[i], e, i, links, c, actors)) {
                links.resize(first_link);
                continue;
            }
            // `emplace` does not overwrite, so the first entry with an id keeps it. The stored
            // index counts kept entries only: with ids 10, 20 and 30 and the entry 20 rejected, 30
            // maps to index 1.
            if (!index_of.emplace(e.id, static_cast<int>(c.entries.size())).second) {
                auto sid = at("id");
                error("another entry has the id " + std::to_string(e.id) + "; this one is left out");
                links.resize(first_link);
                continue;
            }
            c.entries.push_back(std::move(e));
        }
        // No message of its own, because each rejected entry has already been reported.
        if (c.entries.empty()) return false;
        if (c.entries.front().response) {
            error("the first entry must be an actor line; the conversation is left out");
            return false;
        }
        for (const PendingLink& link : links) {
            auto target = index_of.find(link.id);
            // Links to entries that were left out end here as well, since only kept entries are in
            // the map.
            if (target == index_of.end()) {
                // Rebuilds the path for the message from the position in the file, which differs
                // from the kept index once an earlier entry was dropped.
                auto at_entry = at(link.file_entry);
                auto at_links = at("links");
                auto at_link = at(link.index);
                error("no entry has the id " + std::to_string(link.id));
            } else {
                c.entries[link.entry].links.push_back(target->second);
            }
        }
        return true;
    }

    // Gives null only when the root is not an object or "type" is wrong. Other problems are
    // reported and cost just the element or list they occur in, so a partly faulty file still
    // yields a database.
    std::unique_ptr<DialogueDatabase> database(const json& j) {
        if (!j.is_object()) return error("expected a database object"), nullptr;
        auto db = std::make_unique<DialogueDatabase>();
        db->file = file_;
        check_keys(j, {"type", "actors", "variables", "conversations"});
        if (j.contains("type")) {
            auto s = at("type");
            if (!j["type"].is_string() || j["type"].get<std::string>() != "DialogueDatabase")
                return error("expected \"DialogueDatabase\""), nullptr;
        }
        if (j.contains("actors")) {
            auto s = at("actors");
            const json& actors = j["actors"];
            if (!actors.is_array()) error("expected a list of actors");
            else
                for (size_t i = 0; i < actors.size(); ++i) {
                    auto si = at(i);
                    if (!actors[i].is_object() || !actors[i].contains("name")) {
                        error(R"(expected {"name": NAME})");
                        continue;
                    }
                    check_keys(actors[i], {"name", "player"});
                    auto sn = at("name");
                    std::string name;
                    if (read_string(actors[i]["name"], name)) db->actors.push_back(std::move(name));
                }
        }
        // The set holds views into the strings of `db->actors`, so it is built once that list is
        // complete: growing the vector afterwards could move the strings and leave the views
        // dangling.
        const ActorNames actor_names(db->actors.begin(), db->actors.end());
        if (j.contains("variables")) {
            auto s = at("variables");
            const json& vars = j["variables"];
            std::unordered_set<std::string> declared;
            if (!vars.is_array()) error("expected a list of variables");
            else
                for (size_t i = 0; i < vars.size(); ++i) {
                    auto si = at(i);
                    if (!vars[i].is_object() || !vars[i].contains("name") || !vars[i].contains("value")) {
                        error(R"(expected {"name": NAME, "value": START VALUE})");
                        continue;
                    }
                    check_keys(vars[i], {"name", "value"});
                    std::string name;
                    DialogueValue value;
                    bool ok;
                    {
                        auto sn = at("name");
                        ok = read_string(vars[i]["name"], name);
                    }
                    {
                        auto sv = at("value");
                        // The read stands before `&& ok` so that a bad value is reported even when
                        // the name was bad too.
                        ok = read_value(vars[i]["value"], value) && ok;
                    }
                    if (!ok) continue;
                    // The set takes a copy of the name, which leaves the original free to be moved
                    // into the list below. The first declaration wins.
                    if (!declared.insert(name).second) {
                        auto sn = at("name");
                        error("the variable \"" + name + "\" is declared twice; this one is left out");
                        continue;
                    }
                    db->variables.emplace_back(std::move(name), std::move(value));
                }
        }
        if (j.contains("conversations")) {
            auto s = at("conversations");
            const json& convs = j["conversations"];
            if (!convs.is_array()) error("expected a list of conversations");
            else
                for (size_t i = 0; i < convs.size(); ++i) {
                    auto si = at(i);
                    Conversation c;
                    if (conversation(convs[i], c, actor_names)) db->conversations.push_back(std::move(c));
                }
        }
        return db;
    }

private:
    std::string file_;
    JsonPath path_;
};

} // namespace

// `file` only labels the messages; the content comes from `text`. The result is null when the text
// is not readable JSON or the reader rejects the root.
std::unique_ptr<DialogueDatabase> parse_dialogue_database(const std::string& text, const std::string& file) {
    JsonDocument doc = parse_json(text, JsonKind::dialogue_database);
    if (!doc.ok()) {
        log::error(file + ": not a readable JSON file: " + doc.error);
        return nullptr;
    }
    DatabaseReader reader(file);
    return reader.database(doc.value);
}

// Controller ------------------------------------------------------------------------------------

int ConversationController::current_response() const {
    // The UI's own selection takes precedence while it is in range; otherwise the index remembered
    // here counts. -1 means that nothing is offered.
    if (offered_.empty()) return -1;
    if (DialogueUi* ui = engine_.dialogue_ui()) {
        int selected = ui->selected_response();
        if (selected >= 0 && selected < static_cast<int>(offered_.size())) return selected;
    }
    return current_;
}

void ConversationController::set_current_response(int index) {
    if (index < 0 || index >= static_cast<int>(offered_.size())) return;
    current_ = index;
    // The UI has to follow, because `current_response` asks it first and would otherwise still
    // return the old selection.
    if (DialogueUi* ui = engine_.dialogue_ui()) ui->select_response(index);
}

void ConversationController::choose_response(int index) {
    if (this != engine_.current_controller()) return;
    // `choose` indexes the list without a check, so the range has to be settled here.
    if (index < 0 || index >= static_cast<int>(offered_.size())) return;
    engine_.choose(index);
}

void ConversationController::choose_current_response() {
    const int current = current_response();
    // With nothing offered this passes 0, which `choose_response` refuses because the list is
    // empty.
    choose_response(current >= 0 ? current : 0);
}

// An empty list gives -1, which is refused as out of range.
void ConversationController::choose_last_response() { choose_response(static_cast<int>(offered_.size()) - 1); }

void ConversationController::continue_line() {
    // `reading_` is false while responses are offered, so a continue call cannot skip a choice.
    if (this == engine_.current_controller() && reading_) engine_.continue_line();
}

// Engine ----------------------------------------------------------------------------------------

ConversationEngine::ConversationEngine(World& world) : world_(world), controller_(*this) {
    controller_.offered_.reserve(8);
}

ConversationEngine::~ConversationEngine() = default;

bool ConversationEngine::is_loaded(std::string_view asset_name) const {
    for (auto& db : databases_)
        if (db->name == asset_name) return true;
    return false;
}

bool ConversationEngine::load_database(std::string_view asset_name, std::string_view from) {
    // Loading a database again counts as success and leaves the variables as they are.
    if (is_loaded(asset_name)) return true;
    const std::string json_name = std::string(asset_name) + ".json";
    const std::string label = (world_.assets().root() / json_name).string();
    const std::string prefix = "Dialogue System: " + (from.empty() ? std::string() : std::string(from) + ": ");
    // The name is checked before a path is built from it or a file is opened.
    if (!is_safe_relative_name(json_name)) {
        log::error(prefix + "\"" + std::string(asset_name) + "\" is not a database name under the assets folder; refused");
        return false;
    }
    std::string why, text;
    const std::filesystem::path path = asset_path(world_.assets().root(), json_name, &why);
    bool missing = false;
    // An empty path skips the read, so `why` then still holds the reason from `asset_path`.
    if (path.empty() || !read_json_bytes(path, JsonKind::dialogue_database, text, why, &missing)) {
        log::error(prefix + "database file " + label + (missing ? " not found" : " " + why));
        return false;
    }
    std::unique_ptr<DialogueDatabase> db = parse_dialogue_database(text, label);
    if (!db) return false;
    add_database(asset_name, std::move(db));
    return true;
}

void ConversationEngine::add_database(std::string_view asset_name, std::unique_ptr<DialogueDatabase> db) {
    db->name = std::string(asset_name);
    // Start values only fill gaps: if a variable is already 5 and the new database declares it as
    // 0, it stays 5.
    for (auto& [name, value] : db->variables)
        if (!variables_.contains(name)) variables_.emplace(name, value);
    // The list owns each database through a pointer, so conversations and entries keep their
    // addresses when the list grows, which the controller's raw pointers need.
    databases_.push_back(std::move(db));
}

// Variables that were only created while running disappear. Where two databases declare the same
// name, the one loaded first supplies the value.
void ConversationEngine::reset_database_keep_loaded() {
    variables_.clear();
    for (auto& db : databases_)
        for (auto& [name, value] : db->variables)
            if (!variables_.contains(name)) variables_.emplace(name, value);
}

float ConversationEngine::variable_as_float(std::string_view name) const {
    auto it = variables_.find(name);
    return it == variables_.end() ? 0.0f : dialogue_value_as_float(it->second);
}

// The new value may be of another kind than the old one; a variable has no fixed type.
void ConversationEngine::set_variable(std::string_view name, DialogueValue value) {
    auto it = variables_.find(name);
    if (it == variables_.end())
        variables_.emplace(std::string(name), std::move(value));
    else
        it->second = std::move(value);
}

std::optional<DialogueValue> ConversationEngine::variable(std::string_view name) const {
    auto it = variables_.find(name);
    if (it == variables_.end()) return std::nullopt;
    return it->second;
}

// Databases are searched in load order, so the first conversation with the title hides later ones
// of the same name.
const Conversation* ConversationEngine::find_conversation(std::string_view title) const {
    for (auto& db : databases_)
        for (auto& c : db->conversations)
            if (c.title == title) return &c;
    return nullptr;
}

// All conditions must hold, so an entry without conditions always qualifies. Checking stops at the
// first that fails.
bool ConversationEngine::conditions_hold(const Conversation& conversation, const DialogueEntry& entry) {
    for (const DialogueCondition& c : entry.conditions) {
        auto it = variables_.find(c.variable);
        if (it == variables_.end()) {
            // Checked again each time its entry could follow (a looping conversation does so for
            // ever): the warning is said once per condition.
            if (unknown_variable_reported_.insert(&c).second)
                log::warning("Dialogue System: conversation '" + conversation.title + "', entry " +
                             std::to_string(entry.id) + ": condition on unknown variable '" + c.variable +
                             "' fails; this condition is not reported again");
            return false;
        }
        if (!condition_holds(c, &it->second)) return false;
    }
    return true;
}

// Assignments run in list order and see each other's results: set 2 followed by add 3 leaves 5.
// Adding to an unknown variable creates it with the added number, as if it had been 0.
void ConversationEngine::apply(const DialogueEntry& entry) {
    for (const DialogueAssignment& a : entry.assignments) {
        if (a.kind == DialogueAssignment::Kind::Set) {
            set_variable(a.variable, a.value);
            continue;
        }
        auto it = variables_.find(a.variable);
        if (it == variables_.end()) {
            variables_.emplace(a.variable, a.value);
        } else if (double* d = std::get_if<double>(&it->second)) {
            *d += std::get<double>(a.value);
        } else {
            log::error("Dialogue System: cannot add to '" + a.variable + "', it holds " +
                       format_dialogue_value(it->second) + ", not a number");
        }
    }
}

// True means that the conversation was started, even if a handler ended it before its first line.
// False leaves the controller and the active flag untouched.
bool ConversationEngine::start_conversation(std::string_view title, GameObject* actor, GameObject* conversant,
                                            Component* starter) {
    if (active_) {
        log::warning("Dialogue System: conversation '" + std::string(title) + "' not started: '" +
                     controller_.title() + "' is running");
        return false;
    }
    const Conversation* c = find_conversation(title);
    if (!c) {
        log::warning("Dialogue System: conversation '" + std::string(title) + "' not found");
        return false;
    }
    if (!conditions_hold(*c, c->entries.front())) {
        log::info("Dialogue System: conversation '" + std::string(title) + "' not started: its first entry's conditions do not hold");
        return false;
    }
    // The controller is reused for each conversation, so everything left from the last one is
    // reset before `active_` is set and any handler runs.
    ConversationController& k = controller_;
    k.conversation_ = c;
    k.actor_ = actor;
    k.conversant_ = conversant;
    k.line_ = nullptr;
    k.line_actor_.clear();
    k.offered_.clear();
    k.current_ = -1;
    k.reading_ = false;
    starter_ = starter;
    active_ = true;
    // Identifies this start. If it is run 4 and a handler stops it and starts another, `run_`
    // becomes 5, and the checks below return instead of showing this first line over the new
    // conversation. `active_` covers the case where it was only stopped.
    const std::uint64_t run = ++run_;

    if (DialogueUi* ui = dialogue_ui()) ui->open();
    // The actor hears of the conversant and the conversant of the actor; a handler may end the
    // conversation, which ends this start too.
    notify_participants(actor, conversant, run);
    if (run != run_ || !active_) return true;
    notify_participants(conversant, actor, run);
    if (run != run_ || !active_) return true;
    conversation_started.raise(k);
    if (run != run_ || !active_) return true;
    show_line(c->entries.front());
    return true;
}

void ConversationEngine::notify_participants(GameObject* who, GameObject* other, std::uint64_t run) {
    if (!who || !other) return;
    // Handles: a handler may destroy a participant or a listener.
    std::vector<std::pair<Handle<Component>, ConversationStartListener*>> listeners;
    std::vector<std::pair<Handle<Component>, ConversationStartListener*>> late;
    // Listeners are collected before any is called, because a handler could change the component
    // list during the loop.
    for (auto& comp : who->components())
        if (auto* l = dynamic_cast<ConversationStartListener*>(comp.get())) {
            if (comp->is_active_and_enabled())
                listeners.emplace_back(comp.get(), l);
            else if (world_.in_activation() && comp->alive())
                late.emplace_back(comp.get(), l);
        }
    ObjectRef other_ref = other;
    // A conversation started while its participant is being activated (a trigger's enable step)
    // reaches the listeners that the same activation enables after it, once it has enabled them.
    for (auto& [comp, l] : late)
        world_.after_activation([this, comp = comp, l = l, other_ref, run] {
            // Much can change before this runs, so everything is tested again. `l` is a raw
            // pointer into the same object as `comp` and may be used only after the handle has
            // proved valid.
            if (run == run_ && active_ && other_ref && comp && comp->is_active_and_enabled())
                l->on_conversation_start(*other_ref);
        });
    for (auto& [comp, l] : listeners) {
        // Tested before each call, since the previous listener may have ended the conversation or
        // destroyed the other participant.
        if (run != run_ || !active_ || !other_ref) return;
        if (comp) l->on_conversation_start(*other);
    }
}

// Puts one line on screen and settles what it waits for: a choice when responses follow, otherwise
// the timer or a continue call. The old timer is stopped first so that it cannot advance the new
// line.
void ConversationEngine::show_line(const DialogueEntry& line) {
    ConversationController& k = controller_;
    const std::uint64_t run = run_;
    stop_line_timer();
    k.offered_.clear();
    k.current_ = -1;
    k.reading_ = false;
    if (DialogueUi* ui = dialogue_ui()) ui->hide_responses();
    // Applied before the responses are gathered, so a line that sets a variable can unlock a
    // response that requires it right away.
    apply(line);
    k.line_ = &line;
    // The first name available is used: the line's actor, the conversation's speaker, then the
    // name of the conversant's object, else an empty text.
    k.line_actor_ = !line.actor.empty()          ? line.actor
                    : !k.conversation_->speaker.empty() ? k.conversation_->speaker
                    : k.conversant_                    ? k.conversant_->name()
                                                       : std::string();
    // Gives this showing its own number, so a timer belonging to an earlier one can be told apart,
    // even when a loop shows the same entry again.
    ++line_serial_;
    if (DialogueUi* ui = dialogue_ui()) ui->show_line(k.line_actor_, line.text);
    // Nothing is offered and `reading_` is false at this point, so a listener cannot choose or
    // continue through the controller until the line is settled.
    line_shown.raise(line);
    if (run != run_ || !active_) return;
    // Responses that follow are offered while the line is on screen; otherwise it is read.
    if (offer(line)) return;
    k.reading_ = true;
    start_line_timer();
}

// Responses take precedence over lines: with links to a line and to a response that both qualify,
// the response is offered. They are gathered again here because variables may have changed while
// the line was read. Otherwise the first qualifying line in link order is shown, and without one
// the conversation ends.
void ConversationEngine::follow(const DialogueEntry& from) {
    if (offer(from)) return;
    const Conversation& c = *controller_.conversation_;
    for (int next : from.links) {
        const DialogueEntry& e = c.entries[static_cast<size_t>(next)];
        if (!e.response && conditions_hold(c, e)) {
            show_line(e);
            return;
        }
    }
    end();
}

// Returns true when responses qualified, even if a callback has ended the conversation since.
// Callers then stop, which is right in both cases.
bool ConversationEngine::offer(const DialogueEntry& from) {
    ConversationController& k = controller_;
    k.offered_.clear();
    for (int next : from.links) {
        const DialogueEntry& e = k.conversation_->entries[static_cast<size_t>(next)];
        if (e.response && conditions_hold(*k.conversation_, e)) k.offered_.push_back(&e);
    }
    if (k.offered_.empty()) return false;
    const std::uint64_t run = run_;
    k.reading_ = false;
    // The first response is preselected before the UI and listeners are called, so they already
    // see a valid choice.
    k.current_ = 0;
    if (DialogueUi* ui = dialogue_ui()) ui->show_responses(k.offered_);
    if (run == run_ && active_) responses_offered.raise(k);
    return true;
}

void ConversationEngine::choose(int index) {
    ConversationController& k = controller_;
    // Refers to the entry in the conversation, not to the slot in `offered_`, so it stays valid
    // when that list is cleared below. The caller must have checked the index.
    const DialogueEntry& chosen = *k.offered_[static_cast<size_t>(index)];
    const std::uint64_t run = run_;
    k.offered_.clear();
    k.current_ = -1;
    if (DialogueUi* ui = dialogue_ui()) ui->hide_responses();
    // Runs before `follow`, so the conditions of the next entries see what this choice has
    // changed.
    apply(chosen);
    response_chosen.raise(chosen);
    if (run != run_ || !active_) return;
    follow(chosen);
}

// Needs a current line: callers test `reading_`, which `show_line` sets only after storing the
// line.
void ConversationEngine::continue_line() {
    ConversationController& k = controller_;
    k.reading_ = false;
    stop_line_timer();
    follow(*k.line_);
}

void ConversationEngine::end() {
    ConversationController& k = controller_;
    stop_line_timer();
    // Cleared before the UI and the ended event are called, so that a handler can start the next
    // conversation from there.
    active_ = false;
    k.offered_.clear();
    k.current_ = -1;
    k.reading_ = false;
    starter_.reset();
    // Copied now, because a conversation started during the UI calls would replace `conversation_`
    // before the event is raised.
    const std::string title = k.conversation_->title;
    if (DialogueUi* ui = dialogue_ui()) {
        ui->hide_responses();
        ui->close();
    }
    conversation_ended.raise(title);
}

void ConversationEngine::stop_all_conversations() {
    if (active_) end();
}

// The line timer: a routine of the manager (or of the component that started the conversation)
// that continues the line after line_seconds of game time.
namespace {
// The callback is passed in because this free function has no access to the engine's private
// members, while a lambda written inside a member function has. The serial travels by value and
// still names the line the timer was started for.
Routine line_timer(ConversationEngine* engine, std::uint64_t serial, double seconds,
                   void (*done)(ConversationEngine*, std::uint64_t)) {
    co_await wait_seconds(seconds);
    done(engine, serial);
}
} // namespace

void ConversationEngine::start_line_timer() {
    stop_line_timer();
    // Zero or a negative time means no timer: the line stays until a continue call.
    if (line_seconds_ <= 0) return;
    // A routine runs on an active object (the manager starts one from its creation step, before
    // it is enabled).
    auto usable = [](Component* c) { return c && c->game_object().active_in_hierarchy(); };
    Component* owner = manager_.get();
    if (!usable(owner)) owner = starter_.get();
    // With neither owner usable the line waits without a timer; attaching a manager later can
    // supply one.
    if (!usable(owner)) return;
    timer_owner_ = owner;
    timer_ = owner->start_routine(line_timer(this, line_serial_, line_seconds_, [](ConversationEngine* e, std::uint64_t s) {
        e->line_time_up(s);
    }));
}

void ConversationEngine::stop_line_timer() {
    // The id is set to 0 before the routine is stopped, so the engine no longer holds it during
    // that call. 0 means no timer.
    if (timer_) world_.stop_routine(std::exchange(timer_, 0));
    timer_owner_.reset();
}

void ConversationEngine::line_time_up(std::uint64_t serial) {
    // Cleared first, because this call comes from the timer routine itself: `continue_line` stops
    // the current timer and would otherwise try to stop the routine that is still running it.
    timer_ = 0;
    timer_owner_.reset();
    // The serial must match as well, or a late timer could cut short a newer line.
    if (active_ && controller_.reading_ && serial == line_serial_) continue_line();
}

void ConversationEngine::attach_manager(Component& manager, DialogueUi* ui, double line_seconds) {
    manager_ = &manager;
    ui_ = ui;
    // Applies from the next timer on; one that is already running keeps its length.
    line_seconds_ = line_seconds;
    // A line that waits without a timer (its manager went away) gets one from the new manager.
    if (active_ && controller_.reading_ && !timer_owner_) start_line_timer();
}

void ConversationEngine::detach_manager(const Component& manager) {
    // Ignores a manager that has been replaced: if a second one attached before the first went
    // away, the first must not disconnect it.
    if (manager_.get() != &manager) return;
    manager_.reset();
    ui_.reset();
    if (timer_owner_.get() == &manager) timer_ = 0, timer_owner_.reset(); // it ends with its object
}

} // namespace cw
