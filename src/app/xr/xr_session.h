// The headset session on the window's OpenGL context: its reference spaces (the stage where the
// runtime has one, the head's start place else), a swapchain per eye with a framebuffer per image,
// the session's states as the runtime moves it through them, and the frame loop: wait, begin,
// locate the eyes, draw into the acquired images, release, end with the projection layer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/xr/xr_instance.h"

namespace cw {

class XrHeadsetSession {
  public:
    // What the events of one poll asked for.
    enum class Poll { go_on, leave, failed };

    struct Eye {
        XrSwapchain swapchain = XR_NULL_HANDLE;
        int width = 0, height = 0;
        std::vector<unsigned> framebuffers; // one per swapchain image
        unsigned depth = 0;                 // a depth buffer the image framebuffers share
        uint32_t acquired = 0;              // the image of this frame
    };

    explicit XrHeadsetSession(const XrRuntime& runtime) : runtime_(runtime) {}
    ~XrHeadsetSession() { destroy(); }
    XrHeadsetSession(const XrHeadsetSession&) = delete;
    XrHeadsetSession& operator=(const XrHeadsetSession&) = delete;

    // The session on the current GLX context, its spaces and swapchains. False after a line.
    bool create();
    // Everything create() made, with the GL context current; a second call does nothing.
    void destroy();

    // Takes the runtime's events: begins the session when it is ready, ends it when it stops;
    // leave when it exits (or the instance is lost, after a line: failed).
    Poll poll_events();
    // A running session's frame: xrWaitFrame and xrBeginFrame. False after a line.
    bool begin_frame();
    bool frame_begun() const { return frame_begun_; }
    bool should_render() const { return frame_begun_ && frame_state_.shouldRender; }
    XrTime display_time() const { return frame_state_.predictedDisplayTime; }
    // The eyes' poses and fields of view at the display time in the base space, and their images
    // acquired for drawing. False after a line (the frame still has to end).
    bool acquire_eyes();
    const std::array<XrView, 2>& views() const { return views_; }
    const std::array<Eye, 2>& eyes() const { return eyes_; }
    // Whether this frame's images are acquired (the head is tracked now).
    bool eyes_acquired() const { return eyes_acquired_; }
    // Releases what acquire_eyes() took and ends the frame, with the eyes' layer when they were
    // drawn. False after a line.
    bool end_frame();
    // At the run's end: asks the runtime to stop a running session and follows it to its end,
    // submitting empty frames meanwhile (a bounded number).
    void leave();

    XrSession session() const { return session_; }
    XrSpace base_space() const { return base_; }
    XrSpace view_space() const { return view_; }
    // The base space is the stage, whose origin lies on the floor.
    bool floor_level() const { return floor_level_; }
    bool running() const { return running_; }
    bool focused() const { return state_ == XR_SESSION_STATE_FOCUSED; }
    bool exited() const { return exited_; }

  private:
    bool create_swapchains();
    bool state_changed(XrSessionState state);

    const XrRuntime& runtime_;
    XrSession session_ = XR_NULL_HANDLE;
    XrSpace base_ = XR_NULL_HANDLE, view_ = XR_NULL_HANDLE;
    bool floor_level_ = false;
    std::array<Eye, 2> eyes_;
    std::array<XrView, 2> views_{};
    XrFrameState frame_state_{XR_TYPE_FRAME_STATE};
    XrSessionState state_ = XR_SESSION_STATE_UNKNOWN;
    bool running_ = false, exited_ = false, frame_begun_ = false, eyes_acquired_ = false;
};

} // namespace cw
