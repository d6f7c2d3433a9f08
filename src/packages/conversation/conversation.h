// The conversation engine: dialogue databases (actors, variables with start values, conversations
// of actor lines and player responses joined by links, with conditions and assignments), the
// running conversation's controller and the variables that the game reads. One engine per world:
// `world.service<ConversationEngine>()`. The database format is described in docs/conversations.md.
//
// Flow: a conversation starts at its first entry, an actor line. Showing an entry applies its
// assignments. After a line, the linked entries whose conditions hold decide what follows: player
// responses among them are offered and the conversation waits for a choice; otherwise the line
// stays until continue_line() (or the line time of the manager runs out) and the first linked line
// follows. An entry with nothing to follow ends the conversation (a line after it was read).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "core/component.h"
#include "core/event.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "core/world.h"

namespace cw {

class World;

using DialogueValue = std::variant<double, std::string, bool>;

// Numbers as they are, true 1 / false 0, text that reads fully as a number that number, else 0.
float dialogue_value_as_float(const DialogueValue& value);
// In the log's formats: 520000, "text" as text, True / False.
std::string format_dialogue_value(const DialogueValue& value);

enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// {"variable": "Budget", "op": ">=", "value": 100000}
struct DialogueCondition {
    std::string variable;
    CompareOp op = CompareOp::Equal;
    DialogueValue value;
};

// Values of one type compare as that type (text in byte order; booleans only for == and !=);
// values of different types compare as floats. A variable that does not exist fails every test.
bool condition_holds(const DialogueCondition& condition, const DialogueValue* variable_value);

// {"variable": "X", "set": 5} or {"variable": "X", "add": 1}
struct DialogueAssignment {
    enum class Kind { Set, Add };
    std::string variable;
    Kind kind = Kind::Set;
    DialogueValue value;
};

struct DialogueEntry {
    int id = 0;
    bool response = false;   // a player response; otherwise an actor line
    std::string actor;       // the speaking actor's name (lines)
    std::string text;
    std::vector<int> links;  // indices into the conversation's entries
    std::vector<DialogueCondition> conditions;   // all must hold
    std::vector<DialogueAssignment> assignments; // applied when the entry is shown or chosen
};

struct Conversation {
    std::string title;
    std::string speaker;     // the actor of lines that name none
    std::vector<DialogueEntry> entries; // entries[0] is the start
};

struct DialogueDatabase {
    std::string name;        // asset name, "dialogue/stadtplaner"
    std::string file;        // as named in messages
    std::vector<std::string> actors;
    std::vector<std::pair<std::string, DialogueValue>> variables; // start values, in file order
    std::vector<Conversation> conversations;
};

// Reads a database from its JSON text. Errors name the file and the field; the entry, variable or
// link at fault is left out and the rest is kept. Returns nullptr when nothing could be read.
std::unique_ptr<DialogueDatabase> parse_dialogue_database(const std::string& text, const std::string& file);

// Shows a conversation: the standard dialogue UI (conversation_ui.h) is one. The engine calls it;
// a UI that keeps its own current response (a selected button) reports it.
class DialogueUi : public Component {
public:
    virtual GameObject* main_panel() const = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual void show_line(const std::string& actor_name, const std::string& text) = 0;
    virtual void show_responses(const std::vector<const DialogueEntry*>& responses) = 0;
    virtual void hide_responses() = 0;
    virtual int selected_response() const { return -1; } // -1: none
    virtual void select_response(int) {}
};

// Components on the participants that want to know when a conversation starts (the actor hears of
// the conversant and the conversant of the actor).
class ConversationStartListener {
public:
    virtual ~ConversationStartListener() = default;
    virtual void on_conversation_start(GameObject& other_participant) = 0;
};

class ConversationEngine;

// The running conversation. Reached through ConversationEngine::current_controller().
class ConversationController {
public:
    explicit ConversationController(ConversationEngine& engine) : engine_(engine) {}

    const std::string& title() const { return conversation_->title; }
    GameObject* actor() const { return actor_.get(); }
    GameObject* conversant() const { return conversant_.get(); }
    // The line shown now, and its actor's name.
    const DialogueEntry* current_entry() const { return line_; }
    const std::string& current_actor_name() const { return line_actor_; }

    // The responses offered now, in link order (empty while a line is only read).
    const std::vector<const DialogueEntry*>& offered_responses() const { return offered_; }
    // The current response: the one the UI's menu holds as current (its selected button), else the
    // one last set here (0 when responses are offered). -1 while none are offered.
    int current_response() const;
    void set_current_response(int index); // ignored out of range

    void choose_response(int index);    // ignored out of range
    void choose_current_response();     // the current response, else the first; none offered: nothing
    void choose_last_response();        // the last offered; none offered: nothing
    // Ends the reading of the current line (when no responses are offered).
    void continue_line();

private:
    friend class ConversationEngine;

