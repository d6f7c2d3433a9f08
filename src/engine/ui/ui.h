// The UI model: canvases, text labels, images with fill, buttons, input fields, sliders,
// per-object event-trigger lists, the current selection and each control's up/down neighbours.
// Drawing comes from the front end; this is what the components read and write.
//
// UI elements are placed by their objects' poses like any other object; `size` is the element's
// width and height in canvas units (pixels on a screen-space canvas).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "core/component.h"
#include "core/event.h"
#include "core/game_object.h"
#include "core/world.h"

namespace cw {

class TypeRegistry;

using Color = glm::vec4; // r, g, b, a in 0..1

struct PointerEvent {
    GameObject* target = nullptr;
    int button = 0;
    glm::vec2 position{0.0f};
};

// A call bound in the scene: `{"object": "/Path", "call": "Type.Operation"}`. The component of
// that type on that object runs the registered operation, as a button click does.
struct PersistentCall {
    ObjectRef object;
    std::string call; // "Type.Operation"
    // Runs the call; logs a warning when the object, component or operation is missing.
    void invoke(World& world) const;
};

// A UI event: calls bound in the scene, then listeners added by code.
class UiEvent {
public:
    std::vector<PersistentCall> calls;
    Event<> listeners;
    // Runs the calls, then the listeners. A call that fires this same event again while it runs
    // (a button whose click submits the selection, which is that button) would repeat without
    // end: the inner firing is skipped with a warning naming that call.
    void invoke(World& world);

private:
    static constexpr size_t kNotRunning = static_cast<size_t>(-1);
    size_t running_ = kNotRunning; // the call being made, calls.size() for the listeners
};

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Component {
public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
};

// Shared by the visible elements.
class Graphic : public Component {
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec2 size{100.0f, 30.0f};
    bool raycastTarget = true;
};

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class TextAlignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                           LowerLeft, LowerCenter, LowerRight };

class Text : public Graphic {
public:
    std::string text;
    std::string font = "DejaVuSans";
    FontStyle fontStyle = FontStyle::Normal;
    int fontSize = 14;
    TextAlignment alignment = TextAlignment::UpperLeft;
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image : public Graphic {
public:
    std::string sprite; // an image file under assets/, or empty for a plain rectangle
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;

    float fill_amount() const { return fillAmount; }
    void set_fill_amount(float amount); // clamped to 0..1

    float fillAmount = 1.0f; // kept in 0..1 by set_fill_amount and by the scene loader
};

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

// A control that can be selected and navigated with up and down.
class Selectable : public Graphic {
public:
    bool interactable = true;
    Handle<Selectable> selectOnUp;
    Handle<Selectable> selectOnDown;

