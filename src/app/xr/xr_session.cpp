// X11 and GLX for the graphics binding, before OpenXR's platform header (see xr_openxr.h).
#include <epoxy/gl.h>
#include <epoxy/glx.h>
#define XR_USE_PLATFORM_XLIB
#include "app/xr/xr_session.h"

#include <cstdio>

namespace cw {
namespace {

// The view queries, xrBeginSession and xrLocateViews must all name the same configuration, so they
// share this.
constexpr XrViewConfigurationType kStereo = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
// How long the end of a run follows a session to its end, in frames (about 3 s at 72 Hz).
constexpr int kLeaveFrames = 216;

const char* state_name(XrSessionState s) {
    switch (s) {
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

// The binding of the current GLX context: its display, drawable and the configuration it was
// made with. False (after a line) without a current GLX context.
bool current_glx(XrGraphicsBindingOpenGLXlibKHR& b) {
    // Reads the calling thread's current context, so it has to run on the thread that draws.
    b.xDisplay = glXGetCurrentDisplay();
    b.glxContext = glXGetCurrentContext();
    b.glxDrawable = glXGetCurrentDrawable();
    if (!b.xDisplay || !b.glxContext) {
        std::fprintf(stderr, "citywalk: the window has no current GLX context for the headset\n");
        return false;
    }
    int id = 0, screen = 0;
    glXQueryContext(b.xDisplay, b.glxContext, GLX_FBCONFIG_ID, &id);
    glXQueryContext(b.xDisplay, b.glxContext, GLX_SCREEN, &screen);
    // With GLX_FBCONFIG_ID in the list GLX ignores other attributes, so the answer is the
    // context's own configuration and not merely a similar one.
    const int wanted[] = {GLX_FBCONFIG_ID, id, 0};
    int n = 0;
    GLXFBConfig* configs = glXChooseFBConfig(b.xDisplay, screen, wanted, &n);
    if (!configs || n == 0) {
        std::fprintf(stderr, "citywalk: the window's GLX configuration is not to be found\n");
        if (configs) XFree(configs);
        return false;
    }
    // The handle is copied out before XFree, which frees the array but not the configuration it
    // names.
    b.glxFBConfig = configs[0];
    int visual = 0;
    glXGetFBConfigAttrib(b.xDisplay, b.glxFBConfig, GLX_VISUAL_ID, &visual);
    b.visualid = static_cast<uint32_t>(visual);
    XFree(configs);
    return true;
}

} // namespace

// Needs a started runtime and a current GLX context. On false, whatever was made so far stays in
// the members, where destroy() finds it.
bool XrHeadsetSession::create() {
    // The runtime's OpenGL range must hold the window's context.
    XrGraphicsRequirementsOpenGLKHR needs{XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR};
    // OpenXR demands this query before xrCreateSession, which otherwise refuses, so it cannot be
    // dropped or moved down.
    if (!xr_ok(runtime_.functions().get_opengl_requirements(runtime_.instance(), runtime_.system(), &needs),
               "xrGetOpenGLGraphicsRequirementsKHR"))
        return false;
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // The major number sits in the highest bits, so plain integer comparison orders versions: 3.3
    // is below 4.0, and 4.6 above 4.5.
    const XrVersion have = XR_MAKE_VERSION(major, minor, 0);
    if (have < needs.minApiVersionSupported) {
        std::fprintf(stderr, "citywalk: the OpenXR runtime needs OpenGL %u.%u; the window has %d.%d\n",
                     XR_VERSION_MAJOR(needs.minApiVersionSupported),
                     XR_VERSION_MINOR(needs.minApiVersionSupported), major, minor);
        return false;
    }
    XrGraphicsBindingOpenGLXlibKHR binding{XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR};
    if (!current_glx(binding)) return false;
    XrSessionCreateInfo info{XR_TYPE_SESSION_CREATE_INFO};
    // The binding is a local chained by address; it must outlive the xrCreateSession call.
    info.next = &binding;
    info.systemId = runtime_.system();
    if (!xr_ok(xrCreateSession(runtime_.instance(), &info, &session_), "xrCreateSession")) return false;

    // The stage's origin lies on the floor: the head's height there is the eye height. Without
    // one, the head's start place.
    uint32_t count = 0;
    // The first call asks only for the count, the second fills the list. The same pattern serves
    // the formats and images below.
    if (!xr_ok(xrEnumerateReferenceSpaces(session_, 0, &count, nullptr), "xrEnumerateReferenceSpaces"))
        return false;
    std::vector<XrReferenceSpaceType> spaces(count);
    if (!xr_ok(xrEnumerateReferenceSpaces(session_, count, &count, spaces.data()),
               "xrEnumerateReferenceSpaces"))
        return false;
    floor_level_ = false;
    for (XrReferenceSpaceType t : spaces)
        floor_level_ = floor_level_ || t == XR_REFERENCE_SPACE_TYPE_STAGE;
    XrReferenceSpaceCreateInfo space{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
    // The rest of the pose is zero, and an all-zero quaternion is no rotation; w = 1 makes it the
    // identity.
    space.poseInReferenceSpace.orientation.w = 1.0f;
    space.referenceSpaceType = floor_level_ ? XR_REFERENCE_SPACE_TYPE_STAGE : XR_REFERENCE_SPACE_TYPE_LOCAL;
    if (!xr_ok(xrCreateReferenceSpace(session_, &space, &base_), "xrCreateReferenceSpace")) return false;
    // The same structure is used again with only the type changed. This space moves with the head,
    // whereas base_ stays put.
    space.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_VIEW;
    if (!xr_ok(xrCreateReferenceSpace(session_, &space, &view_), "xrCreateReferenceSpace")) return false;
    return create_swapchains();
}

bool XrHeadsetSession::create_swapchains() {
    uint32_t count = 0;
    if (!xr_ok(xrEnumerateViewConfigurationViews(runtime_.instance(), runtime_.system(), kStereo, 0, &count,
                                                 nullptr),
               "xrEnumerateViewConfigurationViews"))
        return false;
    // eyes_ and the arrays here hold exactly two entries, so any other count is turned away before
    // they are filled.
    if (count != 2) {
        std::fprintf(stderr, "citywalk: the headset shows %u views, not two eyes\n", count);
        return false;
    }
    std::array<XrViewConfigurationView, 2> config;
    config.fill(XrViewConfigurationView{XR_TYPE_VIEW_CONFIGURATION_VIEW});
    if (!xr_ok(xrEnumerateViewConfigurationViews(runtime_.instance(), runtime_.system(), kStereo, 2, &count,
                                                 config.data()),
               "xrEnumerateViewConfigurationViews"))
        return false;
    // The renderer encodes sRGB itself; an sRGB image tells the compositor what its bytes are.
    if (!xr_ok(xrEnumerateSwapchainFormats(session_, 0, &count, nullptr), "xrEnumerateSwapchainFormats"))
        return false;
    std::vector<int64_t> formats(count);
    if (!xr_ok(xrEnumerateSwapchainFormats(session_, count, &count, formats.data()),
               "xrEnumerateSwapchainFormats"))
        return false;
    int64_t format = 0;
    // The order of this list decides, not the runtime's: if GL_RGBA8 is offered first and
    // GL_SRGB8_ALPHA8 second, the sRGB format is still taken. 0 stands for none found.
    for (int64_t want : {int64_t(GL_SRGB8_ALPHA8), int64_t(GL_RGBA8)}) {
        for (int64_t f : formats)
            if (f == want) format = want;
        if (format) break;
    }
    if (!format) {
        std::fprintf(stderr,
                     "citywalk: the OpenXR runtime offers neither GL_SRGB8_ALPHA8 nor GL_RGBA8 images\n");
        return false;
    }
    for (size_t i = 0; i < 2; ++i) {
        Eye& eye = eyes_[i];
        eye.width = static_cast<int>(config[i].recommendedImageRectWidth);
        eye.height = static_cast<int>(config[i].recommendedImageRectHeight);
        XrSwapchainCreateInfo info{XR_TYPE_SWAPCHAIN_CREATE_INFO};
        info.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT;
        info.format = format;
        info.sampleCount = 1; // the renderer resolves its own multisampling
        info.width = config[i].recommendedImageRectWidth;
        info.height = config[i].recommendedImageRectHeight;
        info.faceCount = 1;
        info.arraySize = 1;
        info.mipCount = 1;
        if (!xr_ok(xrCreateSwapchain(session_, &info, &eye.swapchain), "xrCreateSwapchain")) return false;
        // The runtime decides how many images a swapchain has, so the count is asked for and not
        // assumed.
        uint32_t images = 0;
        if (!xr_ok(xrEnumerateSwapchainImages(eye.swapchain, 0, &images, nullptr),
                   "xrEnumerateSwapchainImages"))
            return false;
        std::vector<XrSwapchainImageOpenGLKHR> gl(
            images, XrSwapchainImageOpenGLKHR{XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR});
        if (!xr_ok(xrEnumerateSwapchainImages(eye.swapchain, images, &images,
                                              reinterpret_cast<XrSwapchainImageBaseHeader*>(gl.data())),
                   "xrEnumerateSwapchainImages"))
            return false;
        // One depth buffer serves all of an eye's framebuffers, since only one of its images is
        // drawn into at a time.
        glGenRenderbuffers(1, &eye.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, eye.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, eye.width, eye.height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        eye.framebuffers.resize(images);
        glGenFramebuffers(static_cast<GLsizei>(images), eye.framebuffers.data());
        // Framebuffer k wraps image k. The index from xrAcquireSwapchainImage is used directly on
        // this vector, so the order must stay the same.
        for (uint32_t k = 0; k < images; ++k) {
            glBindFramebuffer(GL_FRAMEBUFFER, eye.framebuffers[k]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl[k].image, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, eye.depth);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                // Unbound before returning, so later drawing does not go to the incomplete
                // framebuffer.
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                std::fprintf(stderr,
                             "citywalk: a headset image cannot be drawn into (incomplete framebuffer)\n");
                return false;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return true;
}

// Takes a session apart from the inside out: framebuffers before the swapchain whose images they
// hold, swapchains and spaces before the session. Each handle is reset once released, so a second
// call or a half-finished create() is fine. The GL context must still be current.
void XrHeadsetSession::destroy() {
    for (Eye& eye : eyes_) {
        if (!eye.framebuffers.empty())
            glDeleteFramebuffers(static_cast<GLsizei>(eye.framebuffers.size()), eye.framebuffers.data());
        eye.framebuffers.clear();
        if (eye.depth) glDeleteRenderbuffers(1, &eye.depth), eye.depth = 0;
        if (eye.swapchain != XR_NULL_HANDLE)
            xrDestroySwapchain(eye.swapchain), eye.swapchain = XR_NULL_HANDLE;
    }
    if (view_ != XR_NULL_HANDLE) xrDestroySpace(view_), view_ = XR_NULL_HANDLE;
    if (base_ != XR_NULL_HANDLE) xrDestroySpace(base_), base_ = XR_NULL_HANDLE;
    if (session_ != XR_NULL_HANDLE) xrDestroySession(session_), session_ = XR_NULL_HANDLE;
    running_ = frame_begun_ = eyes_acquired_ = false;
}

// Keeps running_ and exited_ in step with the runtime. False makes poll_events report a failure.
bool XrHeadsetSession::state_changed(XrSessionState state) {
    state_ = state;
    switch (state) {
    case XR_SESSION_STATE_READY: {
        XrSessionBeginInfo begin{XR_TYPE_SESSION_BEGIN_INFO};
        begin.primaryViewConfigurationType = kStereo;
        if (!xr_ok(xrBeginSession(session_, &begin), "xrBeginSession")) return false;
        // Set only once xrBeginSession has succeeded, as begin_frame() waits for frames on the
        // strength of it.
        running_ = true;
        return true;
    }
    case XR_SESSION_STATE_STOPPING:
        // Cleared before the call, so no further frame is begun even if xrEndSession fails.
        running_ = false;
        return xr_ok(xrEndSession(session_), "xrEndSession");
    case XR_SESSION_STATE_EXITING:
        // An ordinary end: poll_events turns this into Poll::leave, not into a failure.
        exited_ = true;
        return true;
    case XR_SESSION_STATE_LOSS_PENDING:
        std::fprintf(stderr, "citywalk: the OpenXR runtime is losing the session (%s)\n", state_name(state));
        // Set besides returning false, so that leave() does not try to talk to a session that is
        // being lost.
        exited_ = true;
        return false;
    default:
        return true;
    }
}

XrHeadsetSession::Poll XrHeadsetSession::poll_events() {
    if (session_ == XR_NULL_HANDLE) return Poll::failed;
    XrEventDataBuffer event{XR_TYPE_EVENT_DATA_BUFFER};
    for (;;) {
        // xrPollEvent overwrites the buffer with the event it delivers, so the header has to be
        // set anew on each turn.
        event.type = XR_TYPE_EVENT_DATA_BUFFER;
        event.next = nullptr;
        const XrResult r = xrPollEvent(runtime_.instance(), &event);
        // XR_EVENT_UNAVAILABLE is a success code that xr_ok would let through; without this test
        // the loop would not end on an empty queue.
        if (r == XR_EVENT_UNAVAILABLE) break;
        if (!xr_ok(r, "xrPollEvent")) return Poll::failed;
        switch (event.type) {
        case XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED: {
            // Event structures share the buffer's leading type and next fields, so the cast holds
            // once the type is known.
            const auto& changed = reinterpret_cast<const XrEventDataSessionStateChanged&>(event);
            if (!state_changed(changed.state)) return Poll::failed;
            break;
        }
        case XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING:
            std::fprintf(stderr, "citywalk: the OpenXR runtime is going away (instance loss pending)\n");
            exited_ = true;
            return Poll::failed;
        default:
            break; // profile changes are read when input is synchronised
        }
    }
    // Answered only when the queue is empty, so events that came along with EXITING are handled as
    // well.
    return exited_ ? Poll::leave : Poll::go_on;
}

// True does not mean that a frame is open: a session that is not running gives true with
// frame_begun_ false, and end_frame() then does nothing.
bool XrHeadsetSession::begin_frame() {
    frame_begun_ = false;
    if (!running_) return true;
    frame_state_ = XrFrameState{XR_TYPE_FRAME_STATE};
    XrFrameWaitInfo wait{XR_TYPE_FRAME_WAIT_INFO};
    // Blocks until the runtime wants the next frame, which sets the pace of the loop, and yields
    // the predicted display time that acquire_eyes() and end_frame() use.
    if (!xr_ok(xrWaitFrame(session_, &wait, &frame_state_), "xrWaitFrame")) return false;
    XrFrameBeginInfo begin{XR_TYPE_FRAME_BEGIN_INFO};
    if (!xr_ok(xrBeginFrame(session_, &begin), "xrBeginFrame")) return false;
    frame_begun_ = true;
    return true;
}

// Belongs between a begun frame and end_frame(). True with eyes_acquired_ still false means that
// there is no picture to draw this time.
bool XrHeadsetSession::acquire_eyes() {
    XrViewLocateInfo locate{XR_TYPE_VIEW_LOCATE_INFO};
    locate.viewConfigurationType = kStereo;
    locate.displayTime = frame_state_.predictedDisplayTime;
    locate.space = base_;
    XrViewState state{XR_TYPE_VIEW_STATE};
    uint32_t count = 0;
    views_.fill(XrView{XR_TYPE_VIEW});
    if (!xr_ok(xrLocateViews(session_, &locate, &state, 2, &count, views_.data()), "xrLocateViews"))
        return false;
    const XrViewStateFlags needed = XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT;
    // Both bits are needed: with a valid orientation but no valid position the masked flags differ
    // from `needed`, and no image is acquired.
    if (count != 2 || (state.viewStateFlags & needed) != needed) return true; // not tracked now: no picture
    for (Eye& eye : eyes_) {
        XrSwapchainImageAcquireInfo acquire{XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO};
        if (!xr_ok(xrAcquireSwapchainImage(eye.swapchain, &acquire, &eye.acquired),
                   "xrAcquireSwapchainImage"))
            return false;
        XrSwapchainImageWaitInfo wait{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
        // An acquired image may still be in the compositor's hands; it must not be drawn into
        // until this wait is over.
        wait.timeout = XR_INFINITE_DURATION;
        if (!xr_ok(xrWaitSwapchainImage(eye.swapchain, &wait), "xrWaitSwapchainImage")) return false;
        // The index comes from the runtime and picks a framebuffer, so it is checked against the
        // vector's size.
        if (eye.acquired >= eye.framebuffers.size()) {
            std::fprintf(stderr, "citywalk: the OpenXR runtime handed out image %u of %zu\n", eye.acquired,
                         eye.framebuffers.size());
            return false;
        }
    }
    // Set only when both images are ready, because end_frame() releases both on the strength of
    // this one flag.
    eyes_acquired_ = true;
    return true;
}

bool XrHeadsetSession::end_frame() {
    if (!frame_begun_) return true;
    // Cleared first, so a frame is not ended twice, even when a call below fails.
    frame_begun_ = false;
    bool ok = true;
    std::array<XrCompositionLayerProjectionView, 2> views;
    XrCompositionLayerProjection layer{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
    // Only the address is taken here; `layer` is filled in below, and with a layer count of 0 it
    // is not read.
    const XrCompositionLayerBaseHeader* layers[] = {
        reinterpret_cast<const XrCompositionLayerBaseHeader*>(&layer)};
    // Remembered because the member is cleared before the layer count is worked out.
    const bool drawn = eyes_acquired_;
    if (eyes_acquired_) {
        eyes_acquired_ = false;
        for (size_t i = 0; i < 2; ++i) {
            XrSwapchainImageReleaseInfo release{XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO};
            // The call stands left of `&& ok` so that the second eye's image is released even if
            // the first release failed.
            ok =
                xr_ok(xrReleaseSwapchainImage(eyes_[i].swapchain, &release), "xrReleaseSwapchainImage") && ok;
            views[i] = XrCompositionLayerProjectionView{XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW};
            // The compositor corrects for head movement from the pose and angles given here, so
            // they must be those the eye was drawn with; views_ may not change in between.
            views[i].pose = views_[i].pose;
            views[i].fov = views_[i].fov;
            views[i].subImage.swapchain = eyes_[i].swapchain;
            views[i].subImage.imageRect = {{0, 0}, {eyes_[i].width, eyes_[i].height}};
            views[i].subImage.imageArrayIndex = 0;
        }
        layer.space = base_;
        layer.viewCount = 2;
        layer.views = views.data();
    }
    XrFrameEndInfo end{XR_TYPE_FRAME_END_INFO};
    end.displayTime = frame_state_.predictedDisplayTime;
    end.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
    // A frame without a picture, or with a failed release, is still ended, but with no layers:
    // each begun frame needs its xrEndFrame.
    end.layerCount = drawn && ok ? 1 : 0;
    end.layers = layers;
    // xrEndFrame comes first in the expression, so an earlier failure cannot skip it.
    return xr_ok(xrEndFrame(session_, &end), "xrEndFrame") && ok;
}

// Winds the session down in good order but destroys nothing; that is left to destroy(). Any
// failure just ends the attempt.
void XrHeadsetSession::leave() {
    if (session_ == XR_NULL_HANDLE || exited_) return;
    // A frame that is still open is ended first, so the loop below can begin its own.
    if (frame_begun_ && !end_frame()) return;
    // OpenXR accepts an exit request only from a running session.
    if (running_ && !xr_ok(xrRequestExitSession(session_), "xrRequestExitSession")) return;
    // The runtime stops the session (STOPPING: xrEndSession) and lets it go (EXITING); until then
    // a running session still submits its frames.
    for (int i = 0; i < kLeaveFrames && !exited_; ++i) {
        // Events come before the frame, so STOPPING clears running_ before another frame is begun.
        if (poll_events() == Poll::failed || exited_) return;
        // No eyes are acquired here, so these frames carry no layers. While the session runs,
        // xrWaitFrame paces the turns, and 216 of them at 72 Hz make 3 seconds.
        if (running_ && (!begin_frame() || !end_frame())) return;
    }
}

} // namespace cw
