// The conversation engine's scene components: the persisting manager "Dialogue Manager"
// (DialogueSystemController), the trigger that starts a conversation (DialogueSystemTrigger) and
// the standard dialogue UI (StandardDialogueUI). See docs/conversations.md.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/ui.h"
#include "packages/conversation/conversation.h"

namespace cw {

class TypeRegistry;

// On the root object "Dialogue Manager". The first one makes its object persist and becomes the
// engine's manager: it loads `initialDatabase` and `databases`, shows conversations in the StandardDialogueUI on
// `dialogueUI` (else the first one in its own subtree) and times actor lines. A later scene's
// manager, while the first still exists, loads its databases and removes its own object at once.
// Destroying the manager
// keeps the engine's databases and variables.
class DialogueSystemController : public Component {
public:
    std::string initialDatabase;   // asset name, "dialogue/stadtplaner"; empty: none
    std::vector<std::string> databases; // further databases loaded with it
    ObjectRef dialogueUI;          // the object with the StandardDialogueUI
    float subtitleSeconds = 3.0f;  // game seconds an actor line stays when nobody continues it

protected:
    void on_create() override;
    void on_destroy() override;

private:
    void load_databases(ConversationEngine& engine);
};

enum class DialogueTriggerEvent { OnStart, OnEnable, OnTriggerEnter };

// Starts `conversation` on its first frame (OnStart), whenever it is enabled, which its object's
// activation does (OnEnable), or when a collider of an object tagged "Player" enters a trigger
// collider of its object (OnTriggerEnter; the physics delivers the event). An empty `actor` is the
// entering player, else the first active object tagged "Player"; an empty `conversant` is the
// trigger's own object.
class DialogueSystemTrigger : public Component {
public:
    std::string conversation;
    ObjectRef actor;
    ObjectRef conversant;
    DialogueTriggerEvent trigger = DialogueTriggerEvent::OnStart;

    // Starts the conversation now, whatever `trigger` says (a registered operation).
    void StartConversation() { start(nullptr); }

protected:
    void on_start() override;
    void on_enable() override;
    void on_trigger_enter(Collider& other) override;

private:
    bool start(GameObject* entering);
};

// The standard dialogue UI: `mainPanel` (an object inside a Canvas) is active while a
// conversation runs; `subtitleText` shows "Actor: line"; under `responsePanel` one copy of
// `responseButtonTemplate` (an inactive object with a Button and a Text child) per offered
// response, top to bottom: the first at the template's place, each further one its button's
// height and kResponseGap canvas units below the one before, each one's up/down neighbours set
// for stick navigation. Clicking a
// response button chooses it; the first one is selected when responses are offered, and the
// selected one is the engine's current response. Put it on an object that stays active (the
// manager or the canvas), not on the main panel.
class StandardDialogueUI : public DialogueUi {
public:
    static constexpr float kResponseGap = 10.0f; // canvas units between two response buttons

    ObjectRef mainPanel;
    Handle<Text> subtitleText;
    ObjectRef responsePanel;
    ObjectRef responseButtonTemplate;

    GameObject* main_panel() const override { return mainPanel.get(); }
    void open() override;
    void close() override;
    void show_line(const std::string& actor_name, const std::string& text) override;
    void show_responses(const std::vector<const DialogueEntry*>& responses) override;
    void hide_responses() override;
    int selected_response() const override;
    void select_response(int index) override;

    // The response buttons made so far (shown ones first); for tests and inspection.
    size_t shown_responses() const { return shown_; }
    Button* response_button(size_t index) const;

protected:
    void on_start() override;

private:
    Button* make_button(size_t index);

    std::vector<Handle<Button>> buttons_; // reused from one menu to the next
    std::vector<Handle<Text>> labels_;
    size_t shown_ = 0;
};

// Registers the components above with their scene fields.
void register_conversation(TypeRegistry& registry);

} // namespace cw
