// Input bindings and button chords: bindings follow their component (enabled, disabled, inactive,
// destroyed, enabled again) and survive handlers that switch their own component during the raise;
// chords keep each button's flag and press time and apply the window rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/world.h"
#include "engine/input/button_chord.h"
#include "engine/input/input_actions.h"
#include "engine/input/input_bindings.h"

namespace cw {
namespace {

constexpr double kDt = 0.1;

// Hears presses and releases of `button` while it is live; `on_press` reacts inside the raise.
class BindProbe : public Component {
public:
    InputActionRef button;
    int presses = 0, releases = 0;
    bool off_in_on_enable = false; // the hooks switch their own component back
    bool on_in_on_disable = false;
    std::function<void(BindProbe&)> on_press;

    void Pressed(const CallbackContext&) {
        ++presses;
        if (on_press) on_press(*this);
    }
    void Released(const CallbackContext&) { ++releases; }

protected:
    void on_enable() override {
        if (off_in_on_enable) set_enabled(false);
    }
    void on_disable() override {
        if (on_in_on_disable) on_in_on_disable = false, set_enabled(true);
    }

private:
    InputBindings input_{*this, {{button, &InputAction::started, &BindProbe::Pressed},
                                 {button, &InputAction::canceled, &BindProbe::Released}}};
};

// The same handler, connected by hand from the first frame and kept while disabled.
class HandProbe : public Component {
public:
    InputActionRef button;
    int presses = 0;
    void Pressed(const CallbackContext&) { ++presses; }
    void connect() { input_.connect(); }

protected:
    void on_start() override { input_.connect(); }

private:
    InputBindings input_{*this, {{button, &InputAction::started, &HandProbe::Pressed}}, InputBindings::Mode::by_hand};
};

struct BindingTest : ::testing::Test {
    World world;
    InputAction* action = nullptr;
    InputAction* other = nullptr;

