// The UI model: fill clamping, pointer events and clicks, bound calls, input fields (UTF-8,
// backspace, passwords), selection, navigation, submit, buttons loaded from a scene file, and the
// pointer's hit rule (screen-space over everything; world-space UI by the ray, hidden by walls).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/log.h"
#include "core/world.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/input/input.h"
#include "engine/register_engine.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui.h"
#include "scene/reflect_build.h"
#include "scene/reflect_build.h"
#include "scene/scene_file.h"
#include "scene/scene_file.h"

namespace cw {
namespace {

// The target of bound calls: counts its operation's runs.
class Counter : public Component {
public:
    // Public because registry() binds it as the field "bumps" and the tests read it directly. It
    // starts at 0, so a count a test expects equals the number of Bump runs on that component.
    int bumps = 0;
    void Bump() { ++bumps; }
};

// Records the pointer events it receives as "name:hook".
class PointerProbe : public Component {
public:
    // Not owned. It stays null until probe() points it at the fixture's list; with a null pointer
    // rec() drops the event, so a probe added without that helper records nothing.
    std::vector<std::string>* out = nullptr;

protected:
    // The entry holds the object's name and not the component, so two probes on one object write
    // identical strings. An event that reached both would show as a doubled entry such as
    // "B:down", "B:down".
    void rec(const char* hook) {
        if (out) out->push_back(game_object().name() + ":" + hook);
    }
    // Enter also checks that the event names this probe's own object. A wrong target is written as
    // "Ok:enter?", which fails the comparison with "Ok:enter" without needing an assertion inside
    // the handler.
    void on_pointer_enter(const PointerEvent& e) override { rec(e.target == &game_object() ? "enter" : "enter?"); }
    void on_pointer_exit(const PointerEvent&) override { rec("exit"); }
    void on_pointer_down(const PointerEvent&) override { rec("down"); }
    void on_pointer_up(const PointerEvent&) override { rec("up"); }
    void on_pointer_click(const PointerEvent&) override { rec("click"); }
};

// A function-local static: built on the first call, then shared by the worlds of these tests,
// which take it by reference. It lives until the program ends and so outlasts every World made
// from it here.
const TypeRegistry& registry() {
    static TypeRegistry r = [] {
        TypeRegistry reg;
        register_engine(reg);
        register_engine(reg); // idempotent
        // These strings are what scene files and bound calls use: "Counter" is the component type,
        // and "Counter.Bump" names the operation. Renaming either one breaks the scene texts and
        // expected warnings below, which spell them out.
        reg.component<Counter>("Counter").field("bumps", &Counter::bumps).operation("Bump", &Counter::Bump);
        return reg;
    }();
    return r;
}

// One world, one log capture and one event list per test. The probes share the list, so it shows
// the order of events across different objects as well as on one. Queued input takes effect when
// step() runs the world, so a test queues first, steps, then compares.
struct UiTest : ::testing::Test {
    World world{registry()};
    LogCapture logs;
    std::vector<std::string> events;

    void SetUp() override {
        // The switch for console output lies outside the fixture object, so TearDown has to turn
        // it on again or later tests in the same process would run silent. LogCapture still
        // receives the lines while it is off.
        log::set_stdout_enabled(false);
        // The clock gets the same 1/72 s that step() passes to World::step, so both agree on the
        // length of a frame.
        world.clock().set_fixed_frame_time(1.0 / 72);
    }
    void TearDown() override { log::set_stdout_enabled(true); }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) world.step(1.0 / 72);
    }
    UiSystem& ui() { return world.ui(); }
    // Creates a new object for the component; without a parent it becomes a root of the world. The
    // world owns both, so the returned pointer is good until the object is destroyed, which some
    // tests do on purpose.
    template <class T>
    T* make(const std::string& name, GameObject* parent = nullptr) {
        return world.create_object(name, parent)->add_component<T>();
    }
    // The probe goes on the same object as the given component, because pointer events are
    // delivered to the components of the target object. Call it before stepping the events that
    // should be recorded.
    PointerProbe* probe(Component* on) {
        auto* p = on->game_object().add_component<PointerProbe>();
        p->out = &events;
        return p;
    }
    // A bound call as a scene sets it.
    static PersistentCall call(GameObject* o, std::string what) { return PersistentCall{o, std::move(what)}; }
};

TEST(ImageFill, ClampsToZeroToOne) {
    struct Case {
        float in, want;
    };
    // Besides plain values outside 0..1 the table covers the non-finite ones. NaN compares false
    // with every bound, so a clamp built from simple comparisons can let it through; here it has
    // to end as 0. Infinity goes to the nearer end: +inf to 1, -inf to 0.
    const Case cases[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-1.0f, 0.0f}, {2.0f, 1.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {std::numeric_limits<float>::infinity(), 1.0f},
                          {-std::numeric_limits<float>::infinity(), 0.0f}};
    for (const Case& c : cases) {
        // The image belongs to no object or world, so setting the fill amount has to work without
        // either.
        Image image;
        image.set_fill_amount(c.in);
        EXPECT_EQ(image.fill_amount(), c.want) << "in " << c.in;
    }
}

TEST(SliderValue, ClampsToTheRangeAndRoundsWholeNumbers) {
    struct Case {
        float min, max;
        bool whole;
        float in, want;
    };
    // With whole numbers on 0..10, 3.4 gives 3, 3.6 gives 4, and 12 stops at 10. NaN on the range
    // 2..5 gives the minimum, 2, and not 0, which would lie outside the range.
    const Case cases[] = {{0, 1, false, 0.25f, 0.25f}, {0, 1, false, 2, 1},      {0, 1, false, -1, 0},
                          {0, 10, true, 3.4f, 3},      {0, 10, true, 3.6f, 4},   {0, 10, true, 12, 10},
                          {2, 5, false, std::numeric_limits<float>::quiet_NaN(), 2}};
    for (const Case& c : cases) {
        Slider s;
        // The range and rounding mode are set before set_value(), which applies whatever limits
        // the slider has at that moment.
        s.minValue = c.min, s.maxValue = c.max, s.wholeNumbers = c.whole;
        std::vector<float> seen;
        s.onValueChanged.add([&](float v) { seen.push_back(v); });
        s.set_value(c.in);
        EXPECT_EQ(s.value, c.want) << "in " << c.in;
        // A new slider starts at 0, so a wanted value of 0 means nothing changed: -1 on 0..1 is
        // clamped to 0 and raises no event. The NaN row moves the value from 0 to 2 and raises
        // one.
        EXPECT_EQ(seen.size(), c.want == 0 ? 0u : 1u) << "raised only on a change";
    }
}

