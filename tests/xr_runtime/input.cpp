// Actions: action sets, suggested bindings for four controller profiles, attaching, syncing and
// reading states; and the input devices the application drives through XR_EXT_conformance_automation.
#include "runtime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cwxr {

namespace {

// Implements the input side of an OpenXR runtime: bindings are suggested per controller profile,
// resolved to numbered sources, and read back as action states. build_profiles fills one
// instance-wide source table, and its indices serve the profiles, the bindings and the per-session
// value arrays, so it must run before init_session_input sizes those arrays. Attaching picks the
// session's profile and turns its suggestions into bindings. The automation calls write button,
// axis and activity values into pending arrays. xrSyncActions copies these to the current arrays
// while the session is focused and recomputes the action values, which the state getters then read
// without further work. Poses bypass this path and are stored directly in the session.
enum Hands { left_only = 1, right_only = 2, both = 3 };

// Template for one input, written once and expanded by build_profiles into a full path per hand
// that has it.
struct SourceSpec {
    const char* path; // below /user/hand/HAND/
    SourceKind kind;
    // Bit mask tested as 1 << hand, with hand 0 the left and 1 the right. left_only (1) passes
    // just for hand 0, right_only (2) just for hand 1, and both (3) for either.
    int hands;
};

// The standard inputs of each profile; a vector2 source brings its /x and /y.
const SourceSpec simple_controller[] = {
    {"input/select/click", SourceKind::boolean, both}, {"input/menu/click", SourceKind::boolean, both},
    {"input/grip/pose", SourceKind::pose, both},       {"input/aim/pose", SourceKind::pose, both},
    {"output/haptic", SourceKind::haptic, both},
};
// The x, y and menu buttons exist on the left hand, and a, b and system on the right, so a
// suggestion for /user/hand/right/input/x/click is refused by profile_accepts. The trigger has no
// click here: a boolean action bound to .../input/trigger therefore ends up on trigger/value and
// is thresholded in update_action.
const SourceSpec touch_controller[] = {
    {"input/x/click", SourceKind::boolean, left_only},
    {"input/x/touch", SourceKind::boolean, left_only},
    {"input/y/click", SourceKind::boolean, left_only},
    {"input/y/touch", SourceKind::boolean, left_only},
    {"input/menu/click", SourceKind::boolean, left_only},
    {"input/a/click", SourceKind::boolean, right_only},
    {"input/a/touch", SourceKind::boolean, right_only},
    {"input/b/click", SourceKind::boolean, right_only},
    {"input/b/touch", SourceKind::boolean, right_only},
    {"input/system/click", SourceKind::boolean, right_only},
    {"input/squeeze/value", SourceKind::value, both},
    {"input/trigger/value", SourceKind::value, both},
    {"input/trigger/touch", SourceKind::boolean, both},
    {"input/thumbstick", SourceKind::vector2, both},
    {"input/thumbstick/click", SourceKind::boolean, both},
    {"input/thumbstick/touch", SourceKind::boolean, both},
    {"input/thumbrest/touch", SourceKind::boolean, both},
    {"input/grip/pose", SourceKind::pose, both},
    {"input/aim/pose", SourceKind::pose, both},
    {"output/haptic", SourceKind::haptic, both},
};
// The trigger has both a click and a value here, so the identifier .../input/trigger resolves to
// trigger/click for a boolean action and to trigger/value for a float one. The force inputs are
// not among the components resolve_binding tries, so they have to be bound by their full path.
const SourceSpec index_controller[] = {
    {"input/system/click", SourceKind::boolean, both},
    {"input/system/touch", SourceKind::boolean, both},
    {"input/a/click", SourceKind::boolean, both},
    {"input/a/touch", SourceKind::boolean, both},
    {"input/b/click", SourceKind::boolean, both},
    {"input/b/touch", SourceKind::boolean, both},
    {"input/squeeze/value", SourceKind::value, both},
    {"input/squeeze/force", SourceKind::value, both},
    {"input/trigger/click", SourceKind::boolean, both},
    {"input/trigger/value", SourceKind::value, both},
    {"input/trigger/touch", SourceKind::boolean, both},
    {"input/thumbstick", SourceKind::vector2, both},
    {"input/thumbstick/click", SourceKind::boolean, both},
    {"input/thumbstick/touch", SourceKind::boolean, both},
    {"input/trackpad", SourceKind::vector2, both},
    {"input/trackpad/force", SourceKind::value, both},
    {"input/trackpad/touch", SourceKind::boolean, both},
    {"input/grip/pose", SourceKind::pose, both},
    {"input/aim/pose", SourceKind::pose, both},
    {"output/haptic", SourceKind::haptic, both},
};
// The squeeze is a plain click here, without a value. A float action bound to .../input/squeeze
// still resolves, because resolve_binding falls back from /value to /click, and it then reads 0 or
// 1.
const SourceSpec vive_controller[] = {
    {"input/system/click", SourceKind::boolean, both},   {"input/squeeze/click", SourceKind::boolean, both},
    {"input/menu/click", SourceKind::boolean, both},     {"input/trigger/click", SourceKind::boolean, both},
    {"input/trigger/value", SourceKind::value, both},    {"input/trackpad", SourceKind::vector2, both},
    {"input/trackpad/click", SourceKind::boolean, both}, {"input/trackpad/touch", SourceKind::boolean, both},
    {"input/grip/pose", SourceKind::pose, both},         {"input/aim/pose", SourceKind::pose, both},
    {"output/haptic", SourceKind::haptic, both},
};

// Ties a profile path to its table of inputs. The position of an entry in profile_specs becomes
// the profile's index in inst.profiles and inst.suggestions, so reordering the entries changes
// which profile wins at attach.
struct ProfileSpec {
    const char* path;
    // Points at one of the static tables above, and count must be that table's length because the
    // pointer carries no size.
    const SourceSpec* sources;
    size_t count;
};
// In the order the current profile is chosen among those suggested.
const ProfileSpec profile_specs[] = {
    {"/interaction_profiles/oculus/touch_controller", touch_controller, std::size(touch_controller)},
    {"/interaction_profiles/valve/index_controller", index_controller, std::size(index_controller)},
    {"/interaction_profiles/htc/vive_controller", vive_controller, std::size(vive_controller)},
    {"/interaction_profiles/khr/simple_controller", simple_controller, std::size(simple_controller)},
};

// Registers a source and returns its index in inst.sources. Sources are shared between profiles:
// touch and index both name /user/hand/left/input/trigger/value and receive the same index, so a
// value set for it has a single place in the session arrays. `parent` is the index of the vector2
// source a component belongs to, or -1 for other kinds.
int add_source(Instance& inst, const std::string& path, XrPath top, SourceKind kind, int parent,
               int component) {
    const XrPath p = intern_path(inst, path);
    const auto found = inst.source_of_path.find(p);
    // For a path already registered the earlier entry stands and the kind, parent and component
    // passed in are ignored. Tables that share a path must therefore agree on its kind.
    if (found != inst.source_of_path.end()) return found->second;
    InputSource src;
    src.path = p;
    src.top = top;
    src.kind = kind;
    src.parent = parent;
    src.component = component;
    inst.sources.push_back(src);
    // Indices stay valid because this function appends and never reorders; profiles, bindings and
    // session arrays hold them as plain integers.
    const int index = static_cast<int>(inst.sources.size() - 1);
    inst.source_of_path.emplace(p, index);
    return index;
}

// Returns the profile's position, which also indexes inst.suggestions, or -1 for the null path and
// for a path that is not an offered profile.
int profile_index(const Instance& inst, XrPath path) {
    for (size_t i = 0; i < inst.profiles.size(); ++i)
        if (path != XR_NULL_PATH && inst.profiles[i].path == path) return static_cast<int>(i);
    return -1;
}

// Membership has to be asked per profile because the source table is shared: a path found in
// source_of_path may belong to another controller altogether.
bool profile_has(const Profile& p, int source) {
    return std::find(p.sources.begin(), p.sources.end(), source) != p.sources.end();
}

// The length test comes first, since s.size() - n is unsigned and would wrap round for a string
// shorter than the tail.
bool ends_with(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Whether `binding` names an input of the profile: a source, or the identifier above its components
// (".../input/trigger" for ".../input/trigger/value").
bool profile_accepts(const Instance& inst, const Profile& p, const std::string& binding) {
    for (int index : p.sources) {
        // Path ids start at 1, with 0 being XR_NULL_PATH, hence the - 1 when a name is looked up
        // by id.
        const std::string& name = inst.path_names[inst.sources[static_cast<size_t>(index)].path - 1];
        if (name == binding) return true;
        // For .../input/trigger against .../input/trigger/value the prefix matches, a slash
        // follows, and the rest, "value", holds no further slash, so it is accepted. The final
        // test for "/input/" keeps bare parents out: without it /user/hand/left/input would pass
        // as the parent of .../input/thumbstick, and /user/hand/left/output as the parent of
        // .../output/haptic.
        if (name.size() > binding.size() + 1 && name.compare(0, binding.size(), binding) == 0 &&
            name[binding.size()] == '/' && name.find('/', binding.size() + 1) == std::string::npos &&
            binding.find("/input/") != std::string::npos)
            return true;
    }
    return false;
}

// Boolean and float actions accept the same scalar kinds, because update_action converts between
// them: a boolean source reads as 0 or 1, and a scalar bound to a boolean action is cut at 0.5.
// Vector, pose and haptic actions take exactly their own kind.
bool compatible(XrActionType type, SourceKind kind) {
    switch (type) {
    case XR_ACTION_TYPE_BOOLEAN_INPUT:
    case XR_ACTION_TYPE_FLOAT_INPUT:
        return kind == SourceKind::boolean || kind == SourceKind::value || kind == SourceKind::component;
    case XR_ACTION_TYPE_VECTOR2F_INPUT:
        return kind == SourceKind::vector2;
    case XR_ACTION_TYPE_POSE_INPUT:
        return kind == SourceKind::pose;
    case XR_ACTION_TYPE_VIBRATION_OUTPUT:
        return kind == SourceKind::haptic;
    default:
        return false;
    }
}

// The source a suggested binding reads for an action of `type`, or -1.
int resolve_binding(const Instance& inst, const Profile& p, XrPath binding, XrActionType type) {
    // The binding must be a real path id, as 0 would index before the first name. Suggestions meet
    // this because suggest_bindings checks each binding with path_name before storing it.
    const std::string& name = inst.path_names[binding - 1];
    const auto exact = inst.source_of_path.find(binding);
    // A path that is itself a source of the profile is settled here. If its kind does not suit the
    // action the result is -1, and the component search below is not tried.
    if (exact != inst.source_of_path.end() && profile_has(p, exact->second))
        return compatible(type, inst.sources[static_cast<size_t>(exact->second)].kind) ? exact->second : -1;
    // An identifier: the component that suits the action's type.
    const char* preferred[3] = {"/click", "/value", "/pose"};
    // A float action tries /value before /click, while the other types try /click first. On the
    // index controller's trigger this gives the float action the analogue reading and the boolean
    // action the click.
    if (type == XR_ACTION_TYPE_FLOAT_INPUT) std::swap(preferred[0], preferred[1]);
    // A candidate must be a known path, a registered source, part of this profile and of a fitting
    // kind. For a boolean action on the touch controller's .../input/trigger, trigger/click is
    // registered through other profiles but fails profile_has, so the loop moves on to
    // trigger/value.
    for (const char* component : preferred) {
        const auto found = inst.paths.find(name + component);
        if (found == inst.paths.end()) continue;
        const auto src = inst.source_of_path.find(found->second);
        if (src != inst.source_of_path.end() && profile_has(p, src->second) &&
            compatible(type, inst.sources[static_cast<size_t>(src->second)].kind))
            return src->second;
    }
    return -1;
}

// The reading of a source, as a float (boolean 0/1) or a vector.
float source_value(const Session& s, const InputSource& src, size_t index) {
    // An axis such as thumbstick/x has no reading of its own: it is taken from the parent's
    // vector, so the axis and the whole stick cannot disagree. The scalar slot of a component
    // source stays unused.
    if (src.kind == SourceKind::component) {
        const XrVector2f& v = s.current_vec[static_cast<size_t>(src.parent)];
        return src.component == 0 ? v.x : v.y;
    }
    return s.current[index];
}

// Common gate for calls that take an action and an optional subaction path. On success it yields
// the action and the slot in action->values to read: 0 when no subaction is given, otherwise one
// more than the subaction's position. With subactions left and right, asking for right gives slot
// 2. On failure *out is left unset.
XrResult check_action_for_session(Session& s, XrAction handle, XrPath subaction, const char* fn, Action** out,
                                  size_t* slot) {
    Action* action = s.instance->actions.get(raw(handle));
    if (!action) return refuse(XR_ERROR_HANDLE_INVALID, fn, "stale action");
    // The set is compared by handle, since attached_sets holds handles and may still name sets
    // that have been destroyed.
    if (std::find(s.attached_sets.begin(), s.attached_sets.end(), action->set->handle) ==
        s.attached_sets.end())
        return refuse(XR_ERROR_ACTIONSET_NOT_ATTACHED, fn,
                      "the action's set '" + action->set->name + "' is not attached to this session");
    *slot = 0;
    if (subaction != XR_NULL_PATH) {
        const auto it = std::find(action->subactions.begin(), action->subactions.end(), subaction);
        if (it == action->subactions.end())
            return refuse(XR_ERROR_PATH_UNSUPPORTED, fn,
                          "subactionPath is not one of action '" + action->name + "'s");
        *slot = 1 + static_cast<size_t>(it - action->subactions.begin());
    }
    // Values are sized to 1 + subactions at attach and the subaction list is fixed at creation, so
    // a slot beyond the end means that this invariant was broken.
    CWXR_CHECK(*slot < action->values.size(), fn);
    *out = action;
    return XR_SUCCESS;
}

// Kept apart from the attachment check because xrEnumerateBoundSourcesForAction accepts an action
// of any type, whereas the getters and haptic calls demand one type.
XrResult check_action_type(const Action& action, XrActionType type, const char* fn) {
    if (action.type != type)
        return refuse(XR_ERROR_ACTION_TYPE_MISMATCH, fn, "action '" + action.name + "' is of another type");
    return XR_SUCCESS;
}

// Accepts a non-empty string of lower-case ASCII letters, digits, '-', '_' and '.'. Upper case,
// spaces and slashes are refused, so "Grab" fails and "grab_left" passes.
bool name_well_formed(const char* name) {
    if (!name[0]) return false;
    for (const char* c = name; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '-' || *c == '_' || *c == '.'))
            return false;
    return true;
}

// Works out one action's readings after a sync. `allowed` holds, per top-level path, whether an
// active action set entry lets its inputs through.
void update_action(Session& s, Action& action, const std::array<bool, top_level_count>& allowed, bool focused,
                   XrTime time) {
    // Slot 0 merges the bindings of both hands and other top-level paths; slot n covers just
    // subaction n - 1. Each slot is worked out separately, so left and right can report different
    // values and changes while slot 0 reports the stronger of the two.
    for (size_t slot = 0; slot < action.values.size(); ++slot) {
        ActionValue next;
        const int slot_top = slot == 0 ? -1 : action.subaction_tops[slot - 1];
        bool any = false;
        float best = 0;
        XrVector2f vector{0, 0};
        for (const Binding& b : action.bindings) {
            // A binding counts while the session is focused, an active set entry lets its
            // top-level path through and its device is active. Failing any of these it is skipped,
            // and a slot with no counted binding becomes inactive.
            if (!focused || !allowed[static_cast<size_t>(b.top)] ||
                !s.device_active[static_cast<size_t>(b.top)])
                continue;
            if (slot_top >= 0 && b.top != slot_top) continue;
            // Set before looking at the kind, so pose and haptic actions become active through
            // their bindings although they contribute no value. A source at rest also makes the
            // slot active, with a reading of zero.
            any = true;
            const InputSource& src = s.instance->sources[static_cast<size_t>(b.source)];
            if (src.kind == SourceKind::vector2) {
                const XrVector2f& v = s.current_vec[static_cast<size_t>(b.source)];
                // The longest deflection wins, compared by squared length: (0.6, 0) with 0.36
                // beats (0.3, 0.4) with 0.25. The comparison is strict, so on a tie the earlier
                // binding stays.
                if (v.x * v.x + v.y * v.y > vector.x * vector.x + vector.y * vector.y) vector = v;
            } else if (src.kind != SourceKind::pose && src.kind != SourceKind::haptic) {
                float v = source_value(s, src, static_cast<size_t>(b.source));
                // The cut is made per binding, before they are merged, so a boolean action holds 0
                // or 1 in value too. A trigger at 0.7 becomes 1 and one at 0.3 becomes 0.
                if (action.type == XR_ACTION_TYPE_BOOLEAN_INPUT) v = v >= 0.5f ? 1.0f : 0.0f;
                // The largest magnitude wins and keeps its sign: readings of 0.4 and -0.8 give
                // -0.8.
                if (std::abs(v) > std::abs(best)) best = v;
            }
        }
        next.active = any;
        next.boolean = best >= 0.5f;
        next.value = best;
        next.vector = vector;
        // Changed: another value than the last sync reported, where an inactive action reported
        // zero; so a button held while the session was unfocused rises again when focus returns.
        ActionValue& prev = action.values[slot];
        // Compared per slot with what the previous sync stored. Had a button been pressed and let
        // go between two syncs, both would read 0 and no change would be reported.
        const bool differs = next.boolean != prev.boolean || next.value != prev.value ||
                             next.vector.x != prev.vector.x || next.vector.y != prev.vector.y;
        // Pose and haptic actions have no value that could change, so they are left out. An action
        // that has just become inactive does not report a change either.
        next.changed = next.active && differs && action.type != XR_ACTION_TYPE_POSE_INPUT &&
                       action.type != XR_ACTION_TYPE_VIBRATION_OUTPUT;
        next.last_change = next.changed ? time : prev.last_change;
        // Must come after the change test. Resetting the slot clears its value and change time, so
        // the next active sync compares against the defaults: a button still held then counts as
        // changed, one released in the meantime does not.
        if (!next.active) next = ActionValue{};
        prev = next;
    }
}

// Entry points ----------------------------------------------------------------------------------

XRAPI_ATTR XrResult XRAPI_CALL create_action_set(XrInstance instance, const XrActionSetCreateInfo* info,
                                                 XrActionSet* set) {
    return guarded("xrCreateActionSet", [&]() -> XrResult {
        const char* fn = "xrCreateActionSet";
        Instance* inst = instance_of(instance);
        if (!inst) return refuse(XR_ERROR_HANDLE_INVALID, fn, "stale instance");
        if (!name_well_formed(info->actionSetName))
            return refuse(XR_ERROR_NAME_INVALID, fn,
                          std::string("'") + info->actionSetName + "' is not a well-formed name");
        if (!info->localizedActionSetName[0])
            return refuse(XR_ERROR_LOCALIZED_NAME_INVALID, fn, "empty localized name");
        // The lambda cannot return from the entry point, so the clash is carried out through this
        // variable. Both names are compared with those of the instance's other sets, whichever
        // session uses them.
        XrResult duplicate = XR_SUCCESS;
        inst->action_sets.each([&](ActionSet& other) {
            if (other.name == info->actionSetName)
                duplicate = XR_ERROR_NAME_DUPLICATED;
            else if (other.localized == info->localizedActionSetName)
                duplicate = XR_ERROR_LOCALIZED_NAME_DUPLICATED;
        });
        if (duplicate != XR_SUCCESS)
            return refuse(duplicate, fn,
                          std::string("an action set named '") + info->actionSetName + "' exists");
        auto created = std::make_unique<ActionSet>();
        created->instance = inst;
        created->name = info->actionSetName;
        created->localized = info->localizedActionSetName;
        created->priority = info->priority;
        // The reference is taken before `created` is moved from. Moving a unique_ptr hands over
        // ownership and leaves the object where it is, so the handle returned by add can still be
        // written through it.
        ActionSet& as = *created;
        as.handle = inst->action_sets.add(std::move(created));
        *set = as_handle<XrActionSet>(as.handle);
        return XR_SUCCESS;
    });
}

// An action set handle does not say which instance it belongs to, so the lookup goes through the
// live instance. Without one, the set counts as stale.
XRAPI_ATTR XrResult XRAPI_CALL destroy_action_set_call(XrActionSet set) {
    return guarded(
        "xrDestroyActionSet",
        [&]() -> XrResult {
            Instance* inst = live_instance();
            ActionSet* as = inst ? inst->action_sets.get(raw(set)) : nullptr;
            if (!as) return refuse(XR_ERROR_HANDLE_INVALID, "xrDestroyActionSet", "stale action set");
            destroy_action_set(*inst, *as);
            return XR_SUCCESS;
        },
        true);
}

XRAPI_ATTR XrResult XRAPI_CALL create_action(XrActionSet set, const XrActionCreateInfo* info,
                                             XrAction* action) {
    return guarded("xrCreateAction", [&]() -> XrResult {
        const char* fn = "xrCreateAction";
        Instance* inst = live_instance();
        ActionSet* as = inst ? inst->action_sets.get(raw(set)) : nullptr;
        if (!as) return refuse(XR_ERROR_HANDLE_INVALID, fn, "stale action set");
        // Attaching sizes the values and resolves the bindings of the actions listed at that
        // moment. An action added later would have neither, so an attached set takes no new ones.
        if (as->attached)
            return refuse(XR_ERROR_ACTIONSETS_ALREADY_ATTACHED, fn, "set '" + as->name + "' is attached");
        if (!name_well_formed(info->actionName))
            return refuse(XR_ERROR_NAME_INVALID, fn,
                          std::string("'") + info->actionName + "' is not a well-formed name");
        if (!info->localizedActionName[0])
            return refuse(XR_ERROR_LOCALIZED_NAME_INVALID, fn, "empty localized name");
        // Names need to be unique within their set, so two sets may each hold an action called
        // "grab". The names of the action sets themselves are compared across the whole instance.
        for (uint64_t h : as->actions) {
            const Action* other = inst->actions.get(h);
            if (!other) continue;
            if (other->name == info->actionName)
                return refuse(XR_ERROR_NAME_DUPLICATED, fn,
                              std::string("an action named '") + info->actionName + "' exists");
            if (other->localized == info->localizedActionName)
                return refuse(XR_ERROR_LOCALIZED_NAME_DUPLICATED, fn,
                              std::string("localized name '") + info->localizedActionName + "' exists");
        }
        auto created = std::make_unique<Action>();
        // Fills two parallel lists: the path as the application passes it and its top-level index
        // as update_action compares it. They must stay the same length and order, because the
        // position in them determines the value slot.
        for (uint32_t i = 0; i < info->countSubactionPaths; ++i) {
            const XrPath p = info->subactionPaths[i];
            if (!path_name(*inst, p))
                return refuse(XR_ERROR_PATH_INVALID, fn, "a subaction path is not a path");
            const int top = top_level_of(*inst, p);
            if (top < 0)
                return refuse(XR_ERROR_PATH_UNSUPPORTED, fn,
                              "subaction path " + *path_name(*inst, p) + " is not a top-level user path");
            // A repeated path would get a second slot that lookups never reach, as they stop at
            // the first match.
            if (std::find(created->subactions.begin(), created->subactions.end(), p) !=
                created->subactions.end())
                return refuse(XR_ERROR_PATH_UNSUPPORTED, fn,
                              "subaction path " + *path_name(*inst, p) + " twice");
            created->subactions.push_back(p);
            created->subaction_tops.push_back(top);
        }
        created->set = as;
        created->name = info->actionName;
        created->localized = info->localizedActionName;
        created->type = info->actionType;
        Action& a = *created;
        a.handle = inst->actions.add(std::move(created));
        // The set keeps just the handle while the instance's table owns the action. That is why
        // loops over as->actions look each handle up again and skip those no longer found.
        as->actions.push_back(a.handle);
        *action = as_handle<XrAction>(a.handle);
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL destroy_action(XrAction action) {
    return guarded(
        "xrDestroyAction",
        [&]() -> XrResult {
            Instance* inst = live_instance();
            Action* a = inst ? inst->actions.get(raw(action)) : nullptr;
            if (!a) return refuse(XR_ERROR_HANDLE_INVALID, "xrDestroyAction", "stale action");
            // The handle is taken out of the set's list first, since `a` and its set pointer must
            // not be used after the action is removed from the table.
            auto& list = a->set->actions;
            list.erase(std::remove(list.begin(), list.end(), a->handle), list.end());
            inst->actions.remove(a->handle);
            return XR_SUCCESS;
        },
        true);
}

XRAPI_ATTR XrResult XRAPI_CALL suggest_bindings(XrInstance instance,
                                                const XrInteractionProfileSuggestedBinding* info) {
    return guarded("xrSuggestInteractionProfileBindings", [&]() -> XrResult {
        const char* fn = "xrSuggestInteractionProfileBindings";
        Instance* inst = instance_of(instance);
        if (!inst) return refuse(XR_ERROR_HANDLE_INVALID, fn, "stale instance");
        // One attached set anywhere in the instance closes the door to further suggestions.
        // Bindings are resolved once, during attach, so a later suggestion would have no effect on
        // that session.
        bool attached = false;
        inst->action_sets.each([&](ActionSet& as) { attached = attached || as.attached; });
        if (attached)
            return refuse(XR_ERROR_ACTIONSETS_ALREADY_ATTACHED, fn, "action sets are attached already");
        const std::string* profile_name = path_name(*inst, info->interactionProfile);
        if (!profile_name) return refuse(XR_ERROR_PATH_INVALID, fn, "interactionProfile is not a path");
        const int profile = profile_index(*inst, info->interactionProfile);
        if (profile < 0)
            return refuse(XR_ERROR_PATH_UNSUPPORTED, fn, "profile " + *profile_name + " is not offered");
        // Collected locally and stored at the end, so a refusal at binding 5 leaves the profile's
        // earlier suggestions as they were.
        std::vector<Suggestion> suggestions;
        for (uint32_t i = 0; i < info->countSuggestedBindings; ++i) {
            const XrActionSuggestedBinding& b = info->suggestedBindings[i];
            const Action* action = inst->actions.get(raw(b.action));
            if (!action)
                return refuse(XR_ERROR_HANDLE_INVALID, fn, "binding " + std::to_string(i) + ": stale action");
            const std::string* binding = path_name(*inst, b.binding);
            if (!binding)
                return refuse(XR_ERROR_PATH_INVALID, fn, "binding " + std::to_string(i) + " is not a path");
            // Checks that the path belongs to the profile, not that it suits the action's type.
            // That is decided by resolve_binding at attach, where a misfit is dropped with a
            // message instead of failing the call.
            if (!profile_accepts(*inst, inst->profiles[static_cast<size_t>(profile)], *binding))
                return refuse(XR_ERROR_PATH_UNSUPPORTED, fn,
                              *binding + " is not an input of " + *profile_name);
            // An action with subaction paths accepts bindings below one of them. The added slash
            // makes the match end at a path segment, so /user/hand/left does not cover a path
            // starting with /user/hand/lefty. The names can be dereferenced because create_action
            // checked these paths.
            if (!action->subactions.empty()) {
                bool under = false;
                for (XrPath sub : action->subactions)
                    under = under || binding->rfind(*path_name(*inst, sub) + "/", 0) == 0;
                if (!under)
                    return refuse(XR_ERROR_PATH_UNSUPPORTED, fn,
                                  *binding + " is under none of action '" + action->name +
                                      "'s subaction paths");
            }
            suggestions.push_back({action->handle, b.binding});
        }
        // Replaces the profile's list as a whole; a second call does not add to the first. An
        // empty list makes the profile count as not suggested when attach chooses one.
        inst->suggestions[static_cast<size_t>(profile)] = std::move(suggestions);
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL attach_action_sets(XrSession session,
                                                  const XrSessionActionSetsAttachInfo* info) {
    return guarded("xrAttachSessionActionSets", [&]() -> XrResult {
        const char* fn = "xrAttachSessionActionSets";
        Session* s = session_of(session);
        if (!s) return refuse(XR_ERROR_HANDLE_INVALID, fn, "not a live session");
        if (s->attached)
            return refuse(XR_ERROR_ACTIONSETS_ALREADY_ATTACHED, fn, "the session has its action sets");
        Instance& inst = *s->instance;
        // The handles are resolved in a pass of their own, so a stale one refuses the call before
        // the session or any set has been marked as attached.
        std::vector<ActionSet*> sets;
        for (uint32_t i = 0; i < info->countActionSets; ++i) {
            ActionSet* as = inst.action_sets.get(raw(info->actionSets[i]));
            if (!as)
                return refuse(XR_ERROR_HANDLE_INVALID, fn, "action set " + std::to_string(i) + " is stale");
            sets.push_back(as);
        }
        s->attached = true;
        s->profile = -1;
        // Takes the first profile with suggestions, in table order, whatever order they were
        // suggested in. With suggestions for simple and vive, vive at index 2 wins over simple at
        // index 3. With none at all the profile stays -1.
        for (size_t p = 0; p < inst.profiles.size() && s->profile < 0; ++p)
            if (!inst.suggestions[p].empty()) s->profile = static_cast<int>(p);
        for (ActionSet* as : sets) {
            as->attached = true;
            s->attached_sets.push_back(as->handle);
            for (uint64_t h : as->actions) {
                Action* action = inst.actions.get(h);
                if (!action) continue;
                action->bindings.clear();
                // One slot for the action as a whole plus one per subaction, so two subactions
                // give three. This runs even when no profile was chosen, so the getters find their
                // slot and report an inactive action.
                action->values.assign(1 + action->subactions.size(), ActionValue{});
                if (s->profile < 0) continue;
                const Profile& profile = inst.profiles[static_cast<size_t>(s->profile)];
                for (const Suggestion& sug : inst.suggestions[static_cast<size_t>(s->profile)]) {
                    if (sug.action != h) continue;
                    const int source = resolve_binding(inst, profile, sug.binding, action->type);
                    // A suggestion that cannot serve the action is reported on stderr and skipped;
                    // the attach itself still succeeds and the action's other bindings remain.
                    if (source < 0) {
                        std::fprintf(
                            stderr,
                            "citywalk test runtime: %s: %s does not fit action '%s' and is left out\n", fn,
                            inst.path_names[sug.binding - 1].c_str(), action->name.c_str());
                        continue;
                    }
                    // The source's top-level path is stored as an index, so update_action can use
                    // it directly on the allowed and device_active arrays at each sync.
                    action->bindings.push_back(
                        {source, top_level_of(inst, inst.sources[static_cast<size_t>(source)].top)});
                }
            }
        }
        // The event tells the application to ask for the current profile. It is left out when no
        // profile was chosen, as the profile then remains the null path.
        if (s->profile >= 0) {
            XrEventDataInteractionProfileChanged e{};
            e.type = XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED;
            e.session = session;
            queue_event(inst, &e, sizeof e);
            log_line(*s,
                     "profile " + inst.path_names[inst.profiles[static_cast<size_t>(s->profile)].path - 1]);
        }
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL get_current_interaction_profile(XrSession session, XrPath top,
                                                               XrInteractionProfileState* state) {
    return guarded("xrGetCurrentInteractionProfile", [&]() -> XrResult {
        const char* fn = "xrGetCurrentInteractionProfile";
        Session* s = session_of(session);
        if (!s) return refuse(XR_ERROR_HANDLE_INVALID, fn, "not a live session");
        if (!s->attached) return refuse(XR_ERROR_ACTIONSET_NOT_ATTACHED, fn, "no action sets are attached");
        if (!path_name(*s->instance, top))
            return refuse(XR_ERROR_PATH_INVALID, fn, "topLevelUserPath is not a path");
        const int level = top_level_of(*s->instance, top);
        if (level < 0) return refuse(XR_ERROR_PATH_UNSUPPORTED, fn, "not a top-level user path");
        // The two hands share the session's one profile. The comparison relies on left_hand and
        // right_hand being the lowest top-level indices; other user paths, such as the head, get
        // the null path, as do the hands when nothing was suggested.
        state->interactionProfile = level <= right_hand && s->profile >= 0
                                        ? s->instance->profiles[static_cast<size_t>(s->profile)].path
                                        : XR_NULL_PATH;
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL sync_actions(XrSession session, const XrActionsSyncInfo* info) {
    return guarded("xrSyncActions", [&]() -> XrResult {
        const char* fn = "xrSyncActions";
        Session* s = session_of(session);
        if (!s) return refuse(XR_ERROR_HANDLE_INVALID, fn, "not a live session");
        Instance& inst = *s->instance;
        // Which top-level paths each listed set lets through; checked before anything changes.
        for (uint32_t i = 0; i < info->countActiveActionSets; ++i) {
            const XrActiveActionSet& active = info->activeActionSets[i];
            const ActionSet* as = inst.action_sets.get(raw(active.actionSet));
            if (!as)
                return refuse(XR_ERROR_HANDLE_INVALID, fn, "active set " + std::to_string(i) + " is stale");
            if (std::find(s->attached_sets.begin(), s->attached_sets.end(), as->handle) ==
                s->attached_sets.end())
                return refuse(XR_ERROR_ACTIONSET_NOT_ATTACHED, fn,
                              "set '" + as->name + "' is not attached to this session");
            // A null subaction path stands for the whole set and needs no further check. Otherwise
            // at least one action of the set must have been created with that path.
            if (active.subactionPath == XR_NULL_PATH) continue;
            bool named = false;
            for (uint64_t h : as->actions)
                if (const Action* a = inst.actions.get(h))
                    named = named || std::find(a->subactions.begin(), a->subactions.end(),
                                               active.subactionPath) != a->subactions.end();
            if (!named)
                return refuse(XR_ERROR_PATH_UNSUPPORTED, fn,
                              "set '" + as->name + "' has no action with that subaction path");
        }
        const bool focused = s->running && s->state == XR_SESSION_STATE_FOCUSED;
        // Values set by automation become visible here together, so the application sees one
        // consistent snapshot between syncs. While unfocused the current arrays stay as they are,
        // and whatever is pending waits for the next focused sync.
        if (focused) {
            s->current = s->pending;
            s->current_vec = s->pending_vec;
            s->device_active = s->pending_active;
        }
        const XrTime time = now(*s);
        // Walks the sets attached to the session, not those listed in the call. An attached set
        // that was not listed gets an `allowed` array of false, which turns its actions inactive
        // instead of leaving old values behind.
        for (uint64_t set_handle : s->attached_sets) {
            ActionSet* as = inst.action_sets.get(set_handle);
            if (!as) continue;
            std::array<bool, top_level_count> allowed{};
            for (uint32_t i = 0; i < info->countActiveActionSets; ++i) {
                const XrActiveActionSet& active = info->activeActionSets[i];
                if (raw(active.actionSet) != set_handle) continue;
                const int top = top_level_of(inst, active.subactionPath);
                // Entries for the same set add up: listing it once with the left hand and once
                // with the right lets both through. A negative top opens all top-level paths,
                // which a named subaction path cannot cause because create_action admits just
                // top-level ones.
                for (int t = 0; t < top_level_count; ++t)
                    allowed[static_cast<size_t>(t)] = allowed[static_cast<size_t>(t)] || top < 0 || top == t;
            }
            for (uint64_t h : as->actions)
                if (Action* a = inst.actions.get(h)) update_action(*s, *a, allowed, focused, time);
        }
        // XR_SESSION_NOT_FOCUSED is a success code in OpenXR, so callers testing for failure do
        // not see an error. The actions have still been updated by then, to inactive.
        return focused ? XR_SUCCESS : XR_SESSION_NOT_FOCUSED;
    });
}

// Shared body of the four state getters. It checks the session, the action, its attachment, the
// subaction and the type, then lets `fill` copy what is particular to the type. It reads the
// values stored by the last sync, so repeated calls between syncs agree and do not use up the
// changed flag.
template <class State, class Fill>
XrResult get_state(XrSession session, const XrActionStateGetInfo* info, State* state, XrActionType type,
                   const char* fn, Fill fill) {
    return guarded(fn, [&]() -> XrResult {
        Session* s = session_of(session);
        if (!s) return refuse(XR_ERROR_HANDLE_INVALID, fn, "not a live session");
        Action* action = nullptr;
        size_t slot = 0;
        // Comes before the type check because it supplies `action`, which is still null until it
        // succeeds.
        if (XrResult r = check_action_for_session(*s, info->action, info->subactionPath, fn, &action, &slot);
            r != XR_SUCCESS)
            return r;
        if (XrResult r = check_action_type(*action, type, fn); r != XR_SUCCESS) return r;
        const ActionValue& v = action->values[slot];
        state->isActive = v.active ? XR_TRUE : XR_FALSE;
        fill(*state, v);
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL get_action_state_boolean(XrSession session, const XrActionStateGetInfo* info,
                                                        XrActionStateBoolean* state) {
    return get_state(session, info, state, XR_ACTION_TYPE_BOOLEAN_INPUT, "xrGetActionStateBoolean",
                     [](XrActionStateBoolean& st, const ActionValue& v) {
                         st.currentState = v.boolean ? XR_TRUE : XR_FALSE;
                         st.changedSinceLastSync = v.changed ? XR_TRUE : XR_FALSE;
                         st.lastChangeTime = v.last_change;
                     });
}

XRAPI_ATTR XrResult XRAPI_CALL get_action_state_float(XrSession session, const XrActionStateGetInfo* info,
                                                      XrActionStateFloat* state) {
    return get_state(session, info, state, XR_ACTION_TYPE_FLOAT_INPUT, "xrGetActionStateFloat",
                     [](XrActionStateFloat& st, const ActionValue& v) {
                         // A float action bound to a click reads 0 or 1 here, and one bound to a
                         // stick axis reads that axis with its sign.
                         st.currentState = v.value;
                         st.changedSinceLastSync = v.changed ? XR_TRUE : XR_FALSE;
                         st.lastChangeTime = v.last_change;
                     });
}

XRAPI_ATTR XrResult XRAPI_CALL get_action_state_vector2f(XrSession session, const XrActionStateGetInfo* info,
                                                         XrActionStateVector2f* state) {
    return get_state(session, info, state, XR_ACTION_TYPE_VECTOR2F_INPUT, "xrGetActionStateVector2f",
                     [](XrActionStateVector2f& st, const ActionValue& v) {
                         st.currentState = v.vector;
                         st.changedSinceLastSync = v.changed ? XR_TRUE : XR_FALSE;
                         st.lastChangeTime = v.last_change;
                     });
}

XRAPI_ATTR XrResult XRAPI_CALL get_action_state_pose(XrSession session, const XrActionStateGetInfo* info,
                                                     XrActionStatePose* state) {
    // Nothing to fill beyond isActive: in OpenXR the pose itself is obtained by locating an action
    // space, not from the action state.
    return get_state(session, info, state, XR_ACTION_TYPE_POSE_INPUT, "xrGetActionStatePose",
                     [](XrActionStatePose&, const ActionValue&) {});
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_bound_sources(XrSession session,
                                                       const XrBoundSourcesForActionEnumerateInfo* info,
                                                       uint32_t capacity, uint32_t* count, XrPath* sources) {
    return guarded("xrEnumerateBoundSourcesForAction", [&]() -> XrResult {
        const char* fn = "xrEnumerateBoundSourcesForAction";
        Session* s = session_of(session);
        if (!s) return refuse(XR_ERROR_HANDLE_INVALID, fn, "not a live session");
        Action* action = nullptr;
        size_t slot = 0;
        // Passes no subaction, so the sources of all the action's bindings are listed together and
        // `slot` goes unused.
        if (XrResult r = check_action_for_session(*s, info->action, XR_NULL_PATH, fn, &action, &slot);
            r != XR_SUCCESS)
            return r;
        return fill_array(fn, capacity, count, sources, static_cast<uint32_t>(action->bindings.size()),
                          [&](XrPath& p, uint32_t i) {
                              // Gives the resolved source, which may differ from what was
                              // suggested: a suggestion of .../input/trigger can come back as
                              // .../input/trigger/value. An action without bindings reports a
                              // count of zero.
                              p = s->instance->sources[static_cast<size_t>(action->bindings[i].source)].path;
                          });
    });
}

XRAPI_ATTR XrResult XRAPI_CALL get_input_source_localized_name(XrSession session,
                                                               const XrInputSourceLocalizedNameGetInfo* info,
                                                               uint32_t capacity, uint32_t* count,
                                                               char* buffer) {
    return guarded("xrGetInputSourceLocalizedName", [&]() -> XrResult {
        const char* fn = "xrGetInputSourceLocalizedName";
        Session* s = session_of(session);
        if (!s) return refuse(XR_ERROR_HANDLE_INVALID, fn, "not a live session");
        if (!s->attached) return refuse(XR_ERROR_ACTIONSET_NOT_ATTACHED, fn, "no action sets are attached");
        if (info->whichComponents == 0)
            return refuse(XR_ERROR_VALIDATION_FAILURE, fn, "whichComponents is empty");
        const std::string* name = path_name(*s->instance, info->sourcePath);
        if (!name) return refuse(XR_ERROR_PATH_INVALID, fn, "sourcePath is not a path");
        // The path itself names the source well enough for a test runtime.
        return fill_array(fn, capacity, count, buffer, static_cast<uint32_t>(name->size() + 1),
                          [&](char& c, uint32_t i) { c = i < name->size() ? (*name)[i] : 0; });
    });
}

// Applying and stopping share this body because neither has an effect to carry out. The checks are
// the same as for reading a state, so misuse of a vibration action is still reported.
XrResult haptic(XrSession session, const XrHapticActionInfo* info, const char* fn) {
    return guarded(fn, [&]() -> XrResult {
        Session* s = session_of(session);
        if (!s) return refuse(XR_ERROR_HANDLE_INVALID, fn, "not a live session");
        Action* action = nullptr;
        size_t slot = 0;
        if (XrResult r = check_action_for_session(*s, info->action, info->subactionPath, fn, &action, &slot);
            r != XR_SUCCESS)
            return r;
        if (XrResult r = check_action_type(*action, XR_ACTION_TYPE_VIBRATION_OUTPUT, fn); r != XR_SUCCESS)
            return r;
        // No motors to drive: accepted and let go.
        return s->running && s->state == XR_SESSION_STATE_FOCUSED ? XR_SUCCESS : XR_SESSION_NOT_FOCUSED;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL apply_haptic_feedback(XrSession session, const XrHapticActionInfo* info,
                                                     const XrHapticBaseHeader*) {
    return haptic(session, info, "xrApplyHapticFeedback");
}

XRAPI_ATTR XrResult XRAPI_CALL stop_haptic_feedback(XrSession session, const XrHapticActionInfo* info) {
    return haptic(session, info, "xrStopHapticFeedback");
}

// Conformance automation ------------------------------------------------------------------------

// The source an automation call sets: a path of the current profile (any profile's before the
// action sets are attached) under `top`.
XrResult automation_source(Session& s, XrPath top, XrPath input, const char* fn, int* out) {
    // Both paths are verified first, since the messages further down dereference their names. The
    // index handed out is the position in the session's pending arrays; the caller still has to
    // check the source's kind.
    const Instance& inst = *s.instance;
    if (!path_name(inst, top) || !path_name(inst, input))
        return refuse(XR_ERROR_PATH_INVALID, fn, "not a path");
    if (top_level_of(inst, top) < 0)
        return refuse(XR_ERROR_PATH_UNSUPPORTED, fn, *path_name(inst, top) + " is not a top-level user path");
    const auto found = inst.source_of_path.find(input);
    // The input has to lie under the top-level path given with it: a /user/hand/left input passed
    // with /user/hand/right is refused even though the source exists.
    if (found == inst.source_of_path.end() || inst.sources[static_cast<size_t>(found->second)].top != top)
        return refuse(XR_ERROR_PATH_UNSUPPORTED, fn,
                      *path_name(inst, input) + " is no input of " + *path_name(inst, top));
    // The profile is also -1 after an attach for which no suggestions existed, so inputs of any
    // profile remain settable in that case too.
    if (s.profile >= 0 && !profile_has(inst.profiles[static_cast<size_t>(s.profile)], found->second))
        return refuse(XR_ERROR_PATH_UNSUPPORTED, fn,
                      *path_name(inst, input) + " is no input of the current profile " +
                          inst.path_names[inst.profiles[static_cast<size_t>(s.profile)].path - 1]);
    *out = found->second;
    return XR_SUCCESS;
}

// The callers have run automation_source on `input` before, so its name exists and can be
// dereferenced.
XrResult kind_mismatch(const Instance& inst, XrPath input, const char* fn, const char* expected) {
    return refuse(XR_ERROR_PATH_UNSUPPORTED, fn, *path_name(inst, input) + " is not " + expected);
}

XRAPI_ATTR XrResult XRAPI_CALL set_input_device_active(XrSession session, XrPath profile, XrPath top,
                                                       XrBool32 active) {
    return guarded("xrSetInputDeviceActiveEXT", [&]() -> XrResult {
        const char* fn = "xrSetInputDeviceActiveEXT";
        Session* s = session_of(session);
        if (!s) return refuse(XR_ERROR_HANDLE_INVALID, fn, "not a live session");
        if (!path_name(*s->instance, profile) || !path_name(*s->instance, top))
            return refuse(XR_ERROR_PATH_INVALID, fn, "not a path");
        // The profile is validated but not stored. Activity is kept per top-level path, so
        // switching a hand off affects it whichever offered profile was named.
        if (profile_index(*s->instance, profile) < 0)
            return refuse(XR_ERROR_PATH_UNSUPPORTED, fn, "profile not offered");
        const int level = top_level_of(*s->instance, top);
        if (level < 0) return refuse(XR_ERROR_PATH_UNSUPPORTED, fn, "not a top-level user path");
        // Goes into the pending array like the values, so actions turn inactive at the next
        // focused sync and not at once.
        s->pending_active[static_cast<size_t>(level)] = active == XR_TRUE;
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL set_input_device_state_bool(XrSession session, XrPath top, XrPath input,
                                                           XrBool32 state) {
    return guarded("xrSetInputDeviceStateBoolEXT", [&]() -> XrResult {
        const char* fn = "xrSetInputDeviceStateBoolEXT";
        Session* s = session_of(session);
        if (!s) return refuse(XR_ERROR_HANDLE_INVALID, fn, "not a live session");
        int src = -1;
        if (XrResult r = automation_source(*s, top, input, fn, &src); r != XR_SUCCESS) return r;
        // Takes click and touch inputs. An analogue input such as trigger/value must be set
        // through the float call, even for 0 or 1.
        if (s->instance->sources[static_cast<size_t>(src)].kind != SourceKind::boolean)
            return kind_mismatch(*s->instance, input, fn, "a boolean input");
        s->pending[static_cast<size_t>(src)] = state ? 1.0f : 0.0f;
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL set_input_device_state_float(XrSession session, XrPath top, XrPath input,
                                                            float state) {
    return guarded("xrSetInputDeviceStateFloatEXT", [&]() -> XrResult {
        const char* fn = "xrSetInputDeviceStateFloatEXT";
        Session* s = session_of(session);
        if (!s) return refuse(XR_ERROR_HANDLE_INVALID, fn, "not a live session");
        int src = -1;
        if (XrResult r = automation_source(*s, top, input, fn, &src); r != XR_SUCCESS) return r;
        const InputSource& source = s->instance->sources[static_cast<size_t>(src)];
        // update_action picks the winning binding by comparing magnitudes; a NaN fails such
        // comparisons and an infinity would beat any real reading, so neither is let in.
        if (!std::isfinite(state)) return refuse(XR_ERROR_VALIDATION_FAILURE, fn, "the value is not finite");
        if (source.kind == SourceKind::value) {
            s->pending[static_cast<size_t>(src)] = state;
        } else if (source.kind == SourceKind::component) {
            // An axis is written into its parent's vector and the other axis is kept: with the
            // stick at (0.2, 0.5), setting thumbstick/x to 0.9 gives (0.9, 0.5). source_value
            // reads it back from the same place.
            XrVector2f& v = s->pending_vec[static_cast<size_t>(source.parent)];
            (source.component == 0 ? v.x : v.y) = state;
        } else {
            return kind_mismatch(*s->instance, input, fn, "a value input");
        }
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL set_input_device_state_vector2f(XrSession session, XrPath top, XrPath input,
                                                               XrVector2f state) {
    return guarded("xrSetInputDeviceStateVector2fEXT", [&]() -> XrResult {
        const char* fn = "xrSetInputDeviceStateVector2fEXT";
        Session* s = session_of(session);
        if (!s) return refuse(XR_ERROR_HANDLE_INVALID, fn, "not a live session");
        int src = -1;
        if (XrResult r = automation_source(*s, top, input, fn, &src); r != XR_SUCCESS) return r;
        if (s->instance->sources[static_cast<size_t>(src)].kind != SourceKind::vector2)
            return kind_mismatch(*s->instance, input, fn, "a two-axis input");
        if (!std::isfinite(state.x) || !std::isfinite(state.y))
            return refuse(XR_ERROR_VALIDATION_FAILURE, fn, "the value is not finite");
        // Replaces both axes at once, including anything set before through the separate /x and /y
        // inputs.
        s->pending_vec[static_cast<size_t>(src)] = state;
        return XR_SUCCESS;
    });
}

// Places the head or a hand. The pose is written straight to the session and does not wait for
// xrSyncActions, unlike buttons and axes.
XRAPI_ATTR XrResult XRAPI_CALL set_input_device_location(XrSession session, XrPath top, XrPath input,
                                                         XrSpace space, XrPosef pose) {
    return guarded("xrSetInputDeviceLocationEXT", [&]() -> XrResult {
        const char* fn = "xrSetInputDeviceLocationEXT";
        Session* s = session_of(session);
        if (!s) return refuse(XR_ERROR_HANDLE_INVALID, fn, "not a live session");
        const Instance& inst = *s->instance;
        const Space* base = inst.spaces.get(raw(space));
        // The space is evaluated with this session's state below, so one belonging to another
        // session is refused like a stale handle.
        if (!base || base->session != s)
            return refuse(XR_ERROR_HANDLE_INVALID, fn, "not a space of this session");
        if (!pose_valid(pose)) return refuse(XR_ERROR_POSE_INVALID, fn, "pose is not a normalized pose");
        if (!path_name(inst, top) || !path_name(inst, input))
            return refuse(XR_ERROR_PATH_INVALID, fn, "not a path");
        const int level = top_level_of(inst, top);
        const std::string& input_name = *path_name(inst, input);
        Pose base_in_stage;
        if (!space_pose(*s, *base, base_in_stage))
            return refuse(XR_ERROR_VALIDATION_FAILURE, fn, "the space is not tracked now");
        // The pose is converted once, at the time of the call, so the device does not follow if
        // the base space moves later. With a base at x = 1 in the stage, not rotated, and a given
        // pose at x = 0.5, the device is placed at x = 1.5.
        const Pose placed = base_in_stage * to_pose(pose);
        if (level == head) {
            if (input_name.rfind("/user/head/", 0) != 0)
                return refuse(XR_ERROR_PATH_UNSUPPORTED, fn, input_name + " is not under /user/head");
            s->head = placed;
            return XR_SUCCESS;
        }
        // Grip and aim are kept separately per hand, so moving one leaves the other where it was.
        // A test that wants both moved has to make two calls.
        if (level == left_hand || level == right_hand) {
            const std::string& hand = *path_name(inst, top);
            if (input_name == hand + "/input/grip/pose")
                s->grip[static_cast<size_t>(level)] = placed;
            else if (input_name == hand + "/input/aim/pose")
                s->aim[static_cast<size_t>(level)] = placed;
            else
                return refuse(XR_ERROR_PATH_UNSUPPORTED, fn,
                              input_name + " is not that hand's grip or aim pose");
            return XR_SUCCESS;
        }
        // Reached for other top-level paths and also for a path that is not top-level at all,
        // since `level` was not tested before.
        return refuse(XR_ERROR_PATH_UNSUPPORTED, fn, "only /user/head and the hands have locations");
    });
}

} // namespace

// Expands the static tables into inst.profiles and the shared source table. Sessions size their
// arrays by the number of sources, so this has to be finished before a session's input is
// initialised.
void build_profiles(Instance& inst) {
    // The order must agree with inst.top_paths and with the bits of Hands: index 0 is the left
    // hand, index 1 the right.
    static const char* const hands[2] = {"/user/hand/left", "/user/hand/right"};
    for (const ProfileSpec& spec : profile_specs) {
        Profile profile;
        profile.path = intern_path(inst, spec.path);
        for (size_t i = 0; i < spec.count; ++i) {
            const SourceSpec& src = spec.sources[i];
            for (int hand = 0; hand < 2; ++hand) {
                if (!(src.hands & (1 << hand))) continue;
                const std::string path = std::string(hands[hand]) + "/" + src.path;
                const XrPath top = inst.top_paths[static_cast<size_t>(hand)];
                // For poses, component tells the two apart: 1 for aim, 0 for grip. For scalar
                // inputs it is 0 and carries no meaning.
                const int component = ends_with(path, "/aim/pose") ? 1 : 0;
                const int index = add_source(inst, path, top, src.kind, -1, component);
                profile.sources.push_back(index);
                // A vector2 input registers two further sources that point back to it, so one
                // thumbstick on two hands makes six sources. They are listed in the profile as
                // well, otherwise a suggestion for .../thumbstick/x would be refused.
                if (src.kind == SourceKind::vector2) {
                    profile.sources.push_back(
                        add_source(inst, path + "/x", top, SourceKind::component, index, 0));
                    profile.sources.push_back(
                        add_source(inst, path + "/y", top, SourceKind::component, index, 1));
                }
            }
        }
        inst.profiles.push_back(std::move(profile));
    }
    // Creates one empty list per profile, with the same indexing as inst.profiles.
    // suggest_bindings assigns into it without growing it.
    inst.suggestions.assign(inst.profiles.size(), {});
}

void init_session_input(Session& s) {
    // Scalars and vectors each get a slot per source, although a source uses just one of them.
    // This allows the source index to be used in any of the arrays without translation.
    const size_t n = s.instance->sources.size();
    s.pending.assign(n, 0);
    s.current.assign(n, 0);
    s.pending_vec.assign(n, XrVector2f{0, 0});
    s.current_vec.assign(n, XrVector2f{0, 0});
    // Devices start out active, so bound actions report active at the first focused sync even if
    // no automation call has been made.
    s.device_active.fill(true);
    s.pending_active.fill(true);
    const float eye = s.instance->config.eye_height;
    s.head = Pose{};
    s.head.position = {0, eye, 0};
    // Hands held low in front, a shoulder's width apart.
    for (int hand = 0; hand < 2; ++hand) {
        Pose p;
        // With an eye height of 1.6 the hands are at a height of 1.15, 0.4 apart and 0.35 in
        // front, as forward is -z in OpenXR.
        p.position = {hand == 0 ? -0.2f : 0.2f, eye - 0.45f, -0.35f};
        s.grip[static_cast<size_t>(hand)] = p;
        s.aim[static_cast<size_t>(hand)] = p;
    }
}

// Removes the actions before the set, because they hold a pointer to it. It does not go through
// destroy_action, which erases from the very list being walked here. Neither `set` nor its handle
// may be used after the last line. Sessions may keep the old handle in attached_sets; sync_actions
// skips handles that no longer resolve.
void destroy_action_set(Instance& inst, ActionSet& set) {
    for (uint64_t h : set.actions)
        inst.actions.remove(h);
    inst.action_sets.remove(set.handle);
}

// Binds the OpenXR names to their functions. A new entry point has to be added here to be offered,
// and the automation calls are marked with the extension they belong to.
std::vector<FunctionEntry> input_functions() {
    return {
        entry("xrCreateActionSet", create_action_set),
        entry("xrDestroyActionSet", destroy_action_set_call),
        entry("xrCreateAction", create_action),
        entry("xrDestroyAction", destroy_action),
        entry("xrSuggestInteractionProfileBindings", suggest_bindings),
        entry("xrAttachSessionActionSets", attach_action_sets),
        entry("xrGetCurrentInteractionProfile", get_current_interaction_profile),
        entry("xrSyncActions", sync_actions),
        entry("xrGetActionStateBoolean", get_action_state_boolean),
        entry("xrGetActionStateFloat", get_action_state_float),
        entry("xrGetActionStateVector2f", get_action_state_vector2f),
        entry("xrGetActionStatePose", get_action_state_pose),
        entry("xrEnumerateBoundSourcesForAction", enumerate_bound_sources),
        entry("xrGetInputSourceLocalizedName", get_input_source_localized_name),
        entry("xrApplyHapticFeedback", apply_haptic_feedback),
        entry("xrStopHapticFeedback", stop_haptic_feedback),
        entry("xrSetInputDeviceActiveEXT", set_input_device_active, Extension::automation),
        entry("xrSetInputDeviceStateBoolEXT", set_input_device_state_bool, Extension::automation),
        entry("xrSetInputDeviceStateFloatEXT", set_input_device_state_float, Extension::automation),
        entry("xrSetInputDeviceStateVector2fEXT", set_input_device_state_vector2f, Extension::automation),
        entry("xrSetInputDeviceLocationEXT", set_input_device_location, Extension::automation),
    };
}

} // namespace cwxr
