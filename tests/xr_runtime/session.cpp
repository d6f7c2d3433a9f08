// Sessions: their states and events, the frame loop, reference and action spaces, the eyes' views.
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#define XR_USE_PLATFORM_XLIB
#include "runtime.h"

#include <algorithm>
#include <cstring>

namespace cwxr {

namespace {

// create_reference_space repeats this choice in its switch, and enumerate_reference_spaces passes
// the count 3 by hand, so a type added here must be added in both places too.
constexpr XrReferenceSpaceType offered_spaces[] = {
    XR_REFERENCE_SPACE_TYPE_VIEW, XR_REFERENCE_SPACE_TYPE_LOCAL, XR_REFERENCE_SPACE_TYPE_STAGE};

// Each eye's field of view: wider outward.
constexpr XrFovf eye_fov[2] = {{-0.80f, 0.70f, 0.75f, -0.75f}, {-0.70f, 0.80f, 0.75f, -0.75f}};

// Walks a chain of input structures through the type and next fields they all begin with. The
// first match wins and null means no match, so the caller must test the result before casting and
// reading it.
const void* find_in_chain(const void* next, XrStructureType type) {
    for (auto* s = static_cast<const XrBaseInStructure*>(next); s; s = s->next)
        if (s->type == type) return s;
    return nullptr;
}

// A session of the live instance, or a refusal naming the call.
#define CWXR_SESSION(var, handle, function)                                                                  \
    Session* var = session_of(handle);                                                                       \
    if (!var) return refuse(XR_ERROR_HANDLE_INVALID, function, "not a live session")

// The strict comparisons refuse a field of view left at zero, since 0 < 0 is false, and also NaN,
// which fails each comparison. The bound of 1.57 keeps each angle just short of a right angle,
// where its tangent would grow without limit.
bool is_projection_view_fov_valid(const XrFovf& f) {
    return f.angleLeft < f.angleRight && f.angleDown < f.angleUp && f.angleLeft > -1.57f &&
           f.angleRight < 1.57f && f.angleDown > -1.57f && f.angleUp < 1.57f;
}

// Compacts the event ring in place, keeping the order of the events that stay. The write position
// never passes the read position, so no unread event is overwritten. With the head at 62 and 4
// events in slots 62, 63, 0 and 1, dropping the second moves slot 0 to 63 and slot 1 to 0, and the
// count becomes 3.
void drop_session_events(Instance& inst, uint64_t session) {
    size_t kept = 0;
    const size_t n = inst.events.size();
    for (size_t r = 0; r < inst.event_count; ++r) {
        XrEventDataBuffer& e = inst.events[(inst.event_head + r) % n];
        // Event types that name no session, such as the instance loss, keep this null owner and so
        // survive: no live session has handle 0.
        XrSession owner = XR_NULL_HANDLE;
        if (e.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED)
            owner = reinterpret_cast<XrEventDataSessionStateChanged&>(e).session;
        else if (e.type == XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED)
            owner = reinterpret_cast<XrEventDataInteractionProfileChanged&>(e).session;
        else if (e.type == XR_TYPE_EVENT_DATA_REFERENCE_SPACE_CHANGE_PENDING)
            owner = reinterpret_cast<XrEventDataReferenceSpaceChangePending&>(e).session;
        if (raw(owner) == session) continue;
        if (kept != r) inst.events[(inst.event_head + kept) % n] = e;
        ++kept;
    }
    // The head stays where it is; only the tail end of the ring is given up.
    inst.event_count = kept;
}

// Walks the session down to STOPPING, one state at a time.
void request_exit(Session& s) {
    // Set before any state is queued. From here on advance_state leaves the state alone, and
    // end_session follows IDLE with EXITING.
    s.exit_requested = true;
    // These are separate ifs, not an else chain, because queue_state updates s.state and each test
    // reads what the one before it left. FOCUSED thus queues VISIBLE, SYNCHRONIZED and STOPPING in
    // one call, while READY starts at SYNCHRONIZED. The order of the tests must stay as it is.
    if (s.state == XR_SESSION_STATE_FOCUSED) queue_state(s, XR_SESSION_STATE_VISIBLE);
    if (s.state == XR_SESSION_STATE_VISIBLE || s.state == XR_SESSION_STATE_READY)
        queue_state(s, XR_SESSION_STATE_SYNCHRONIZED);
    if (s.state == XR_SESSION_STATE_SYNCHRONIZED) queue_state(s, XR_SESSION_STATE_STOPPING);
}

// Called by end_frame after it has counted the frame, so an event for frame 5 runs inside the
// session's fifth xrEndFrame. next_event only moves forward, which relies on the events being
// sorted by frame. Both it and the frame count belong to the session, so a later session goes
// through the schedule from its start.
void run_scheduled_events(Session& s) {
    const std::vector<ScheduledEvent>& events = s.instance->config.events;
    for (; s.next_event < events.size() && events[s.next_event].frame <= s.frames_ended; ++s.next_event) {
        const ScheduledEvent& e = events[s.next_event];
        // An entry for frame 0 ends here: the count is already 1 when the first frame gets this
        // far, so the entry is stepped over without running.
        if (e.frame != s.frames_ended) continue; // a frame that passed before the session began
        switch (e.event) {
        case RuntimeEvent::unfocus:
            log_line(s, "frame " + std::to_string(e.frame) + ": unfocus");
            // Set whatever the state is. A session that has not yet reached FOCUSED then stops
            // climbing at VISIBLE.
            s.hold_unfocused = true;
            if (s.state == XR_SESSION_STATE_FOCUSED) queue_state(s, XR_SESSION_STATE_VISIBLE);
            break;
        case RuntimeEvent::focus:
            log_line(s, "frame " + std::to_string(e.frame) + ": focus");
            // Nothing is queued here: end_frame calls advance_state right after this function, and
            // that raises a VISIBLE session to FOCUSED within the same frame.
            s.hold_unfocused = false;
            break;
        case RuntimeEvent::exit:
            log_line(s, "frame " + std::to_string(e.frame) + ": exit");
            if (!s.exit_requested) request_exit(s);
            break;
        case RuntimeEvent::loss: {
            log_line(s, "frame " + std::to_string(e.frame) + ": loss");
            queue_state(s, XR_SESSION_STATE_LOSS_PENDING);
            XrEventDataInstanceLossPending loss{};
            loss.type = XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING;
            // Times are in nanoseconds, so the loss is announced for one second after the last
            // predicted display time.
            loss.lossTime = now(s) + 1'000'000'000;
            queue_event(*s.instance, &loss, sizeof loss);
            // Makes a later exit event or xrRequestExitSession do nothing, so that no further
            // states are queued after LOSS_PENDING.
            s.exit_requested = true;
            break;
        }
        }
    }
}

// A running session moves up one state for each frame submitted, to FOCUSED.
void advance_state(Session& s) {
    // Without the exit test, a session that request_exit is bringing down could be raised again by
    // the next frame.
    if (!s.running || s.exit_requested) return;
    // The else chain allows a single step per call, unlike the ifs of request_exit. After
    // xrBeginSession, frame 1 ends in SYNCHRONIZED, frame 2 in VISIBLE and frame 3 in FOCUSED, so
    // when frames do not overlap the third xrWaitFrame is the first to ask for rendering.
    if (s.state == XR_SESSION_STATE_READY)
        queue_state(s, XR_SESSION_STATE_SYNCHRONIZED);
    else if (s.state == XR_SESSION_STATE_SYNCHRONIZED)
        queue_state(s, XR_SESSION_STATE_VISIBLE);
    else if (s.state == XR_SESSION_STATE_VISIBLE && !s.hold_unfocused)
        queue_state(s, XR_SESSION_STATE_FOCUSED);
}

// Which layer (and view) a refusal of xrEndFrame is about; the text is made only for a refusal,
// so that a frame's checks allocate nothing.
struct LayerRef {
    uint32_t layer;
    int view; // -1: the layer itself
    // Layer 1 with view 0 gives "layer 1 view 0"; with view -1 it gives "layer 1".
    std::string text() const {
        return "layer " + std::to_string(layer) +
               (view >= 0 ? " view " + std::to_string(view) : std::string());
    }
};

// Shared by quad layers and by each view of a projection layer. `out` is written only when every
// check has passed, so a caller must look at the result before using the swapchain.
XrResult check_swapchain_rect(Session& s, const XrSwapchainSubImage& sub, const char* fn, LayerRef at,
                              Swapchain** out) {
    Swapchain* sc = s.instance->swapchains.get(raw(sub.swapchain));
    // The handle table belongs to the instance, so a live handle is not enough: the owner is
    // compared as well.
    if (!sc || sc->session != &s)
        return refuse(XR_ERROR_HANDLE_INVALID, fn, at.text() + ": not a swapchain of this session");
    if (sub.imageArrayIndex != 0)
        return refuse(XR_ERROR_VALIDATION_FAILURE, fn,
                      at.text() + ": imageArrayIndex beyond the swapchain's one layer");
    const XrRect2Di& r = sub.imageRect;
    if (r.offset.x < 0 || r.offset.y < 0 || r.extent.width <= 0 || r.extent.height <= 0 ||
        r.offset.x + r.extent.width > static_cast<int32_t>(sc->width) ||
        r.offset.y + r.extent.height > static_cast<int32_t>(sc->height))
        return refuse(XR_ERROR_SWAPCHAIN_RECT_INVALID, fn,
                      at.text() + ": imageRect outside the swapchain image");
    // A layer shows the image released last, and last_released stays at -1 until the first
    // release. check_layers relies on this test when it casts the index to unsigned.
    if (sc->last_released < 0)
        return refuse(XR_ERROR_LAYER_INVALID, fn, at.text() + ": its swapchain has no released image");
    *out = sc;
    return XR_SUCCESS;
}

// Checks the layers; on success `views` holds what the first projection layer shows.
XrResult check_layers(Session& s, const XrFrameEndInfo& info, std::array<SubmittedView, 2>& views,
                      bool& has_views) {
    const char* fn = "xrEndFrame";
    // Stays false for a frame without layers, which is valid: the loop does not run and the call
    // succeeds.
    has_views = false;
    if (info.layerCount > XR_MIN_COMPOSITION_LAYERS_SUPPORTED)
        return refuse(XR_ERROR_LAYER_LIMIT_EXCEEDED, fn, "more layers than the system's maxLayerCount");
    for (uint32_t i = 0; i < info.layerCount; ++i) {
        // A null array with a count above zero is treated as a null first layer, so it is refused
        // below and not read.
        const XrCompositionLayerBaseHeader* layer = info.layers ? info.layers[i] : nullptr;
        const LayerRef at{i, -1};
        if (!layer) return refuse(XR_ERROR_LAYER_INVALID, fn, at.text() + " is null");
        // The space can be checked before the layer's type is known, because it is in the header
        // that every layer type begins with.
        const Space* space = s.instance->spaces.get(raw(layer->space));
        if (!space || space->session != &s)
            return refuse(XR_ERROR_HANDLE_INVALID, fn, at.text() + ": not a space of this session");
        // Quads are checked but leave nothing in `views`, so they do not appear in the read-back.
        // `sc` is there only because check_swapchain_rect needs somewhere to write.
        if (layer->type == XR_TYPE_COMPOSITION_LAYER_QUAD) {
            const auto* quad = reinterpret_cast<const XrCompositionLayerQuad*>(layer);
            Swapchain* sc = nullptr;
            if (!pose_valid(quad->pose)) return refuse(XR_ERROR_POSE_INVALID, fn, at.text() + ": pose");
            if (XrResult r = check_swapchain_rect(s, quad->subImage, fn, at, &sc); r != XR_SUCCESS) return r;
            continue;
        }
        if (layer->type != XR_TYPE_COMPOSITION_LAYER_PROJECTION)
            return refuse(XR_ERROR_LAYER_INVALID, fn,
                          at.text() + ": only projection and quad layers are composed");
        const auto* projection = reinterpret_cast<const XrCompositionLayerProjection*>(layer);
        if (projection->viewCount != 2 || !projection->views)
            return refuse(XR_ERROR_VALIDATION_FAILURE, fn,
                          at.text() + ": a projection layer needs the 2 views");
        for (int v = 0; v < 2; ++v) {
            const XrCompositionLayerProjectionView& view = projection->views[v];
            const LayerRef view_at{i, v};
            if (view.type != XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW)
                return refuse(XR_ERROR_VALIDATION_FAILURE, fn, view_at.text() + ": wrong structure type");
            if (!pose_valid(view.pose))
                return refuse(XR_ERROR_POSE_INVALID, fn, view_at.text() + ": pose missing or not normalized");
            if (!is_projection_view_fov_valid(view.fov))
                return refuse(XR_ERROR_VALIDATION_FAILURE, fn, view_at.text() + ": fov missing or inverted");
            Swapchain* sc = nullptr;
            if (XrResult r = check_swapchain_rect(s, view.subImage, fn, view_at, &sc); r != XR_SUCCESS)
                return r;
            // has_views turns true only after both views of a layer have passed. Setting it inside
            // the loop would lose view 1, and without this test a second projection layer would
            // overwrite the first.
            if (!has_views) {
                views[static_cast<size_t>(v)].swapchain = sc->handle;
                // The index is copied now because last_released changes with the swapchain's next
                // release, while the read-back may come as late as the end of the session.
                views[static_cast<size_t>(v)].image = static_cast<uint32_t>(sc->last_released);
                views[static_cast<size_t>(v)].rect = view.subImage.imageRect;
                views[static_cast<size_t>(v)].captured = false;
            }
        }
        has_views = true;
    }
    return XR_SUCCESS;
}

// Must run after frames_ended has been raised: capture frames count from 1, like the scheduled
// events. An empty capture directory turns capturing off whatever frames are listed.
bool wants_capture(const Session& s) {
    const auto& frames = s.instance->config.capture_frames;
    return !s.instance->config.capture_dir.empty() &&
           std::find(frames.begin(), frames.end(), s.frames_ended) != frames.end();
}

// Entry points ----------------------------------------------------------------------------------

XRAPI_ATTR XrResult XRAPI_CALL create_session(XrInstance instance, const XrSessionCreateInfo* info,
                                              XrSession* session) {
    return guarded("xrCreateSession", [&]() -> XrResult {
        const char* fn = "xrCreateSession";
        Instance* inst = instance_of(instance);
        if (!inst) return refuse(XR_ERROR_HANDLE_INVALID, fn, "stale instance");
        // 1 is the one system id accepted, and only once system_got is set, so guessing the id
        // without calling xrGetSystem is refused.
        if (info->systemId != 1 || !inst->system_got)
            return refuse(XR_ERROR_SYSTEM_INVALID, fn, "not a system xrGetSystem returned");
        bool exists = false;
        // The table has no count to ask for, so a walk over the live sessions sets a flag. The
        // existing session must be destroyed before another can be created.
        inst->sessions.each([&](Session&) { exists = true; });
        if (exists) return refuse(XR_ERROR_LIMIT_REACHED, fn, "a session exists already");
        const auto* binding = static_cast<const XrGraphicsBindingOpenGLXlibKHR*>(
            find_in_chain(info->next, XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR));
        // This also covers a missing binding, so the lines below can read its fields without
        // testing it again.
        if (!inst->gl_enabled || !binding)
            return refuse(XR_ERROR_GRAPHICS_DEVICE_INVALID, fn,
                          "needs XR_KHR_opengl_enable and an Xlib OpenGL binding");
        if (!inst->gl_requirements_queried)
            return refuse(XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING, fn,
                          "xrGetOpenGLGraphicsRequirementsKHR was not called");
        if (!binding->xDisplay || !binding->glxContext || !binding->glxDrawable)
            return refuse(XR_ERROR_GRAPHICS_DEVICE_INVALID, fn,
                          "the binding lacks a display, drawable or context");
        // Has to come before the version check, because epoxy_gl_version asks whichever context is
        // current on the calling thread.
        if (glXGetCurrentContext() != binding->glxContext)
            return refuse(XR_ERROR_GRAPHICS_DEVICE_INVALID, fn,
                          "the binding's context is not current on this thread");
        // epoxy gives the version as ten times the major number plus the minor, so OpenGL 3.3 is
        // 33 and 4.6 is 46.
        if (epoxy_gl_version() < 33)
            return refuse(XR_ERROR_GRAPHICS_DEVICE_INVALID, fn, "the context's OpenGL is older than 3.3");

        auto created = std::make_unique<Session>();
        // The reference is taken before the pointer moves into the table. It stays valid because
        // the move hands over ownership and leaves the object where it is.
        Session& s = *created;
        s.instance = inst;
        s.context = binding->glxContext;
        // The handle exists only once the table has the object. It is stored before any event is
        // queued because drop_session_events later matches events by it.
        s.handle = inst->sessions.add(std::move(created));
        init_session_input(s);
        if (!inst->config.capture_dir.empty()) {
            const std::string path = inst->config.capture_dir + "/runtime.log";
            // Mode "w" empties an existing file, so a second session with the same directory
            // replaces the first one's log. If the file cannot be opened, a line is printed and
            // the session goes on without a log.
            s.log = std::fopen(path.c_str(), "w");
            if (!s.log) std::fprintf(stderr, "citywalk test runtime: cannot write %s\n", path.c_str());
        }
        // The application has to poll both events: begin_session goes by the state it has seen,
        // and IDLE is not enough there.
        queue_state(s, XR_SESSION_STATE_IDLE);
        queue_state(s, XR_SESSION_STATE_READY);
        *session = as_handle<XrSession>(s.handle);
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL destroy_session_call(XrSession session) {
    // The final `true` lets this run after the instance is lost, so the application can still
    // clean up. The same holds for xrDestroySpace.
    return guarded(
        "xrDestroySession",
        [&]() -> XrResult {
            CWXR_SESSION(s, session, "xrDestroySession");
            // Frees the session, so `s` must not be used after this line.
            destroy_session(*s->instance, *s);
            return XR_SUCCESS;
        },
        true);
}

XRAPI_ATTR XrResult XRAPI_CALL begin_session(XrSession session, const XrSessionBeginInfo* info) {
    return guarded("xrBeginSession", [&]() -> XrResult {
        const char* fn = "xrBeginSession";
        CWXR_SESSION(s, session, fn);
        if (s->running) return refuse(XR_ERROR_SESSION_RUNNING, fn, "the session is running");
        // Compares what the application has polled, not what the runtime has queued. Right after
        // xrCreateSession the runtime's state is READY already, but an application that has not
        // polled that event is refused.
        if (s->seen_state != XR_SESSION_STATE_READY)
            return refuse(XR_ERROR_SESSION_NOT_READY, fn,
                          std::string("the application has seen ") + state_name(s->seen_state) +
                              ", not READY");
        if (info->primaryViewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
            return refuse(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED, fn, "only primary stereo is offered");
        // The state stays READY here; the first xrEndFrame moves it on through advance_state.
        s->running = true;
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL end_session(XrSession session) {
    return guarded("xrEndSession", [&]() -> XrResult {
        const char* fn = "xrEndSession";
        CWXR_SESSION(s, session, fn);
        if (!s->running) return refuse(XR_ERROR_SESSION_NOT_RUNNING, fn, "the session is not running");
        if (s->seen_state != XR_SESSION_STATE_STOPPING)
            return refuse(XR_ERROR_SESSION_NOT_STOPPING, fn,
                          std::string("the application has seen ") + state_name(s->seen_state) +
                              ", not STOPPING");
        s->running = false;
        // Drops a frame left half done. With frame_waited still set, the first xrWaitFrame after a
        // new xrBeginSession would be refused as out of order.
        s->frame_waited = s->frame_begun = false;
        queue_state(*s, XR_SESSION_STATE_IDLE);
        // IDLE is queued first in either case; EXITING follows only when an exit was requested.
        if (s->exit_requested) queue_state(*s, XR_SESSION_STATE_EXITING);
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL request_exit_session(XrSession session) {
    return guarded("xrRequestExitSession", [&]() -> XrResult {
        const char* fn = "xrRequestExitSession";
        CWXR_SESSION(s, session, fn);
        if (!s->running) return refuse(XR_ERROR_SESSION_NOT_RUNNING, fn, "the session is not running");
        // A repeated request succeeds without queuing the walk down a second time.
        if (!s->exit_requested) request_exit(*s);
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL wait_frame(XrSession session, const XrFrameWaitInfo*, XrFrameState* state) {
    return guarded("xrWaitFrame", [&]() -> XrResult {
        const char* fn = "xrWaitFrame";
        CWXR_SESSION(s, session, fn);
        if (!s->running) return refuse(XR_ERROR_SESSION_NOT_RUNNING, fn, "the session is not running");
        // Waiting here could never end for an application that runs its frame loop on one thread,
        // and the runtime's lock is held during the call, so the second wait is refused at once.
        if (s->frame_waited)
            return refuse(XR_ERROR_CALL_ORDER_INVALID, fn,
                          "called again before xrBeginFrame (a headset would block here)");
        // Counted before now() is asked, so that the answer is this frame's time: frame 1 is shown
        // at 1,013,888,889 ns, which is 1 s plus one period.
        ++s->frames_waited;
        s->frame_waited = true;
        state->predictedDisplayTime = now(*s);
        state->predictedDisplayPeriod = frame_period;
        // Uses the runtime's own state, so rendering can be asked for before the application has
        // polled the matching event.
        state->shouldRender = s->state == XR_SESSION_STATE_VISIBLE || s->state == XR_SESSION_STATE_FOCUSED;
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL begin_frame(XrSession session, const XrFrameBeginInfo*) {
    return guarded("xrBeginFrame", [&]() -> XrResult {
        const char* fn = "xrBeginFrame";
        CWXR_SESSION(s, session, fn);
        if (!s->running) return refuse(XR_ERROR_SESSION_NOT_RUNNING, fn, "the session is not running");
        if (!s->frame_waited) return refuse(XR_ERROR_CALL_ORDER_INVALID, fn, "no xrWaitFrame before it");
        s->frame_waited = false;
        // A frame begun but not ended is replaced by the new one. XR_FRAME_DISCARDED is a success
        // code, so the new frame is open in both cases.
        const bool discarded = s->frame_begun;
        s->frame_begun = true;
        // No other xrWaitFrame can have succeeded since the one that belongs to this frame, so
        // now() still gives its time. It is stored because the next wait may come before this
        // frame's xrEndFrame.
        s->begun_time = now(*s);
        return discarded ? XR_FRAME_DISCARDED : XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL end_frame(XrSession session, const XrFrameEndInfo* info) {
    return guarded("xrEndFrame", [&]() -> XrResult {
        const char* fn = "xrEndFrame";
        CWXR_SESSION(s, session, fn);
        if (!s->running) return refuse(XR_ERROR_SESSION_NOT_RUNNING, fn, "the session is not running");
        if (!s->frame_begun) return refuse(XR_ERROR_CALL_ORDER_INVALID, fn, "no xrBeginFrame before it");
        // With wait 1, begin 1, wait 2, end 1, the time expected is still 1,013,888,889 although
        // now() has moved on to 1,027,777,778.
        if (info->displayTime != s->begun_time)
            return refuse(XR_ERROR_TIME_INVALID, fn,
                          "displayTime is not the predicted time of the frame begun");
        if (info->environmentBlendMode != XR_ENVIRONMENT_BLEND_MODE_OPAQUE)
            return refuse(XR_ERROR_ENVIRONMENT_BLEND_MODE_UNSUPPORTED, fn,
                          "only the opaque blend mode is offered");
        std::array<SubmittedView, 2> views{};
        bool has_views = false;
        // The last check before anything changes. A refused call leaves the frame begun and
        // uncounted, so the application can call xrEndFrame again with corrected layers.
        if (XrResult r = check_layers(*s, *info, views, has_views); r != XR_SUCCESS) return r;
        s->frame_begun = false;
        // Raised before the capture and the events below, which both compare their frame numbers
        // with it.
        ++s->frames_ended;
        // A frame without a projection layer leaves the earlier views in place, so the "last"
        // pictures come from the latest frame that had one.
        if (has_views) {
            s->last_views = views;
            s->has_last_frame = true;
        }
        if (wants_capture(*s)) {
            if (has_views) {
                log_line(*s, "frame " + std::to_string(s->frames_ended) + ": read back");
                capture_views(*s, "frame" + std::to_string(s->frames_ended), 0, true);
                for (SubmittedView& v : s->last_views)
                    v.captured = false; // "last" is written again at the end
            } else {
                log_line(*s, "frame " + std::to_string(s->frames_ended) +
                                 ": nothing to read back (no projection layer)");
            }
        }
        // Events run before the state advances. An unfocus or exit due on this frame thus stops
        // the step up; in the other order the session could reach FOCUSED only to be taken down
        // again at once.
        run_scheduled_events(*s);
        advance_state(*s);
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_reference_spaces(XrSession session, uint32_t capacity,
                                                          uint32_t* count, XrReferenceSpaceType* spaces) {
    return guarded("xrEnumerateReferenceSpaces", [&]() -> XrResult {
        CWXR_SESSION(s, session, "xrEnumerateReferenceSpaces");
        return fill_array("xrEnumerateReferenceSpaces", capacity, count, spaces, 3,
                          [](XrReferenceSpaceType& t, uint32_t i) { t = offered_spaces[i]; });
    });
}

XRAPI_ATTR XrResult XRAPI_CALL create_reference_space(XrSession session,
                                                      const XrReferenceSpaceCreateInfo* info,
                                                      XrSpace* space) {
    return guarded("xrCreateReferenceSpace", [&]() -> XrResult {
        const char* fn = "xrCreateReferenceSpace";
        CWXR_SESSION(s, session, fn);
        // A refusal below frees this object by itself, as it enters the table only after all
        // checks.
        auto created = std::make_unique<Space>();
        switch (info->referenceSpaceType) {
        case XR_REFERENCE_SPACE_TYPE_VIEW:
            created->kind = SpaceKind::view;
            break;
        case XR_REFERENCE_SPACE_TYPE_LOCAL:
            created->kind = SpaceKind::local;
            break;
        case XR_REFERENCE_SPACE_TYPE_STAGE:
            created->kind = SpaceKind::stage;
            break;
        default:
            return refuse(XR_ERROR_REFERENCE_SPACE_UNSUPPORTED, fn, "only VIEW, LOCAL and STAGE are offered");
        }
        if (!pose_valid(info->poseInReferenceSpace))
            return refuse(XR_ERROR_POSE_INVALID, fn, "poseInReferenceSpace is not a normalized pose");
        created->session = s;
        created->offset = to_pose(info->poseInReferenceSpace);
        Space& sp = *created;
        sp.handle = s->instance->spaces.add(std::move(created));
        *space = as_handle<XrSpace>(sp.handle);
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL create_action_space(XrSession session, const XrActionSpaceCreateInfo* info,
                                                   XrSpace* space) {
    return guarded("xrCreateActionSpace", [&]() -> XrResult {
        const char* fn = "xrCreateActionSpace";
        CWXR_SESSION(s, session, fn);
        // Looked up among all the instance's actions. Whether its action set is attached is not
        // asked here; space_pose tests that each time the space is located.
        const Action* action = s->instance->actions.get(raw(info->action));
        if (!action) return refuse(XR_ERROR_HANDLE_INVALID, fn, "stale action");
        if (action->type != XR_ACTION_TYPE_POSE_INPUT)
            return refuse(XR_ERROR_ACTION_TYPE_MISMATCH, fn,
                          "action '" + action->name + "' is not a pose action");
        // A null subaction path is accepted and leaves the hand open: space_pose then takes the
        // first binding that belongs to a hand.
        if (info->subactionPath != XR_NULL_PATH &&
            std::find(action->subactions.begin(), action->subactions.end(), info->subactionPath) ==
                action->subactions.end())
            return refuse(XR_ERROR_PATH_UNSUPPORTED, fn, "subactionPath is not one of the action's");
        if (!pose_valid(info->poseInActionSpace))
            return refuse(XR_ERROR_POSE_INVALID, fn, "poseInActionSpace is not a normalized pose");
        auto created = std::make_unique<Space>();
        created->session = s;
        created->kind = SpaceKind::action;
        created->offset = to_pose(info->poseInActionSpace);
        // Keeps the handle and not the pointer, so a space may outlive its action: space_pose
        // looks the handle up again and reports the space as untracked when the action is gone.
        created->action = action->handle;
        created->subaction = info->subactionPath;
        Space& sp = *created;
        sp.handle = s->instance->spaces.add(std::move(created));
        *space = as_handle<XrSpace>(sp.handle);
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL destroy_space(XrSpace space) {
    return guarded(
        "xrDestroySpace",
        [&]() -> XrResult {
            // The call brings neither a session nor an instance, so the space is sought in the
            // live instance.
            Instance* inst = live_instance();
            // HandleTable::remove passes over a stale handle silently, so the refusal has to be
            // made here.
            if (!inst || !inst->spaces.get(raw(space)))
                return refuse(XR_ERROR_HANDLE_INVALID, "xrDestroySpace", "stale space");
            inst->spaces.remove(raw(space));
            return XR_SUCCESS;
        },
        true);
}

XRAPI_ATTR XrResult XRAPI_CALL locate_space(XrSpace space, XrSpace base_space, XrTime time,
                                            XrSpaceLocation* location) {
    return guarded("xrLocateSpace", [&]() -> XrResult {
        const char* fn = "xrLocateSpace";
        Instance* inst = live_instance();
        const Space* sp = inst ? inst->spaces.get(raw(space)) : nullptr;
        const Space* base = inst ? inst->spaces.get(raw(base_space)) : nullptr;
        if (!sp || !base) return refuse(XR_ERROR_HANDLE_INVALID, fn, "stale space");
        if (sp->session != base->session)
            return refuse(XR_ERROR_HANDLE_INVALID, fn, "the spaces are of different sessions");
        // The time is only checked for being positive. The poses come from the session's present
        // input state for any time that passes.
        if (time <= 0) return refuse(XR_ERROR_TIME_INVALID, fn, "time must be positive");
        Pose in_stage, base_in_stage;
        // When the first call fails the second is skipped and a pose may be left unset, so both
        // are read only under `tracked`.
        const bool tracked =
            space_pose(*sp->session, *sp, in_stage) && space_pose(*sp->session, *base, base_in_stage);
        location->locationFlags = 0;
        // An untracked space is not an error: the call succeeds with the identity pose and no
        // flags, and the application has to look at the flags.
        location->pose = to_xr(Pose{});
        if (tracked) {
            // Goes from the space to STAGE and from there into the base. With no offsets, STAGE
            // located in LOCAL at the default eye height gives y = -1.60.
            location->pose = to_xr(inverse(base_in_stage) * in_stage);
            location->locationFlags =
                XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
                XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;
        }
        // Velocity structures are optional and chained by the application; other types are passed
        // over unchanged. The velocity is always zero, and is marked valid only when the pose is
        // tracked.
        for (auto* s = static_cast<XrBaseOutStructure*>(location->next); s; s = s->next) {
            if (s->type != XR_TYPE_SPACE_VELOCITY) continue;
            auto* velocity = reinterpret_cast<XrSpaceVelocity*>(s);
            velocity->linearVelocity = {0, 0, 0};
            velocity->angularVelocity = {0, 0, 0};
            velocity->velocityFlags =
                tracked ? XR_SPACE_VELOCITY_LINEAR_VALID_BIT | XR_SPACE_VELOCITY_ANGULAR_VALID_BIT : 0;
        }
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL locate_views(XrSession session, const XrViewLocateInfo* info,
                                            XrViewState* state, uint32_t capacity, uint32_t* count,
                                            XrView* views) {
    return guarded("xrLocateViews", [&]() -> XrResult {
        const char* fn = "xrLocateViews";
        CWXR_SESSION(s, session, fn);
        if (info->viewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
            return refuse(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED, fn, "only primary stereo is offered");
        const Space* base = s->instance->spaces.get(raw(info->space));
        if (!base || base->session != s)
            return refuse(XR_ERROR_HANDLE_INVALID, fn, "not a space of this session");
        if (info->displayTime <= 0) return refuse(XR_ERROR_TIME_INVALID, fn, "displayTime must be positive");
        Pose base_in_stage;
        const bool tracked = space_pose(*s, *base, base_in_stage);
        // Written before fill_array runs, so a call that only asks for the count gets the flags
        // too.
        state->viewStateFlags =
            tracked ? XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT |
                          XR_VIEW_STATE_ORIENTATION_TRACKED_BIT | XR_VIEW_STATE_POSITION_TRACKED_BIT
                    : 0;
        // The default of 0.064 puts the left eye at x = -0.032 and the right eye at +0.032 in the
        // head's frame.
        const float half_ipd = s->instance->config.ipd / 2;
        return fill_array(fn, capacity, count, views, 2, [&](XrView& v, uint32_t eye) {
            Pose eye_in_head;
            eye_in_head.position.x = eye == 0 ? -half_ipd : half_ipd;
            // Read from the right: eye to head, head to STAGE, STAGE to the base space. An
            // untracked base gives both eyes the identity pose, with the state flags at 0.
            v.pose = to_xr(tracked ? inverse(base_in_stage) * (s->head * eye_in_head) : Pose{});
            v.fov = eye_fov[eye];
        });
    });
}

XRAPI_ATTR XrResult XRAPI_CALL get_reference_space_bounds_rect(XrSession session, XrReferenceSpaceType type,
                                                               XrExtent2Df* bounds) {
    return guarded("xrGetReferenceSpaceBoundsRect", [&]() -> XrResult {
        const char* fn = "xrGetReferenceSpaceBoundsRect";
        CWXR_SESSION(s, session, fn);
        if (std::find(std::begin(offered_spaces), std::end(offered_spaces), type) == std::end(offered_spaces))
            return refuse(XR_ERROR_REFERENCE_SPACE_UNSUPPORTED, fn, "only VIEW, LOCAL and STAGE are offered");
        // Only STAGE has bounds, 3 by 3 metres. For the other two the result is a success code, so
        // the extent is zeroed for callers that do not tell it from XR_SUCCESS.
        if (type != XR_REFERENCE_SPACE_TYPE_STAGE) {
            *bounds = {0, 0};
            return XR_SPACE_BOUNDS_UNAVAILABLE;
        }
        *bounds = {3, 3};
        return XR_SUCCESS;
    });
}

} // namespace

// GLX keeps the current context per thread, so this is false on another thread even while the
// application's own thread has the context current.
bool context_current(const Session& s) {
    return glXGetCurrentContext() == static_cast<GLXContext>(s.context);
}

// The order matters: the pictures are read while the swapchains still exist, the log is closed
// after its last line, and the session itself goes last because every step before it uses `s`.
void destroy_session(Instance& inst, Session& s) {
    // Passing false for `again` leaves out views whose "last" picture has been written already.
    if (s.has_last_frame && !inst.config.capture_dir.empty()) capture_views(s, "last", 0, false);
    std::vector<uint64_t> owned;
    // The handles are gathered first and the objects destroyed afterwards, so that nothing is
    // freed while each() is still walking the table. The spaces below are treated the same way.
    inst.swapchains.each([&](Swapchain& sc) {
        if (sc.session == &s) owned.push_back(sc.handle);
    });
    for (uint64_t h : owned)
        destroy_swapchain(inst, *inst.swapchains.get(h));
    owned.clear();
    inst.spaces.each([&](Space& sp) {
        if (sp.session == &s) owned.push_back(sp.handle);
    });
    for (uint64_t h : owned)
        inst.spaces.remove(h);
    log_line(s, "frames " + std::to_string(s.frames_ended));
    if (s.log) std::fclose(s.log);
    s.log = nullptr;
    // Otherwise xrPollEvent could still deliver events that name a session that no longer exists.
    drop_session_events(inst, s.handle);
    inst.sessions.remove(s.handle);
}

// Returns false for an untracked space and then leaves `out` as it was, so callers must not read
// it in that case.
bool space_pose(const Session& s, const Space& space, Pose& out) {
    switch (space.kind) {
    case SpaceKind::stage:
        out = space.offset;
        return true;
    // LOCAL is STAGE raised by the configured eye height and does not follow the head. At the
    // default 1.60, an offset of (0, 0, -1) lands at (0, 1.60, -1).
    case SpaceKind::local: {
        Pose origin;
        origin.position.y = s.instance->config.eye_height;
        out = origin * space.offset;
        return true;
    }
    case SpaceKind::view:
        out = s.head * space.offset;
        return true;
    case SpaceKind::action: {
        const Action* action = s.instance->actions.get(space.action);
        // The values are filled at attach, so an action whose set is not attached has no reading
        // to go by.
        if (!action || !action->set->attached || action->values.empty()) return false;
        const int top = top_level_of(*s.instance, space.subaction);
        // The first binding that passes the two filters decides the result, tracked or not; later
        // ones are not tried.
        for (const Binding& b : action->bindings) {
            if (top >= 0 && b.top != top) continue;
            // Only the hands have poses, and b.top indexes the two-element grip and aim arrays
            // below, so anything beyond right_hand has to be skipped.
            if (b.top > right_hand) continue;
            // The pose reads from the hand while the action is active (focused, its device on).
            size_t slot = 0;
            // Slot 0 is the action as a whole. With subaction paths right then left, right reads
            // slot 1 and left slot 2. A path that is not found gives one past the last slot, which
            // the size test below turns into untracked.
            if (top >= 0)
                slot = 1 + static_cast<size_t>(
                               std::find(action->subaction_tops.begin(), action->subaction_tops.end(), top) -
                               action->subaction_tops.begin());
            if (slot >= action->values.size() || !action->values[slot].active) return false;
            const InputSource& src = s.instance->sources[static_cast<size_t>(b.source)];
            // For a pose source, component 1 selects the aim pose and any other value the grip
            // pose.
            const Pose& hand =
                src.component == 1 ? s.aim[static_cast<size_t>(b.top)] : s.grip[static_cast<size_t>(b.top)];
            out = hand * space.offset;
            return true;
        }
        // No binding of the action belongs to a wanted hand.
        return false;
    }
    }
    return false;
}

// The names are the ones find_function is asked for, so they must match the API's spelling. All
// are entered as core functions. xrDestroySession goes to destroy_session_call, which checks the
// handle and then calls destroy_session.
std::vector<FunctionEntry> session_functions() {
    return {
        entry("xrCreateSession", create_session),
        entry("xrDestroySession", destroy_session_call),
        entry("xrBeginSession", begin_session),
        entry("xrEndSession", end_session),
        entry("xrRequestExitSession", request_exit_session),
        entry("xrWaitFrame", wait_frame),
        entry("xrBeginFrame", begin_frame),
        entry("xrEndFrame", end_frame),
        entry("xrEnumerateReferenceSpaces", enumerate_reference_spaces),
        entry("xrCreateReferenceSpace", create_reference_space),
        entry("xrCreateActionSpace", create_action_space),
        entry("xrDestroySpace", destroy_space),
        entry("xrLocateSpace", locate_space),
        entry("xrLocateViews", locate_views),
        entry("xrGetReferenceSpaceBoundsRect", get_reference_space_bounds_rect),
    };
}

} // namespace cwxr