TEST_F(UiTest, ClickDeliversEnterDownUpClickInOrderAndSelectsTheControl) {
    auto* button = make<Button>("Ok");
    probe(button);
    int clicks = 0;
    button->onClick.listeners.add([&] { ++clicks; });
    ui().queue_click(&button->game_object());
    EXPECT_TRUE(events.empty()) << "queued for the next input phase";
    step();
    EXPECT_EQ(events, (std::vector<std::string>{"Ok:enter", "Ok:down", "Ok:up", "Ok:click"}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ui().selected(), button);
    EXPECT_TRUE(button->is_selected());
    EXPECT_TRUE(button->hovered()) << "the pointer stays over the clicked control";
    EXPECT_FALSE(button->pressed());
    // The button is hovered and selected at the same time here, and the reported state is
    // Selected: selection outranks hovering.
    EXPECT_EQ(button->state(), SelectionState::Selected);

    // The pointer is already there: a second click sends no second enter.
    events.clear();
    ui().queue_click(&button->game_object());
    step();
    EXPECT_EQ(events, (std::vector<std::string>{"Ok:down", "Ok:up", "Ok:click"}));
    EXPECT_EQ(clicks, 2);

    // A click elsewhere leaves the first control, and a press off any control clears the selection.
    auto* other = make<Image>("Bild");
    probe(other);
    events.clear();
    ui().queue_click(&other->game_object());
    step();
    // The control being left hears its exit before the new target hears its enter. The second
    // object carries an Image and no selectable control, so the press on it also empties the
    // selection.
    EXPECT_EQ(events, (std::vector<std::string>{"Ok:exit", "Bild:enter", "Bild:down", "Bild:up", "Bild:click"}));
    EXPECT_EQ(ui().selected(), nullptr);
    EXPECT_FALSE(button->hovered());
    EXPECT_EQ(button->state(), SelectionState::Normal);
}

TEST_F(UiTest, QueuedEventsKeepTheirOrderAndGoOnlyToActiveEnabledComponents) {
    auto* a = make<Button>("A");
    auto* b = make<Button>("B");
    probe(a);
    probe(b);
    // A second, disabled probe on the same object, writing to the same list. If disabled
    // components received events, B's entries would appear twice in the comparison below.
    auto* off = b->game_object().add_component<PointerProbe>();
    off->out = &events;
    off->set_enabled(false);
    ui().queue_pointer_enter(&a->game_object());
    ui().queue_pointer_exit(&a->game_object());
    // After the queued exit the pointer is over nothing, so this click has to produce B's enter
    // itself. That is why "B:enter" is expected although no enter was queued for B.
    ui().queue_click(&b->game_object());
    step();
    EXPECT_EQ(events, (std::vector<std::string>{"A:enter", "A:exit", "B:enter", "B:down", "B:up", "B:click"}));
}

TEST_F(UiTest, ADisabledOrNonInteractableButtonDoesNothing) {
    enum Kind { not_interactable, component_disabled, object_inactive, parent_inactive };
    for (Kind kind : {not_interactable, component_disabled, object_inactive, parent_inactive}) {
        // A new world for each kind, so that a disabled or inactive object from one round cannot
        // affect the next.
        World w{registry()};
        GameObject* parent = w.create_object("Canvas");
        GameObject* o = w.create_object("Ok", parent);
        auto* button = o->add_component<Button>();
        // The target is a root object of its own. Deactivating the button's parent leaves it
        // active, so zero bumps means that the button did not fire, not that its target was unable
        // to run.
        auto* target = w.create_object("Target")->add_component<Counter>();
        button->onClick.calls.push_back(call(&target->game_object(), "Counter.Bump"));
        int clicks = 0;
        button->onClick.listeners.add([&] { ++clicks; });
        switch (kind) {
        case not_interactable: button->interactable = false; break;
        case component_disabled: button->set_enabled(false); break;
        case object_inactive: o->set_active(false); break;
        // The button's own object keeps its active flag here and is inactive through its parent
        // alone, which has to block a click just as its own flag does.
        case parent_inactive: parent->set_active(false); break;
        }
        w.ui().queue_click(o);
        w.step(1.0 / 72);
        // Three ways to fire the button are tried: the queued click stepped above, a direct
        // press(), and submit() on the selection. A guard placed in just one of them would let the
        // listener or the bound call run through another.
        button->press();
        w.ui().set_selected(button);
        w.ui().submit();
        EXPECT_EQ(clicks, 0) << "case " << kind;
        EXPECT_EQ(target->bumps, 0) << "case " << kind;
        if (kind == not_interactable) {
            EXPECT_EQ(button->state(), SelectionState::Disabled);
            EXPECT_EQ(w.ui().selected(), button) << "a non-interactable control may still be selected by code";
        } else {
            // set_selected() refuses a control that is disabled or inactive, so submit() finds no
            // selection to press. The non-interactable control above is accepted as the selection,
            // and there it is the press itself that has to be refused.
            EXPECT_EQ(w.ui().selected(), nullptr) << "case " << kind;
        }
    }
}

TEST_F(UiTest, APressOnANonInteractableControlSelectsNothing) {
    auto* a = make<Button>("A");
    auto* b = make<Button>("B");
    b->interactable = false;
    // Another button is selected first, so that the null selection at the end proves the press
    // cleared it. Starting with nothing selected, the check would pass even if the press had been
    // ignored.
    a->select();
    ui().queue_click(&b->game_object());
    step();
    EXPECT_EQ(ui().selected(), nullptr);
}

TEST_F(UiTest, EventsForAnObjectDestroyedOrDeactivatedMeanwhileAreDropped) {
    auto* gone = make<Button>("Gone");
    auto* hidden = make<Button>("Hidden");
    probe(gone);
    probe(hidden);
    ui().queue_click(&gone->game_object());
    ui().queue_click(&hidden->game_object());
    ui().queue_focus(&hidden->game_object());
    // Both targets become invalid after the events were queued but before step() delivers them.
    // The queue therefore has to check its target at delivery: a plain pointer kept from queueing
    // time would dangle for the destroyed object. Dropping such events is normal and logs nothing.
    world.destroy_immediate(&gone->game_object());
    hidden->game_object().set_active(false);
    step();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(ui().selected(), nullptr);
    EXPECT_TRUE(logs.lines().empty());
}

// A control that deactivates its own object on press: the release and the click are dropped.
class HideOnPress : public Component {
protected:
    void on_pointer_down(const PointerEvent&) override { game_object().set_active(false); }
};

TEST_F(UiTest, AClickStopsWhenAHandlerDeactivatesTheTarget) {
    auto* button = make<Button>("Ok");
    probe(button);
    button->game_object().add_component<HideOnPress>();
    int clicks = 0;
    button->onClick.listeners.add([&] { ++clicks; });
    ui().queue_click(&button->game_object());
    step();
    // The list ends with the press. Neither "Ok:up" nor "Ok:click" follows, and no "Ok:exit" is
    // sent either, although the button no longer counts as hovered afterwards.
    EXPECT_EQ(events, (std::vector<std::string>{"Ok:enter", "Ok:down"}));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ui().selected(), nullptr) << "deactivating the selected control clears the selection";
    EXPECT_FALSE(button->hovered());
}

