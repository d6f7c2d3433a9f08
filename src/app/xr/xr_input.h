// The headset's controllers and head as the input actions' controls: one OpenXR action set with
// an action for each XR control that assets/input/actions.json names (buttons, sticks, the hand
// poses), suggested bindings for the Khronos simple controller, Oculus Touch, Valve Index and HTC
// Vive; after each xrSyncActions the states go to InputActions::set_control's paths
// ("<XRController>{RightHand}/primaryButton", "<XRHMD>/centerEyeRotation", ...), through slots
// resolved once. The hands' positions feed "LeftHandPosition" and "RightHandPosition" actions
// that the front end adds for the XR toolkit's controllers.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "app/xr/xr_instance.h"

namespace cw {

class InputActions;
class TrackingTurn;
struct ScriptCommand;

class XrControllers {
  public:
    explicit XrControllers(const XrRuntime& runtime) : runtime_(runtime) {}
    ~XrControllers() { destroy(); }
    XrControllers(const XrControllers&) = delete;
    XrControllers& operator=(const XrControllers&) = delete;

    // The hand position actions (when the set has none), the action set for the controls the set
    // names, the profiles' bindings, attached to `session`. False after a line.
    bool create(XrSession session, InputActions& actions);
    void destroy();

    // Syncs the actions and feeds every control, the head (the view space in `base`) and the
    // hands at `time`, their poses through the stick's turns. Unfocused, the buttons and sticks
    // read at rest. False after a line.
    bool update(XrSession session, XrSpace base, XrSpace view, XrTime time, const TrackingTurn& turn);
    // The right stick's x as last fed (0 at rest and without one).
    float right_stick_x() const;
    // Where the head was last located in the base space (OpenXR's axes, not turned).
    const XrPosef& head() const { return head_; }
    // The head's position as last fed (the engine's axes, turned).
    glm::vec3 head_position() const;

    // Plays a script's xr-button, xr-axis, xr-stick or xr-head through the runtime's conformance
    // automation; an error message, or empty.
    std::string play(XrSession session, XrSpace base, const ScriptCommand& command);

  private:
    // A button or stick of one hand: its action, read for that hand, and where its value goes.
    struct Control {
        XrAction action = XR_NULL_HANDLE;
        XrActionType type = XR_ACTION_TYPE_BOOLEAN_INPUT;
        XrPath hand = XR_NULL_PATH;
        glm::vec4* slot = nullptr;
    };
    bool make_actions(InputActions& actions);
    bool suggest(size_t profile);

    const XrRuntime& runtime_;
    XrActionSet set_ = XR_NULL_HANDLE;
    std::vector<XrAction> actions_; // by control kind (kControls in xr_input.cpp), null where unused
    std::vector<Control> controls_;
    std::vector<std::array<bool, 2>> used_; // by control kind and hand
    std::array<XrPath, 2> hands_{XR_NULL_PATH, XR_NULL_PATH};
    std::array<XrSpace, 2> hand_spaces_{XR_NULL_HANDLE, XR_NULL_HANDLE};
    XrAction aim_ = XR_NULL_HANDLE;
    std::array<glm::vec4*, 2> hand_rotation_{}, hand_position_{};
    glm::vec4* head_rotation_ = nullptr;
    glm::vec4* head_position_ = nullptr;
    glm::vec4* right_stick_ = nullptr;
    XrPosef head_{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
    std::vector<XrPath> activated_; // top-level paths the automation has switched on
};

} // namespace cw
