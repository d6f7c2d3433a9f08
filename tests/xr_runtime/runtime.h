// The citywalk test runtime's shared state: an OpenXR runtime without a headset that the Khronos
// loader loads through XR_RUNTIME_JSON. It is strict: it checks call order, session state and
// handles (what the validation layer leaves alone), prints one line for each call it refuses, and
// never crashes the application on its own faults (they print and fail the call).
#pragma once

#include <openxr/openxr.h>

#define XR_USE_GRAPHICS_API_OPENGL
#include <openxr/openxr_platform.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace cwxr {

// Objects -------------------------------------------------------------------------------------

// Handles are (serial << 16 | slot): the slot finds the object at once, the serial (never reused,
// shared by all tables) tells a stale handle from the object that took its slot later.
template <class T> class HandleTable {
  public:
    uint64_t add(std::unique_ptr<T> object);
    T* get(uint64_t handle) const;
    void remove(uint64_t handle);
    // The live objects, in slot order.
    template <class F> void each(F&& f) const {
        for (const Slot& s : slots_)
            if (s.object) f(*s.object);
    }

  private:
    struct Slot {
        uint64_t serial = 0;
        std::unique_ptr<T> object;
    };
    std::vector<Slot> slots_;
};

uint64_t next_serial();

template <class T> uint64_t HandleTable<T>::add(std::unique_ptr<T> object) {
    size_t index = 0;
    while (index < slots_.size() && slots_[index].object)
        ++index;
    if (index == slots_.size()) slots_.emplace_back();
    slots_[index].serial = next_serial();
    slots_[index].object = std::move(object);
    return (slots_[index].serial << 16) | index;
}

template <class T> T* HandleTable<T>::get(uint64_t handle) const {
    const size_t index = handle & 0xffff;
    if (handle == 0 || index >= slots_.size() || slots_[index].serial != handle >> 16) return nullptr;
    return slots_[index].object.get();
}

template <class T> void HandleTable<T>::remove(uint64_t handle) {
    const size_t index = handle & 0xffff;
    if (get(handle)) slots_[index].object.reset();
}

template <class H> uint64_t raw(H handle) { return reinterpret_cast<uint64_t>(handle); }
template <class H> H as_handle(uint64_t value) { return reinterpret_cast<H>(value); }

struct Instance;
struct Session;

struct Pose {
    glm::quat orientation{1, 0, 0, 0};
    glm::vec3 position{0};
};
Pose to_pose(const XrPosef& p);
XrPosef to_xr(const Pose& p);
Pose operator*(const Pose& a, const Pose& b); // b given in a's frame
Pose inverse(const Pose& p);
// A pose whose orientation is a unit quaternion and whose values are finite.
bool pose_valid(const XrPosef& p);

// Input sources: every path of the four interaction profiles, once.
enum class SourceKind { boolean, value, vector2, component, pose, haptic };

struct InputSource {
    XrPath path = XR_NULL_PATH;
    XrPath top = XR_NULL_PATH; // /user/hand/left or /user/hand/right
    SourceKind kind = SourceKind::boolean;
    int parent = -1;   // a thumbstick or trackpad axis: its vector2 source
    int component = 0; // 0: x, 1: y
};

struct Profile {
    XrPath path = XR_NULL_PATH;
    std::vector<int> sources; // indices into Instance::sources
};

// The top-level user paths an action may name as subaction paths; the first two are the hands.
enum TopLevel { left_hand, right_hand, head, gamepad, treadmill, top_level_count };

struct ActionSet;

struct Binding {
    int source = -1;
    int top = 0; // TopLevel of the source
};

// One reading of an action: the action as a whole (slot 0) or one subaction path (slot i + 1).
struct ActionValue {
    bool active = false;
    bool changed = false;
    bool boolean = false;
    float value = 0;
    XrVector2f vector{0, 0};
    XrTime last_change = 0;
};

struct Action {
    uint64_t handle = 0;
    ActionSet* set = nullptr;
    std::string name, localized;
    XrActionType type = XR_ACTION_TYPE_BOOLEAN_INPUT;
    std::vector<XrPath> subactions;
    std::vector<int> subaction_tops; // TopLevel of each subaction path
    // Resolved at attach, for the current interaction profile.
    std::vector<Binding> bindings;
    std::vector<ActionValue> values; // 1 + subactions.size()
};

struct ActionSet {
    uint64_t handle = 0;
    Instance* instance = nullptr;
    std::string name, localized;
    uint32_t priority = 0;
    bool attached = false;
    std::vector<uint64_t> actions; // handles
};

struct Suggestion {
    uint64_t action = 0;
    XrPath binding = XR_NULL_PATH;
};

enum class SpaceKind { view, local, stage, action };