TEST_F(UiTest, OnClickRunsTheRegisteredOperationOnTheNamedObjectsComponentThenListeners) {
    auto* target = make<Counter>("Target");
    target->game_object().add_component<Counter>(); // only the first one is called
    auto* button = make<Button>("Ok");
    button->onClick.calls.push_back(call(&target->game_object(), "Counter.Bump"));
    // The same call is bound a second time on purpose: equal entries are not merged, so one click
    // raises the count to 2.
    button->onClick.calls.push_back(call(&target->game_object(), "Counter.Bump"));
    // Starts at -1, a value the counter cannot have here, so a listener that did not run is told
    // apart from one that ran before the bound calls and saw 0.
    int seen_by_listener = -1;
    button->onClick.listeners.add([&] { seen_by_listener = target->bumps; });
    ui().queue_click(&button->game_object());
    step();
    EXPECT_EQ(target->bumps, 2);
    EXPECT_EQ(seen_by_listener, 2) << "bound calls run before listeners";
    std::vector<Counter*> counters;
    target->game_object().get_components(counters);
    EXPECT_EQ(counters[1]->bumps, 0);
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(UiTest, AMissingObjectComponentOrOperationIsAWarningAndLaterCallsStillRun) {
    auto* target = make<Counter>("Target");
    GameObject* bare = world.create_object("Bare");
    GameObject* doomed = world.create_object("Doomed");
    doomed->add_component<Counter>();
    struct Case {
        GameObject* object;
        const char* call;
        const char* warning;
    };
    // The last row has no object from the start and shares its warning text with the first, whose
    // object is destroyed later. Searching for the text cannot tell the two apart; the count of
    // six warnings below shows that both were reported.
    const Case cases[] = {
        {doomed, "Counter.Bump", "UI call Counter.Bump: its object is missing"},
        {&target->game_object(), "Counter.Nope", "UI call Counter.Nope on /Target: Counter has no operation Nope"},
        {&target->game_object(), "Nope.Bump", "UI call Nope.Bump on /Target: no component type Nope"},
        {bare, "Counter.Bump", "UI call Counter.Bump: no Counter on /Bare"},
        {&target->game_object(), "CounterBump", "UI call \"CounterBump\" on /Target: expected Type.Operation"},
        {nullptr, "Counter.Bump", "UI call Counter.Bump: its object is missing"},
    };
    UiEvent event;
    for (const Case& c : cases) {
        event.calls.push_back(call(c.object, c.call));
        // A valid call follows each bad one, so the six rows leave six valid calls. If a failing
        // call ended the loop, the target would stay at 0 bumps instead of 6.
        event.calls.push_back(call(&target->game_object(), "Counter.Bump"));
    }
    // Destroyed after its call was stored, so the stored reference has to notice that its object
    // is gone when the event is invoked.
    world.destroy_immediate(doomed);
    event.invoke(world);
    EXPECT_EQ(target->bumps, 6) << "every valid call ran";
    for (const Case& c : cases) EXPECT_TRUE(logs.contains(c.warning)) << c.warning;
    EXPECT_EQ(logs.count(LogLevel::warning), 6u);
    EXPECT_EQ(logs.count(LogLevel::error), 0u);
}

TEST_F(UiTest, TypingIsUtf8AwareAndBackspaceRemovesWholeCharacters) {
    auto* field = make<InputField>("Code");
    std::vector<std::string> changes;
    field->onValueChanged.add([&](const std::string& t) { changes.push_back(t); });
    field->type("Grüße");
    EXPECT_EQ(field->text, "Grüße");
    // The caret is a byte offset, not a character count: "Grüße" has five characters but seven
    // bytes, since ü and ß take two each in UTF-8.
    EXPECT_EQ(field->caret(), field->text.size());
    struct Case {
        const char* typed;
        const char* want;
    };
    // The rows build on each other: each one types into the text the row before left behind. Three
    // backspaces on "Gr" empty it and the third does nothing. "Äpfel" loses "el" and gains ß.
    // Newline, tab and 0x7f are left out, as are bytes that form no valid UTF-8. "€" goes in as
    // three bytes and one backspace removes them all.
    const Case cases[] = {
        {"\b", "Grüß"}, {"\b", "Grü"}, {"\b", "Gr"}, {"\b\b\b", ""}, {"Äpfel\b\bß", "Äpfß"},
        {"x\ny\tz\x7f", "Äpfßxyz"}, {"\xff\xc3", "Äpfßxyz"}, {"€\b", "Äpfßxyz"},
    };
    for (const Case& c : cases) {
        field->type(c.typed);
        EXPECT_EQ(field->text, c.want) << "after typing \"" << c.typed << "\"";
    }
    EXPECT_EQ(changes.back(), "Äpfßxyz");

    // The limit counts characters, not bytes.
    field->set_text("");
    // At a limit of 4, "ÄÖÜß" fits although it is eight bytes long, and the "ab" after it is
    // dropped. The "\bx" typed next works because the backspace is applied first and frees a place
    // for the x.
    field->characterLimit = 4;
    field->type("ÄÖÜßab");
    EXPECT_EQ(field->text, "ÄÖÜß");
    field->type("\bx");
    EXPECT_EQ(field->text, "ÄÖÜx");
}

TEST_F(UiTest, TypedTextAndTheBackspaceKeyGoToTheFocusedFieldOnce) {
    auto* field = make<InputField>("Code");
    auto* other = make<InputField>("Other");
    // Text that arrives without a focused field is used up by that frame. It is not kept for a
    // field focused later: after the next step the field holds "Grüße" with no "früh" before it.
    world.input().queue_text("früh");
    step();
    EXPECT_EQ(field->text, "") << "nothing focused: nothing typed";

    ui().queue_focus(&field->game_object());
    world.input().queue_text("Grüße");
    step();
    EXPECT_TRUE(field->focused());
    EXPECT_EQ(ui().focused_field(), field);
    EXPECT_EQ(ui().selected(), field);
    EXPECT_EQ(field->text, "Grüße") << "a focus queued before the text takes it in the same frame";

    // The key acts on the change from up to down. It stays down until the release queued below,
    // and the frame in between removes nothing more.
    world.input().queue_key(Key::backspace, true);
    step();
    EXPECT_EQ(field->text, "Grüß");
    world.input().queue_key(Key::backspace, false);
    step();
    EXPECT_EQ(field->text, "Grüß") << "held, not pressed again";
    // Press and release fall within one frame, so the key is already up when the frame ends. The
    // press must still count. The release also matters for the next part, where a new press is
    // needed for the key to act again.
    world.input().queue_key(Key::backspace, true);
    world.input().queue_key(Key::backspace, false);
    step();
    EXPECT_EQ(field->text, "Grü") << "the whole ß, once";
    // The same keystroke may arrive both as a control character in the text and as a key event.
    // Counting both would shorten "Grü" to "G" instead of "Gr".
    world.input().queue_text("\b");
    world.input().queue_key(Key::backspace, true);
    step();
    EXPECT_EQ(field->text, "Gr") << "a backspace sent as text and as key is one backspace";
    EXPECT_EQ(other->text, "");
}

TEST_F(UiTest, FocusMovesBetweenFieldsAndAPressElsewhereEndsEditing) {
    auto* a = make<InputField>("A");
    auto* b = make<InputField>("B");
    auto* ok = make<Button>("Ok");
    std::vector<std::string> ended;
    a->onEndEdit.add([&](const std::string& t) { ended.push_back("A=" + t); });
    b->onEndEdit.add([&](const std::string& t) { ended.push_back("B=" + t); });

    ui().queue_click(&a->game_object()); // a press focuses a field
    world.input().queue_text("eins");
    step();
    EXPECT_TRUE(a->focused());
    EXPECT_EQ(a->text, "eins");
    // Called between frames, focus() works at once and needs no step. Moving the focus ends the
    // edit in the first field, which raises its onEndEdit with "eins".
    b->focus();
    EXPECT_FALSE(a->focused());
    EXPECT_TRUE(b->focused());
    EXPECT_EQ(ui().selected(), b);
    ui().queue_click(&ok->game_object());
    step();
    EXPECT_FALSE(b->focused());
    EXPECT_EQ(ui().focused_field(), nullptr);
    EXPECT_EQ(ui().selected(), ok);
    // Leaving a field raises onEndEdit even when nothing was typed, hence the "B=" with an empty
    // text. The entry for A stands first because its edit ended when B took the focus.
    EXPECT_EQ(ended, (std::vector<std::string>{"A=eins", "B="}));

    ui().set_focused(a);
    EXPECT_TRUE(a->focused());
    ui().set_focused(nullptr);
    EXPECT_FALSE(a->focused());
    EXPECT_EQ(ui().selected(), a) << "ending the edit keeps the selection";
}

TEST_F(UiTest, TextSetByCodeKeepsTheCaretAtTheEnd) {
    auto* field = make<InputField>("Code");
    field->focus();
    field->type("abc");
    // Writing the member directly bypasses set_text(), so the field gets no chance to move its
    // caret, which stood at 3 after "abc". The next type() has to cope with that; inserting at the
    // old place would give "Fal!sches Passwort".
    field->text = "Falsches Passwort"; // as a component may write it
    field->type("!");
    EXPECT_EQ(field->text, "Falsches Passwort!");
    field->set_text("neu");
    field->type("\b");
    EXPECT_EQ(field->text, "ne");
}

TEST_F(UiTest, APasswordFieldShowsOneDotPerCharacter) {
    auto* field = make<InputField>("Code");
    field->set_text("Lindwurm4078");
    EXPECT_EQ(field->display_text(), "Lindwurm4078");
    // The content type is changed after the text was set, and the very next read is masked. The
    // mask is thus applied when the text is shown; the stored text stays as it was.
    field->contentType = InputField::ContentType::Password;
    EXPECT_EQ(field->display_text(), "••••••••••••");
    // Three characters in six bytes (1 + 2 + 3) must give three dots. One dot per byte would show
    // six and give away which characters are not ASCII.
    field->set_text("aß€");
    EXPECT_EQ(field->display_text(), "•••");
    field->set_text("");
    EXPECT_EQ(field->display_text(), "");
}

// A message of the game's reads in the clear in a password field, on screen and in a print, until
// the player edits the field; then the whole text, message included, is masked again.
TEST_F(UiTest, APasswordFieldShowsAMessageInTheClearUntilThePlayerEditsIt) {
    auto* field = make<InputField>("Code");
    field->contentType = InputField::ContentType::Password;
    // The type info is needed because print_field() reads a field through the registry, and that
    // route has to mask a password just as display_text() does.
    const TypeInfo& type = *registry().find("InputField");
    field->type("geheim");
    field->show_message("Falsches Passwort");
    EXPECT_EQ(field->text, "Falsches Passwort");
    EXPECT_EQ(field->display_text(), "Falsches Passwort");
    EXPECT_EQ(print_field(type, *field, "text", nullptr), "Falsches Passwort");
    field->type(""); // nothing changes: still the message
    EXPECT_EQ(field->display_text(), "Falsches Passwort");
    field->type("\b");
    // The backspace edits the message itself: 16 of its 17 characters remain, and the print shows
    // 16 dots. The message therefore stays in the field as ordinary text once the player has
    // touched it.
    EXPECT_EQ(field->text, "Falsches Passwor");
    EXPECT_EQ(print_field(type, *field, "text", nullptr), "••••••••••••••••");
    field->show_message("Falsches Passwort");
    field->set_text("Lindwurm4078"); // text that is no message stays masked
    EXPECT_EQ(print_field(type, *field, "text", nullptr), "••••••••••••");
}

TEST_F(UiTest, DisablingTheSelectedControlClearsTheSelection) {
    auto* a = make<Button>("A");
    auto* b = make<Button>("B");
    a->select();
    b->set_enabled(false);
    EXPECT_EQ(ui().selected(), a) << "only the selected control's disabling clears it";
    a->set_enabled(false);
    EXPECT_EQ(ui().selected(), nullptr);
    // Enabling the control again does not bring the selection back; it has to be selected anew.
    a->set_enabled(true);
    EXPECT_EQ(ui().selected(), nullptr);

    a->select();
    a->game_object().set_active(false);
    EXPECT_EQ(ui().selected(), nullptr);
    a->select();
    EXPECT_EQ(ui().selected(), nullptr) << "an inactive control is not selected";

    auto* field = make<InputField>("Code");
    // The dash marks "not raised yet", so an end of editing with an empty text could not be
    // mistaken for no event at all.
    std::string ended = "-";
    field->onEndEdit.add([&](const std::string& t) { ended = t; });
    field->focus();
    field->type("x");
    field->set_enabled(false);
    EXPECT_FALSE(field->focused());
    EXPECT_EQ(ui().focused_field(), nullptr);
    EXPECT_EQ(ui().selected(), nullptr);
    EXPECT_EQ(ended, "x");

    // The button was disabled earlier in this test, and a disabled control cannot be selected, so
    // it has to be enabled before its destruction can show that the selection is cleared.
    b->set_enabled(true);
    b->select();
    world.destroy_immediate(&b->game_object());
    EXPECT_EQ(ui().selected(), nullptr);
}

TEST_F(UiTest, NavigationFollowsTheNeighboursAndSubmitPressesTheSelection) {
    auto* a = make<Button>("A");
    auto* b = make<Button>("B");
    auto* c = make<Button>("C");
    // Down and up are separate links and neither follows from the other. The first button has no
    // neighbour above and the last none below, which gives the two ends where a navigation step
    // returns false and the selection stays.
    a->selectOnDown = b, b->selectOnDown = c;
    c->selectOnUp = b, b->selectOnUp = a;
    std::vector<std::string> pressed;
    for (Button* x : {a, b, c}) x->onClick.listeners.add([&pressed, x] { pressed.push_back(x->game_object().name()); });

    EXPECT_FALSE(ui().navigate_down()) << "nothing selected";
    ui().submit();
    EXPECT_TRUE(pressed.empty());

    a->select();
    EXPECT_FALSE(ui().navigate_up()) << "no neighbour above";
    EXPECT_EQ(ui().selected(), a);
    EXPECT_TRUE(ui().navigate_down());
    EXPECT_EQ(ui().selected(), b);
    EXPECT_TRUE(ui().navigate_down());
    EXPECT_EQ(ui().selected(), c);
    EXPECT_FALSE(ui().navigate_down());
    EXPECT_EQ(ui().selected(), c);
    EXPECT_TRUE(ui().navigate_up());
    EXPECT_EQ(ui().selected(), b);
    ui().submit();
    EXPECT_EQ(pressed, std::vector<std::string>{"B"});

    // A neighbour that cannot be selected stops the step; the selection stays.
    a->interactable = false;
    // Navigation is stricter than code: set_selected() accepts a control that is not interactable,
    // while a navigation step refuses to land on one.
    EXPECT_FALSE(ui().navigate_up());
    a->interactable = true;
    a->game_object().set_active(false);
    EXPECT_FALSE(ui().navigate_up());
    c->set_enabled(false);
    EXPECT_FALSE(ui().navigate_down());
    EXPECT_EQ(ui().selected(), b);
    // The middle button still links to this one. After the destruction the link has to read as no
    // neighbour; following a dangling pointer would be undefined behaviour.
    world.destroy_immediate(&c->game_object());
    EXPECT_FALSE(ui().navigate_down());

    // Submitting a selected input field focuses it.
    auto* field = make<InputField>("Code");
    b->selectOnDown = field;
    // Navigation selects the field without focusing it, so moving past a field does not start an
    // edit. That takes the submit below, which presses no button: the list of pressed names is
    // unchanged.
    EXPECT_TRUE(ui().navigate_down());
    EXPECT_FALSE(field->focused());
    ui().submit();
    EXPECT_TRUE(field->focused());
    EXPECT_EQ(pressed, std::vector<std::string>{"B"});
}

TEST_F(UiTest, SelectablesAreTheEnabledInteractableActiveControlsInSceneOrder) {
    GameObject* canvas = world.create_object("Canvas");
    canvas->add_component<Canvas>();
    auto* a = make<Button>("A", canvas);
    make<Button>("Disabled", canvas)->set_enabled(false);
    make<Button>("Locked", canvas)->interactable = false;
    auto* hidden = make<Button>("Hidden", canvas);
    // This slider is enabled and its own object is active; it is left out because its parent is
    // inactive. Checking just the object's own flag would list it.
    make<Slider>("UnderHidden", &hidden->game_object());
    hidden->game_object().set_active(false);
    auto* field = make<InputField>("Field", canvas);
    // A child of another control is listed right after its parent and before later roots, so the
    // order is that of a depth-first walk through the scene.
    auto* slider = make<Slider>("Nested", &field->game_object());
    make<Text>("Label", canvas);
    auto* later_root = make<Button>("Second");
    auto* inactive_but_enabled_root = make<Button>("Off");
    inactive_but_enabled_root->game_object().set_active(false);

    // Filled beforehand so that appending instead of replacing would show: the first button would
    // then stand in the list twice.
    std::vector<Selectable*> list{a}; // cleared first
    ui().selectables(list);
    EXPECT_EQ(list, (std::vector<Selectable*>{a, field, slider, later_root}));
}

TEST_F(UiTest, AnEventTriggerForwardsPointerEventsToItsLists) {
    auto* target = make<Counter>("Target");
    GameObject* o = world.create_object("Zone");
    auto* trigger = o->add_component<EventTrigger>();
    std::vector<std::string> seen;
    trigger->pointerEnter.listeners.add([&] { seen.push_back("enter"); });
    trigger->pointerDown.listeners.add([&] { seen.push_back("down"); });
    trigger->pointerUp.listeners.add([&] { seen.push_back("up"); });
    trigger->pointerClick.listeners.add([&] { seen.push_back("click"); });
    trigger->pointerExit.listeners.add([&] { seen.push_back("exit"); });
    trigger->pointerDown.calls.push_back(call(&target->game_object(), "Counter.Bump"));
    ui().queue_click(o);
    // A click leaves the pointer over its target, so the exit has to be queued separately to be
    // seen at all.
    ui().queue_pointer_exit(o);
    step();
    EXPECT_EQ(seen, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));
    EXPECT_EQ(target->bumps, 1);
}