    SelectionState state() const;
    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    bool is_selected() const;
    void select(); // becomes the current selection
    // Selectable if interactable, enabled and active.
    bool can_select() const { return interactable && is_active_and_enabled(); }

protected:
    void on_enable() override;
    void on_disable() override;
    void on_pointer_enter(const PointerEvent&) override { hovered_ = true; }
    void on_pointer_exit(const PointerEvent&) override { hovered_ = false, pressed_ = false; }
    void on_pointer_down(const PointerEvent&) override;
    void on_pointer_up(const PointerEvent&) override { pressed_ = false; }

private:
    bool hovered_ = false;
    bool pressed_ = false;
};

class Button : public Selectable {
public:
    UiEvent onClick;
    // As a click of the player: nothing unless interactable and active.
    void press();

protected:
    void on_pointer_click(const PointerEvent&) override { press(); }
};

class InputField : public Selectable {
public:
    std::string text;
    int characterLimit = 0; // 0: no limit
    enum class ContentType { Standard, Password } contentType = ContentType::Standard;
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    bool focused() const { return focused_; }
    void focus();   // selects the field and puts the caret at the end (if it can be selected)
    void unfocus(); // raises onEndEdit
    void set_text(std::string value); // raises onValueChanged when it changes
    // A message of the game's own in place of the text (a wrong-code notice): as set_text, but a
    // password field shows it in the clear until the player edits the field; from then on the
    // whole text is masked again. Whatever the field holds stays its text.
    void show_message(std::string message);
    // Typed text (UTF-8): printable characters are inserted at the caret, "\b" removes the whole
    // code point before it; control characters are ignored. `characterLimit` counts code points.
    // The backspace key of a frame reaches the focused field as "\b" (UiSystem::dispatch).
    void type(std::string_view utf8);
    // In bytes, on a character boundary.
    size_t caret() const;
    // What the field shows: the text, or for a password field one dot per character, unless a
    // message of the game's stands there unedited.
    std::string display_text() const;

protected:
    void on_disable() override;
    // A press focuses the field (after selecting it, as every selectable control does).
    void on_pointer_down(const PointerEvent& e) override;

private:
    bool focused_ = false;
    // Bytes after the caret: text assigned directly keeps the caret where it was from the end.
    size_t after_caret_ = 0;
    bool shown_in_clear_ = false; // a message stands there and the player has not edited it

};

class Slider : public Selectable {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    float value = 0.0f;
    Event<float> onValueChanged;
    void set_value(float v); // clamped to min..max, rounded for whole numbers
};

// Per-object event-trigger lists: pointer enter, exit and press (down), each a UI event.
class EventTrigger : public Component {
public:
    UiEvent pointerEnter, pointerExit, pointerDown, pointerUp, pointerClick;

protected:
    void on_pointer_enter(const PointerEvent&) override;
    void on_pointer_exit(const PointerEvent&) override;
    void on_pointer_down(const PointerEvent&) override;
    void on_pointer_up(const PointerEvent&) override;
    void on_pointer_click(const PointerEvent&) override;
};

// The event system: current selection, focus, pointer events queued by the front ends.
class UiSystem : public WorldService {
public:
    explicit UiSystem(World& world);
    int frame_order() const override { return 20; }
    bool goes_before_objects() const override { return false; }
    void frame_input() override;

    Selectable* selected() const { return selected_.get(); }
    // nullptr clears the selection; a control that is not active and enabled is not selected.
    // Selecting another control ends editing in the focused field.
    void set_selected(Selectable* s);
    InputField* focused_field() const { return focused_.get(); }
    // Focuses `f` (as InputField::focus) or, with nullptr, ends editing in the focused field.
    void set_focused(InputField* f);
    // Enabled, interactable controls on active objects in scene order (the roots depth-first,
    // parents before children). `out` is cleared first.
    void selectables(std::vector<Selectable*>& out) const;
    // Moves the selection along the current control's up/down neighbours; false (selection
    // unchanged) when nothing is selected or the neighbour is missing or cannot be selected.
    bool navigate_up();
    bool navigate_down();
    // The submit of a controller: presses the selected button, or focuses the selected field.
    void submit();

    // Queued for the next input phase: pointer enter, press, release and click on `target`
    // (a press also selects a selectable control), as a mouse click does. The pointer then stays
    // over `target`: a click elsewhere first sends it pointer exit, and a further click on it
    // sends no second enter.
    void queue_click(GameObject* target);
    void queue_pointer_enter(GameObject* target);
    void queue_pointer_exit(GameObject* target);
    void queue_focus(GameObject* target);

    // The input phase: delivers queued pointer events and the typed text to the focused field.
    void dispatch(const class Input& input);

private:
    struct Queued {
        enum Kind { click, enter, exit, focus } kind;
        ObjectRef target;
    };
    friend class InputField;
    // False (nothing delivered) when the target is gone or inactive.
    bool deliver(GameObject& target, void (*hook)(Component&, const PointerEvent&), const PointerEvent& e);
    void click(GameObject& target, const PointerEvent& e);
    void move_pointer_to(GameObject* target, const PointerEvent& e); // exit the old, enter the new

    World& world_;
    Handle<Selectable> selected_;
    Handle<InputField> focused_;
    ObjectRef hovered_; // the object the pointer is over since the last click or enter
    std::vector<Queued> queue_;
    std::vector<Queued> work_;
};

inline UiSystem& World::ui() { return service<UiSystem>(); }

// Registers the UI component types with their scene fields.
void register_ui(TypeRegistry& registry);

} // namespace cw