    ConversationEngine& engine_;
    const Conversation* conversation_ = nullptr;
    ObjectRef actor_, conversant_;
    const DialogueEntry* line_ = nullptr;
    std::string line_actor_;
    std::vector<const DialogueEntry*> offered_;
    int current_ = -1;
    bool reading_ = false; // a line waits for continue_line()
};

class ConversationEngine : public WorldService {
public:
    explicit ConversationEngine(World& world);
    ~ConversationEngine();
    ConversationEngine(const ConversationEngine&) = delete;
    ConversationEngine& operator=(const ConversationEngine&) = delete;

    // Databases --------------------------------------------------------------------------------
    // "dialogue/stadtplaner" reads assets/dialogue/stadtplaner.json. A database stays loaded; its
    // variables are added with their start values, except those that exist already. Loading one
    // again does nothing and returns true.
    // `from` says where the name was set ("DialogueSystemController on /X, field \"databases[0]\""),
    // for the error line of a name that would leave the assets folder or a missing file.
    bool load_database(std::string_view asset_name, std::string_view from = {});
    // A database already read (parse_dialogue_database), taken over as load_database() does.
    void add_database(std::string_view asset_name, std::unique_ptr<DialogueDatabase> database);
    bool is_loaded(std::string_view asset_name) const;
    const std::vector<std::unique_ptr<DialogueDatabase>>& databases() const { return databases_; }
    // Every variable back at its start value (the first database that declares it); variables no
    // database declares are dropped. No database is unloaded and no conversation is stopped.
    void reset_database_keep_loaded();

    // Variables --------------------------------------------------------------------------------
    float variable_as_float(std::string_view name) const; // unknown: 0
    void set_variable(std::string_view name, DialogueValue value);
    std::optional<DialogueValue> variable(std::string_view name) const;

    // Conversations ----------------------------------------------------------------------------
    // Starts the conversation with that title (the first database that has it). False, with a log
    // line, when it is unknown, its first entry's conditions fail or a conversation runs already.
    // `starter` (optional) carries the line timer when no manager is there.
    bool start_conversation(std::string_view title, GameObject* actor, GameObject* conversant,
                            Component* starter = nullptr);
    void stop_all_conversations();
    bool is_conversation_active() const { return active_; }
    ConversationController* current_controller() { return active_ ? &controller_ : nullptr; }

    // The manager object and its UI -----------------------------------------------------------
    // The manager (DialogueSystemController) carries the line timer; its UI shows conversations.
    Component* manager() const { return manager_.get(); }
    void attach_manager(Component& manager, DialogueUi* ui, double line_seconds);
    void detach_manager(const Component& manager);
    DialogueUi* dialogue_ui() const { return ui_.get(); }
    // Seconds an actor line stays when nobody continues it; 0 or less: until continue_line().
    double line_seconds() const { return line_seconds_; }

    // Events -----------------------------------------------------------------------------------
    Event<ConversationController&> conversation_started;
    Event<const DialogueEntry&> line_shown;
    Event<ConversationController&> responses_offered;
    Event<const DialogueEntry&> response_chosen;
    Event<const std::string&> conversation_ended; // the title

private:
    friend class ConversationController;

    const Conversation* find_conversation(std::string_view title) const;
    bool conditions_hold(const Conversation& conversation, const DialogueEntry& entry);
    void apply(const DialogueEntry& entry);
    void show_line(const DialogueEntry& line);
    // What follows `from`: responses offered, the next line shown, or the end.
    void follow(const DialogueEntry& from);
    // Offers the responses linked from `from` that pass their conditions; false when none does.
    bool offer(const DialogueEntry& from);
    void choose(int index);
    void continue_line();
    void end();
    void start_line_timer();
    void stop_line_timer();
    void line_time_up(std::uint64_t serial);
    void notify_participants(GameObject* who, GameObject* other, std::uint64_t run);

    World& world_;
    std::vector<std::unique_ptr<DialogueDatabase>> databases_;
    std::map<std::string, DialogueValue, std::less<>> variables_;
    // Conditions on an unknown variable that have had their warning (databases stay loaded, so
    // their conditions stay put).
    std::unordered_set<const DialogueCondition*> unknown_variable_reported_;

    ConversationController controller_;
    bool active_ = false;
    std::uint64_t run_ = 0;        // counts conversation starts
    std::uint64_t line_serial_ = 0; // counts lines shown
    std::uint64_t timer_ = 0;       // the line timer routine, 0: none

    Handle<Component> manager_;
    Handle<Component> starter_;
    Handle<Component> timer_owner_; // the component whose routine times the line
    Handle<DialogueUi> ui_;
    double line_seconds_ = 3.0;
};

} // namespace cw
