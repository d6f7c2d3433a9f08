// The UI model: canvases, text labels, images with fill, buttons, input fields, sliders,
// per-object event-trigger lists, the current selection and each control's up/down neighbours,
// and the pointer's hit rule (which element a pointer is over, screen-space and world-space).
// Drawing comes from the front end; this is what the components read and write.
//
// UI elements are placed by their objects' poses like any other object; `size` is the element's
// width and height in canvas units (pixels on a screen-space canvas).
#pragma once

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "core/component.h"
#include "core/event.h"
#include "core/game_object.h"
#include "core/world.h"

namespace cw {

class TypeRegistry;

using Color = glm::vec4; // r, g, b, a in 0..1
struct Ray; // rendering.h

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
// Pointer hit testing -----------------------------------------------------------------------------
//
// Which UI element a pointer is over (the desktop's mouse, or its cross while captured). One rule,
// made to agree with what the player sees:
// - Screen-space canvases (overlay and camera mode) lie over everything: the topmost raycast
//   target among them under the pointer wins, the last one drawn.
// - Else the ray from the rendering camera through the pointer meets the raycast targets of the
//   world-space canvases in their own planes, within their rectangles, in front of the camera
//   (from the near plane on, up to the far plane). A canvas behind the camera never takes it.
// - The scene's surfaces hide what is behind them: an element farther along the ray than the
//   nearest blocking surface is out of reach (ui_surface_tolerance lets a label flush on a face
//   win over the face, as the drawing pulls it towards the camera).
// - Of the world-space canvases left, a higher sortingOrder wins (it is drawn over the others),
//   then the nearest along the ray; at the same distance the one drawn later. Within one canvas
//   the element drawn last (hierarchy order) wins, as it is painted over the others. (The desktop
//   paints world-space canvases in ui_canvases' order, testing them against the scene's depth but
//   not against each other: where two overlap at different depths and the farther comes later,
//   the picture shows it over the nearer one while the pointer takes the nearer one.)
// A raycast target without a control still takes the hit: a panel stops the pointer reaching
// what lies behind it (ui_pointer_target then gives nothing).

// The nearest surface along `ray` that hides world-space UI behind it, up to `max_distance`
// metres along the ray; infinity when there is none within it.
using RayBlocker = std::function<float(const Ray& ray, float max_distance)>;

// How far in front of a blocking surface (metres along the ray) an element still wins over it:
// 2 mm, and one part in a thousand of its distance for the float error of far-away poses.
float ui_surface_tolerance(float distance);

struct UiPointer {
    glm::vec2 screen{0.0f};  // on screen-space canvases: canvas units, origin bottom left
    const Ray* ray = nullptr; // from the camera through the pointer, origin on the near plane;
                              // nullptr without a camera (world-space UI is not drawn then)
    float max_distance = std::numeric_limits<float>::infinity(); // along the ray: the far plane
    RayBlocker blocker;       // what hides world-space UI; empty: nothing does
};

// The top-level enabled canvases on active objects in the order they are drawn, bottom first:
// the world-space ones, then the others, each by sortingOrder and in scene order within the same
// order. A canvas inside another one belongs to its parent's.
void ui_canvases(World& world, std::vector<Canvas*>& out);

// The raycast target (an enabled Graphic with raycastTarget on an active object) that the pointer
// is over among `canvases` (ui_canvases' list, or any list in that order), by the rule above;
// nullptr when there is none.
const Graphic* ui_hit(const std::vector<Canvas*>& canvases, const UiPointer& pointer);

// The object that takes pointer events for a hit: the hit's object or its nearest ancestor with
// a control (Selectable) or an EventTrigger, up to its canvas; nullptr when there is none.
GameObject* ui_pointer_target(const Graphic* hit);

// Where `ray` meets the rectangle of `g` (its size, centred on its object, in the object's x-y
// plane), in metres along the ray from its origin, within 0..max_distance; negative when it
// does not.
float ray_to_graphic(const Ray& ray, const Graphic& g, float max_distance);

// The nearest drawn surface along `ray`, up to `max_distance` (infinity when none is nearer):
// every enabled MeshRenderer on an active object, its mesh's full triangles posed by the object,
// as the desktop's 3D pass draws them into the depth buffer that hides world-space UI. Closed
// meshes (box, sphere, cylinder, capsule, single-sided models) count from outside only (their
// back faces are not drawn: from inside a box nothing of it shows); planes and quads from both
// sides.
// The blocker for UiPointer, chosen over the physics ray cast because it agrees with the picture:
// colliders would let the pointer through drawn walls that have none (the district's buildings,
// the pizzeria front with its sign) and stop it at colliders nothing draws (the mall's bounds).
float drawn_surface_distance(World& world, const Ray& ray, float max_distance);

} // namespace cw