// Scene files ------------------------------------------------------------------------------------

const char* const kMenu = R"({"objects": [
  {"name": "Target", "components": [{"type": "Counter"}]},
  {"name": "Canvas", "components": [{"type": "Canvas", "renderMode": "WorldSpace", "sortingOrder": 2}], "children": [
    {"name": "Ok", "components": [
      {"type": "Button", "interactable": true, "color": [1, 0, 0, 1], "size": [160, 40], "selectOnDown": "/Canvas/Code",
       "onClick": [{"object": "/Target", "call": "Counter.Bump"}, {"object": "/Target", "call": "Counter.Bump"}]}]},
    {"name": "Bar", "components": [
      {"type": "Image", "fillAmount": 3, "fillMethod": "Horizontal", "imageType": "Filled"}]},
    {"name": "Label", "components": [
      {"type": "Text", "text": "Grüße", "fontStyle": "Bold", "alignment": "MiddleCenter", "fontSize": 20}]},
    {"name": "Code", "components": [
      {"type": "InputField", "text": "abc", "characterLimit": 12, "contentType": "Password"}]},
    {"name": "Regler", "components": [
      {"type": "Slider", "minValue": 1, "maxValue": 10, "value": 4.6, "wholeNumbers": true}]},
    {"name": "Zone", "components": [
      {"type": "EventTrigger", "pointerDown": [{"object": "/Target", "call": "Counter.Bump"}]}]}]}]})";