    void SetUp() override {
        world.clock().set_fixed_frame_time(kDt);
        action = &world.actions().add("B", ActionType::button);
        other = &world.actions().add("O", ActionType::button);
    }
    // A probe on `action`, made on an inactive object so that it goes live with the reference set.
    template <class T = BindProbe>
    T* probe(const std::string& name = "P") {
        GameObject* o = world.create_object(name);
        o->set_active(false);
        T* p = o->add_component<T>();
        p->button = {"B", action};
        o->set_active(true);
        return p;
    }
    void set(bool down) {
        action->set_override({down ? 1.0f : 0.0f, 0, 0, 0});
        world.step(kDt);
    }
    void click() {
        set(true);
        set(false);
    }
    size_t listeners() const { return action->started.size() + action->canceled.size(); }
};

TEST_F(BindingTest, BindingsFollowTheirComponent) {
    struct Case {
        const char* name;
        std::function<void(World&, BindProbe&)> act;
        bool listening;
    };
    const Case cases[] = {
        {"enabled", [](World&, BindProbe&) {}, true},
        {"disabled", [](World&, BindProbe& p) { p.set_enabled(false); }, false},
        {"enabled again, twice",
         [](World&, BindProbe& p) {
             for (int i = 0; i < 2; ++i) p.set_enabled(false), p.set_enabled(true);
             p.set_enabled(true);
         },
         true},
        {"object inactive", [](World&, BindProbe& p) { p.game_object().set_active(false); }, false},
        {"object inactive and active again",
         [](World&, BindProbe& p) { p.game_object().set_active(false), p.game_object().set_active(true); }, true},
        {"destroyed", [](World& w, BindProbe& p) { w.destroy(&p), w.step(kDt); }, false},
        {"object destroyed at once", [](World& w, BindProbe& p) { w.destroy_immediate(&p.game_object()); }, false},
        {"on_enable turns it off",
         [](World&, BindProbe& p) { p.off_in_on_enable = true, p.set_enabled(false), p.set_enabled(true); }, false},
        {"on_disable turns it on", [](World&, BindProbe& p) { p.on_in_on_disable = true, p.set_enabled(false); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BindProbe* p = probe();
        Handle<BindProbe> handle(p);
        ObjectRef object(&p->game_object());
        c.act(world, *p);
        EXPECT_EQ(listeners(), c.listening ? 2u : 0u);
        click();
        if (BindProbe* q = handle.get()) {
            EXPECT_EQ(q->presses, c.listening ? 1 : 0);
            EXPECT_EQ(q->releases, c.listening ? 1 : 0);
        }
        world.destroy_immediate(object.get());
        EXPECT_EQ(listeners(), 0u);
    }
}

TEST_F(BindingTest, AHandlerThatSwitchesItsOwnComponentDuringTheRaise) {
    // A is first on the event, B after it; A's reaction runs in the raise of the first press.
    struct Case {
        const char* name;
        std::function<void(World&, BindProbe&)> react;
        int a_presses_after_three; // A's presses after three clicks
        size_t listeners_after;    // on started and canceled, A's and B's
    };
    const Case cases[] = {
        {"disables itself", [](World&, BindProbe& a) { a.set_enabled(false); }, 1, 2},
        {"disables and enables itself",
         [](World&, BindProbe& a) { a.set_enabled(false), a.set_enabled(true); }, 3, 4},
        {"deactivates its object", [](World&, BindProbe& a) { a.game_object().set_active(false); }, 1, 2},
        {"destroys its object at once", [](World& w, BindProbe& a) { w.destroy_immediate(&a.game_object()); }, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BindProbe* a = probe("A");
        BindProbe* b = probe("B");
        int a_presses = 0;
        a->on_press = [&](BindProbe& self) {
            if (a_presses++ == 0) c.react(world, self);
        };
        ObjectRef a_object(&a->game_object());
        for (int i = 0; i < 3; ++i) click();
        EXPECT_EQ(a_presses, c.a_presses_after_three);
        EXPECT_EQ(b->presses, 3) << "B was present when the raise began, and stays";
        EXPECT_EQ(listeners(), c.listeners_after) << "no doubled listener";
        world.destroy_immediate(a_object.get());
        world.destroy_immediate(&b->game_object());
        world.step(kDt);
        EXPECT_EQ(listeners(), 0u);
    }
}

TEST_F(BindingTest, BindingsLeaveTheActionTheyConnectedTo) {
    BindProbe* p = probe();
    p->button = {"O", other}; // the reference changes while connected
    p->set_enabled(false);
    EXPECT_EQ(listeners(), 0u);
    EXPECT_EQ(other->started.size(), 0u);
    p->set_enabled(true);
    EXPECT_EQ(other->started.size(), 1u) << "the reference is read when the bindings connect";

    p->button = {};
    p->set_enabled(false);
    p->set_enabled(true); // an unset reference connects nothing
    EXPECT_EQ(other->started.size() + listeners(), 0u);
}

TEST_F(BindingTest, ByHandBindingsListenWhileDisabledAndGoWithTheComponent) {
    HandProbe* p = probe<HandProbe>();
    EXPECT_EQ(action->started.size(), 0u) << "not before the component connects them";
    world.step(kDt);
    p->connect(); // connected already
    EXPECT_EQ(action->started.size(), 1u);
    p->set_enabled(false);
    click();
    EXPECT_EQ(p->presses, 1);
    world.destroy(&p->game_object());
    world.step(kDt); // freed at the end of the frame: the bindings' own end disconnects them
    EXPECT_EQ(action->started.size(), 0u);
    click();
}

// Chords ------------------------------------------------------------------------------------------

TEST(ChordRule, BothHeldAndLatestPressesWithinTheWindow) {
    struct Case {
        bool first, second;
        double t1, t2, window;
        bool fires;
    };
    const Case cases[] = {
        {true, true, 10.0, 10.5, 0.5, true},   // exactly the window
        {true, true, 10.5, 10.0, 0.5, true},   // either order
        {true, true, 10.0, 10.6, 0.5, false},
        {true, true, 10.0, 10.0, 0.5, true},   // one frame
        {true, true, 10.0, 12.0, 0.5, false},  // one button held two seconds
        {true, false, 10.0, 10.0, 0.5, false},
        {false, true, 10.0, 10.0, 0.5, false},
        {true, true, 10.0, 10.6, 0.6f, true},  // a scene's own window, as a float
        {true, true, 10.0, 10.0, 0.0, true},
        // 36 frames of 1/72 s, as the clock computes frame times.
        {true, true, 720 * (1.0 / 72), 756 * (1.0 / 72), 0.5f, true},
        {true, true, 720 * (1.0 / 72), 757 * (1.0 / 72), 0.5f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chord_fires(c.first, c.second, c.t1, c.t2, c.window), c.fires)
            << c.first << c.second << " " << c.t1 << " " << c.t2 << " " << c.window;
}

// Two timed buttons G and P; each press writes "G+" (the chord fires within the window) or "G-".
class TimedChordProbe : public Component {
public:
    InputActionRef G, P;
    bool gHeld = false, pHeld = false;
    double gTime = 0, pTime = 0;
    float window = 0.5f;
    std::string heard;

    void Pressed(int button) { heard += std::string(button == 0 ? "G" : "P") + (chord_.within(window) ? "+ " : "- "); }

private:
    ButtonChord chord_{*this, {{G, gHeld, &gTime}, {P, pHeld, &pTime}}, &TimedChordProbe::Pressed};
};

// Three untimed buttons; a press writes "all" when all three are held.
class UntimedChordProbe : public Component {
public:
    InputActionRef A, B, C;
    bool a = false, b = false, c = false;
    int fired = 0;

    void Check() { fired += chord_.all_held() ? 1 : 0; }

private:
    ButtonChord chord_{*this, {{A, a}, {B, b}, {C, c}}, &UntimedChordProbe::Check};
};

struct ChordHelperTest : ::testing::Test {
    World world;
    void SetUp() override {
        world.clock().set_fixed_frame_time(kDt);
        for (const char* name : {"G", "P", "A", "B", "C"}) world.actions().add(name, ActionType::button);
    }
    template <class T>
    T* make(std::initializer_list<InputActionRef T::*> refs, std::initializer_list<const char*> names) {
        GameObject* o = world.create_object("Chord");
        o->set_active(false);
        T* c = o->add_component<T>();
        auto name = names.begin();
        for (InputActionRef T::*ref : refs) c->*ref = {*name, world.actions().find(*name)}, ++name;
        o->set_active(true);
        return c;
    }
    // One frame of 0.1 s per entry; an entry is a list of "X+" (press) and "X-" (release).
    void play(const std::vector<std::string>& frames) {
        for (const std::string& f : frames) {
            for (size_t i = 0; i + 1 < f.size(); i += 2)
                world.actions().find(std::string(1, f[i]))->set_override({f[i + 1] == '+' ? 1.0f : 0.0f, 0, 0, 0});
            world.step(kDt);
        }
    }
};

TEST_F(ChordHelperTest, TimedChordFiresForPressesWithinTheWindow) {
    struct Case {
        const char* name;
        std::vector<std::string> frames;
        const char* heard;
    };
    const std::string _;
    const Case cases[] = {
        {"in time", {"G+", _, _, _, _, "P+"}, "G- P+ "},
        {"too late", {"G+", _, _, _, _, _, "P+"}, "G- P- "},
        {"either order", {"P+", _, _, _, _, "G+"}, "P- G+ "},
        {"one frame", {"G+P+"}, "G- P+ "},
        {"released first", {"G+", "G-", "P+"}, "G- P- "},
        {"pressed again while the other is held", {"G+", _, _, _, _, _, _, "P+", "G-", "G+"}, "G- P- G+ "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* p = make<TimedChordProbe>({&TimedChordProbe::G, &TimedChordProbe::P}, {"G", "P"});
        play(c.frames);
        EXPECT_EQ(p->heard, c.heard);
        world.destroy_immediate(&p->game_object());
        play({"G-P-"});
    }
}

TEST_F(ChordHelperTest, AReleaseClearsTheFlagAndKeepsThePressTime) {
    auto* p = make<TimedChordProbe>({&TimedChordProbe::G, &TimedChordProbe::P}, {"G", "P"});
    play({"", "G+"});
    const double pressed = world.clock().time();
    EXPECT_TRUE(p->gHeld);
    EXPECT_DOUBLE_EQ(p->gTime, pressed);
    play({"G-", "", ""});
    EXPECT_FALSE(p->gHeld);
    EXPECT_DOUBLE_EQ(p->gTime, pressed);
    EXPECT_FALSE(p->pHeld);
    EXPECT_EQ(p->pTime, 0.0) << "never pressed";
}

TEST_F(ChordHelperTest, UntimedChordNeedsAllButtonsHeldAnyTimeApart) {
    auto* p = make<UntimedChordProbe>({&UntimedChordProbe::A, &UntimedChordProbe::B, &UntimedChordProbe::C},
                                      {"A", "B", "C"});
    std::vector<std::string> frames{"C+"};
    frames.resize(100);
    frames.push_back("A+");
    play(frames);
    EXPECT_EQ(p->fired, 0);
    play({"B+"});
    EXPECT_EQ(p->fired, 1);
    play({"B-", "B+", "A-", "A+"});
    EXPECT_EQ(p->fired, 3);
    p->set_enabled(false);
    play({"C-", "C+"});
    EXPECT_EQ(p->fired, 3);
    EXPECT_TRUE(p->c) << "a disabled chord hears neither the release nor the press";
}

} // namespace
} // namespace cw