struct Space {
    uint64_t handle = 0;
    Session* session = nullptr;
    SpaceKind kind = SpaceKind::stage;
    Pose offset;         // the pose in its reference or action frame
    uint64_t action = 0; // an action space's action
    XrPath subaction = XR_NULL_PATH;
};

struct Swapchain {
    uint64_t handle = 0;
    Session* session = nullptr;
    int64_t format = 0;
    uint32_t width = 0, height = 0;
    bool is_static = false;
    std::vector<uint32_t> textures;
    // Images in the order they were acquired and not yet released; the first `waited` of them
    // have been waited on (at most one).
    std::array<uint32_t, 4> acquired{};
    uint32_t acquired_count = 0;
    bool waited = false;
    uint32_t next_image = 0;
    uint32_t acquire_total = 0;
    int last_released = -1;
};

// What a projection layer view showed at xrEndFrame: what the read-back reads.
struct SubmittedView {
    uint64_t swapchain = 0;
    uint32_t image = 0;
    XrRect2Di rect{};
    bool captured = false; // its "last" picture is written
};

// Events the test asks for at given frames.
enum class RuntimeEvent { unfocus, focus, exit, loss };
struct ScheduledEvent {
    uint64_t frame = 0;
    RuntimeEvent event = RuntimeEvent::exit;
};

struct Config {
    uint32_t view_width = 640, view_height = 640;
    float ipd = 0.064f;
    float eye_height = 1.60f;
    std::vector<ScheduledEvent> events; // sorted by frame
    std::string capture_dir;            // empty: no read-back
    std::vector<uint64_t> capture_frames;
};
Config read_config(); // from the environment; bad values print a line and keep the default

struct Session {
    uint64_t handle = 0;
    Instance* instance = nullptr;
    void* context = nullptr; // the binding's GLXContext: GL work runs while it is current
    XrSessionState state = XR_SESSION_STATE_IDLE;      // the runtime's: the last one queued
    XrSessionState seen_state = XR_SESSION_STATE_IDLE; // the last one the application polled
    bool running = false;
    bool exit_requested = false;
    bool hold_unfocused = false; // an "unfocus" event keeps it out of FOCUSED until "focus"
    // Frames: xrWaitFrame count, whether a waited frame awaits xrBeginFrame, whether a begun frame
    // awaits xrEndFrame, and the xrEndFrame count.
    uint64_t frames_waited = 0;
    bool frame_waited = false;
    bool frame_begun = false;
    uint64_t frames_ended = 0;
    XrTime begun_time = 0;
    size_t next_event = 0;                     // into Config::events
    std::array<SubmittedView, 2> last_views{}; // the last frame with a projection layer
    bool has_last_frame = false;
    std::FILE* log = nullptr;

    // Input.
    bool attached = false;
    std::vector<uint64_t> attached_sets;
    int profile = -1;                    // into Instance::profiles; -1: none
    std::vector<float> pending, current; // per source: a boolean as 0/1, a value
    std::vector<XrVector2f> pending_vec, current_vec;
    std::array<bool, top_level_count> device_active{};
    std::array<bool, top_level_count> pending_active{};
    Pose head;                     // in STAGE
    std::array<Pose, 2> grip, aim; // in STAGE, per hand
};

struct Instance {
    uint64_t handle = 0;
    Config config;
    bool gl_enabled = false, automation_enabled = false;
    bool gl_requirements_queried = false;
    bool system_got = false;
    bool lost = false; // the loss event reached the application

    std::vector<std::string> path_names; // XrPath n is path_names[n - 1]
    std::unordered_map<std::string, XrPath> paths;
    std::array<XrPath, top_level_count> top_paths{};

    std::vector<InputSource> sources;
    std::unordered_map<XrPath, int> source_of_path;
    std::vector<Profile> profiles;                    // in the order the current profile is chosen
    std::vector<std::vector<Suggestion>> suggestions; // per profile

    HandleTable<Session> sessions;
    HandleTable<Space> spaces;
    HandleTable<Swapchain> swapchains;
    HandleTable<ActionSet> action_sets;
    HandleTable<Action> actions;

    // Events waiting for xrPollEvent: a ring, so queuing never allocates.
    std::array<XrEventDataBuffer, 64> events{};
    size_t event_head = 0, event_count = 0;
    uint32_t events_lost = 0;
};

// The runtime's one instance (the loader allows one at a time), or null.
Instance* live_instance();
Instance* instance_of(XrInstance handle);
Session* session_of(XrSession handle); // a live session of the live instance, or null

// Results -------------------------------------------------------------------------------------