TEST_F(UiTest, AButtonWithOnClickLoadsFromASceneFile) {
    // The button's selectOnDown names "/Canvas/Code", an object that stands later in the text.
    // Links between objects can therefore be resolved only once the objects they name exist.
    instantiate_scene(world, parse_scene_text(kMenu, "scenes/Menu.json"));
    ASSERT_TRUE(logs.lines().empty()) << logs.lines()[0].text;
    GameObject* ok = world.find_path("/Canvas/Ok");
    auto* button = ok->get_component<Button>();
    auto* counter = world.find_path("/Target")->get_component<Counter>();
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->onClick.calls.size(), 2u);
    EXPECT_EQ(button->size, glm::vec2(160, 40));
    const TypeInfo* type = registry().find("Button");
    EXPECT_EQ(print_field(*type, *button, "onClick", nullptr),
              "[{object: /Target, call: Counter.Bump}, {object: /Target, call: Counter.Bump}]");
    EXPECT_EQ(print_field(*type, *button, "interactable", nullptr), "True");

    ui().queue_click(ok);
    step();
    EXPECT_EQ(counter->bumps, 2);
    // The click above also selected the button, which gives the navigation its starting point.
    EXPECT_TRUE(ui().navigate_down()) << "a neighbour later in the file";
    EXPECT_EQ(ui().selected(), world.find_path("/Canvas/Code")->get_component<InputField>());

    auto* canvas = world.find_path("/Canvas")->get_component<Canvas>();
    EXPECT_EQ(canvas->renderMode, CanvasRenderMode::WorldSpace);
    EXPECT_EQ(canvas->sortingOrder, 2);
    auto* image = world.find_path("/Canvas/Bar")->get_component<Image>();
    EXPECT_EQ(image->fill_amount(), 1.0f) << "kept in 0..1 by the loader";
    EXPECT_EQ(image->fillMethod, FillMethod::Horizontal);
    EXPECT_EQ(image->type, ImageType::Filled);
    EXPECT_EQ(print_field(*registry().find("Image"), *image, "fillMethod", nullptr), "Horizontal");
    auto* text = world.find_path("/Canvas/Label")->get_component<Text>();
    EXPECT_EQ(text->text, "Grüße");
    EXPECT_EQ(text->fontStyle, FontStyle::Bold);
    EXPECT_EQ(text->alignment, TextAlignment::MiddleCenter);
    auto* field = world.find_path("/Canvas/Code")->get_component<InputField>();
    EXPECT_EQ(field->display_text(), "•••");
    EXPECT_EQ(field->characterLimit, 12);
    field->type("d");
    EXPECT_EQ(field->text, "abcd") << "the caret starts at the end of a loaded text";
    auto* slider = world.find_path("/Canvas/Regler")->get_component<Slider>();
    // The file asks for 4.6 on a range of 1 to 10 with whole numbers, so loading has to round it
    // to 5, as set_value() does.
    EXPECT_EQ(slider->value, 5.0f);

    ui().queue_click(world.find_path("/Canvas/Zone"));
    step();
    EXPECT_EQ(counter->bumps, 3);

    // A copied button calls into the copied subtree, and outside it as before.
    GameObject* copy = world.instantiate(*world.find_path("/Canvas"));
    auto* copied = copy->find_child("Ok")->get_component<Button>();
    ASSERT_EQ(copied->onClick.calls.size(), 2u);
    // The target stands outside the copied canvas, so the copy's call still points at the original
    // object and both buttons raise the same counter.
    EXPECT_EQ(copied->onClick.calls[0].object.get(), world.find_path("/Target"));
}

