/*
 * Copies the runtime's action states and poses into the input actions' value slots. Creation scans
 * the bindings for the headset controls they name, makes one action for each kind in use, suggests
 * inputs for the profiles and attaches the set to the session. After that, update syncs once a
 * frame and writes buttons, sticks, head and hands through slot pointers resolved at creation.
 * Control kind, hand and profile are plain indexes shared by the tables and the members, so their
 * orders must agree. Script commands run the other way: they set the runtime's simulated devices,
 * and the values come back through a later sync.
 */
#include "app/xr/xr_input.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "app/runner/script.h"
#include "app/xr/xr_rules.h"
#include "core/log.h"
#include "engine/input/input_actions.h"
#include "packages/xr/xr.h"

namespace cw {
namespace {

// The interaction profiles the front end suggests bindings for, in the order of kControls' inputs.
constexpr std::array<const char*, 4> kProfiles = {
    "/interaction_profiles/oculus/touch_controller",
    "/interaction_profiles/valve/index_controller",
    "/interaction_profiles/htc/vive_controller",
    "/interaction_profiles/khr/simple_controller",
};

// Index 0 is left and 1 is right, here and in every other table or member indexed by hand.
constexpr std::array<const char*, 2> kHands = {"/user/hand/left", "/user/hand/right"};
constexpr std::array<std::string_view, 2> kHandControls = {"<XRController>{LeftHand}/",
                                                           "<XRController>{RightHand}/"};

// A control of the input actions' XR paths and the input that drives it on each profile's left
// and right controller (under /user/hand/<hand>/input/; null where the controller has none).
// Buttons bound to a trigger or grip value read pressed from half way.
struct ControlKind {
    const char* name; // after "<XRController>{Hand}/"
    // Kept apart from the control's name because OpenXR action names may not contain capital
    // letters.
    const char* action;
    const char* localized;
    XrActionType type;
    // Indexed by profile, then hand: for primaryButton, inputs[0][1] is "a/click", which suggest
    // turns into /user/hand/right/input/a/click.
    std::array<std::array<const char*, 2>, 4> inputs;
};
// The type also picks the getter in update, where everything that is not boolean is read as a
// two-part vector; an entry of another type needs its own branch there.
const ControlKind kControls[] = {
    {"primaryButton",
     "primary_button",
     "Primärtaste (A/X)",
     XR_ACTION_TYPE_BOOLEAN_INPUT,
     {{{"x/click", "a/click"},
       {"a/click", "a/click"},
       {"trackpad/click", "trackpad/click"},
       {nullptr, nullptr}}}},
    {"secondaryButton",
     "secondary_button",
     "Sekundärtaste (B/Y)",
     XR_ACTION_TYPE_BOOLEAN_INPUT,
     {{{"y/click", "b/click"},
       {"b/click", "b/click"},
       {"menu/click", "menu/click"},
       {"menu/click", "menu/click"}}}},
    {"triggerPressed",
     "trigger",
     "Abzug",
     XR_ACTION_TYPE_BOOLEAN_INPUT,
     {{{"trigger/value", "trigger/value"},
       {"trigger/click", "trigger/click"},
       {"trigger/click", "trigger/click"},
       {"select/click", "select/click"}}}},
    {"gripPressed",
     "grip",
     "Griff",
     XR_ACTION_TYPE_BOOLEAN_INPUT,
     {{{"squeeze/value", "squeeze/value"},
       {"squeeze/value", "squeeze/value"},
       {"squeeze/click", "squeeze/click"},
       {nullptr, nullptr}}}},
    {"primary2DAxis",
     "stick",
     "Stick",
     XR_ACTION_TYPE_VECTOR2F_INPUT,
     {{{"thumbstick", "thumbstick"},
       {"thumbstick", "thumbstick"},
       {"trackpad", "trackpad"},
       {nullptr, nullptr}}}},
};
constexpr size_t kControlKinds = std::size(kControls);
// Must stay the position of primary2DAxis in kControls, or right_stick_ would point at another
// control.
constexpr size_t kStick = 4; // primary2DAxis: the right one turns in steps

// The paths of the controls fed besides the buttons and sticks.
constexpr const char* kHeadRotation = "<XRHMD>/centerEyeRotation";
constexpr const char* kHeadPosition = "<XRHMD>/centerEyePosition";
constexpr std::array<const char*, 2> kHandRotation = {"<XRController>{LeftHand}/deviceRotation",
                                                      "<XRController>{RightHand}/deviceRotation"};
constexpr std::array<const char*, 2> kHandPosition = {"<XRController>{LeftHand}/devicePosition",
                                                      "<XRController>{RightHand}/devicePosition"};
constexpr std::array<const char*, 2> kHandPositionActions = {XRInput::kLeftHandPositionAction,
                                                             XRInput::kRightHandPositionAction};

glm::vec4 as_vec4(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }

// The top-level user path of an input path: "/user/hand/right" of "/user/hand/right/input/a/click".
std::string top_level(const std::string& path) {
    // Gives an empty string when the path lacks the /user/ start or an /input/ part, as plain
    // "/user/hand/right" does; play rejects such a path.
    const size_t at = path.find("/input/");
    return path.starts_with("/user/") && at != std::string::npos ? path.substr(0, at) : std::string();
}

} // namespace

// Adds the missing hand actions, marks the controls in use, then creates the OpenXR actions and
// resolves the slots. A failure may leave some handles created; destroy releases them.
bool XrControllers::make_actions(InputActions& actions) {
    // The hands' positions: actions of their own, which the XR toolkit's controllers read.
    for (size_t h = 0; h < 2; ++h)
        if (!actions.find(kHandPositionActions[h])) {
            // Bound to the very path whose slot update writes, so feeding the hand's position
            // drives this action.
            InputAction& a = actions.add(kHandPositionActions[h], ActionType::pass_through);
            a.add_binding(ActionBinding{kHandPosition[h], ""});
        }
    // Which controls of which hand the actions name, so that only those are read each frame.
    used_.assign(kControlKinds, {false, false});
    // Runs before any OpenXR action is made, since used_ decides which are created and which
    // inputs are suggested.
    for (const auto& action : actions.all())
        for (const ActionBinding& b : action->bindings()) {
            const std::string_view path = b.path;
            for (size_t h = 0; h < 2; ++h) {
                if (!path.starts_with(kHandControls[h])) continue;
                const std::string_view name = path.substr(kHandControls[h].size());
                // Poses are fed whether named or not and have no entry in kControls, so they must
                // leave the loop before the warning.
                if (name == "deviceRotation" || name == "devicePosition") break;
                bool known = false;
                // For example, "<XRController>{RightHand}/gripPressed" matches kind 3 for hand 1
                // and sets used_[3][1].
                for (size_t k = 0; k < kControlKinds; ++k)
                    if (name == kControls[k].name) used_[k][h] = known = true;
                if (!known)
                    log::warning("Headset: no controller input for \"" + b.path + "\" (of \"" +
                                 action->name() + "\"); it reads 0");
            }
        }

    XrActionSetCreateInfo set{XR_TYPE_ACTION_SET_CREATE_INFO};
    std::strcpy(set.actionSetName, "citywalk");
    std::strcpy(set.localizedActionSetName, "citywalk");
    if (!xr_ok(xrCreateActionSet(runtime_.instance(), &set, &set_), "xrCreateActionSet")) return false;
    // Resolved before the first action is made, because make passes both paths along with each
    // action.
    for (size_t h = 0; h < 2; ++h)
        if ((hands_[h] = runtime_.path(kHands[h])) == XR_NULL_PATH) return false;
    // Every action covers both hands, even if just one is in use; one handle then serves left and
    // right, and the state is asked for by hand.
    const auto make = [&](const char* name, const char* localized, XrActionType type, XrAction& out) {
        XrActionCreateInfo info{XR_TYPE_ACTION_CREATE_INFO};
        std::strcpy(info.actionName, name);
        std::strcpy(info.localizedActionName, localized);
        info.actionType = type;
        info.countSubactionPaths = 2;
        info.subactionPaths = hands_.data();
        return xr_ok(xrCreateAction(set_, &info, &out), "xrCreateAction");
    };
    actions_.assign(kControlKinds, XR_NULL_HANDLE);
    for (size_t k = 0; k < kControlKinds; ++k) {
        // A kind that no binding names keeps its null handle, so code that uses actions_ must test
        // used_ first, as suggest does.
        if (!used_[k][0] && !used_[k][1]) continue;
        if (!make(kControls[k].action, kControls[k].localized, kControls[k].type, actions_[k])) return false;
        // One entry for each hand in use, so update reads nothing superfluous. It writes through
        // the slot pointers every frame, and they must stay valid for as long as it is called.
        for (size_t h = 0; h < 2; ++h)
            if (used_[k][h])
                controls_.push_back(
                    {actions_[k], kControls[k].type, hands_[h],
                     actions.control_slot(std::string(kHandControls[h]) + kControls[k].name)});
    }
    // Made regardless of the bindings, as the hands' poses are fed in any case.
    if (!make("aim", "Zeigerichtung", XR_ACTION_TYPE_POSE_INPUT, aim_)) return false;
    for (size_t h = 0; h < 2; ++h) {
        hand_rotation_[h] = actions.control_slot(kHandRotation[h]);
        hand_position_[h] = actions.control_slot(kHandPosition[h]);
    }
    head_rotation_ = actions.control_slot(kHeadRotation);
    head_position_ = actions.control_slot(kHeadPosition);
    // The same path as the right stick's entry in controls_, resolved again for direct reading; it
    // stays null when no action names that stick.
    if (used_[kStick][1])
        right_stick_ = actions.control_slot(std::string(kHandControls[1]) + kControls[kStick].name);
    return true;
}

// Collects one profile's bindings and suggests them in a single call, because a further call for
// the same profile would replace the earlier list. With only the right primaryButton in use,
// profile 2 gets three: trackpad/click on the right, and aim/pose on each hand.
bool XrControllers::suggest(size_t profile) {
    std::vector<XrActionSuggestedBinding> bindings;
    const auto bind = [&](XrAction action, size_t hand, const char* input) {
        const XrPath p = runtime_.path((std::string(kHands[hand]) + "/input/" + input).c_str());
        if (p == XR_NULL_PATH) return false;
        bindings.push_back({action, p});
        return true;
    };
    // Used controls without an input on this profile are passed over; on the last profile the grip
    // and the stick have none.
    for (size_t k = 0; k < kControlKinds; ++k)
        for (size_t h = 0; h < 2; ++h)
            if (used_[k][h] && kControls[k].inputs[profile][h] &&
                !bind(actions_[k], h, kControls[k].inputs[profile][h]))
                return false;
    for (size_t h = 0; h < 2; ++h)
        if (!bind(aim_, h, "aim/pose")) return false;
    XrInteractionProfileSuggestedBinding suggested{XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING};
    suggested.interactionProfile = runtime_.path(kProfiles[profile]);
    suggested.countSuggestedBindings = static_cast<uint32_t>(bindings.size());
    suggested.suggestedBindings = bindings.data();
    // The path is tested first, so a null profile never reaches the runtime.
    return suggested.interactionProfile != XR_NULL_PATH &&
           xr_ok(xrSuggestInteractionProfileBindings(runtime_.instance(), &suggested),
                 "xrSuggestInteractionProfileBindings");
}

// Attaching comes last because OpenXR accepts neither new actions in the set nor new suggestions
// once it is attached to a session.
bool XrControllers::create(XrSession session, InputActions& actions) {
    if (!make_actions(actions)) return false;
    for (size_t p = 0; p < kProfiles.size(); ++p)
        if (!suggest(p)) return false;
    for (size_t h = 0; h < 2; ++h) {
        XrActionSpaceCreateInfo space{XR_TYPE_ACTION_SPACE_CREATE_INFO};
        space.action = aim_;
        space.subactionPath = hands_[h];
        // The rest of the struct is zero, and an all-zero quaternion is no valid rotation; w = 1
        // makes the offset the identity.
        space.poseInActionSpace.orientation.w = 1.0f;
        if (!xr_ok(xrCreateActionSpace(session, &space, &hand_spaces_[h]), "xrCreateActionSpace"))
            return false;
    }
    XrSessionActionSetsAttachInfo attach{XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO};
    attach.countActionSets = 1;
    attach.actionSets = &set_;
    return xr_ok(xrAttachSessionActionSets(session, &attach), "xrAttachSessionActionSets");
}

// May be called repeatedly, and the destructor does so too: released handles are set to null. Call
// it before the session is destroyed, since the hand spaces belong to that session.
void XrControllers::destroy() {
    for (XrSpace& s : hand_spaces_)
        if (s != XR_NULL_HANDLE) xrDestroySpace(s), s = XR_NULL_HANDLE;
    // Destroying the set destroys its actions.
    if (set_ != XR_NULL_HANDLE) xrDestroyActionSet(set_), set_ = XR_NULL_HANDLE;
    // These handles ended with the set, so none may remain for a later read.
    actions_.clear();
    controls_.clear();
    aim_ = XR_NULL_HANDLE;
}

// Stops at the first failing call, so slots written before it already hold this frame's values
// while the others keep the previous ones.
bool XrControllers::update(XrSession session, XrSpace base, XrSpace view, XrTime time,
                           const TrackingTurn& turn) {
    // The null path activates the set for both hands at once.
    XrActiveActionSet active{set_, XR_NULL_PATH};
    XrActionsSyncInfo sync{XR_TYPE_ACTIONS_SYNC_INFO};
    sync.countActiveActionSets = 1;
    sync.activeActionSets = &active;
    // Without focus the runtime says so (a success code) and every state reads inactive: at rest.
    if (!xr_ok(xrSyncActions(session, &sync), "xrSyncActions")) return false;
    XrActionStateGetInfo get{XR_TYPE_ACTION_STATE_GET_INFO};
    for (Control& c : controls_) {
        get.action = c.action;
        get.subactionPath = c.hand;
        // A held button is stored as (1, 0, 0, 0). An inactive action counts as released, so a
        // controller that drops out does not leave a button stuck.
        if (c.type == XR_ACTION_TYPE_BOOLEAN_INPUT) {
            XrActionStateBoolean s{XR_TYPE_ACTION_STATE_BOOLEAN};
            if (!xr_ok(xrGetActionStateBoolean(session, &get, &s), "xrGetActionStateBoolean")) return false;
            *c.slot = glm::vec4(s.isActive && s.currentState ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
        } else {
            // A stick at x 0.5, y -1 is stored as (0.5, -1, 0, 0), and an inactive one as all
            // zeros.
            XrActionStateVector2f s{XR_TYPE_ACTION_STATE_VECTOR2F};
            if (!xr_ok(xrGetActionStateVector2f(session, &get, &s), "xrGetActionStateVector2f")) return false;
            *c.slot =
                s.isActive ? glm::vec4(s.currentState.x, s.currentState.y, 0.0f, 0.0f) : glm::vec4(0.0f);
        }
    }
    // Poses in the tracking space; a pose the runtime does not know now keeps its last value.
    const auto locate = [&](XrSpace space, glm::vec4* rotation, glm::vec4* position, XrPosef* raw) {
        XrSpaceLocation at{XR_TYPE_SPACE_LOCATION};
        if (!xr_ok(xrLocateSpace(space, base, time, &at), "xrLocateSpace")) return false;
        // Converted before the flags are looked at, but only the halves marked valid are copied
        // below; orientation can be known while position is not.
        const EnginePose pose = turn.apply(engine_pose(at.pose));
        if (at.locationFlags & XR_SPACE_LOCATION_ORIENTATION_VALID_BIT) {
            *rotation = as_vec4(pose.rotation);
            // The raw pose skips both the axis conversion and the turns, because play hands its
            // position back to the runtime in the base space.
            if (raw) raw->orientation = at.pose.orientation;
        }
        if (at.locationFlags & XR_SPACE_LOCATION_POSITION_VALID_BIT) {
            *position = glm::vec4(pose.position, 0.0f);
            if (raw) raw->position = at.pose.position;
        }
        return true;
    };
    // Only the head asks for the raw pose; the hands pass null.
    if (!locate(view, head_rotation_, head_position_, &head_)) return false;
    for (size_t h = 0; h < 2; ++h) {
        XrActionStatePose s{XR_TYPE_ACTION_STATE_POSE};
        get.action = aim_;
        get.subactionPath = hands_[h];
        if (!xr_ok(xrGetActionStatePose(session, &get, &s), "xrGetActionStatePose")) return false;
        // A hand whose pose action is inactive is not located at all and keeps its last pose,
        // unlike the buttons, which fall back to rest.
        if (s.isActive && !locate(hand_spaces_[h], hand_rotation_[h], hand_position_[h], nullptr))
            return false;
    }
    return true;
}

float XrControllers::right_stick_x() const { return right_stick_ ? right_stick_->x : 0.0f; }

// Until creation has resolved the slot there is no position, and the origin is returned.
glm::vec3 XrControllers::head_position() const {
    return head_position_ ? glm::vec3(*head_position_) : glm::vec3(0.0f);
}

// Needs the automation extension, so that is checked before any entry of the function table is
// called. Each failure returns a text that starts with the command's name; success returns an
// empty one.
std::string XrControllers::play(XrSession session, XrSpace base, const ScriptCommand& c) {
    const XrExtensionFunctions& fn = runtime_.functions();
    if (!runtime_.has_automation())
        return "'" + c.words[0] +
               "' needs the runtime's " XR_EXT_CONFORMANCE_AUTOMATION_EXTENSION_NAME
               ", which this runtime does not offer";
    if (c.verb == ScriptVerb::xr_head) {
        const XrPath head = runtime_.path("/user/head");
        const XrPath input = runtime_.path("/user/head/input/pose");
        XrVector3f at = head_.position;
        // The count includes the command word, so 5 means four numbers: "xr-head 90 0 1.6 0"
        // passes 90 to head_pose and places the head at (0, 1.6, 0). With fewer words the head
        // stays where it was last located.
        if (c.words.size() == 5)
            at = {static_cast<float>(c.numbers[1]), static_cast<float>(c.numbers[2]),
                  static_cast<float>(c.numbers[3])};
        if (head == XR_NULL_PATH || input == XR_NULL_PATH) return "'xr-head': no path for the head";
        // Given in the base space, the one head_ is kept in, so reusing the last position does not
        // move the head.
        if (!xr_ok(fn.set_location(session, head, input, base, head_pose(c.numbers[0], at)),
                   "xrSetInputDeviceLocationEXT"))
            return "'xr-head': the runtime refused the head's pose";
        return "";
    }
    const std::string& path = c.words[1];
    const std::string top = top_level(path);
    if (top.empty())
        return "'" + c.words[0] + "' takes an input path such as /user/hand/right/input/a/click, not '" +
               path + "'";
    const XrPath top_path = runtime_.path(top.c_str());
    const XrPath input = runtime_.path(path.c_str());
    if (top_path == XR_NULL_PATH || input == XR_NULL_PATH)
        return "'" + c.words[0] + "': '" + path + "' is no path";
    // A device the automation has not driven yet is switched on first, as the profile it has.
    if (std::find(activated_.begin(), activated_.end(), top_path) == activated_.end()) {
        // Activation needs a profile, and the one current for this hand is used, so the suggested
        // bindings for that profile apply.
        XrInteractionProfileState profile{XR_TYPE_INTERACTION_PROFILE_STATE};
        if (!xr_ok(xrGetCurrentInteractionProfile(session, top_path, &profile),
                   "xrGetCurrentInteractionProfile"))
            return "'" + c.words[0] + "': no interaction profile for " + top;
        if (!xr_ok(fn.set_device_active(session, profile.interactionProfile, top_path, XR_TRUE),
                   "xrSetInputDeviceActiveEXT"))
            return "'" + c.words[0] + "': the runtime cannot switch on " + top;
        // Noted only after success, so a refused device is tried again by the next command.
        activated_.push_back(top_path);
    }
    // The result and the call's name are kept so that one check after the switch can report
    // whichever call failed.
    XrResult r = XR_SUCCESS;
    const char* call = "";
    switch (c.verb) {
    case ScriptVerb::xr_button:
        // Any number other than 0 presses the button.
        r = fn.set_bool(session, top_path, input, c.numbers[0] != 0 ? XR_TRUE : XR_FALSE);
        call = "xrSetInputDeviceStateBoolEXT";
        break;
    case ScriptVerb::xr_axis:
        r = fn.set_float(session, top_path, input, static_cast<float>(c.numbers[0]));
        call = "xrSetInputDeviceStateFloatEXT";
        break;
    // Reached by xr-stick, the one verb left of the four the front end forwards; it needs two
    // numbers.
    default:
        r = fn.set_vector2(session, top_path, input,
                           XrVector2f{static_cast<float>(c.numbers[0]), static_cast<float>(c.numbers[1])});
        call = "xrSetInputDeviceStateVector2fEXT";
        break;
    }
    if (!xr_ok(r, call)) return "'" + c.words[0] + "': the runtime refused '" + path + "'";
    return "";
}

} // namespace cw
