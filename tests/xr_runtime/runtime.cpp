// The loader's entry, the instance, the system, paths, events and the environment's settings.
#include "runtime.h"

#include <openxr/openxr_reflection.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace cwxr {

namespace {

// Stays null until the first create_instance. Destroying an instance removes only its entry, so
// the table itself lives on and serves the next instance.
std::unique_ptr<HandleTable<Instance>> g_instances;
// Handle of the single live instance. create_instance sets it and destroy_instance puts it back to
// 0; live_instance finds the instance through it.
uint64_t g_instance_handle = 0;
// The last serial handed out. It belongs to the process, not to an instance, so destroying an
// instance does not restart the numbering.
uint64_t g_serial = 0;

// The one system id get_system hands out. It must not be 0, which OpenXR reserves for
// XR_NULL_SYSTEM_ID.
constexpr XrSystemId the_system = 1;

struct ExtensionName {
    const char* name;
    uint32_t version;
};
// What the extension enumeration reports. create_instance compares names in its own chain, so an
// extension added here must be added there too, or it would be listed and then refused.
constexpr ExtensionName offered_extensions[] = {
    {XR_KHR_OPENGL_ENABLE_EXTENSION_NAME, XR_KHR_opengl_enable_SPEC_VERSION},
    {XR_EXT_CONFORMANCE_AUTOMATION_EXTENSION_NAME, XR_EXT_conformance_automation_SPEC_VERSION},
};

// The id is a constant that an application could pass without ever asking for it, so the id alone
// proves nothing. The system_got flag makes sure get_system has succeeded on this very instance.
XrResult check_system(const Instance& inst, XrSystemId system, const char* function) {
    if (system != the_system || !inst.system_got)
        return refuse(XR_ERROR_SYSTEM_INVALID, function, "not a system xrGetSystem returned");
    return XR_SUCCESS;
}

// Environment -----------------------------------------------------------------------------------

void bad_setting(const char* name, const char* value, const char* what) {
    // Goes to stderr only: read_config runs while the instance is still being built, before any
    // session log can exist.
    std::fprintf(stderr, "citywalk test runtime: %s=%s: %s; the default stays\n", name, value, what);
}

// Takes digits only. strtoull by itself would skip leading blanks, accept a sign and stop quietly
// at trailing letters, so "-1" or "12x" must be refused before the call. On failure out keeps its
// old value.
bool parse_count(const std::string& text, uint64_t& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    // A number too large for 64 bits does not fail here: strtoull then returns its maximum value.
    // Leading zeros are harmless, since the base is fixed at 10: "010" gives 10.
    out = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    // Empty parts are dropped, so doubled or trailing separators do no harm: "3,,5," gives "3" and
    // "5".
    for (std::string part; std::getline(in, part, separator);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

} // namespace

// Starts from the defaults of Config and overrides a field only when its variable parses, so one
// bad setting never spoils the others. create_instance calls it for each new instance, so a
// changed environment takes effect at the next creation.
Config read_config() {
    Config c;
    if (const char* v = std::getenv("CITYWALK_TEST_XR_VIEW_SIZE")) {
        unsigned w = 0, h = 0;
        char rest = 0;
        // The trailing %c catches leftovers: "640x480" converts two items and passes, while
        // "640x480p" converts three and is refused. The upper bound of 2048 equals the largest
        // image size the system and view properties report.
        if (std::sscanf(v, "%ux%u%c", &w, &h, &rest) == 2 && w >= 1 && h >= 1 && w <= 2048 && h <= 2048) {
            c.view_width = w;
            c.view_height = h;
        } else {
            bad_setting("CITYWALK_TEST_XR_VIEW_SIZE", v, "expected WxH, 1 to 2048 each");
        }
    }
    if (const char* v = std::getenv("CITYWALK_TEST_XR_IPD")) {
        char* end = nullptr;
        const float ipd = std::strtof(v, &end);
        // end == v means no number was read at all, and *end != 0 means text follows it, as in
        // "0.06m". The finite check is for "nan" and "inf", which strtof accepts. Zero is allowed,
        // exactly 1 is not.
        if (end != v && *end == 0 && std::isfinite(ipd) && ipd >= 0 && ipd < 1)
            c.ipd = ipd;
        else
            bad_setting("CITYWALK_TEST_XR_IPD", v, "expected metres, 0 to 1");
    }
    // Only the exact text "1" selects the seated eye height. Any other value leaves the default
    // without a message.
    if (const char* v = std::getenv("CITYWALK_TEST_XR_SEATED"); v && std::strcmp(v, "1") == 0)
        c.eye_height = 1.20f;
    if (const char* v = std::getenv("CITYWALK_TEST_XR_EVENTS")) {
        for (const std::string& item : split(v, ',')) {
            // Each item is split at its first colon: "90:exit" gives frame 90 and the name "exit".
            // An item without a colon gets an empty name, matches no event and is refused below.
            const size_t colon = item.find(':');
            ScheduledEvent e;
            const std::string name = colon == std::string::npos ? "" : item.substr(colon + 1);
            bool known = true;
            if (name == "unfocus")
                e.event = RuntimeEvent::unfocus;
            else if (name == "focus")
                e.event = RuntimeEvent::focus;
            else if (name == "exit")
                e.event = RuntimeEvent::exit;
            else if (name == "loss")
                e.event = RuntimeEvent::loss;
            else
                known = false;
            // A bad item is reported and skipped on its own; the rest of the list still counts.
            // Frame 0 is refused because frames are numbered from 1.
            if (!known || !parse_count(item.substr(0, colon), e.frame) || e.frame == 0) {
                bad_setting("CITYWALK_TEST_XR_EVENTS", item.c_str(),
                            "expected FRAME:EVENT, FRAME from 1, EVENT unfocus, focus, exit or loss");
                continue;
            }
            c.events.push_back(e);
        }
        // Puts the schedule in frame order whatever order it was written in. The sort is stable so
        // that events for one frame keep their written order: "10:focus,5:unfocus,10:exit" becomes
        // 5 unfocus, 10 focus, 10 exit.
        std::stable_sort(c.events.begin(), c.events.end(),
                         [](const ScheduledEvent& a, const ScheduledEvent& b) { return a.frame < b.frame; });
    }
    // A variable that is set but empty counts as not set.
    if (const char* v = std::getenv("CITYWALK_TEST_XR_CAPTURE"); v && *v) c.capture_dir = v;
    if (const char* v = std::getenv("CITYWALK_TEST_XR_CAPTURE_FRAMES")) {
        for (const std::string& item : split(v, ',')) {
            uint64_t frame = 0;
            // Frames are kept in the order written, duplicates included; unlike the events they
            // are not sorted, so a reader must not rely on their order.
            if (parse_count(item, frame) && frame > 0)
                c.capture_frames.push_back(frame);
            else
                bad_setting("CITYWALK_TEST_XR_CAPTURE_FRAMES", item.c_str(),
                            "expected a frame number from 1");
        }
    }
    return c;
}

// Objects and results ---------------------------------------------------------------------------

uint64_t next_serial() { return ++g_serial; }

// A local static is constructed on first use, so the mutex is ready however early the first call
// comes, and C++ guarantees that concurrent first calls construct it once.
std::mutex& runtime_mutex() {
    static std::mutex m;
    return m;
}

// Returns null both before the first creation and when no instance is live; callers must check.
Instance* live_instance() { return g_instances ? g_instances->get(g_instance_handle) : nullptr; }

// Looks the handle up instead of casting it to a pointer. Entry points treat a null result as a
// stale handle.
Instance* instance_of(XrInstance handle) { return g_instances ? g_instances->get(raw(handle)) : nullptr; }

// A session handle does not name its instance, so the lookup goes through the live one. Without a
// live instance there is no session either.
Session* session_of(XrSession handle) {
    Instance* inst = live_instance();
    return inst ? inst->sessions.get(raw(handle)) : nullptr;
}

// Hands the result back so that callers can report and leave in one statement. No session is
// passed in, so the line goes to the log of each session of the live instance; with no instance,
// as in a failed first creation, it reaches stderr only.
XrResult refuse(XrResult result, const char* function, const std::string& what) {
    std::fprintf(stderr, "citywalk test runtime: %s: %s\n", function, what.c_str());
    if (Instance* inst = live_instance())
        inst->sessions.each(
            [&](Session& s) { log_line(s, std::string("refused ") + function + ": " + what); });
    return result;
}

// Unlike refuse, this does not look at the instance or its sessions and always returns the same
// error, whatever state the fault left behind.
XrResult internal_fault(const char* function, const std::string& what) {
    std::fprintf(stderr, "citywalk test runtime: %s: internal error: %s\n", function, what.c_str());
    return XR_ERROR_RUNTIME_FAILURE;
}

void log_line(Session& s, const std::string& text) {
    // A session without a log file is normal, and logging is then a no-op.
    if (!s.log) return;
    std::fprintf(s.log, "%s\n", text.c_str());
    // Flushing after each line keeps the log complete up to the last line if the process crashes,
    // and lets another process read it while the session runs.
    std::fflush(s.log);
}

// Cuts the text to fit and always terminates it: with size 4, "abcdef" becomes "abc" and a zero.
// size must be at least 1, since size - 1 is unsigned. The text itself need not be terminated.
void copy_name(char* out, size_t size, std::string_view text) {
    const size_t n = std::min(size - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// Poses -----------------------------------------------------------------------------------------

Pose to_pose(const XrPosef& p) {
    Pose out;
    // The glm constructor takes w first, while OpenXR stores x, y, z, w; mixing the two up would
    // still compile and give a wrong rotation.
    out.orientation = glm::quat(p.orientation.w, p.orientation.x, p.orientation.y, p.orientation.z);
    out.position = {p.position.x, p.position.y, p.position.z};
    return out;
}

XrPosef to_xr(const Pose& p) {
    XrPosef out;
    // Aggregate initialisation follows the OpenXR field order, so w goes last here.
    out.orientation = {p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w};
    out.position = {p.position.x, p.position.y, p.position.z};
    return out;
}

// The result applies b first and then a, so b is a pose expressed in the space of a. With a at (1,
// 0, 0) turned 90 degrees about +y and b at (0, 0, -1), b's offset turns into (-1, 0, 0) and the
// sum is the origin. Normalising keeps rounding errors from building up along a chain of products.
Pose operator*(const Pose& a, const Pose& b) {
    return {glm::normalize(a.orientation * b.orientation), a.position + a.orientation * b.position};
}

// A pose maps v to q * v + t, so undoing it means rotating by the inverse of q and moving by -t
// seen in the rotated frame. Without rotation, (0, 1.6, 0) becomes (0, -1.6, 0).
Pose inverse(const Pose& p) {
    const glm::quat inv = glm::inverse(p.orientation);
    return {inv, inv * -p.position};
}

bool pose_valid(const XrPosef& p) {
    const float v[] = {p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w,
                       p.position.x,    p.position.y,    p.position.z};
    // Covers the position as well, which the length test below does not look at.
    for (float f : v)
        if (!std::isfinite(f)) return false;
    // The first four values are the quaternion. Comparing the squared length avoids a root; the
    // tolerance of 0.001 on the square allows about 0.0005 on the length, so 1.0004 passes and
    // 1.001 fails. An all-zero quaternion fails too.
    const float len2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3];
    return std::abs(len2 - 1.0f) < 1e-3f;
}

// Paths -----------------------------------------------------------------------------------------

bool path_well_formed(std::string_view text) {
    // XR_MAX_PATH_LENGTH counts the terminating zero, so a text of exactly that length is already
    // too long. The shortest path that passes has one character after the slash.
    if (text.size() < 2 || text.size() >= XR_MAX_PATH_LENGTH || text.front() != '/' || text.back() == '/')
        return false;
    size_t component_start = 1;
    // Runs one step past the last character so that the end of the text closes the final component
    // as a slash would. In "/user/hand" the slash at 5 closes "user", the next component starts at
    // 6, and i = 10 closes "hand".
    for (size_t i = 1; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/') {
            const std::string_view component = text.substr(component_start, i - component_start);
            // An empty component comes from a doubled slash. Components made of dots alone, such
            // as "." or "..", are refused, while a dot among other characters is fine.
            if (component.empty() || component.find_first_not_of('.') == std::string_view::npos) return false;
            component_start = i + 1;
            continue;
        }
        const char c = text[i];
        // Upper case is not allowed, so "/User/head" is refused rather than folded to lower case.
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))
            return false;
    }
    return true;
}