TEST_F(UiTest, BadOnClickEntriesNameFileObjectAndFieldAndTheRestLoads) {
    struct Case {
        const char* entries;
        const char* expected;
    };
    // One fault per row. The first row checks the whole message with file, object and component,
    // the others just the part from the field on. In the second row a valid entry comes first, so
    // the index in the message has to be 1, counted from 0.
    const Case cases[] = {
        {R"([{"object": "/Target", "call": "Counter.Nope"}])",
         R"(scenes/Ui.json: object "/Canvas/Ok", component Button, field "onClick[0].call": Counter has no operation "Nope")"},
        {R"([{"object": "/Target", "call": "Counter.Bump"}, {"object": "/Target", "call": "Zaehler.Bump"}])",
         R"(field "onClick[1].call": unknown component type "Zaehler")"},
        {R"([{"object": "/Target", "call": "Bump"}])", R"(field "onClick[0].call": expected "Type.Operation")"},
        {R"([{"object": "/Nowhere", "call": "Counter.Bump"}])", R"(field "onClick[0].object": no object at "/Nowhere")"},
        {R"([{"object": "/Target"}])", R"(field "onClick[0]": missing "call")"},
        {R"([{"call": "Counter.Bump"}])", R"(field "onClick[0]": missing "object")"},
        {R"([{"object": "/Target", "call": "Counter.Bump", "args": 1}])", R"(field "onClick[0].args": unknown field)"},
        {R"(["/Target"])", R"(field "onClick[0]": expected {"object")"},
        {R"("Counter.Bump")", R"(field "onClick": expected a list)"},
    };
    for (const Case& c : cases) {
        World w{registry()};
        // The capture belongs to the fixture and outlives the world of each round. Without
        // clearing it, the check for exactly one error would count those of earlier rows.
        logs.clear();
        // The entries under test go into the button's onClick. A second component on the same
        // object and another object after it show that a bad entry stops neither the rest of its
        // object nor the rest of the scene.
        std::string text = std::string(R"({"objects": [{"name": "Target", "components": [{"type": "Counter"}]},
            {"name": "Canvas", "children": [{"name": "Ok", "components": [{"type": "Button", "onClick": )") +
                           c.entries + R"(}, {"type": "Counter"}]}]}, {"name": "After"}]})";
        instantiate_scene(w, parse_scene_text(text, "scenes/Ui.json"));
        ASSERT_TRUE(logs.contains(c.expected)) << c.entries << " gave: "
                                               << (logs.lines().empty() ? "nothing" : logs.lines()[0].text);
        EXPECT_EQ(logs.count(LogLevel::error), 1u) << c.entries;
        ASSERT_NE(w.find_path("/After"), nullptr) << "later objects still load";
        GameObject* ok = w.find_path("/Canvas/Ok");
        ASSERT_NE(ok->get_component<Button>(), nullptr);
        ASSERT_NE(ok->get_component<Counter>(), nullptr) << "later components still load";

        // The click runs what is valid and warns about the rest, never crashing.
        w.ui().queue_click(ok);
        w.step(1.0 / 72);
    }
}

// The pointer's hit rule ---------------------------------------------------------------------------
//
// The pointer ray starts at the origin and looks along +z (a camera there, its near plane at the
// origin) unless a case says otherwise. Objects are scene-file text; a world-space button is 1 m
// square (100 canvas units at scale 0.01), a wall a drawn box 4 x 4 x 0.2 m.

std::string xyz(glm::vec3 v) {
    // std::to_string writes plain decimals with six places, 0.08 as 0.080000, which are valid JSON
    // numbers. Infinity and NaN would not be, so positions must be finite.
    return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]";
}
// An object at `at` with `components` (and more fields or children after them in `more`).
std::string object(const std::string& name, glm::vec3 at, const std::string& components,
                   const std::string& more = "") {
    // The text is pasted in as it is: the components must be finished JSON entries, and anything
    // in `more` has to begin with its own comma, as in `, "scale": [4, 4, 0.2]`.
    return R"({"name": ")" + name + R"(", "position": )" + xyz(at) + R"(, "components": [)" + components + "]" +
           more + "}";
}
// A world-space canvas at `at`, scale 0.01, with `components` beside its Canvas.
std::string world_canvas(const std::string& name, glm::vec3 at, const std::string& components = "",
                         const std::string& more = "", const std::string& canvas_fields = "") {
    // The extra canvas fields bring their own leading comma too, while further components are
    // joined with a comma here, and only if there are some, because JSON allows no comma before
    // the closing bracket.
    return object(name, at,
                  R"({"type": "Canvas", "renderMode": "WorldSpace")" + canvas_fields + "}" +
                      (components.empty() ? "" : ", " + components),
                  R"(, "scale": [0.01, 0.01, 0.01])" + more);
}
const std::string kButton = R"({"type": "Button", "size": [100, 100]})";
// The button sits at the middle of its canvas, so it reaches 0.5 m to each side of `at`, and its
// path is the canvas name followed by "/Knopf".
std::string world_button(const std::string& canvas, glm::vec3 at, const std::string& canvas_fields = "") {
    return world_canvas(canvas, at, "", R"(, "children": [{"name": "Knopf", "components": [)" + kButton + "]}]",
                        canvas_fields);
}
// The box is centred on `at`, so its front face lies 0.1 m nearer: a wall at z = 3 is met at 2.9.
// It reaches 2 m to each side, so one moved to x = 5 covers 3 to 7 and leaves the ray along z
// free.
std::string wall(glm::vec3 at, const std::string& renderer_fields = "") {
    return object("Wand", at, R"({"type": "MeshRenderer", "mesh": "box")" + renderer_fields + "}",
                  R"(, "scale": [4, 4, 0.2])");
}
// A screen-space canvas (1280 x 720 units) with a 200-unit square in its middle.
std::string overlay(const std::string& component) {
    // The canvas names no render mode and relies on the default being the screen overlay. The
    // square covers 540 to 740 across and 260 to 460 down, so a pointer at (640, 360) is on it and
    // one at (100, 100) is not.
    return R"({"name": "HUD", "components": [{"type": "Canvas"}], "children": [)" +
           object("Feld", {640, 360, 0}, component) + "]}";
}

struct HitRuleTest : UiTest {
    // What the pointer at `screen` with the ray (origin, direction) takes among `objects`, as a
    // path ("" for nothing); the scene's drawn meshes block the ray.
    std::string hit(const std::string& objects, glm::vec3 direction = glm::vec3(0, 0, 1),
                    glm::vec2 screen = glm::vec2(100, 100),
                    float max_distance = std::numeric_limits<float>::infinity()) {
        // Lives for this call only. The canvas pointers and the blocker below refer to it, so the
        // result is returned as a path string and not as an object pointer.
        World w{registry()};
        instantiate_scene(w, parse_scene_text(R"({"objects": [)" + objects + "]}", "scenes/Hit.json"));
        EXPECT_TRUE(logs.lines().empty()) << logs.lines()[0].text;
        std::vector<Canvas*> canvases;
        ui_canvases(w, canvases);
        Ray ray;
        // Some rows give a direction that is not of unit length, such as {0.08, 0, 1}. Normalizing
        // it makes distances along the ray metres, so they can be compared with the far limit and
        // with the surfaces.
        ray.direction = glm::normalize(direction);
        UiPointer pointer;
        pointer.screen = screen;
        pointer.ray = &ray;
        pointer.max_distance = max_distance;
        pointer.blocker = [&w](const Ray& r, float max) { return drawn_surface_distance(w, r, max); };
        // Two steps: ui_hit() gives the graphic on top, and ui_pointer_target() gives the object
        // that receives the pointer, so a label leads to its button. A panel without a control
        // leads to nothing, so an empty result means either that nothing was hit or that such a
        // panel took the pointer.
        GameObject* target = ui_pointer_target(ui_hit(canvases, pointer));
        return target ? target->path() : "";
    }
};

// Overlays come first, before any world-space canvas or wall. Among world-space canvases the
// sorting order outranks distance: a canvas at 6 m with order 1 beats one at 3 m with order 0.
// With equal orders the nearer wins, whatever their order in the scene. Drawn meshes then hide
// what lies behind them.
TEST_F(HitRuleTest, TheNearestOfWorldSpaceUiAndDrawnMeshesTakesThePointerAndOverlaysLieOverAll) {
    const std::string sign = world_button("Schild", {0, 0, 5});
    const std::string box = R"({"type": "MeshRenderer", "mesh": "box"})";
    // At the canvas scale of 0.01 this panel is 3 m wide and covers a 1 m button completely, so
    // the pointer cannot slip past its edge.
    const std::string panel = R"({"type": "Image", "size": [300, 300]})";
    const std::string clear_panel = R"({"type": "Image", "size": [300, 300], "raycastTarget": false})";
    const std::string hud_button = overlay(R"({"type": "Button", "size": [200, 200]})");
    const std::string labelled = world_canvas(
        "Schild", {0, 0, 5}, "",
        R"(, "children": [{"name": "Knopf", "components": [)" + kButton + R"(], "children": [{"name": "Text",
            "components": [{"type": "Text", "text": "Ja", "size": [80, 40]}]}]}])");
    struct Case {
        const char* what;
        std::string objects;
        std::string expected;
        glm::vec3 direction{0, 0, 1};
        glm::vec2 screen{100, 100};
    };
    // In the slanted row the ray reaches the sign's plane at x = 0.08 * 5 = 0.4, inside the half
    // width of 0.5. In the row on a wall's face the wall stands at 5.1 with its front at 5.0,
    // exactly the sign's plane, and the sign has to win that tie.
    const Case cases[] = {
        {"in front", sign, "/Schild/Knopf"},
        {"beside the ray", world_button("Schild", {2, 0, 5}), ""},
        {"seen at a slant, hit on its plane", sign, "/Schild/Knopf", {0.08f, 0, 1}},
        {"behind a wall", sign + ", " + wall({0, 0, 3}), ""},
        {"a wall beside the ray", sign + ", " + wall({5, 0, 3}), "/Schild/Knopf"},
        {"a wall behind the sign", sign + ", " + wall({0, 0, 7}), "/Schild/Knopf"},
        {"on a wall's face", sign + ", " + wall({0, 0, 5.1f}), "/Schild/Knopf"},
        {"behind an inactive wall", sign + R"(, {"name": "Aus", "active": false, "children": [)" + wall({0, 0, 3}) + "]}",
         "/Schild/Knopf"},
        {"behind a wall whose renderer is off", sign + ", " + wall({0, 0, 3}, R"(, "enabled": false)"), "/Schild/Knopf"},
        {"from inside a closed mesh (the player's own body)",
         sign + ", " + object("Koerper", {0, 0, 0}, R"({"type": "MeshRenderer", "mesh": "capsule"})"), "/Schild/Knopf"},
        {"behind a quad seen from its back",
         sign + ", " + object("Scheibe", {0, 0, 3}, R"({"type": "MeshRenderer", "mesh": "quad"})",
                              R"(, "rotation": [0, 180, 0], "scale": [3, 3, 1])"),
         ""},
        {"behind the camera", world_button("Schild", {0, 0, -5}), ""},
        {"behind the camera, looking away", sign, "", {0, 0, -1}},
        {"edge-on", sign + ", " + world_button("Quer", {0, 0, 3}).insert(1, R"("rotation": [0, 90, 0], )"),
         "/Schild/Knopf"},
        {"two canvases, the near one first in the scene",
         world_button("Nah", {0, 0, 3}) + ", " + world_button("Fern", {0, 0, 6}), "/Nah/Knopf"},
        {"two canvases, the near one last in the scene",
         world_button("Fern", {0, 0, 6}) + ", " + world_button("Nah", {0, 0, 3}), "/Nah/Knopf"},
        {"two canvases, a wall between them",
         world_button("Fern", {0, 0, 6}) + ", " + wall({0, 0, 4}) + ", " + world_button("Nah", {0, 0, 3}),
         "/Nah/Knopf"},
        {"two canvases, the near one behind a wall",
         world_button("Fern", {0, 0, 9}) + ", " + wall({0, 0, 2}) + ", " + world_button("Nah", {0, 0, 3}), ""},
        {"the far canvas sorted over the near one",
         world_button("Fern", {0, 0, 6}, R"(, "sortingOrder": 1)") + ", " + world_button("Nah", {0, 0, 3}),
         "/Fern/Knopf"},
        {"a panel without a control in front takes the pointer", sign + ", " + world_canvas("Tafel", {0, 0, 3}, panel),
         ""},
        {"a panel that is no raycast target lets it through",
         sign + ", " + world_canvas("Tafel", {0, 0, 3}, clear_panel), "/Schild/Knopf"},
        {"the label on a button gives the button", labelled, "/Schild/Knopf"},
        {"a button drawn over its canvas's panel",
         world_canvas("Tafel", {0, 0, 5}, panel, R"(, "children": [{"name": "Knopf", "components": [)" + kButton + "]}]"),
         "/Tafel/Knopf"},
        {"a panel drawn over a button of its canvas",
         world_canvas("Tafel", {0, 0, 5}, "",
                      R"(, "children": [{"name": "Knopf", "components": [)" + kButton +
                          R"(]}, {"name": "Decke", "components": [)" + panel + "]}]"),
         ""},
        {"overlay over world", sign + ", " + hud_button, "/HUD/Feld", {0, 0, 1}, {640, 360}},
        {"overlay beside the pointer", sign + ", " + hud_button, "/Schild/Knopf", {0, 0, 1}, {100, 100}},
        {"an overlay panel without a control over world",
         sign + ", " + overlay(R"({"type": "Image", "size": [200, 200]})"), "", {0, 0, 1}, {640, 360}},
        {"an overlay button over a wall", wall({0, 0, 3}) + ", " + hud_button, "/HUD/Feld", {0, 0, 1}, {640, 360}},
        {"a wall's box, closed, in front", sign + ", " + object("Kiste", {0, 0, 2}, box), ""},
    };
    for (const Case& c : cases) {
        logs.clear();
        EXPECT_EQ(hit(c.objects, c.direction, c.screen), c.expected) << c.what;
    }
    // Beyond the far plane nothing is drawn, so nothing takes the pointer there.
    EXPECT_EQ(hit(sign, {0, 0, 1}, {100, 100}, 4.0f), "") << "beyond the far plane";
    // The sign stands 5 m away: a limit of 4 leaves it out, a limit of 6 takes it in.
    EXPECT_EQ(hit(sign, {0, 0, 1}, {100, 100}, 6.0f), "/Schild/Knopf");
}