// A refused call: prints "citywalk test runtime: FUNCTION: WHAT" on stderr (and into the run's
// log) and returns `result`.
XrResult refuse(XrResult result, const char* function, const std::string& what);
// A fault of the runtime itself: prints where and returns XR_ERROR_RUNTIME_FAILURE.
XrResult internal_fault(const char* function, const std::string& what);
#define CWXR_CHECK(cond, function)                                                                           \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            return ::cwxr::internal_fault(function, std::string(__FILE__ ":") + std::to_string(__LINE__) +   \
                                                        ": " #cond);                                         \
    } while (0)

// Writes `text` into the run's log (DIR/runtime.log) when there is one.
void log_line(Session& s, const std::string& text);

// The two-call idiom: capacity 0 asks for the count; too small a capacity is an error.
template <class T, class Fill>
XrResult fill_array(const char* function, uint32_t capacity, uint32_t* count, T* out, uint32_t n, Fill fill) {
    if (!count) return refuse(XR_ERROR_VALIDATION_FAILURE, function, "count output is null");
    *count = n;
    if (capacity == 0) return XR_SUCCESS;
    if (capacity < n) return refuse(XR_ERROR_SIZE_INSUFFICIENT, function, "capacity too small");
    if (!out) return refuse(XR_ERROR_VALIDATION_FAILURE, function, "array is null");
    for (uint32_t i = 0; i < n; ++i)
        fill(out[i], i);
    return XR_SUCCESS;
}
// Copies a string into a fixed char array, cut to fit.
void copy_name(char* out, size_t size, std::string_view text);

// Paths ---------------------------------------------------------------------------------------

XrPath intern_path(Instance& inst, const std::string& text);
const std::string* path_name(const Instance& inst, XrPath path);
bool path_well_formed(std::string_view text);
// The TopLevel of a top-level user path, or -1.
int top_level_of(const Instance& inst, XrPath path);

// Events and states ---------------------------------------------------------------------------

void queue_event(Instance& inst, const void* event, size_t size);
void queue_state(Session& s, XrSessionState state);
const char* state_name(XrSessionState state);
XrTime now(const Session& s); // the last predicted display time (the first frame's before any)

// Frame period and times: frame n (from 1) is shown at 1 s + n periods.
constexpr XrDuration frame_period = 13'888'889;
constexpr XrTime first_time = 1'000'000'000;

// Spaces --------------------------------------------------------------------------------------

// The pose of a space in STAGE and whether it is tracked (an action space may not be).
bool space_pose(const Session& s, const Space& space, Pose& out);
// Reads back the last frame, ends the log, and frees the session with its spaces and swapchains.
void destroy_session(Instance& inst, Session& s);

// Swapchains ----------------------------------------------------------------------------------

// Reads back the images of the last frame's views into DIR/eyeK-SUFFIX.ppm: `only_swapchain` limits it to
// the views that show that swapchain (0: all), and views already written are skipped unless
// `again`.
void capture_views(Session& s, const std::string& suffix, uint64_t only_swapchain, bool again);
void destroy_swapchain(Instance& inst, Swapchain& sc);
bool context_current(const Session& s);

// Input ---------------------------------------------------------------------------------------

void build_profiles(Instance& inst);
void init_session_input(Session& s);
void destroy_action_set(Instance& inst, ActionSet& set);

// Entry points --------------------------------------------------------------------------------

// Every entry point runs under one lock, refuses all but destroy calls once the instance is lost,
// and turns an exception (a fault of the runtime) into a printed line and a failed call.
std::mutex& runtime_mutex();
template <class F> XrResult guarded(const char* function, F&& body, bool allowed_when_lost = false) {
    std::lock_guard<std::mutex> lock(runtime_mutex());
    try {
        const Instance* inst = live_instance();
        if (inst && inst->lost && !allowed_when_lost) return XR_ERROR_INSTANCE_LOST;
        return body();
    } catch (const std::exception& e) {
        return internal_fault(function, e.what());
    }
}

// Which extension a function belongs to: the loader gets it only when the instance enabled it.
enum class Extension { core, opengl, automation };
struct FunctionEntry {
    const char* name;
    PFN_xrVoidFunction function;
    Extension extension;
};
template <class F> FunctionEntry entry(const char* name, F* function, Extension extension = Extension::core) {
    return {name, reinterpret_cast<PFN_xrVoidFunction>(function), extension};
}
PFN_xrGetInstanceProcAddr instance_proc_addr();
// A function the runtime offers, by name, for `inst` (null: before an instance exists), or null.
PFN_xrVoidFunction find_function(const Instance* inst, const char* name);
// Each file's entry points.
std::vector<FunctionEntry> instance_functions();
std::vector<FunctionEntry> session_functions();
std::vector<FunctionEntry> swapchain_functions();
std::vector<FunctionEntry> input_functions();

} // namespace cwxr