// Gives equal texts the same number for as long as the instance lives. It does not check the form;
// string_to_path does that before calling.
XrPath intern_path(Instance& inst, const std::string& text) {
    const auto found = inst.paths.find(text);
    if (found != inst.paths.end()) return found->second;
    inst.path_names.push_back(text);
    // Taken after the push, so the number is the index plus one: the first name gets 1. That keeps
    // 0 free for XR_NULL_PATH, and path_name relies on the same offset. Names must therefore never
    // be removed or reordered.
    const XrPath path = inst.path_names.size();
    inst.paths.emplace(text, path);
    return path;
}

// Returns null for the null path and for numbers not handed out yet. The pointer refers to the
// instance's own storage, so it must not outlive the instance.
const std::string* path_name(const Instance& inst, XrPath path) {
    if (path == XR_NULL_PATH || path > inst.path_names.size()) return nullptr;
    return &inst.path_names[path - 1];
}

// The index follows the order of top_names in create_instance. Returns -1 for the null path and
// for paths that are not top-level ones.
int top_level_of(const Instance& inst, XrPath path) {
    for (int i = 0; i < top_level_count; ++i)
        if (path != XR_NULL_PATH && inst.top_paths[i] == path) return i;
    return -1;
}

// Events ----------------------------------------------------------------------------------------