TEST_F(UiTest, TheHitRuleTakesAnyBlockerAndAWorldRayOnlyWithACamera) {
    GameObject* canvas = world.create_object("Schild");
    canvas->add_component<Canvas>()->renderMode = CanvasRenderMode::WorldSpace;
    canvas->set_position({0, 0, 5});
    canvas->set_local_scale(glm::vec3(0.01f));
    auto* button = make<Button>("Knopf", canvas);
    button->size = {100, 100};
    std::vector<Canvas*> canvases;
    ui_canvases(world, canvases);
    ASSERT_EQ(canvases.size(), 1u);
    Ray ray; // from the origin along +z
    UiPointer pointer;
    EXPECT_EQ(ui_hit(canvases, pointer), nullptr) << "without a ray (no camera) world-space UI takes nothing";
    pointer.ray = &ray;
    EXPECT_EQ(ui_hit(canvases, pointer), button) << "without a blocker";
    // Starts negative, so the check further down also shows that the blocker was really asked.
    float asked = -1;
    pointer.blocker = [&](const Ray&, float max) {
        asked = max;
        return 4.9f;
    };
    EXPECT_EQ(ui_hit(canvases, pointer), nullptr) << "a surface 10 cm in front hides it";
    EXPECT_NEAR(asked, 5.0f, 0.01f) << "the blocker is asked only as far as the farthest element";
    // One millimetre in front of the button no longer hides it, while the 10 cm above did. Some
    // tolerance between the two is needed because a label lying on a wall has practically the same
    // distance as the wall.
    pointer.blocker = [](const Ray&, float) { return 5.0f - 0.001f; };
    EXPECT_EQ(ui_hit(canvases, pointer), button) << "a label flush on a face wins over it";
    // The pointer holds the address of this ray, so changing the origin is enough for the next
    // call. At x = 0.6 the ray passes the button's edge at 0.5.
    ray.origin = {0.6f, 0, 0};
    EXPECT_EQ(ui_hit(canvases, pointer), nullptr) << "outside its rectangle";
    // The ray starts at z = 1 and the button stands at z = 5, so the distance is 4. A miss is
    // reported as a negative number, which is what the next check expects when the limit is 3.5.
    EXPECT_NEAR(ray_to_graphic(Ray{{0.4f, 0.4f, 1}, {0, 0, 1}}, *button, 100), 4.0f, 1e-4f);
    EXPECT_LT(ray_to_graphic(Ray{{0.4f, 0.4f, 1}, {0, 0, 1}}, *button, 3.5f), 0) << "beyond max_distance";
    EXPECT_EQ(ui_pointer_target(nullptr), nullptr);
}

