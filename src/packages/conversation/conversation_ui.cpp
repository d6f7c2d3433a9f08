/*
 * Connects scene objects with the ConversationEngine service in both directions. A
 * DialogueSystemController hands the engine its UI, line time and databases on creation, and a
 * DialogueSystemTrigger turns a start, enable or trigger-enter event into a start_conversation
 * call. StandardDialogueUI is the display side: open activates the panel in which lines and menus
 * appear, close puts it away. Its buttons are pooled, and `buttons_`, `labels_` and `shown_` are
 * kept in step so that index i stands for response i throughout. A click goes back to whichever
 * controller the engine has at that moment.
 */
#include "packages/conversation/conversation_ui.h"

#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"
#include "scene/reflect_build.h"

namespace cw {

// DialogueSystemController ----------------------------------------------------------------------

void DialogueSystemController::on_create() {
    ConversationEngine& engine = world().service<ConversationEngine>();
    // `first != this` lets a component that already is the manager go on to the normal set-up
    // instead of destroying itself.
    if (Component* first = engine.manager(); first && first != this) {
        // The manager of an earlier scene carries on; this scene's copy goes before it runs. Its
        // databases still load, so this scene's conversations exist (loaded ones stay as they are).
        load_databases(engine);
        // Takes this component down with its object, so the return has to follow directly and no
        // member may be touched after it.
        world().destroy_immediate(&game_object());
        return;
    }
    world().dont_destroy_on_load(&game_object());
    DialogueUi* ui = nullptr;
    // An assigned `dialogueUI` is binding: when it lacks the component, `ui` stays null after the
    // warning and the subtree is not searched instead.
    if (GameObject* o = dialogueUI.get()) {
        ui = o->get_component<DialogueUi>();
        if (!ui) log::warning("Dialogue System: " + o->path() + " has no StandardDialogueUI");
    } else {
        ui = game_object().get_component_in_children<DialogueUi>(true);
    }
    engine.attach_manager(*this, ui, subtitleSeconds);
    load_databases(engine);
}

void DialogueSystemController::load_databases(ConversationEngine& engine) {
    // Says where a database name was written; each call completes it, so the third list entry ends
    // in "databases[2]".
    const std::string from = "DialogueSystemController on " + game_object().path() + ", field ";
    if (!initialDatabase.empty() && !engine.is_loaded(initialDatabase))
        engine.load_database(initialDatabase, from + "\"initialDatabase\"");
    // is_loaded is asked right before each load, so a name that an earlier scene's manager already
    // brought in is passed over. Empty entries are skipped but still count in the reported index.
    for (size_t i = 0; i < databases.size(); ++i)
        if (!databases[i].empty() && !engine.is_loaded(databases[i]))
            engine.load_database(databases[i], from + "\"databases[" + std::to_string(i) + "]\"");
}

void DialogueSystemController::on_destroy() { world().service<ConversationEngine>().detach_manager(*this); }

// DialogueSystemTrigger -------------------------------------------------------------------------

void DialogueSystemTrigger::on_start() {
    // nullptr means that nobody walked in, which leaves start to look for the player by tag.
    if (trigger == DialogueTriggerEvent::OnStart) start(nullptr);
}

void DialogueSystemTrigger::on_enable() {
    if (trigger == DialogueTriggerEvent::OnEnable) start(nullptr);
}

void DialogueSystemTrigger::on_trigger_enter(Collider& other) {
    // The object holding the collider is passed on as the possible actor; if the collider sits on
    // a child of the player, that is the child.
    if (trigger == DialogueTriggerEvent::OnTriggerEnter && other.compare_tag("Player")) start(&other.game_object());
}

bool DialogueSystemTrigger::start(GameObject* entering) {
    if (conversation.empty()) {
        log::warning("Dialogue System: the trigger on " + game_object().path() + " names no conversation");
        return false;
    }
    GameObject* a = actor.get();
    // Order of preference: the assigned actor, the object that entered, then a search by tag.
    if (!a) a = entering ? entering : world().find_with_tag("Player");
    GameObject* c = conversant.get();
    if (!c) c = &game_object();
    return world().service<ConversationEngine>().start_conversation(conversation, a, c, this);
}

// StandardDialogueUI ----------------------------------------------------------------------------

void StandardDialogueUI::on_start() {
    // The panel shows only while a conversation runs (one may have started before this frame).
    if (GameObject* panel = mainPanel.get(); panel && !world().service<ConversationEngine>().is_conversation_active())
        panel->set_active(false);
}

void StandardDialogueUI::open() {
    GameObject* panel = mainPanel.get();
    if (!panel) {
        log::warning("Dialogue System: the dialogue UI on " + game_object().path() + " has no main panel");
        return;
    }
    panel->set_active(true);
    // Without this the last line of the previous conversation would show until the first
    // show_line.
    if (Text* t = subtitleText.get()) t->text.clear();
}

void StandardDialogueUI::close() {
    // The buttons are switched off themselves, not just hidden along with the panel, or the next
    // open would bring back the old menu.
    hide_responses();
    if (GameObject* panel = mainPanel.get()) panel->set_active(false);
}

void StandardDialogueUI::show_line(const std::string& actor_name, const std::string& text) {
    if (Text* t = subtitleText.get()) t->text = actor_name.empty() ? text : actor_name + ": " + text;
}

// Appends one button to the pool. `index` must equal `buttons_.size()`, as it does in
// show_responses, because it fixes both the copy's place in the list and the response number its
// click reports. When nullptr is returned, neither vector has changed.
Button* StandardDialogueUI::make_button(size_t index) {
    GameObject* tmpl = responseButtonTemplate.get();
    GameObject* panel = responsePanel.get();
    if (!tmpl || !panel) {
        log::warning("Dialogue System: the dialogue UI on " + game_object().path() +
                     " needs a response panel and a response button template");
        return nullptr;
    }
    GameObject* copy = world().instantiate_for(*this, "responseButtonTemplate", *tmpl, panel);
    if (!copy) return nullptr;
    copy->set_name(tmpl->name() + " " + std::to_string(index + 1));
    Button* button = copy->get_component<Button>();
    if (!button) {
        log::warning("Dialogue System: the response button template " + tmpl->path() + " has no Button");
        world().destroy_immediate(copy);
        return nullptr;
    }
    // A list from the template's place downwards: each copy one button height and a gap below
    // the one before, so every response can be read and clicked on its own.
    const float step = (button->size.y + kResponseGap) * static_cast<float>(index);
    // With a button height of 40 and the gap of 10, index 2 lands 100 units below the template.
    copy->set_local_position(tmpl->local_position() - glm::vec3(0, step, 0));
    // The listener holds the index rather than the response and asks for the controller at click
    // time, because the same button serves later menus and conversations. Without a current
    // controller a click does nothing.
    World* w = &world();
    const int i = static_cast<int>(index);
    button->onClick.listeners.add(
        [w, i] {
            if (ConversationController* k = w->service<ConversationEngine>().current_controller())
                k->choose_response(i);
        },
        this);
    buttons_.push_back(button);
    // Pushed even when the copy has no Text, so both vectors stay equally long; show_responses
    // skips a null label.
    labels_.push_back(copy->get_component_in_children<Text>(true));
    return button;
}

void StandardDialogueUI::show_responses(const std::vector<const DialogueEntry*>& responses) {
    // Has to come before the pool is cut and `shown_` is overwritten, since `shown_` tells which
    // old buttons are on. Otherwise going from four responses to two would leave the last two
    // visible.
    hide_responses();
    // Buttons that were removed from outside are made again.
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (!buttons_[i]) {
            // make_button can only append, so a hole cannot be filled in place. Cutting both
            // vectors at the first dead handle lets the loop below refill them from that index.
            buttons_.resize(i);
            labels_.resize(i);
            break;
        }
    size_t n = 0;
    for (; n < responses.size(); ++n) {
        // After a menu of three, a menu of five makes just two new buttons. If one cannot be made,
        // the menu is offered with those before it.
        if (n == buttons_.size() && !make_button(n)) break;
        if (Text* label = labels_[n].get()) label->text = responses[n]->text;
    }
    shown_ = n;
    for (size_t i = 0; i < shown_; ++i) {
        // Neighbours are set again for each menu because a reused button's surroundings change:
        // the third of five has one below it, the third of three has none.
        Button* b = buttons_[i].get();
        b->selectOnUp = i > 0 ? buttons_[i - 1].get() : nullptr;
        b->selectOnDown = i + 1 < shown_ ? buttons_[i + 1].get() : nullptr;
        b->game_object().set_active(true);
    }
    if (shown_ > 0) world().ui().set_selected(buttons_[0].get());
}

void StandardDialogueUI::hide_responses() {
    for (size_t i = 0; i < shown_ && i < buttons_.size(); ++i)
        if (Button* b = buttons_[i].get()) b->game_object().set_active(false);
    shown_ = 0;
}

int StandardDialogueUI::selected_response() const {
    // The result is -1 when nothing is selected or the selection is something other than a shown
    // response button.
    Selectable* s = world().ui().selected();
    for (size_t i = 0; s && i < shown_; ++i)
        if (buttons_[i].get() == s) return static_cast<int>(i);
    return -1;
}

void StandardDialogueUI::select_response(int index) {
    // Checked against `shown_` and not the pool size, so a hidden button left from a longer menu
    // cannot be selected.
    if (index >= 0 && static_cast<size_t>(index) < shown_)
        if (Button* b = buttons_[static_cast<size_t>(index)].get()) world().ui().set_selected(b);
}

Button* StandardDialogueUI::response_button(size_t index) const {
    // Bounded by the pool, so after a shorter menu this can return a button that is currently
    // hidden.
    return index < buttons_.size() ? buttons_[index].get() : nullptr;
}

// Registration ----------------------------------------------------------------------------------

template <>
struct EnumNames<DialogueTriggerEvent> {
    // A new DialogueTriggerEvent value needs its own entry here. C++ wants an explicit
    // specialisation declared before the first use that would instantiate the template, hence its
    // place ahead of the registration.
    static constexpr std::pair<DialogueTriggerEvent, const char*> names[] = {
        {DialogueTriggerEvent::OnStart, "OnStart"},
        {DialogueTriggerEvent::OnEnable, "OnEnable"},
        {DialogueTriggerEvent::OnTriggerEnter, "OnTriggerEnter"},
    };
};

void register_conversation(TypeRegistry& registry) {
    registry.component<DialogueSystemController>("DialogueSystemController")
        .field(CW_MEMBER(DialogueSystemController, initialDatabase))
        .field(CW_MEMBER(DialogueSystemController, databases))
        .field(CW_MEMBER(DialogueSystemController, dialogueUI))
        .field(CW_MEMBER(DialogueSystemController, subtitleSeconds));
    registry.component<DialogueSystemTrigger>("DialogueSystemTrigger")
        .field(CW_MEMBER(DialogueSystemTrigger, conversation))
        .field(CW_MEMBER(DialogueSystemTrigger, actor))
        .field(CW_MEMBER(DialogueSystemTrigger, conversant))
        .field(CW_MEMBER(DialogueSystemTrigger, trigger))
        .operation(CW_MEMBER(DialogueSystemTrigger, StartConversation));
    registry.component<StandardDialogueUI>("StandardDialogueUI")
        .field(CW_MEMBER(StandardDialogueUI, mainPanel))
        .field(CW_MEMBER(StandardDialogueUI, subtitleText))
        .field(CW_MEMBER(StandardDialogueUI, responsePanel))
        .field(CW_MEMBER(StandardDialogueUI, responseButtonTemplate));
}

} // namespace cw