void queue_event(Instance& inst, const void* event, size_t size) {
    // When the ring is full the new event is dropped and the older ones stay. The count of drops
    // reaches the application through poll_event.
    if (inst.event_count == inst.events.size()) {
        ++inst.events_lost;
        return;
    }
    // The write position is derived from head and count, so no tail is stored. In a ring of 8 with
    // head 6 and count 3, the slot is (6 + 3) % 8 = 1.
    XrEventDataBuffer& slot = inst.events[(inst.event_head + inst.event_count) % inst.events.size()];
    // Events differ in size; clearing the slot first keeps the end of an earlier, longer event
    // from showing behind a shorter one.
    slot = {};
    std::memcpy(&slot, event, std::min(size, sizeof slot));
    ++inst.event_count;
}

const char* state_name(XrSessionState state) {
    switch (state) {
    case XR_SESSION_STATE_IDLE:
        return "IDLE";
    case XR_SESSION_STATE_READY:
        return "READY";
    case XR_SESSION_STATE_SYNCHRONIZED:
        return "SYNCHRONIZED";
    case XR_SESSION_STATE_VISIBLE:
        return "VISIBLE";
    case XR_SESSION_STATE_FOCUSED:
        return "FOCUSED";
    case XR_SESSION_STATE_STOPPING:
        return "STOPPING";
    case XR_SESSION_STATE_LOSS_PENDING:
        return "LOSS_PENDING";
    case XR_SESSION_STATE_EXITING:
        return "EXITING";
    default:
        return "UNKNOWN";
    }
}

// Time is counted in waited frames and not read from a clock, so equal runs see equal times.
// Before the first wait the count is taken as 1, so 0 and 1 waited frames give the same time; 3
// frames give first_time plus three periods.
XrTime now(const Session& s) {
    return first_time + static_cast<XrTime>(std::max<uint64_t>(s.frames_waited, 1)) * frame_period;
}