TEST_F(UiTest, DrawnSurfacesBlockAsTheyAreDrawn) {
    auto box = [&](const char* name, glm::vec3 at, glm::vec3 scale, PrimitiveMesh mesh = PrimitiveMesh::Box) {
        GameObject* o = world.create_object(name);
        o->set_position(at);
        o->set_local_scale(scale);
        // The mesh measures 1 m before scaling and is centred on its object, so a scale of 2 puts
        // the front of the box at z = 10 at a distance of 9.
        o->add_component<MeshRenderer>()->mesh = mesh;
        return o;
    };
    const Ray ray; // from the origin along +z
    const float inf = std::numeric_limits<float>::infinity();
    // Infinity stands for "nothing met", also when a surface exists but lies beyond the limit, as
    // with the limit of 8 below.
    EXPECT_EQ(drawn_surface_distance(world, ray, inf), inf);
    GameObject* far = box("Fern", {0, 0, 10}, {2, 2, 2});
    EXPECT_NEAR(drawn_surface_distance(world, ray, inf), 9.0f, 1e-4f) << "the box's front face";
    EXPECT_EQ(drawn_surface_distance(world, ray, 8.0f), inf) << "not within max_distance";
    GameObject* sphere = box("Kugel", {0, 0, 5}, {2, 2, 2}, PrimitiveMesh::Sphere);
    EXPECT_NEAR(drawn_surface_distance(world, ray, inf), 4.0f, 0.01f) << "the sphere's near side";
    // A negative scale on one axis turns the winding of the triangles round. A test for front
    // faces that ignored this would skip the near side and report the far one, at about 6 instead
    // of 4.
    sphere->set_local_scale({-2, 2, 2});
    EXPECT_NEAR(drawn_surface_distance(world, ray, inf), 4.0f, 0.01f) << "mirrored: still its outside";
    sphere->get_component<MeshRenderer>()->set_enabled(false);
    EXPECT_NEAR(drawn_surface_distance(world, ray, inf), 9.0f, 1e-4f) << "a renderer switched off draws nothing";
    // The faces lie 1.5 m from the origin, so the ray starts inside and meets just an inner side.
    // Inner sides are not drawn, so the box behind it at 9 is still the answer.
    GameObject* around = box("Huelle", {0, 0, 0}, {3, 3, 3});
    EXPECT_NEAR(drawn_surface_distance(world, ray, inf), 9.0f, 1e-4f) << "a box around the eye shows nothing of itself";
    around->set_active(false);
    GameObject* plane = box("Boden", {0, 0, 2}, {1, 1, 1}, PrimitiveMesh::Plane);
    plane->set_local_euler_angles({90, 0, 0}); // stands up across the ray
    EXPECT_NEAR(drawn_surface_distance(world, ray, inf), 2.0f, 1e-4f) << "a plane shows both sides";
    // Turned the other way the plane shows the ray its opposite side, and the distance must stay
    // 2.
    plane->set_local_euler_angles({-90, 0, 0});
    EXPECT_NEAR(drawn_surface_distance(world, ray, inf), 2.0f, 1e-4f);
    plane->set_active(false);
    // The box now covers y from 2 to 4 while the ray runs along y = 0. The sphere's renderer and
    // the other two objects are already switched off, so nothing else can be met.
    far->set_position({0, 3, 10});
    EXPECT_EQ(drawn_surface_distance(world, ray, inf), inf) << "beside the ray";
}

TEST_F(UiTest, CanvasesAreListedInDrawingOrderWorldSpaceUnderTheScreen) {
    auto canvas = [&](const char* name, CanvasRenderMode mode, int order = 0) {
        auto* c = make<Canvas>(name);
        c->renderMode = mode;
        c->sortingOrder = order;
        return c;
    };
    Canvas* hud = canvas("HUD", CanvasRenderMode::ScreenSpaceOverlay, 0);
    Canvas* top = canvas("Oben", CanvasRenderMode::WorldSpace, 1);
    Canvas* near = canvas("Nah", CanvasRenderMode::WorldSpace);
    Canvas* far = canvas("Fern", CanvasRenderMode::WorldSpace);
    Canvas* off = canvas("Aus", CanvasRenderMode::WorldSpace);
    off->set_enabled(false);
    make<Canvas>("Innen", &near->game_object()); // nested: belongs to its parent's
    std::vector<Canvas*> list;
    ui_canvases(world, list);
    // Later in the list means drawn later and so on top. The screen canvas comes last although its
    // order is 0 and it was made first. Among the world-space ones the order 0 pair keeps its
    // scene order and order 1 follows. The disabled canvas and the nested one are left out.
    EXPECT_EQ(list, (std::vector<Canvas*>{near, far, top, hud}));
}


} // namespace
} // namespace cw