// The runtime's own state changes at once, while the application learns of it only when it polls
// the event; poll_event then updates seen_state. The two can differ in between, and state changes
// even if the full queue drops the event.
void queue_state(Session& s, XrSessionState state) {
    s.state = state;
    XrEventDataSessionStateChanged e{};
    e.type = XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED;
    e.session = as_handle<XrSession>(s.handle);
    e.state = state;
    e.time = now(s);
    queue_event(*s.instance, &e, sizeof e);
    log_line(s, std::string("state ") + state_name(state));
}

namespace {

// Entry points ----------------------------------------------------------------------------------

XRAPI_ATTR XrResult XRAPI_CALL get_instance_proc_addr(XrInstance instance, const char* name,
                                                      PFN_xrVoidFunction* function) {
    return guarded(
        "xrGetInstanceProcAddr",
        [&]() -> XrResult {
            if (!name || !function)
                return refuse(XR_ERROR_VALIDATION_FAILURE, "xrGetInstanceProcAddr", "null argument");
            *function = nullptr;
            // Stays null for a call without an instance, which makes find_function treat the
            // extensions as not enabled.
            const Instance* inst = nullptr;
            // Without an instance only the three functions needed to create one can be looked up.
            // Any other name gets a handle error without a log line, and a handle that is given
            // must be live.
            if (instance != XR_NULL_HANDLE) {
                inst = instance_of(instance);
                if (!inst) return refuse(XR_ERROR_HANDLE_INVALID, "xrGetInstanceProcAddr", "stale instance");
            } else if (std::strcmp(name, "xrEnumerateInstanceExtensionProperties") != 0 &&
                       std::strcmp(name, "xrEnumerateApiLayerProperties") != 0 &&
                       std::strcmp(name, "xrCreateInstance") != 0) {
                return XR_ERROR_HANDLE_INVALID;
            }
            *function = find_function(inst, name);
            // An unknown name and a function of an extension that was not enabled look the same to
            // the caller: a null pointer and this error. Neither is written to the log.
            return *function ? XR_SUCCESS : XR_ERROR_FUNCTION_UNSUPPORTED;
        },
        true);
}

// The runtime has no layers of its own, so the total is 0 and the filler has nothing to write.
XRAPI_ATTR XrResult XRAPI_CALL enumerate_api_layer_properties(uint32_t capacity, uint32_t* count,
                                                              XrApiLayerProperties* properties) {
    return guarded("xrEnumerateApiLayerProperties", [&] {
        return fill_array("xrEnumerateApiLayerProperties", capacity, count, properties, 0,
                          [](XrApiLayerProperties&, uint32_t) {});
    });
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_instance_extension_properties(const char* layer, uint32_t capacity,
                                                                       uint32_t* count,
                                                                       XrExtensionProperties* properties) {
    return guarded("xrEnumerateInstanceExtensionProperties", [&]() -> XrResult {
        // A null or empty layer name asks for the runtime's own extensions. Any other name must
        // fail, because no layers are offered.
        if (layer && *layer)
            return refuse(XR_ERROR_API_LAYER_NOT_PRESENT, "xrEnumerateInstanceExtensionProperties",
                          std::string("no layer ") + layer);
        // Derived from the table, so a new row is counted without a change here.
        constexpr uint32_t n = sizeof offered_extensions / sizeof offered_extensions[0];
        return fill_array("xrEnumerateInstanceExtensionProperties", capacity, count, properties, n,
                          [](XrExtensionProperties& p, uint32_t i) {
                              copy_name(p.extensionName, sizeof p.extensionName, offered_extensions[i].name);
                              p.extensionVersion = offered_extensions[i].version;
                          });
    });
}

XRAPI_ATTR XrResult XRAPI_CALL create_instance(const XrInstanceCreateInfo* info, XrInstance* instance) {
    return guarded("xrCreateInstance", [&]() -> XrResult {
        const char* fn = "xrCreateInstance";
        if (!info || !instance) return refuse(XR_ERROR_VALIDATION_FAILURE, fn, "null argument");
        // The rest of the code finds sessions through the one live instance, so a second one must
        // be refused until destroy_instance has run.
        if (live_instance()) return refuse(XR_ERROR_LIMIT_REACHED, fn, "an instance exists already");
        // Only major and minor are compared: 1.0 with any patch number passes, 1.1 does not.
        const XrVersion version = info->applicationInfo.apiVersion;
        if (XR_VERSION_MAJOR(version) != 1 || XR_VERSION_MINOR(version) != 0)
            return refuse(XR_ERROR_API_VERSION_UNSUPPORTED, fn, "only API version 1.0 is offered");
        if (info->applicationInfo.applicationName[0] == 0)
            return refuse(XR_ERROR_NAME_INVALID, fn, "the application name is empty");
        // The instance is built on the side and enters the table only at the end. A refusal on the
        // way simply drops it and leaves the global state as it was.
        auto inst = std::make_unique<Instance>();
        for (uint32_t i = 0; i < info->enabledExtensionCount; ++i) {
            // The flags set here decide later whether find_function hands out the functions of
            // each extension. One unknown name fails the whole creation, even if the others are
            // offered.
            const char* name = info->enabledExtensionNames[i];
            if (std::strcmp(name, XR_KHR_OPENGL_ENABLE_EXTENSION_NAME) == 0)
                inst->gl_enabled = true;
            else if (std::strcmp(name, XR_EXT_CONFORMANCE_AUTOMATION_EXTENSION_NAME) == 0)
                inst->automation_enabled = true;
            else
                return refuse(XR_ERROR_EXTENSION_NOT_PRESENT, fn,
                              std::string("extension not offered: ") + name);
        }
        inst->config = read_config();
        // The order is the contract: the position in this list is the index top_level_of returns.
        static const char* const top_names[top_level_count] = {
            "/user/hand/left", "/user/hand/right", "/user/head", "/user/gamepad", "/user/treadmill"};
        for (int i = 0; i < top_level_count; ++i)
            inst->top_paths[i] = intern_path(*inst, top_names[i]);
        build_profiles(*inst);
        if (!g_instances) g_instances = std::make_unique<HandleTable<Instance>>();
        // The handle is known only after add, by which time inst has been moved from, so the
        // object needs a second pointer for storing its handle.
        Instance* raw_inst = inst.get();
        g_instance_handle = g_instances->add(std::move(inst));
        raw_inst->handle = g_instance_handle;
        *instance = as_handle<XrInstance>(g_instance_handle);
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL destroy_instance(XrInstance instance) {
    return guarded(
        "xrDestroyInstance",
        [&]() -> XrResult {
            Instance* inst = instance_of(instance);
            if (!inst) return refuse(XR_ERROR_HANDLE_INVALID, "xrDestroyInstance", "stale instance");
            // Handles are gathered first and the objects destroyed afterwards, so that nothing is
            // removed from a table while each is still walking it.
            std::vector<uint64_t> sessions;
            inst->sessions.each([&](Session& s) { sessions.push_back(s.handle); });
            for (uint64_t h : sessions)
                destroy_session(*inst, *inst->sessions.get(h));
            // Action sets go after the sessions, using the same two steps.
            std::vector<uint64_t> sets;
            inst->action_sets.each([&](ActionSet& set) { sets.push_back(set.handle); });
            for (uint64_t h : sets)
                destroy_action_set(*inst, *inst->action_sets.get(h));
            // inst must not be used after this line: the table owned the object.
            g_instances->remove(inst->handle);
            g_instance_handle = 0;
            return XR_SUCCESS;
        },
        true);
}

XRAPI_ATTR XrResult XRAPI_CALL get_instance_properties(XrInstance instance,
                                                       XrInstanceProperties* properties) {
    return guarded("xrGetInstanceProperties", [&]() -> XrResult {
        if (!instance_of(instance))
            return refuse(XR_ERROR_HANDLE_INVALID, "xrGetInstanceProperties", "stale instance");
        properties->runtimeVersion = XR_MAKE_VERSION(1, 0, 0);
        copy_name(properties->runtimeName, sizeof properties->runtimeName, "citywalk test runtime");
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL poll_event(XrInstance instance, XrEventDataBuffer* event) {
    return guarded("xrPollEvent", [&]() -> XrResult {
        Instance* inst = instance_of(instance);
        if (!inst) return refuse(XR_ERROR_HANDLE_INVALID, "xrPollEvent", "stale instance");
        // A loss is reported ahead of the events still waiting, even though those are older. The
        // count is cleared with the report, so each drop is reported once, and the next poll goes
        // on with the queue.
        if (inst->events_lost > 0) {
            XrEventDataEventsLost lost{};
            lost.type = XR_TYPE_EVENT_DATA_EVENTS_LOST;
            lost.lostEventCount = inst->events_lost;
            inst->events_lost = 0;
            std::memcpy(event, &lost, sizeof lost);
            return XR_SUCCESS;
        }
        if (inst->event_count == 0) return XR_EVENT_UNAVAILABLE;
        // A reference into the ring, not a copy. It stays valid after the head moves on because
        // nothing is queued before this call returns.
        const XrEventDataBuffer& next = inst->events[inst->event_head];
        inst->event_head = (inst->event_head + 1) % inst->events.size();
        --inst->event_count;
        std::memcpy(event, &next, sizeof next);
        // seen_state records what the application has been told, so it changes here and not when
        // the event is queued. The session may have been destroyed in the meantime; the lookup
        // then finds nothing and the event is still delivered.
        if (next.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED) {
            const auto& changed = reinterpret_cast<const XrEventDataSessionStateChanged&>(next);
            if (Session* s = inst->sessions.get(raw(changed.session))) s->seen_state = changed.state;
        } else if (next.type == XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING) {
            // Set on delivery: the instance counts as lost only once the application has received
            // the event.
            inst->lost = true;
        }
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL result_to_string(XrInstance instance, XrResult value,
                                                char buffer[XR_MAX_RESULT_STRING_SIZE]) {
    return guarded("xrResultToString", [&]() -> XrResult {
        if (!instance_of(instance))
            return refuse(XR_ERROR_HANDLE_INVALID, "xrResultToString", "stale instance");
        switch (value) {
// Expands to one case per entry in the reflection header's list, with the enum's name turned into
// text, so the names follow the header in use.
#define CWXR_RESULT_NAME(name, number)                                                                       \
    case name:                                                                                               \
        copy_name(buffer, XR_MAX_RESULT_STRING_SIZE, #name);                                                 \
        return XR_SUCCESS;
            XR_LIST_ENUM_XrResult(CWXR_RESULT_NAME)
#undef CWXR_RESULT_NAME
                default : break;
        }
        // For values outside the list, the sign picks the word, since OpenXR errors are negative:
        // 12345 would give "XR_UNKNOWN_SUCCESS_12345" and -12345 "XR_UNKNOWN_FAILURE_-12345".
        std::snprintf(buffer, XR_MAX_RESULT_STRING_SIZE, "XR_UNKNOWN_%s_%d",
                      value >= 0 ? "SUCCESS" : "FAILURE", static_cast<int>(value));
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL structure_type_to_string(XrInstance instance, XrStructureType value,
                                                        char buffer[XR_MAX_STRUCTURE_NAME_SIZE]) {
    return guarded("xrStructureTypeToString", [&]() -> XrResult {
        if (!instance_of(instance))
            return refuse(XR_ERROR_HANDLE_INVALID, "xrStructureTypeToString", "stale instance");
        switch (value) {
#define CWXR_TYPE_NAME(name, number)                                                                         \
    case name:                                                                                               \
        copy_name(buffer, XR_MAX_STRUCTURE_NAME_SIZE, #name);                                                \
        return XR_SUCCESS;
            XR_LIST_ENUM_XrStructureType(CWXR_TYPE_NAME)
#undef CWXR_TYPE_NAME
                default : break;
        }
        // Structure types have no success or failure side, so the fallback carries just the
        // number.
        std::snprintf(buffer, XR_MAX_STRUCTURE_NAME_SIZE, "XR_UNKNOWN_STRUCTURE_TYPE_%d",
                      static_cast<int>(value));
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL string_to_path(XrInstance instance, const char* text, XrPath* path) {
    return guarded("xrStringToPath", [&]() -> XrResult {
        Instance* inst = instance_of(instance);
        if (!inst) return refuse(XR_ERROR_HANDLE_INVALID, "xrStringToPath", "stale instance");
        // Checked before interning, so that an ill-formed text never takes a number in the
        // instance's table.
        if (!path_well_formed(text))
            return refuse(XR_ERROR_PATH_FORMAT_INVALID, "xrStringToPath", std::string("\"") + text + "\"");
        *path = intern_path(*inst, text);
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL path_to_string(XrInstance instance, XrPath path, uint32_t capacity,
                                              uint32_t* count, char* buffer) {
    return guarded("xrPathToString", [&]() -> XrResult {
        Instance* inst = instance_of(instance);
        if (!inst) return refuse(XR_ERROR_HANDLE_INVALID, "xrPathToString", "stale instance");
        const std::string* name = path_name(*inst, path);
        if (!name) return refuse(XR_ERROR_PATH_INVALID, "xrPathToString", "not a path of this instance");
        // The reported size includes the terminating zero: "/user/head" has 10 characters and
        // needs 11. The filler writes that zero when i reaches the name's length.
        return fill_array("xrPathToString", capacity, count, buffer, static_cast<uint32_t>(name->size() + 1),
                          [&](char& c, uint32_t i) { c = i < name->size() ? (*name)[i] : 0; });
    });
}

XRAPI_ATTR XrResult XRAPI_CALL get_system(XrInstance instance, const XrSystemGetInfo* info,
                                          XrSystemId* system) {
    return guarded("xrGetSystem", [&]() -> XrResult {
        Instance* inst = instance_of(instance);
        if (!inst) return refuse(XR_ERROR_HANDLE_INVALID, "xrGetSystem", "stale instance");
        if (info->formFactor != XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY)
            return refuse(XR_ERROR_FORM_FACTOR_UNSUPPORTED, "xrGetSystem",
                          "only a head-mounted display is offered");
        // Opens the calls guarded by check_system. It is set only on success, so a request for
        // another form factor does not count.
        inst->system_got = true;
        *system = the_system;
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL get_system_properties(XrInstance instance, XrSystemId system,
                                                     XrSystemProperties* properties) {
    return guarded("xrGetSystemProperties", [&]() -> XrResult {
        Instance* inst = instance_of(instance);
        if (!inst) return refuse(XR_ERROR_HANDLE_INVALID, "xrGetSystemProperties", "stale instance");
        if (XrResult r = check_system(*inst, system, "xrGetSystemProperties"); r != XR_SUCCESS) return r;
        properties->systemId = system;
        properties->vendorId = 0;
        copy_name(properties->systemName, sizeof properties->systemName, "citywalk test headset");
        // Keep these two equal to the limits in read_config and in
        // enumerate_view_configuration_views; otherwise a configured view size could exceed what
        // the system claims to support.
        properties->graphicsProperties.maxSwapchainImageWidth = 2048;
        properties->graphicsProperties.maxSwapchainImageHeight = 2048;
        // The smallest number of layers the OpenXR specification lets a runtime offer.
        properties->graphicsProperties.maxLayerCount = XR_MIN_COMPOSITION_LAYERS_SUPPORTED;
        properties->trackingProperties.orientationTracking = XR_TRUE;
        properties->trackingProperties.positionTracking = XR_TRUE;
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_view_configurations(XrInstance instance, XrSystemId system,
                                                             uint32_t capacity, uint32_t* count,
                                                             XrViewConfigurationType* types) {
    return guarded("xrEnumerateViewConfigurations", [&]() -> XrResult {
        Instance* inst = instance_of(instance);
        if (!inst) return refuse(XR_ERROR_HANDLE_INVALID, "xrEnumerateViewConfigurations", "stale instance");
        if (XrResult r = check_system(*inst, system, "xrEnumerateViewConfigurations"); r != XR_SUCCESS)
            return r;
        return fill_array(
            "xrEnumerateViewConfigurations", capacity, count, types, 1,
            [](XrViewConfigurationType& t, uint32_t) { t = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO; });
    });
}

// Shared by the calls that take a view configuration. They run it after check_system, so a bad
// system id is reported first when both arguments are wrong.
XrResult check_view_configuration(XrViewConfigurationType type, const char* function) {
    if (type != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
        return refuse(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED, function,
                      "only primary stereo is offered");
    return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL get_view_configuration_properties(XrInstance instance, XrSystemId system,
                                                                 XrViewConfigurationType type,
                                                                 XrViewConfigurationProperties* properties) {
    return guarded("xrGetViewConfigurationProperties", [&]() -> XrResult {
        const char* fn = "xrGetViewConfigurationProperties";
        Instance* inst = instance_of(instance);
        if (!inst) return refuse(XR_ERROR_HANDLE_INVALID, fn, "stale instance");
        if (XrResult r = check_system(*inst, system, fn); r != XR_SUCCESS) return r;
        if (XrResult r = check_view_configuration(type, fn); r != XR_SUCCESS) return r;
        properties->viewConfigurationType = type;
        properties->fovMutable = XR_FALSE;
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_view_configuration_views(XrInstance instance, XrSystemId system,
                                                                  XrViewConfigurationType type,
                                                                  uint32_t capacity, uint32_t* count,
                                                                  XrViewConfigurationView* views) {
    return guarded("xrEnumerateViewConfigurationViews", [&]() -> XrResult {
        const char* fn = "xrEnumerateViewConfigurationViews";
        Instance* inst = instance_of(instance);
        if (!inst) return refuse(XR_ERROR_HANDLE_INVALID, fn, "stale instance");
        if (XrResult r = check_system(*inst, system, fn); r != XR_SUCCESS) return r;
        if (XrResult r = check_view_configuration(type, fn); r != XR_SUCCESS) return r;
        // Two views, one per eye, with identical values, so the index is not used.
        return fill_array(fn, capacity, count, views, 2, [&](XrViewConfigurationView& v, uint32_t) {
            // The recommended size comes from the environment's settings, and read_config keeps it
            // within the fixed maximum below.
            v.recommendedImageRectWidth = inst->config.view_width;
            v.recommendedImageRectHeight = inst->config.view_height;
            v.maxImageRectWidth = 2048;
            v.maxImageRectHeight = 2048;
            v.recommendedSwapchainSampleCount = 1;
            v.maxSwapchainSampleCount = 1;
        });
    });
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_environment_blend_modes(XrInstance instance, XrSystemId system,
                                                                 XrViewConfigurationType type,
                                                                 uint32_t capacity, uint32_t* count,
                                                                 XrEnvironmentBlendMode* modes) {
    return guarded("xrEnumerateEnvironmentBlendModes", [&]() -> XrResult {
        const char* fn = "xrEnumerateEnvironmentBlendModes";
        Instance* inst = instance_of(instance);
        if (!inst) return refuse(XR_ERROR_HANDLE_INVALID, fn, "stale instance");
        if (XrResult r = check_system(*inst, system, fn); r != XR_SUCCESS) return r;
        if (XrResult r = check_view_configuration(type, fn); r != XR_SUCCESS) return r;
        return fill_array(fn, capacity, count, modes, 1,
                          [](XrEnvironmentBlendMode& m, uint32_t) { m = XR_ENVIRONMENT_BLEND_MODE_OPAQUE; });
    });
}

XRAPI_ATTR XrResult XRAPI_CALL get_opengl_graphics_requirements(
    XrInstance instance, XrSystemId system, XrGraphicsRequirementsOpenGLKHR* requirements) {
    return guarded("xrGetOpenGLGraphicsRequirementsKHR", [&]() -> XrResult {
        const char* fn = "xrGetOpenGLGraphicsRequirementsKHR";
        Instance* inst = instance_of(instance);
        if (!inst) return refuse(XR_ERROR_HANDLE_INVALID, fn, "stale instance");
        if (XrResult r = check_system(*inst, system, fn); r != XR_SUCCESS) return r;
        requirements->minApiVersionSupported = XR_MAKE_VERSION(3, 3, 0);
        requirements->maxApiVersionSupported = XR_MAKE_VERSION(4, 6, 0);
        // The specification requires this query before a session with OpenGL is created; the flag
        // remembers that it was made on this instance.
        inst->gl_requirements_queried = true;
        return XR_SUCCESS;
    });
}

} // namespace

// Lets the handshake, which sits outside this namespace, reach a function with internal linkage.
PFN_xrGetInstanceProcAddr instance_proc_addr() { return get_instance_proc_addr; }

// Only the last entry carries an extension tag, so find_function hides it until the instance
// enables OpenGL. A new entry point must be listed here to be found by name.
std::vector<FunctionEntry> instance_functions() {
    return {
        entry("xrGetInstanceProcAddr", get_instance_proc_addr),
        entry("xrEnumerateApiLayerProperties", enumerate_api_layer_properties),
        entry("xrEnumerateInstanceExtensionProperties", enumerate_instance_extension_properties),
        entry("xrCreateInstance", create_instance),
        entry("xrDestroyInstance", destroy_instance),
        entry("xrGetInstanceProperties", get_instance_properties),
        entry("xrPollEvent", poll_event),
        entry("xrResultToString", result_to_string),
        entry("xrStructureTypeToString", structure_type_to_string),
        entry("xrStringToPath", string_to_path),
        entry("xrPathToString", path_to_string),
        entry("xrGetSystem", get_system),
        entry("xrGetSystemProperties", get_system_properties),
        entry("xrEnumerateViewConfigurations", enumerate_view_configurations),
        entry("xrGetViewConfigurationProperties", get_view_configuration_properties),
        entry("xrEnumerateViewConfigurationViews", enumerate_view_configuration_views),
        entry("xrEnumerateEnvironmentBlendModes", enumerate_environment_blend_modes),
        entry("xrGetOpenGLGraphicsRequirementsKHR", get_opengl_graphics_requirements, Extension::opengl),
    };
}

// A null inst is allowed and means that no extension is enabled. Returns null for unknown names as
// well as for functions whose extension is off; the caller turns both into one error.
PFN_xrVoidFunction find_function(const Instance* inst, const char* name) {
    // Built once: the loader and the validation layer ask for every function by name.
    static const std::vector<FunctionEntry> all = [] {
        std::vector<FunctionEntry> v;
        for (auto part :
             {instance_functions(), session_functions(), swapchain_functions(), input_functions()})
            v.insert(v.end(), part.begin(), part.end());
        return v;
    }();
    for (const FunctionEntry& e : all) {
        if (std::strcmp(e.name, name) != 0) continue;
        if (e.extension == Extension::opengl && !(inst && inst->gl_enabled)) return nullptr;
        if (e.extension == Extension::automation && !(inst && inst->automation_enabled)) return nullptr;
        return e.function;
    }
    return nullptr;
}

} // namespace cwxr

// The loader's handshake. The structures are those of the loader's runtime interface (version 1).
namespace {

// These types cross the library boundary, so the numeric values count: loader info must be 1 and
// the runtime request 3. Inserting or reordering entries would break the handshake.
enum XrLoaderInterfaceStructs {
    XR_LOADER_INTERFACE_STRUCT_UNINTIALIZED = 0,
    XR_LOADER_INTERFACE_STRUCT_LOADER_INFO,
    XR_LOADER_INTERFACE_STRUCT_API_LAYER_REQUEST,
    XR_LOADER_INTERFACE_STRUCT_RUNTIME_REQUEST,
};

// Filled in by the loader. Field order and types must match the loader's own declaration, since
// both sides compare structSize with their layout.
struct XrNegotiateLoaderInfo {
    XrLoaderInterfaceStructs structType;
    uint32_t structVersion;
    size_t structSize;
    uint32_t minInterfaceVersion;
    uint32_t maxInterfaceVersion;
    XrVersion minApiVersion;
    XrVersion maxApiVersion;
};

// The loader fills the first three fields to say which structure it passes; the runtime writes the
// last three as its answer.
struct XrNegotiateRuntimeRequest {
    XrLoaderInterfaceStructs structType;
    uint32_t structVersion;
    size_t structSize;
    uint32_t runtimeInterfaceVersion;
    XrVersion runtimeApiVersion;
    PFN_xrGetInstanceProcAddr getInstanceProcAddr;
};

constexpr uint32_t loader_runtime_interface_version = 1;

} // namespace

// The loader looks this function up by name in the shared library, which needs both C linkage, for
// an unmangled name, and default visibility, in case the build hides symbols.
extern "C" __attribute__((visibility("default"))) XRAPI_ATTR XrResult XRAPI_CALL
xrNegotiateLoaderRuntimeInterface(const XrNegotiateLoaderInfo* loader, XrNegotiateRuntimeRequest* request) {
    // Type, version and size are checked before the other fields are trusted to lie where
    // expected. The interface range must contain 1. For the API only the major number counts: a
    // range from 1.0 to 1.1 passes, and one starting at 2.0 fails.
    if (!loader || !request || loader->structType != XR_LOADER_INTERFACE_STRUCT_LOADER_INFO ||
        loader->structVersion != 1 || loader->structSize != sizeof(XrNegotiateLoaderInfo) ||
        request->structType != XR_LOADER_INTERFACE_STRUCT_RUNTIME_REQUEST || request->structVersion != 1 ||
        request->structSize != sizeof(XrNegotiateRuntimeRequest) ||
        loader->minInterfaceVersion > loader_runtime_interface_version ||
        loader->maxInterfaceVersion < loader_runtime_interface_version ||
        XR_VERSION_MAJOR(loader->maxApiVersion) < 1 || XR_VERSION_MAJOR(loader->minApiVersion) > 1) {
        std::fprintf(stderr, "citywalk test runtime: xrNegotiateLoaderRuntimeInterface: the loader's "
                             "interface does not match\n");
        return XR_ERROR_INITIALIZATION_FAILED;
    }
    // The request is written only after all checks have passed, so a failed handshake leaves it
    // untouched.
    request->runtimeInterfaceVersion = loader_runtime_interface_version;
    request->runtimeApiVersion = XR_MAKE_VERSION(1, 0, 20);
    // The one pointer the loader needs: it gets every other function by name through it.
    request->getInstanceProcAddr = cwxr::instance_proc_addr();
    return XR_SUCCESS;
}
