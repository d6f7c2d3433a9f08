// The OpenXR test runtime (tests/xr_runtime) driven as an application drives it: through Debian's
// Khronos loader, with the core validation layer on, in a hidden SDL2 window's OpenGL 3.3 core
// context on an X server the suite starts for itself.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#define XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_PLATFORM_XLIB
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>
#include <openxr/openxr_reflection.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Nanoseconds: a second divided by 72 is 13,888,888.9, rounded up here. The tests compare the
// runtime's times exactly, so this must be the very number the runtime uses.
constexpr XrDuration period = 13'888'889;
// Frames count from 1: frame 1 is shown at 1,013,888,889 and frame 3 at 1,041,666,667.
constexpr XrTime time_of_frame(int n) { return 1'000'000'000 + static_cast<XrTime>(n) * period; }
constexpr int eye_size = 32; // each eye's image in the swapchain the tests draw into

// An X server of the suite's own: Xvfb picks a free display and writes its number to a pipe, so
// suites that run side by side never meet each other's server.
class XServer {
  public:
    // Starts the server and leaves its display in DISPLAY, where SDL looks for it. The child
    // writes the display number and a newline into the pipe; the parent blocks on the other end,
    // so once this returns true a client can connect. On failure why gets the reason and DISPLAY
    // is not touched.
    bool start(std::string& why) {
        int fds[2];
        if (pipe(fds) != 0) return why = "pipe failed", false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // The server's own warnings go nowhere, so they do not mix with the tests' output.
            if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), 2);
            // The write end stays open across exec, since pipe sets no close-on-exec flag, and
            // -displayfd tells Xvfb its number.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "64x64x24", "-nolisten", "tcp",
                   nullptr);
            // Reached only when exec failed. _exit skips the exit handlers and the unwritten stdio
            // buffers that fork copied from the test program; the pipe closes with the child,
            // which the parent sees as the end of input.
            _exit(127);
        }
        // The parent must drop its copy of the write end: with it open, a dead child would give no
        // end of file and the loop below would sit out the whole timeout.
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        // Each byte may take up to ten seconds. The loop ends at the newline, at a closed pipe or
        // at the timeout; the digits 99 and a newline give DISPLAY the value :99.
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (pid_ < 0 || number.empty())
            return why = "Xvfb did not start (apt-get install xvfb libgl1-mesa-dri)", false;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    void stop() {
        // Only a real child is signalled: kill with -1 would reach every process the user may
        // signal. waitpid collects the child so that no zombie stays, and the reset makes a second
        // stop do nothing.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

// Environment variables set for one test and put back after it.
class Environment {
  public:
    void set(const char* name, const std::string& value) {
        keep(name);
        setenv(name, value.c_str(), 1);
    }
    void unset(const char* name) {
        keep(name);
        unsetenv(name);
    }
    ~Environment() {
        for (auto& [name, value] : saved_)
            if (value.second)
                setenv(name.c_str(), value.first.c_str(), 1);
            else
                unsetenv(name.c_str());
    }

  private:
    void keep(const char* name) {
        // Only the first call for a name counts. Setting CITYWALK_TEST_XR_EVENTS twice in one test
        // must not make the first test's value the one restored.
        if (saved_.count(name)) return;
        const char* v = std::getenv(name);
        // The flag beside the value tells a variable set to nothing from one not set at all;
        // getenv's null may not go into a std::string.
        saved_[name] = {v ? v : "", v != nullptr};
    }
    std::map<std::string, std::pair<std::string, bool>> saved_;
};

// The reflection header's list calls NAME_OF_RESULT once for each XrResult, so the switch covers
// the codes of the installed OpenXR headers without a list kept by hand.
const char* result_name(XrResult r) {
    switch (r) {
#define NAME_OF_RESULT(name, value)                                                                          \
    case name:                                                                                               \
        return #name;
        XR_LIST_ENUM_XrResult(NAME_OF_RESULT)
#undef NAME_OF_RESULT
            default : return "unknown result";
    }
}

// ASSERT_EQ returns from the function it stands in, so this fits only functions that return void.
// It does not stop the caller, which is why the tests look at HasFatalFailure after start, build
// and the like. Functions with a result use EXPECT_EQ instead.
#define XR_OK(call) ASSERT_EQ((call), XR_SUCCESS) << #call

// An OpenXR structure of `type`, the rest zero.
template <class T> T xr(XrStructureType type) {
    T value{};
    value.type = type;
    return value;
}

// The application side: an instance with the OpenGL and automation extensions, its session on the
// suite's GL context, the three reference spaces and one swapchain with both eyes side by side.
struct App {
    // The other OpenXR handles here are made from this one or from its session, and OpenXR
    // destroys children with their parent, so destroy() has to end little besides the instance.
    XrInstance instance = XR_NULL_HANDLE;
    XrSystemId system = XR_NULL_SYSTEM_ID;
    XrSession session = XR_NULL_HANDLE;
    XrSpace stage = XR_NULL_HANDLE, view = XR_NULL_HANDLE, local = XR_NULL_HANDLE;
    XrSwapchain swapchain = XR_NULL_HANDLE;
    // Indexed by what xrAcquireSwapchainImage returns; the textures belong to the swapchain.
    std::vector<XrSwapchainImageOpenGLKHR> images;
    GLuint framebuffer = 0;
    XrDebugUtilsMessengerEXT messenger = XR_NULL_HANDLE;
    std::vector<std::string> messages; // the loader's warnings and errors
    bool validation = false;
    std::uintmax_t report_start = 0; // where this instance's part of the layer's report begins

    // Extension functions are fetched by name for the instance, which create_instance does.
    // set_bool to set_location are how the tests play the part of the controllers and the head.
    PFN_xrGetOpenGLGraphicsRequirementsKHR gl_requirements = nullptr;
    PFN_xrSetInputDeviceStateBoolEXT set_bool = nullptr;
    PFN_xrSetInputDeviceStateFloatEXT set_float = nullptr;
    PFN_xrSetInputDeviceStateVector2fEXT set_vector = nullptr;
    PFN_xrSetInputDeviceLocationEXT set_location = nullptr;
    PFN_xrDestroyDebugUtilsMessengerEXT destroy_messenger = nullptr;

    // Session states polled, with the xrEndFrame count at which each arrived.
    std::vector<std::pair<int, XrSessionState>> states;
    int profile_changes = 0;
    XrTime loss_time = 0;
    // Raised only by frame(), after its xrEndFrame; the helper end_with ends a frame without
    // counting it.
    int frames = 0;
    // The predicted display time of the newest frame, 0 before the first; locate() then takes
    // frame 1's time, as OpenXR wants a time above zero.
    XrTime last_time = 0;

    static XrBool32 XRAPI_CALL on_message(XrDebugUtilsMessageSeverityFlagsEXT,
                                          XrDebugUtilsMessageTypeFlagsEXT,
                                          const XrDebugUtilsMessengerCallbackDataEXT* data, void* user) {
        // user is the App that made the messenger, so an App must stay at its address while the
        // messenger lives. Either text may be null, and a std::string must not be built from null.
        static_cast<App*>(user)->messages.push_back(
            std::string(data->functionName ? data->functionName : "") + ": " +
            (data->message ? data->message : ""));
        return XR_FALSE;
    }

    ~App() { destroy(); }

    void destroy() {
        // The framebuffer is a GL object and would not go with the instance. Deleting it needs the
        // suite's GL context, which outlives each test's App.
        if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
        framebuffer = 0;
        if (instance) {
            // The messenger goes before the instance it was made from. Clearing the handles
            // afterwards lets destroy() run again, from the destructor, without ending anything
            // twice.
            if (messenger && destroy_messenger) destroy_messenger(messenger);
            xrDestroyInstance(instance);
        }
        instance = XR_NULL_HANDLE;
        session = XR_NULL_HANDLE;
        messenger = XR_NULL_HANDLE;
    }

    template <class F> void function(const char* name, F& out) {
        // The loader hands out an untyped function pointer; F, taken from the argument, restores
        // the real signature. When the lookup fails the assertion returns early and out stays as
        // it was.
        PFN_xrVoidFunction f = nullptr;
        ASSERT_EQ(xrGetInstanceProcAddr(instance, name, &f), XR_SUCCESS) << name;
        out = reinterpret_cast<F>(f);
    }

    // An instance, with the validation layer when asked. This version of the layer writes its
    // findings as text (to the file XR_CORE_VALIDATION_FILE_NAME names, which the suite sets) and
    // never to a debug messenger; one chained into XrInstanceCreateInfo even silences it. The
    // messenger, made after the instance, catches the loader's own warnings and errors.
    void create_instance(bool with_validation) {
        validation = with_validation;
        // Taken before xrCreateInstance, so that findings about creating the instance belong to
        // this App too. The file is one for the whole suite, and earlier tests may have written to
        // it.
        report_start = validation_report().size();
        std::vector<const char*> extensions = {XR_KHR_OPENGL_ENABLE_EXTENSION_NAME,
                                               XR_EXT_CONFORMANCE_AUTOMATION_EXTENSION_NAME};
        const char* layer = "XR_APILAYER_LUNARG_core_validation";
        auto catcher = xr<XrDebugUtilsMessengerCreateInfoEXT>(XR_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT);
        // Warnings and errors of every kind; the loader's own notes come as info and verbose.
        catcher.messageSeverities =
            XR_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | XR_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
        catcher.messageTypes =
            XR_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | XR_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
            XR_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT | XR_DEBUG_UTILS_MESSAGE_TYPE_CONFORMANCE_BIT_EXT;
        catcher.userCallback = on_message;
        catcher.userData = this;
        auto info = xr<XrInstanceCreateInfo>(XR_TYPE_INSTANCE_CREATE_INFO);
        std::strcpy(info.applicationInfo.applicationName, "citywalk-tests");
        info.applicationInfo.apiVersion = XR_MAKE_VERSION(1, 0, 0);
        if (validation) {
            extensions.push_back(XR_EXT_DEBUG_UTILS_EXTENSION_NAME);
            info.enabledApiLayerCount = 1;
            info.enabledApiLayerNames = &layer;
        }
        info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
        info.enabledExtensionNames = extensions.data();
        XR_OK(xrCreateInstance(&info, &instance));
        if (validation) {
            PFN_xrCreateDebugUtilsMessengerEXT create_messenger = nullptr;
            function("xrCreateDebugUtilsMessengerEXT", create_messenger);
            function("xrDestroyDebugUtilsMessengerEXT", destroy_messenger);
            XR_OK(create_messenger(instance, &catcher, &messenger));
        }
        function("xrGetOpenGLGraphicsRequirementsKHR", gl_requirements);
        function("xrSetInputDeviceStateBoolEXT", set_bool);
        function("xrSetInputDeviceStateFloatEXT", set_float);
        function("xrSetInputDeviceStateVector2fEXT", set_vector);
        function("xrSetInputDeviceLocationEXT", set_location);
        auto get = xr<XrSystemGetInfo>(XR_TYPE_SYSTEM_GET_INFO);
        get.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
        XR_OK(xrGetSystem(instance, &get, &system));
    }

    // The layer's report of the whole run so far.
    static std::string validation_report();

    // Nothing reported for this instance; then a call the layer must catch, to show it listens.
    void expect_validation_silent() {
        // Call this once, as the last step of a test: the bad call at its end adds a finding to
        // the report, so a second call on the same App would not find it empty.
        ASSERT_TRUE(validation);
        const std::string report = validation_report();
        EXPECT_EQ(report.substr(std::min<size_t>(report_start, report.size())), "");
        // front() runs only when the expectation failed, that is, with at least one message there:
        // googletest does not evaluate what is streamed into a check that passes.
        EXPECT_TRUE(messages.empty()) << messages.front();
        auto bad = xr<XrSystemGetInfo>(XR_TYPE_SYSTEM_GET_INFO);
        // 77 names no form factor, so the layer must object. Without this proof a layer that was
        // not loaded, or wrote elsewhere, would pass as silent.
        bad.formFactor = static_cast<XrFormFactor>(77);
        XrSystemId ignored = XR_NULL_SYSTEM_ID;
        EXPECT_NE(xrGetSystem(instance, &bad, &ignored), XR_SUCCESS);
        EXPECT_NE(validation_report().find("VUID-XrSystemGetInfo-formFactor-parameter", report_start),
                  std::string::npos)
            << "the layer reported nothing for a form factor out of range";
    }

    void query_gl_requirements() {
        auto req = xr<XrGraphicsRequirementsOpenGLKHR>(XR_TYPE_GRAPHICS_REQUIREMENTS_OPENGL_KHR);
        // Not a mere check: the runtime refuses xrCreateSession until the application has asked
        // for these, as the first row of out_of_order shows.
        XR_OK(gl_requirements(instance, system, &req));
        EXPECT_EQ(req.minApiVersionSupported, XR_MAKE_VERSION(3, 3, 0));
        EXPECT_EQ(req.maxApiVersionSupported, XR_MAKE_VERSION(4, 6, 0));
    }

    // The binding of the context current on this thread, as an application builds it.
    static XrGraphicsBindingOpenGLXlibKHR gl_binding() {
        auto b = xr<XrGraphicsBindingOpenGLXlibKHR>(XR_TYPE_GRAPHICS_BINDING_OPENGL_XLIB_KHR);
        b.xDisplay = glXGetCurrentDisplay();
        b.glxContext = glXGetCurrentContext();
        b.glxDrawable = glXGetCurrentDrawable();
        int id = 0, count = 0;
        // The context knows the id of the framebuffer configuration it was made with; asking for
        // that id gives back the handle and, through it, the visual.
        glXQueryContext(b.xDisplay, b.glxContext, GLX_FBCONFIG_ID, &id);
        // With GLX_FBCONFIG_ID in the list, GLX ignores other attributes and matches this one id.
        // The 0 ends the list.
        const int attributes[] = {GLX_FBCONFIG_ID, id, 0};
        if (GLXFBConfig* configs =
                glXChooseFBConfig(b.xDisplay, DefaultScreen(b.xDisplay), attributes, &count)) {
            if (count > 0) {
                b.glxFBConfig = configs[0];
                if (XVisualInfo* visual = glXGetVisualFromFBConfig(b.xDisplay, configs[0])) {
                    b.visualid = static_cast<uint32_t>(visual->visualid);
                    XFree(visual);
                }
            }
            // This frees the array, not the configuration whose handle was copied out of it, which
            // stays valid while the display is open.
            XFree(configs);
        }
        return b;
    }

    XrResult try_create_session() {
        // Kept in a local because info.next points to it, so it has to live until xrCreateSession
        // returns.
        const XrGraphicsBindingOpenGLXlibKHR binding = gl_binding();
        auto info = xr<XrSessionCreateInfo>(XR_TYPE_SESSION_CREATE_INFO);
        info.next = &binding;
        info.systemId = system;
        // The result is returned and not asserted: out_of_order calls this where it has to fail.
        return xrCreateSession(instance, &info, &session);
    }

    XrSpace reference_space(XrReferenceSpaceType type) {
        auto info = xr<XrReferenceSpaceCreateInfo>(XR_TYPE_REFERENCE_SPACE_CREATE_INFO);
        info.referenceSpaceType = type;
        // A zeroed pose has a quaternion of length 0, which is no rotation; w = 1 makes it the
        // identity.
        info.poseInReferenceSpace.orientation.w = 1;
        XrSpace space = XR_NULL_HANDLE;
        EXPECT_EQ(xrCreateReferenceSpace(session, &info, &space), XR_SUCCESS);
        return space;
    }

    XrSwapchain make_swapchain(int64_t format, int width, int height) {
        auto info = xr<XrSwapchainCreateInfo>(XR_TYPE_SWAPCHAIN_CREATE_INFO);
        info.usageFlags = XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT;
        info.format = format;
        info.sampleCount = 1;
        info.width = static_cast<uint32_t>(width);
        info.height = static_cast<uint32_t>(height);
        info.faceCount = 1;
        info.arraySize = 1;
        info.mipCount = 1;
        XrSwapchain sc = XR_NULL_HANDLE;
        EXPECT_EQ(xrCreateSwapchain(session, &info, &sc), XR_SUCCESS);
        return sc;
    }

    // Instance, system, GL session, spaces and a swapchain of both eyes side by side.
    void start(bool validation) {
        create_instance(validation);
        // create_instance leaves on its first failed assertion but control comes back here, so
        // going on without an instance has to be ruled out.
        if (::testing::Test::HasFatalFailure()) return;
        query_gl_requirements();
        XR_OK(try_create_session());
        make_session_objects();
    }

    // Needs a session but not a begun one; the tests call it before xrBeginSession as well as
    // after. Both eyes share one 64x32 image, the left in x 0 to 31 and the right in 32 to 63.
    void make_session_objects() {
        stage = reference_space(XR_REFERENCE_SPACE_TYPE_STAGE);
        view = reference_space(XR_REFERENCE_SPACE_TYPE_VIEW);
        local = reference_space(XR_REFERENCE_SPACE_TYPE_LOCAL);
        swapchain = make_swapchain(GL_SRGB8_ALPHA8, 2 * eye_size, eye_size);
        uint32_t n = 0;
        // First the count alone, then the array. The elements must carry their type before the
        // second call, because the runtime looks at it before it fills in the texture names.
        XR_OK(xrEnumerateSwapchainImages(swapchain, 0, &n, nullptr));
        images.assign(n, xr<XrSwapchainImageOpenGLKHR>(XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR));
        XR_OK(xrEnumerateSwapchainImages(swapchain, n, &n,
                                         reinterpret_cast<XrSwapchainImageBaseHeader*>(images.data())));
        glGenFramebuffers(1, &framebuffer);
    }

    // Drains the event queue.
    void poll() {
        for (;;) {
            // A fresh buffer for each event, because the runtime writes the event's own type over
            // the one set here.
            auto e = xr<XrEventDataBuffer>(XR_TYPE_EVENT_DATA_BUFFER);
            const XrResult r = xrPollEvent(instance, &e);
            if (r == XR_EVENT_UNAVAILABLE) return;
            ASSERT_EQ(r, XR_SUCCESS) << result_name(r);
            // frames is the count of ended frames, so a state that the end of frame 3 brought
            // about is stored as 3, and those before the first frame as 0.
            if (e.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED)
                states.emplace_back(frames, reinterpret_cast<XrEventDataSessionStateChanged&>(e).state);
            else if (e.type == XR_TYPE_EVENT_DATA_INTERACTION_PROFILE_CHANGED)
                ++profile_changes;
            else if (e.type == XR_TYPE_EVENT_DATA_INSTANCE_LOSS_PENDING) {
                loss_time = reinterpret_cast<XrEventDataInstanceLossPending&>(e).lossTime;
                return; // the instance is gone after this one
            }
        }
    }

    void poll_until(XrSessionState state) {
        // Polls once and does not wait. The state asked for must be the newest one seen, whether
        // it arrived in this poll or an earlier one; states passed through on the way stay in the
        // list.
        poll();
        ASSERT_FALSE(states.empty());
        ASSERT_EQ(states.back().second, state);
    }

    void begin() {
        auto info = xr<XrSessionBeginInfo>(XR_TYPE_SESSION_BEGIN_INFO);
        info.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
        XR_OK(xrBeginSession(session, &info));
    }

    // The eyes' poses and fields of view in the stage space at `time`.
    std::vector<XrView> locate_views(XrTime time, XrSpace space) {
        auto info = xr<XrViewLocateInfo>(XR_TYPE_VIEW_LOCATE_INFO);
        info.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
        info.displayTime = time;
        info.space = space;
        auto state = xr<XrViewState>(XR_TYPE_VIEW_STATE);
        uint32_t n = 0;
        std::vector<XrView> views(2, xr<XrView>(XR_TYPE_VIEW));
        EXPECT_EQ(xrLocateViews(session, &info, &state, 2, &n, views.data()), XR_SUCCESS);
        EXPECT_EQ(n, 2u);
        return views;
    }

    // One frame: wait, begin, and when the runtime says so, draw both eyes (`draw` gets the eye
    // and sets the GL state for it; a clear by default) and submit them as a projection layer.
    XrFrameState frame(const std::function<void(int eye)>& draw = {}) {
        // The calls keep OpenXR's order: wait, begin, acquire, wait for the image, release, end. A
        // frame that is not to be rendered is still begun and ended, with no layers, because the
        // session moves up through its states by the frames submitted.
        auto state = xr<XrFrameState>(XR_TYPE_FRAME_STATE);
        EXPECT_EQ(xrWaitFrame(session, nullptr, &state), XR_SUCCESS);
        EXPECT_EQ(xrBeginFrame(session, nullptr), XR_SUCCESS);
        last_time = state.predictedDisplayTime;
        // Declared outside the branch, as end points to layers, layers to layer and layer to
        // views, and all of them are read only in xrEndFrame.
        XrCompositionLayerProjectionView views[2] = {
            xr<XrCompositionLayerProjectionView>(XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW),
            xr<XrCompositionLayerProjectionView>(XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW)};
        auto layer = xr<XrCompositionLayerProjection>(XR_TYPE_COMPOSITION_LAYER_PROJECTION);
        const XrCompositionLayerBaseHeader* layers[] = {
            reinterpret_cast<XrCompositionLayerBaseHeader*>(&layer)};
        auto end = xr<XrFrameEndInfo>(XR_TYPE_FRAME_END_INFO);
        end.displayTime = state.predictedDisplayTime;
        end.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
        if (state.shouldRender) {
            const std::vector<XrView> located = locate_views(state.predictedDisplayTime, stage);
            uint32_t index = 0;
            EXPECT_EQ(xrAcquireSwapchainImage(swapchain, nullptr, &index), XR_SUCCESS);
            auto wait = xr<XrSwapchainImageWaitInfo>(XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO);
            wait.timeout = XR_INFINITE_DURATION;
            EXPECT_EQ(xrWaitSwapchainImage(swapchain, &wait), XR_SUCCESS);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, images[index].image,
                                   0);
            for (int eye = 0; eye < 2; ++eye) {
                views[eye].pose = located[static_cast<size_t>(eye)].pose;
                views[eye].fov = located[static_cast<size_t>(eye)].fov;
                views[eye].subImage.swapchain = swapchain;
                views[eye].subImage.imageRect = {{eye * eye_size, 0}, {eye_size, eye_size}};
                // glClear ignores the viewport; the scissor rectangle alone keeps an eye's clear
                // out of the other half. draw finds the test switched on and may set a rectangle
                // of its own, as fill does.
                glEnable(GL_SCISSOR_TEST);
                glScissor(eye * eye_size, 0, eye_size, eye_size);
                glClearColor(0.1f, 0.1f, 0.1f, 1);
                glClear(GL_COLOR_BUFFER_BIT);
                if (draw) draw(eye);
                glDisable(GL_SCISSOR_TEST);
            }
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // Before xrEndFrame: a layer may use only a swapchain that has released an image, and
            // what it shows is the last one released.
            EXPECT_EQ(xrReleaseSwapchainImage(swapchain, nullptr), XR_SUCCESS);
            layer.space = stage;
            layer.viewCount = 2;
            layer.views = views;
            end.layerCount = 1;
            end.layers = layers;
        }
        EXPECT_EQ(xrEndFrame(session, &end), XR_SUCCESS);
        // Raised before polling, so that states this frame caused are stored under its own number.
        ++frames;
        poll();
        return state;
    }

    void request_exit_and_end() {
        XR_OK(xrRequestExitSession(session));
        // One request takes a focused session down through VISIBLE and SYNCHRONIZED to STOPPING in
        // this single poll. xrEndSession is accepted only there, and then brings IDLE and EXITING.
        poll_until(XR_SESSION_STATE_STOPPING);
        XR_OK(xrEndSession(session));
        poll_until(XR_SESSION_STATE_EXITING);
    }

    XrPath path(const char* text) {
        XrPath p = XR_NULL_PATH;
        EXPECT_EQ(xrStringToPath(instance, text, &p), XR_SUCCESS) << text;
        return p;
    }

    XrActionSet action_set(const char* name) {
        auto info = xr<XrActionSetCreateInfo>(XR_TYPE_ACTION_SET_CREATE_INFO);
        std::strcpy(info.actionSetName, name);
        std::strcpy(info.localizedActionSetName, name);
        XrActionSet set = XR_NULL_HANDLE;
        EXPECT_EQ(xrCreateActionSet(instance, &info, &set), XR_SUCCESS);
        return set;
    }

    // Returns the result for the row of out_of_order in which making the action must fail;
    // action() is the form that expects success.
    XrResult try_action(XrActionSet set, const char* name, XrActionType type, std::vector<XrPath> subactions,
                        XrAction& action) {
        auto info = xr<XrActionCreateInfo>(XR_TYPE_ACTION_CREATE_INFO);
        std::strcpy(info.actionName, name);
        std::strcpy(info.localizedActionName, name);
        info.actionType = type;
        info.countSubactionPaths = static_cast<uint32_t>(subactions.size());
        info.subactionPaths = subactions.data();
        return xrCreateAction(set, &info, &action);
    }

    XrAction action(XrActionSet set, const char* name, XrActionType type,
                    std::vector<XrPath> subactions = {}) {
        XrAction a = XR_NULL_HANDLE;
        EXPECT_EQ(try_action(set, name, type, std::move(subactions), a), XR_SUCCESS) << name;
        return a;
    }

    XrResult suggest(const char* profile, const std::vector<std::pair<XrAction, const char*>>& bindings) {
        std::vector<XrActionSuggestedBinding> list;
        for (const auto& [a, p] : bindings)
            list.push_back({a, path(p)});
        auto info = xr<XrInteractionProfileSuggestedBinding>(XR_TYPE_INTERACTION_PROFILE_SUGGESTED_BINDING);
        info.interactionProfile = path(profile);
        info.countSuggestedBindings = static_cast<uint32_t>(list.size());
        info.suggestedBindings = list.data();
        return xrSuggestInteractionProfileBindings(instance, &info);
    }

    XrResult attach(XrActionSet set) {
        // Attaching closes the set: actions and suggested bindings that come later are refused, so
        // a test that needs them makes both first.
        auto info = xr<XrSessionActionSetsAttachInfo>(XR_TYPE_SESSION_ACTION_SETS_ATTACH_INFO);
        info.countActionSets = 1;
        info.actionSets = &set;
        return xrAttachSessionActionSets(session, &info);
    }

    // The result goes to the caller, because an unfocused session answers XR_SESSION_NOT_FOCUSED,
    // a success code that is not XR_SUCCESS.
    XrResult sync(XrActionSet set) {
        XrActiveActionSet active{set, XR_NULL_PATH};
        auto info = xr<XrActionsSyncInfo>(XR_TYPE_ACTIONS_SYNC_INFO);
        info.countActiveActionSets = 1;
        info.activeActionSets = &active;
        return xrSyncActions(session, &info);
    }

    // Reads the state as of the last sync(). Without a subaction path it is the action's state
    // over both hands. The call succeeds while unfocused too; isActive is what turns false then.
    XrActionStateBoolean boolean(XrAction a, XrPath subaction = XR_NULL_PATH) {
        auto info = xr<XrActionStateGetInfo>(XR_TYPE_ACTION_STATE_GET_INFO);
        info.action = a;
        info.subactionPath = subaction;
        auto st = xr<XrActionStateBoolean>(XR_TYPE_ACTION_STATE_BOOLEAN);
        EXPECT_EQ(xrGetActionStateBoolean(session, &info, &st), XR_SUCCESS);
        return st;
    }

    XrActionStateVector2f vector2(XrAction a) {
        auto info = xr<XrActionStateGetInfo>(XR_TYPE_ACTION_STATE_GET_INFO);
        info.action = a;
        auto st = xr<XrActionStateVector2f>(XR_TYPE_ACTION_STATE_VECTOR2F);
        EXPECT_EQ(xrGetActionStateVector2f(session, &info, &st), XR_SUCCESS);
        return st;
    }

    XrSpaceLocation locate(XrSpace space, XrSpace base) {
        auto location = xr<XrSpaceLocation>(XR_TYPE_SPACE_LOCATION);
        EXPECT_EQ(xrLocateSpace(space, base, last_time > 0 ? last_time : time_of_frame(1), &location),
                  XR_SUCCESS);
        return location;
    }
};

void expect_position(const XrVector3f& p, float x, float y, float z, const char* what) {
    // Metres, so the tolerance is a tenth of a millimetre: room for float rounding, far below the
    // 32 mm an eye is off centre.
    EXPECT_NEAR(p.x, x, 1e-4f) << what;
    EXPECT_NEAR(p.y, y, 1e-4f) << what;
    EXPECT_NEAR(p.z, z, 1e-4f) << what;
}

std::string describe(const std::vector<std::pair<int, XrSessionState>>& states) {
    std::ostringstream out;
    for (const auto& [frame, state] : states)
        out << " " << frame << ":" << state;
    return out.str();
}

struct Ppm {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Three bytes a pixel, rows from the top: in an image 32 wide, pixel 5 of row 31 starts at (31
    // * 32 + 5) * 3 = 2991. The coordinates are not checked.
    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool read_ppm(const fs::path& file, Ppm& out) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int max = 0;
    if (!(in >> magic >> out.width >> out.height >> max) || magic != "P6" || max != 255) return false;
    // Just one whitespace byte separates the header from the pixels. Skipping more would eat
    // pixels whose value happens to be that of a space or newline.
    in.get();
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    return static_cast<bool>(
        in.read(reinterpret_cast<char*>(out.rgb.data()), static_cast<std::streamsize>(out.rgb.size())));
}

std::string read_text(const fs::path& file) {
    // A file that does not exist reads as an empty string, which is how the first test, run before
    // the layer has written anything, gets a report_start of 0.
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The suite: one X server, one hidden window and its GL context for all its tests.
class XrRuntime : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The layer reads where to write once, at its first instance.
        suite_env_ = new Environment;
        suite_env_->set("XR_CORE_VALIDATION_EXPORT_TYPE", "text");
        suite_env_->set("XR_CORE_VALIDATION_FILE_NAME", report_file());
        // gl_binding asks GLX for the current display and context, so SDL must open its window
        // through X11.
        suite_env_->set("SDL_VIDEODRIVER", "x11");
        // Going through suite_env_ also saves the caller's value. XServer::start sets DISPLAY with
        // plain setenv, and without this the suite's display would stay in the environment
        // afterwards.
        suite_env_->unset("DISPLAY"); // the server sets it
        fs::remove(report_file());
        // Problems are noted in setup_error_ and not asserted here; SetUp then fails each test
        // with the reason.
        if (!server_.start(setup_error_)) return;
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            setup_error_ = std::string("SDL_Init: ") + SDL_GetError();
            return;
        }
        // SDL applies these attributes to windows and contexts made later, so they come before
        // both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window_ = SDL_CreateWindow("xr runtime test", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) context_ = SDL_GL_CreateContext(window_);
        if (!context_ || SDL_GL_MakeCurrent(window_, context_) != 0)
            setup_error_ = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    }
    static void TearDownTestSuite() {
#if defined(__SANITIZE_ADDRESS__)
        // As the desktop does: Mesa's driver, unloaded with the context, takes the roots of its
        // one-time allocations along, and a suppression by library cannot name what is left.
        // Anything the runtime or the tests leaked is unreachable already here.
        __lsan_do_leak_check();
#endif
        // Undone in reverse: context, window, SDL, and the X server last, since SDL still talks to
        // it while it closes.
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
        SDL_Quit();
        server_.stop();
        fs::remove(report_file());
        delete suite_env_; // the caller's environment back, for suites that run after this one
        suite_env_ = nullptr;
    }

  public:
    static const std::string& report_file() {
        // Made once, so the layer's setting and the tests name the same path; the process id keeps
        // suites that run side by side apart.
        static const std::string file =
            (fs::temp_directory_path() / ("citywalk-xr-validation-" + std::to_string(getpid()) + ".txt"))
                .string();
        return file;
    }

  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test's body from running, so no test touches a window
        // or context that was never made.
        ASSERT_TRUE(setup_error_.empty()) << setup_error_;
        // Points the loader at the test runtime's manifest, whatever runtime the machine has set
        // up.
        env_.set("XR_RUNTIME_JSON", CITYWALK_TEST_XR_RUNTIME_JSON);
        // Layers come from each test's instance, never from the caller's environment.
        env_.unset("XR_ENABLE_API_LAYERS");
        // These steer the runtime; a value from the caller's shell could change sizes, eye
        // distances or states that the tests compare with fixed numbers. A test sets what it needs
        // afterwards.
        for (const char* name :
             {"CITYWALK_TEST_XR_VIEW_SIZE", "CITYWALK_TEST_XR_IPD", "CITYWALK_TEST_XR_SEATED",
              "CITYWALK_TEST_XR_EVENTS", "CITYWALK_TEST_XR_CAPTURE", "CITYWALK_TEST_XR_CAPTURE_FRAMES"})
            env_.unset(name);
    }

    // googletest makes a new fixture for each test, so what a test set is put back when it ends.
    Environment env_;
    static Environment* suite_env_;
    static XServer server_;
    static std::string setup_error_;
    static SDL_Window* window_;
    static SDL_GLContext context_;
};

// Defined down here because it needs XrRuntime, which is declared after App.
std::string App::validation_report() { return read_text(XrRuntime::report_file()); }

Environment* XrRuntime::suite_env_ = nullptr;
XServer XrRuntime::server_;
std::string XrRuntime::setup_error_;
SDL_Window* XrRuntime::window_ = nullptr;
SDL_GLContext XrRuntime::context_ = nullptr;

TEST_F(XrRuntime, ASessionLivesThroughEveryStateWithTheValidationLayerSilent) {
    App app;
    app.create_instance(true);
    ASSERT_FALSE(HasFatalFailure());

    // What the instance and the system offer.
    auto properties = xr<XrInstanceProperties>(XR_TYPE_INSTANCE_PROPERTIES);
    XR_OK(xrGetInstanceProperties(app.instance, &properties));
    EXPECT_STREQ(properties.runtimeName, "citywalk test runtime");
    uint32_t n = 0;
    XR_OK(xrEnumerateInstanceExtensionProperties(nullptr, 0, &n, nullptr));
    std::vector<XrExtensionProperties> extensions(n, xr<XrExtensionProperties>(XR_TYPE_EXTENSION_PROPERTIES));
    XR_OK(xrEnumerateInstanceExtensionProperties(nullptr, n, &n, extensions.data()));
    std::vector<std::string> names;
    for (const auto& e : extensions)
        names.push_back(e.extensionName);
    for (const char* wanted :
         {XR_KHR_OPENGL_ENABLE_EXTENSION_NAME, XR_EXT_CONFORMANCE_AUTOMATION_EXTENSION_NAME})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
    XrViewConfigurationView config_views[2] = {xr<XrViewConfigurationView>(XR_TYPE_VIEW_CONFIGURATION_VIEW),
                                               xr<XrViewConfigurationView>(XR_TYPE_VIEW_CONFIGURATION_VIEW)};
    XR_OK(xrEnumerateViewConfigurationViews(app.instance, app.system,
                                            XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, 2, &n, config_views));
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(config_views[1].recommendedImageRectWidth, 640u);
    EXPECT_EQ(config_views[1].recommendedImageRectHeight, 640u);
    EXPECT_EQ(config_views[0].recommendedSwapchainSampleCount, 1u);
    XrEnvironmentBlendMode blend = XR_ENVIRONMENT_BLEND_MODE_MAX_ENUM;
    XR_OK(xrEnumerateEnvironmentBlendModes(app.instance, app.system,
                                           XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO, 1, &n, &blend));
    EXPECT_EQ(blend, XR_ENVIRONMENT_BLEND_MODE_OPAQUE);
    char text[XR_MAX_RESULT_STRING_SIZE];
    XR_OK(xrResultToString(app.instance, XR_ERROR_SESSION_NOT_STOPPING, text));
    EXPECT_STREQ(text, "XR_ERROR_SESSION_NOT_STOPPING");
    const XrPath path = app.path("/user/hand/left/input/x/click");
    char back[XR_MAX_PATH_LENGTH];
    XR_OK(xrPathToString(app.instance, path, sizeof back, &n, back));
    EXPECT_STREQ(back, "/user/hand/left/input/x/click");

    // The session: IDLE and READY at once, then one state up for each frame submitted.
    app.query_gl_requirements();
    XR_OK(app.try_create_session());
    int64_t formats[3] = {};
    XR_OK(xrEnumerateSwapchainFormats(app.session, 3, &n, formats));
    EXPECT_EQ(formats[0], GL_SRGB8_ALPHA8);
    EXPECT_EQ(formats[1], GL_RGBA8);
    EXPECT_EQ(formats[2], GL_DEPTH_COMPONENT24);
    // IDLE and READY both come from creating the session and are drained here, under frame count
    // 0; xrBeginSession is refused until READY was polled.
    app.poll_until(XR_SESSION_STATE_READY);
    app.begin();
    app.make_session_objects();
    EXPECT_EQ(app.images.size(), 3u);

    std::vector<XrFrameState> frames;
    for (int i = 0; i < 5; ++i)
        frames.push_back(app.frame());
    for (int i = 0; i < 5; ++i) {
        // The prediction moves by exactly one period a frame and starts from a fixed time, not
        // from a clock, so the test expects the same numbers on a slow machine.
        EXPECT_EQ(frames[static_cast<size_t>(i)].predictedDisplayTime, time_of_frame(i + 1))
            << "frame " << i + 1;
        EXPECT_EQ(frames[static_cast<size_t>(i)].predictedDisplayPeriod, period);
    }
    // Rendered from the frame after VISIBLE arrived.
    EXPECT_FALSE(frames[1].shouldRender);
    EXPECT_TRUE(frames[2].shouldRender);

    // Where the head and the eyes are: standing at 1.60 m in the stage, IPD 64 mm.
    expect_position(app.locate(app.view, app.stage).pose.position, 0, 1.60f, 0, "VIEW in STAGE");
    expect_position(app.locate(app.local, app.stage).pose.position, 0, 1.60f, 0, "LOCAL in STAGE");
    EXPECT_EQ(app.locate(app.view, app.stage).locationFlags & XR_SPACE_LOCATION_POSITION_TRACKED_BIT,
              XR_SPACE_LOCATION_POSITION_TRACKED_BIT);
    const std::vector<XrView> eyes = app.locate_views(app.last_time, app.stage);
    expect_position(eyes[0].pose.position, -0.032f, 1.60f, 0, "left eye");
    expect_position(eyes[1].pose.position, 0.032f, 1.60f, 0, "right eye");
    // The two eyes mirror each other: each sees 0.80 rad outwards and 0.70 towards the nose.
    EXPECT_FLOAT_EQ(eyes[0].fov.angleLeft, -0.80f);
    EXPECT_FLOAT_EQ(eyes[0].fov.angleRight, 0.70f);
    EXPECT_FLOAT_EQ(eyes[1].fov.angleLeft, -0.70f);
    EXPECT_FLOAT_EQ(eyes[1].fov.angleRight, 0.80f);
    EXPECT_FLOAT_EQ(eyes[1].fov.angleUp, 0.75f);
    EXPECT_FLOAT_EQ(eyes[1].fov.angleDown, -0.75f);
    XrExtent2Df bounds{};
    XR_OK(xrGetReferenceSpaceBoundsRect(app.session, XR_REFERENCE_SPACE_TYPE_STAGE, &bounds));
    EXPECT_FLOAT_EQ(bounds.width, 3);
    EXPECT_FLOAT_EQ(bounds.height, 3);

    app.request_exit_and_end();
    ASSERT_FALSE(HasFatalFailure());
    // The numbers are ended frames. One state comes with each of the first three frames; frames 4
    // and 5 change nothing; the five states stored under 5 come from the exit request and
    // xrEndSession.
    const std::vector<std::pair<int, XrSessionState>> expected = {
        {0, XR_SESSION_STATE_IDLE},         {0, XR_SESSION_STATE_READY},
        {1, XR_SESSION_STATE_SYNCHRONIZED}, {2, XR_SESSION_STATE_VISIBLE},
        {3, XR_SESSION_STATE_FOCUSED},      {5, XR_SESSION_STATE_VISIBLE},
        {5, XR_SESSION_STATE_SYNCHRONIZED}, {5, XR_SESSION_STATE_STOPPING},
        {5, XR_SESSION_STATE_IDLE},         {5, XR_SESSION_STATE_EXITING}};
    EXPECT_EQ(app.states, expected) << describe(app.states);
    XR_OK(xrDestroySpace(app.view));
    XR_OK(xrDestroySwapchain(app.swapchain));
    XR_OK(xrDestroySession(app.session));
    app.expect_validation_silent();
}

// Builds a session up to a stage of its life, for a call out of order there.
enum class Stage { bare, instance, created, ready, running, focused, stopping };

// Each stage includes those before it, so the function walks through them in order and returns at
// the one asked for. bare has an instance but has not asked for the GL requirements; created has a
// session whose events nobody has polled.
void build(App& app, Stage stage) {
    app.create_instance(false);
    if (stage == Stage::bare || ::testing::Test::HasFatalFailure()) return;
    app.query_gl_requirements();
    if (stage == Stage::instance) return;
    XR_OK(app.try_create_session());
    app.make_session_objects();
    if (stage == Stage::created) return;
    app.poll_until(XR_SESSION_STATE_READY);
    if (stage == Stage::ready) return;
    app.begin();
    if (stage == Stage::running) return;
    // Frame 1 brings SYNCHRONIZED, frame 2 VISIBLE, frame 3 FOCUSED.
    for (int i = 0; i < 3; ++i)
        app.frame();
    ASSERT_EQ(app.states.back().second, XR_SESSION_STATE_FOCUSED);
    if (stage == Stage::focused) return;
    XR_OK(xrRequestExitSession(app.session));
    app.poll_until(XR_SESSION_STATE_STOPPING);
}

XrResult wait_and_begin(App& app) {
    auto state = xr<XrFrameState>(XR_TYPE_FRAME_STATE);
    XrResult r = xrWaitFrame(app.session, nullptr, &state);
    if (r == XR_SUCCESS) r = xrBeginFrame(app.session, nullptr);
    app.last_time = state.predictedDisplayTime;
    return r;
}

XrResult acquire(XrSwapchain sc) {
    uint32_t index = 0;
    return xrAcquireSwapchainImage(sc, nullptr, &index);
}

XrResult wait_image(XrSwapchain sc) {
    auto wait = xr<XrSwapchainImageWaitInfo>(XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO);
    wait.timeout = XR_INFINITE_DURATION;
    return xrWaitSwapchainImage(sc, &wait);
}

// xrEndFrame of a begun frame with a valid projection layer that `change` then spoils.
using LayerChange = std::function<void(App&, XrFrameEndInfo&, XrCompositionLayerProjection&,
                                       XrCompositionLayerProjectionView*)>;
XrResult end_with(App& app, const LayerChange& change) {
    // A full acquire, wait and release with nothing drawn is enough, since xrEndFrame asks for a
    // released image and not for its contents. App::frame is not used because it expects success
    // from xrEndFrame.
    EXPECT_EQ(wait_and_begin(app), XR_SUCCESS);
    EXPECT_EQ(acquire(app.swapchain), XR_SUCCESS);
    EXPECT_EQ(wait_image(app.swapchain), XR_SUCCESS);
    EXPECT_EQ(xrReleaseSwapchainImage(app.swapchain, nullptr), XR_SUCCESS);
    const std::vector<XrView> located = app.locate_views(app.last_time, app.stage);
    XrCompositionLayerProjectionView views[2] = {
        xr<XrCompositionLayerProjectionView>(XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW),
        xr<XrCompositionLayerProjectionView>(XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW)};
    for (int eye = 0; eye < 2; ++eye) {
        views[eye].pose = located[static_cast<size_t>(eye)].pose;
        views[eye].fov = located[static_cast<size_t>(eye)].fov;
        views[eye].subImage.swapchain = app.swapchain;
        views[eye].subImage.imageRect = {{eye * eye_size, 0}, {eye_size, eye_size}};
    }
    auto layer = xr<XrCompositionLayerProjection>(XR_TYPE_COMPOSITION_LAYER_PROJECTION);
    layer.space = app.stage;
    layer.viewCount = 2;
    layer.views = views;
    const XrCompositionLayerBaseHeader* layers[] = {reinterpret_cast<XrCompositionLayerBaseHeader*>(&layer)};
    auto end = xr<XrFrameEndInfo>(XR_TYPE_FRAME_END_INFO);
    end.displayTime = app.last_time;
    end.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
    end.layerCount = 1;
    end.layers = layers;
    // Called last, when end, layers, layer and views point to one another, so a change to any of
    // them is seen by xrEndFrame. The control row changes nothing and must succeed, which shows
    // that the refusals of the others come from their change.
    change(app, end, layer, views);
    return xrEndFrame(app.session, &end);
}

XrResult read_boolean(App& app, XrAction action, XrPath subaction = XR_NULL_PATH) {
    auto info = xr<XrActionStateGetInfo>(XR_TYPE_ACTION_STATE_GET_INFO);
    info.action = action;
    info.subactionPath = subaction;
    auto st = xr<XrActionStateBoolean>(XR_TYPE_ACTION_STATE_BOOLEAN);
    return xrGetActionStateBoolean(app.session, &info, &st);
}

struct OutOfOrder {
    const char* what;
    // How far build() takes a fresh App before call runs.
    Stage stage;
    // Returns the result under test. Calls that prepare it are checked inside with EXPECT_EQ and
    // must succeed without printing, as the lines counted are those of the whole call.
    std::function<XrResult(App&)> call;
    XrResult expected;
    const char* refused_by; // the function the runtime's line names; null: no line
};

const XrActionType boolean_action = XR_ACTION_TYPE_BOOLEAN_INPUT;
const char* const touch = "/interaction_profiles/oculus/touch_controller";

// Each row gets an App of its own, so no row depends on another and a row may leave its session in
// any state. Three rows have no refused_by: the discarded frame and the two controls, whose
// results are success codes.
const std::vector<OutOfOrder> out_of_order = {
    {"a session before the graphics requirements", Stage::bare, [](App& a) { return a.try_create_session(); },
     XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING, "xrCreateSession"},
    {"a session without a graphics binding", Stage::instance,
     [](App& a) {
         // info.next stays null: the binding is what is left out. The stage has asked for the
         // requirements already, so that check cannot answer first.
         auto info = xr<XrSessionCreateInfo>(XR_TYPE_SESSION_CREATE_INFO);
         info.systemId = a.system;
         return xrCreateSession(a.instance, &info, &a.session);
     },
     XR_ERROR_GRAPHICS_DEVICE_INVALID, "xrCreateSession"},
    {"a malformed path", Stage::instance,
     [](App& a) {
         XrPath p = XR_NULL_PATH;
         return xrStringToPath(a.instance, "/user//hand", &p);
     },
     XR_ERROR_PATH_FORMAT_INVALID, "xrStringToPath"},
    {"a second session", Stage::created, [](App& a) { return a.try_create_session(); },
     XR_ERROR_LIMIT_REACHED, "xrCreateSession"},
    {"begin before READY was polled", Stage::created,
     [](App& a) {
         auto info = xr<XrSessionBeginInfo>(XR_TYPE_SESSION_BEGIN_INFO);
         info.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
         return xrBeginSession(a.session, &info);
     },
     XR_ERROR_SESSION_NOT_READY, "xrBeginSession"},
    {"end a session not begun", Stage::ready, [](App& a) { return xrEndSession(a.session); },
     XR_ERROR_SESSION_NOT_RUNNING, "xrEndSession"},
    {"wait a frame of a session not begun", Stage::ready,
     [](App& a) {
         auto st = xr<XrFrameState>(XR_TYPE_FRAME_STATE);
         return xrWaitFrame(a.session, nullptr, &st);
     },
     XR_ERROR_SESSION_NOT_RUNNING, "xrWaitFrame"},
    {"request exit of a session not begun", Stage::ready,
     [](App& a) { return xrRequestExitSession(a.session); }, XR_ERROR_SESSION_NOT_RUNNING,
     "xrRequestExitSession"},
    {"begin a running session", Stage::running,
     [](App& a) {
         auto info = xr<XrSessionBeginInfo>(XR_TYPE_SESSION_BEGIN_INFO);
         info.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
         return xrBeginSession(a.session, &info);
     },
     XR_ERROR_SESSION_RUNNING, "xrBeginSession"},
    {"end a running session not stopping", Stage::running, [](App& a) { return xrEndSession(a.session); },
     XR_ERROR_SESSION_NOT_STOPPING, "xrEndSession"},
    {"begin a frame not waited", Stage::running, [](App& a) { return xrBeginFrame(a.session, nullptr); },
     XR_ERROR_CALL_ORDER_INVALID, "xrBeginFrame"},
    {"end a frame not begun", Stage::running,
     [](App& a) {
         auto st = xr<XrFrameState>(XR_TYPE_FRAME_STATE);
         // Waited but not begun, so the order of the frame calls is the only thing wrong; the
         // display time is the predicted one.
         EXPECT_EQ(xrWaitFrame(a.session, nullptr, &st), XR_SUCCESS);
         auto end = xr<XrFrameEndInfo>(XR_TYPE_FRAME_END_INFO);
         end.displayTime = st.predictedDisplayTime;
         end.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
         return xrEndFrame(a.session, &end);
     },
     XR_ERROR_CALL_ORDER_INVALID, "xrEndFrame"},
    {"wait twice without beginning", Stage::running,
     [](App& a) {
         auto st = xr<XrFrameState>(XR_TYPE_FRAME_STATE);
         EXPECT_EQ(xrWaitFrame(a.session, nullptr, &st), XR_SUCCESS);
         return xrWaitFrame(a.session, nullptr, &st);
     },
     XR_ERROR_CALL_ORDER_INVALID, "xrWaitFrame"},
    {"begin a frame over one not ended", Stage::running,
     [](App& a) {
         // The first frame is begun and never ended. The second wait is allowed, and the begin
         // after it drops the first frame: XR_FRAME_DISCARDED is a success code, so no line is
         // printed.
         EXPECT_EQ(wait_and_begin(a), XR_SUCCESS);
         return wait_and_begin(a);
     },
     XR_FRAME_DISCARDED, nullptr},
    {"release an image not waited", Stage::running,
     [](App& a) {
         EXPECT_EQ(acquire(a.swapchain), XR_SUCCESS);
         return xrReleaseSwapchainImage(a.swapchain, nullptr);
     },
     XR_ERROR_CALL_ORDER_INVALID, "xrReleaseSwapchainImage"},
    {"wait for an image not acquired", Stage::running, [](App& a) { return wait_image(a.swapchain); },
     XR_ERROR_CALL_ORDER_INVALID, "xrWaitSwapchainImage"},
    {"acquire a fourth of three images", Stage::running,
     [](App& a) {
         // Three acquires bring acquired_count up to the number of textures; the fourth finds them
         // equal.
         for (int i = 0; i < 3; ++i)
             EXPECT_EQ(acquire(a.swapchain), XR_SUCCESS);
         return acquire(a.swapchain);
     },
     XR_ERROR_CALL_ORDER_INVALID, "xrAcquireSwapchainImage"},
    {"wait twice without releasing", Stage::running,
     [](App& a) {
         // Two images are acquired, so one is still unwaited at the second wait; the refusal comes
         // from the waited flag, which only a release clears.
         EXPECT_EQ(acquire(a.swapchain), XR_SUCCESS);
         EXPECT_EQ(acquire(a.swapchain), XR_SUCCESS);
         EXPECT_EQ(wait_image(a.swapchain), XR_SUCCESS);
         return wait_image(a.swapchain);
     },
     XR_ERROR_CALL_ORDER_INVALID, "xrWaitSwapchainImage"},
    {"a valid layer (the control)", Stage::focused,
     [](App& a) {
         return end_with(a, [](App&, XrFrameEndInfo&, XrCompositionLayerProjection&,
                               XrCompositionLayerProjectionView*) {});
     },
     XR_SUCCESS, nullptr},
    {"a display time not predicted", Stage::focused,
     [](App& a) {
         return end_with(a, [](App&, XrFrameEndInfo& e, XrCompositionLayerProjection&,
                               XrCompositionLayerProjectionView*) { e.displayTime += 1; });
     },
     XR_ERROR_TIME_INVALID, "xrEndFrame"},
    {"a projection layer of one view", Stage::focused,
     [](App& a) {
         return end_with(a, [](App&, XrFrameEndInfo&, XrCompositionLayerProjection& l,
                               XrCompositionLayerProjectionView*) { l.viewCount = 1; });
     },
     XR_ERROR_VALIDATION_FAILURE, "xrEndFrame"},
    {"an image rect past the image", Stage::focused,
     [](App& a) {
         // The right eye's rect then ends at 33 + 32 = 65 in an image 64 wide, one pixel too far.
         return end_with(
             a, [](App&, XrFrameEndInfo&, XrCompositionLayerProjection&,
                   XrCompositionLayerProjectionView* v) { v[1].subImage.imageRect.offset.x = eye_size + 1; });
     },
     XR_ERROR_SWAPCHAIN_RECT_INVALID, "xrEndFrame"},
    {"a view without a field of view", Stage::focused,
     [](App& a) {
         return end_with(a, [](App&, XrFrameEndInfo&, XrCompositionLayerProjection&,
                               XrCompositionLayerProjectionView* v) { v[0].fov = {}; });
     },
     XR_ERROR_VALIDATION_FAILURE, "xrEndFrame"},
    {"a swapchain never released", Stage::focused,
     [](App& a) {
         return end_with(a, [](App& app, XrFrameEndInfo&, XrCompositionLayerProjection&,
                               XrCompositionLayerProjectionView* v) {
             // A new swapchain of the right size, so its rect fits and what is missing is a
             // released image.
             v[0].subImage.swapchain = app.make_swapchain(GL_RGBA8, 2 * eye_size, eye_size);
         });
     },
     XR_ERROR_LAYER_INVALID, "xrEndFrame"},
    {"a destroyed space as the layer's", Stage::focused,
     [](App& a) {
         return end_with(a, [](App& app, XrFrameEndInfo&, XrCompositionLayerProjection& l,
                               XrCompositionLayerProjectionView*) {
             // stage has to stay alive, as end_with located the views in it; local is the one
             // nothing else here needs.
             EXPECT_EQ(xrDestroySpace(app.local), XR_SUCCESS);
             l.space = app.local;
         });
     },
     XR_ERROR_HANDLE_INVALID, "xrEndFrame"},
    {"locate a destroyed space", Stage::focused,
     [](App& a) {
         EXPECT_EQ(xrDestroySpace(a.view), XR_SUCCESS);
         auto location = xr<XrSpaceLocation>(XR_TYPE_SPACE_LOCATION);
         return xrLocateSpace(a.view, a.stage, time_of_frame(3), &location);
     },
     XR_ERROR_HANDLE_INVALID, "xrLocateSpace"},
    {"acquire from a destroyed swapchain", Stage::focused,
     [](App& a) {
         EXPECT_EQ(xrDestroySwapchain(a.swapchain), XR_SUCCESS);
         return acquire(a.swapchain);
     },
     XR_ERROR_HANDLE_INVALID, "xrAcquireSwapchainImage"},
    {"a destroyed session", Stage::focused,
     [](App& a) {
         EXPECT_EQ(xrDestroySession(a.session), XR_SUCCESS);
         return xrRequestExitSession(a.session);
     },
     XR_ERROR_HANDLE_INVALID, "xrRequestExitSession"},
    {"end a session that is stopping (the control)", Stage::stopping,
     [](App& a) { return xrEndSession(a.session); }, XR_SUCCESS, nullptr},
    {"begin again after the end", Stage::stopping,
     [](App& a) {
         EXPECT_EQ(xrEndSession(a.session), XR_SUCCESS);
         // Takes IDLE and EXITING off the queue; neither is READY, so the session cannot be begun
         // again.
         a.poll();
         auto info = xr<XrSessionBeginInfo>(XR_TYPE_SESSION_BEGIN_INFO);
         info.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
         return xrBeginSession(a.session, &info);
     },
     XR_ERROR_SESSION_NOT_READY, "xrBeginSession"},
    {"sync an action set not attached", Stage::ready, [](App& a) { return a.sync(a.action_set("play")); },
     XR_ERROR_ACTIONSET_NOT_ATTACHED, "xrSyncActions"},
    {"read an action not attached", Stage::ready,
     [](App& a) { return read_boolean(a, a.action(a.action_set("play"), "select", boolean_action)); },
     XR_ERROR_ACTIONSET_NOT_ATTACHED, "xrGetActionStateBoolean"},
    {"the current profile before attaching", Stage::ready,
     [](App& a) {
         auto st = xr<XrInteractionProfileState>(XR_TYPE_INTERACTION_PROFILE_STATE);
         return xrGetCurrentInteractionProfile(a.session, a.path("/user/hand/right"), &st);
     },
     XR_ERROR_ACTIONSET_NOT_ATTACHED, "xrGetCurrentInteractionProfile"},
    {"attach twice", Stage::ready,
     [](App& a) {
         const XrActionSet set = a.action_set("play");
         EXPECT_EQ(a.attach(set), XR_SUCCESS);
         return a.attach(set);
     },
     XR_ERROR_ACTIONSETS_ALREADY_ATTACHED, "xrAttachSessionActionSets"},
    {"an action made after attaching", Stage::ready,
     [](App& a) {
         const XrActionSet set = a.action_set("play");
         EXPECT_EQ(a.attach(set), XR_SUCCESS);
         XrAction late = XR_NULL_HANDLE;
         return a.try_action(set, "late", boolean_action, {}, late);
     },
     XR_ERROR_ACTIONSETS_ALREADY_ATTACHED, "xrCreateAction"},
    {"bindings suggested after attaching", Stage::ready,
     [](App& a) {
         const XrActionSet set = a.action_set("play");
         // Made before attaching, or the action itself would be refused and the row would test
         // something else.
         const XrAction select = a.action(set, "select", boolean_action);
         EXPECT_EQ(a.attach(set), XR_SUCCESS);
         return a.suggest(touch, {{select, "/user/hand/right/input/a/click"}});
     },
     XR_ERROR_ACTIONSETS_ALREADY_ATTACHED, "xrSuggestInteractionProfileBindings"},
    {"a float action read as a boolean", Stage::ready,
     [](App& a) {
         const XrActionSet set = a.action_set("play");
         const XrAction trigger = a.action(set, "trigger", XR_ACTION_TYPE_FLOAT_INPUT);
         EXPECT_EQ(a.attach(set), XR_SUCCESS);
         return read_boolean(a, trigger);
     },
     XR_ERROR_ACTION_TYPE_MISMATCH, "xrGetActionStateBoolean"},
    {"a subaction path the action lacks", Stage::ready,
     [](App& a) {
         const XrActionSet set = a.action_set("play");
         // Both hands are valid paths, but the action was made with the left one alone, so asking
         // for the right is refused.
         const XrAction select = a.action(set, "select", boolean_action, {a.path("/user/hand/left")});
         EXPECT_EQ(a.attach(set), XR_SUCCESS);
         return read_boolean(a, select, a.path("/user/hand/right"));
     },
     XR_ERROR_PATH_UNSUPPORTED, "xrGetActionStateBoolean"},
    {"an input the profile lacks", Stage::ready,
     [](App& a) {
         const XrAction select = a.action(a.action_set("play"), "select", boolean_action);
         // The controller profile has a thumbstick but no trackpad, so the path is well formed and
         // yet unknown to it.
         return a.suggest(touch, {{select, "/user/hand/right/input/trackpad/click"}});
     },
     XR_ERROR_PATH_UNSUPPORTED, "xrSuggestInteractionProfileBindings"},
    {"a binding outside the action's subaction paths", Stage::ready,
     [](App& a) {
         const XrAction select =
             a.action(a.action_set("play"), "select", boolean_action, {a.path("/user/hand/left")});
         // The profile does have this input; it is the action, made for the left hand only, that
         // does not fit.
         return a.suggest(touch, {{select, "/user/hand/right/input/a/click"}});
     },
     XR_ERROR_PATH_UNSUPPORTED, "xrSuggestInteractionProfileBindings"},
    {"a profile not offered", Stage::ready,
     [](App& a) {
         const XrAction select = a.action(a.action_set("play"), "select", boolean_action);
         return a.suggest("/interaction_profiles/acme/wand_controller",
                          {{select, "/user/hand/right/input/a/click"}});
     },
     XR_ERROR_PATH_UNSUPPORTED, "xrSuggestInteractionProfileBindings"},
    {"a boolean set on a value input", Stage::ready,
     [](App& a) {
         return a.set_bool(a.session, a.path("/user/hand/right"),
                           a.path("/user/hand/right/input/trigger/value"), XR_TRUE);
     },
     XR_ERROR_PATH_UNSUPPORTED, "xrSetInputDeviceStateBoolEXT"},
};

TEST_F(XrRuntime, CallsOutOfOrderGetTheirErrorsAndOneLineEach) {
    // Without the validation layer: the runtime's own checks answer here, where the layer would
    // catch stale handles first.
    for (const OutOfOrder& c : out_of_order) {
        SCOPED_TRACE(c.what);
        // Inside the loop, so each row's instance is destroyed before the next is made.
        App app;
        build(app, c.stage);
        ASSERT_FALSE(HasFatalFailure());
        ::testing::internal::CaptureStderr();
        // The capture, begun after build, takes in this call alone, so a line printed on the way
        // to the stage is not counted.
        const XrResult r = c.call(app);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, c.expected) << result_name(r) << " instead of " << result_name(c.expected);
        size_t lines = 0;
        for (size_t at = printed.find("citywalk test runtime: "); at != std::string::npos;
             at = printed.find("citywalk test runtime: ", at + 1))
            ++lines;
        if (c.refused_by) {
            EXPECT_EQ(lines, 1u) << printed;
            // The line must name the function too, as in "citywalk test runtime: xrBeginFrame: ",
            // so a refusal from some other call does not pass.
            EXPECT_NE(printed.find(std::string("citywalk test runtime: ") + c.refused_by + ": "),
                      std::string::npos)
                << printed;
        } else {
            EXPECT_EQ(lines, 0u) << printed;
        }
    }
}

// A scratch folder for the runtime's read-back and log, removed after the test.
struct ScratchDir {
    fs::path path;
    explicit ScratchDir(const std::string& name)
        : path(fs::temp_directory_path() / ("citywalk-" + name + "-" + std::to_string(getpid()))) {
        // Files of an earlier run must not stand in for ones this run failed to write.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() {
        // The overload with an error code reports trouble without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

void fill(int x, int y, int w, int h, float r, float g, float b) {
    // Gives a coloured rectangle only with the scissor test on, which App::frame switches on
    // before it calls draw. y counts from the bottom, as GL does.
    glScissor(x, y, w, h);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void expect_colour(const Ppm& image, int x, int y, int r, int g, int b, const char* what) {
    const unsigned char* p = image.at(x, y);
    // A difference of 1 in 255 is allowed for rounding between the clear colour and the stored
    // bytes.
    EXPECT_NEAR(p[0], r, 1) << what << " at " << x << "," << y;
    EXPECT_NEAR(p[1], g, 1) << what << " at " << x << "," << y;
    EXPECT_NEAR(p[2], b, 1) << what << " at " << x << "," << y;
}

TEST_F(XrRuntime, ReleasedImagesReadBackAsTopRowFirstPpmAtTheFramesAskedAndAtTheEnd) {
    // Made before app and so destroyed after it: the folder is still there while the runtime shuts
    // down.
    ScratchDir dir("xr-runtime-capture");
    env_.set("CITYWALK_TEST_XR_CAPTURE", dir.path.string());
    // Asks for frame 4 alone; the pictures of the last frame come without asking.
    env_.set("CITYWALK_TEST_XR_CAPTURE_FRAMES", "4");
    App app;
    app.start(true);
    ASSERT_FALSE(HasFatalFailure());
    app.poll_until(XR_SESSION_STATE_READY);
    app.begin();
    // Frames 1 and 2 are not shown; 3 is grey, 4 has a blue bottom quarter on a red left eye and a
    // green right eye; 5 (the last) is white and black.
    for (int i = 0; i < 3; ++i)
        app.frame();
    app.frame([](int eye) {
        if (eye == 0) {
            fill(0, 0, eye_size, eye_size, 1, 0, 0);
            // The second fill covers 8 of the 32 rows just painted red. GL's lowest rows are the
            // last in the file, so blue must come out in rows 24 to 31.
            fill(0, 0, eye_size, eye_size / 4, 0, 0, 1);
        } else {
            fill(eye_size, 0, eye_size, eye_size, 0, 1, 0);
        }
    });
    // Unlike frame 4 in both eyes, so a last picture that showed an older image would be noticed.
    app.frame([](int eye) {
        fill(eye * eye_size, 0, eye_size, eye_size, eye == 0 ? 1.0f : 0.0f, eye == 0 ? 1.0f : 0.0f,
             eye == 0 ? 1.0f : 0.0f);
    });
    // The swapchain goes before the session, as applications do: the last picture is read then.
    XR_OK(xrDestroySwapchain(app.swapchain));
    app.request_exit_and_end();
    XR_OK(xrDestroySession(app.session));
    app.expect_validation_silent();

    Ppm left, right, left_last, right_last;
    ASSERT_TRUE(read_ppm(dir.path / "eye0-frame4.ppm", left));
    ASSERT_TRUE(read_ppm(dir.path / "eye1-frame4.ppm", right));
    ASSERT_TRUE(read_ppm(dir.path / "eye0-last.ppm", left_last));
    ASSERT_TRUE(read_ppm(dir.path / "eye1-last.ppm", right_last));
    EXPECT_FALSE(fs::exists(dir.path / "eye0-frame3.ppm"));
    for (const Ppm* image : {&left, &right, &left_last, &right_last}) {
        EXPECT_EQ(image->width, eye_size);
        EXPECT_EQ(image->height, eye_size);
    }
    expect_colour(left, 5, 0, 255, 0, 0, "top row of the left eye");
    expect_colour(left, 5, eye_size - 1, 0, 0, 255, "bottom row of the left eye");
    // Row 32 - 8 - 1 = 23 is the last red one; blue here would mean that the quarter reaches
    // higher than the 8 rows drawn.
    expect_colour(left, 5, eye_size - eye_size / 4 - 1, 255, 0, 0, "just above the blue quarter");
    expect_colour(right, 0, 0, 0, 255, 0, "the right eye's first pixel (its rect starts halfway)");
    expect_colour(right, eye_size - 1, eye_size - 1, 0, 255, 0, "the right eye's last pixel");
    expect_colour(left_last, 3, 3, 255, 255, 255, "the last left eye");
    expect_colour(right_last, 3, 3, 0, 0, 0, "the last right eye");

    const std::string log = read_text(dir.path / "runtime.log");
    // Each state text is several whole lines, so a state logged between them or in another order
    // would break the match.
    for (const char* line : {"state IDLE\nstate READY\nstate SYNCHRONIZED\nstate VISIBLE\nstate FOCUSED\n",
                             "frame 4: read back\n", "state STOPPING\nstate IDLE\nstate EXITING\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    // The log must end with this: "frames 5" and a newline are 9 characters, and the size test
    // comes first because size() - 9 would wrap around on a shorter log.
    EXPECT_TRUE(log.size() >= 9 && log.compare(log.size() - 9, 9, "frames 5\n") == 0) << log;
}

TEST_F(XrRuntime, AutomatedInputArrivesThroughSyncOnlyWhileFocused) {
    // Focus goes at the end of frame 6 and returns at the end of frame 8.
    env_.set("CITYWALK_TEST_XR_EVENTS", "6:unfocus,8:focus");
    App app;
    app.start(true);
    ASSERT_FALSE(HasFatalFailure());
    const XrPath left = app.path("/user/hand/left"), right = app.path("/user/hand/right");
    const XrActionSet set = app.action_set("play");
    const XrAction select = app.action(set, "select", boolean_action, {left, right});
    // A boolean action bound to a float input, squeeze/value, so the runtime has to turn the
    // number into pressed or not.
    const XrAction squeeze = app.action(set, "squeeze", boolean_action);
    const XrAction move = app.action(set, "move", XR_ACTION_TYPE_VECTOR2F_INPUT);
    const XrAction hand = app.action(set, "hand", XR_ACTION_TYPE_POSE_INPUT, {left, right});
    // Suggested first, yet touch has to win below: the runtime's own order decides and not that of
    // the calls.
    XR_OK(app.suggest("/interaction_profiles/khr/simple_controller",
                      {{select, "/user/hand/right/input/select/click"}}));
    XR_OK(app.suggest(touch, {{select, "/user/hand/right/input/a/click"},
                              {squeeze, "/user/hand/right/input/squeeze/value"},
                              {move, "/user/hand/left/input/thumbstick"},
                              {hand, "/user/hand/left/input/grip/pose"},
                              {hand, "/user/hand/right/input/grip/pose"}}));
    XR_OK(app.attach(set));
    auto space_info = xr<XrActionSpaceCreateInfo>(XR_TYPE_ACTION_SPACE_CREATE_INFO);
    space_info.action = hand;
    // One action serves both hands, so the space has to say which hand it follows.
    space_info.subactionPath = right;
    space_info.poseInActionSpace.orientation.w = 1;
    XrSpace right_hand = XR_NULL_HANDLE;
    XR_OK(xrCreateActionSpace(app.session, &space_info, &right_hand));

    // The first suggested of touch, index, vive, simple is the profile, announced by an event.
    app.poll_until(XR_SESSION_STATE_READY);
    EXPECT_EQ(app.profile_changes, 1);
    auto profile = xr<XrInteractionProfileState>(XR_TYPE_INTERACTION_PROFILE_STATE);
    XR_OK(xrGetCurrentInteractionProfile(app.session, right, &profile));
    EXPECT_EQ(profile.interactionProfile, app.path(touch));
    app.begin();
    for (int i = 0; i < 3; ++i)
        app.frame();
    // The first sync, with nothing pressed, gives the later changes a state to differ from.
    ASSERT_EQ(app.sync(set), XR_SUCCESS);
    EXPECT_TRUE(app.boolean(select).isActive);
    EXPECT_FALSE(app.boolean(select).currentState);

    // A press shows at the next sync, changed once.
    XR_OK(app.set_bool(app.session, right, app.path("/user/hand/right/input/a/click"), XR_TRUE));
    EXPECT_FALSE(app.boolean(select).currentState) << "before the sync";
    ASSERT_EQ(app.sync(set), XR_SUCCESS);
    XrActionStateBoolean pressed = app.boolean(select);
    EXPECT_TRUE(pressed.currentState);
    EXPECT_TRUE(pressed.changedSinceLastSync);
    // The time of the newest frame, the third, and not a clock's.
    EXPECT_EQ(pressed.lastChangeTime, time_of_frame(3));
    EXPECT_TRUE(app.boolean(select, right).currentState);
    EXPECT_FALSE(app.boolean(select, left).isActive) << "nothing binds the left hand's select";
    // A sync with no input between: the button is still down but no longer news.
    ASSERT_EQ(app.sync(set), XR_SUCCESS);
    EXPECT_TRUE(app.boolean(select).currentState);
    EXPECT_FALSE(app.boolean(select).changedSinceLastSync);

    // A stick pushed forward; a squeeze reads pressed from half way.
    XR_OK(app.set_vector(app.session, left, app.path("/user/hand/left/input/thumbstick"), XrVector2f{0, 1}));
    // 0.4 lies below the half-way mark and the later 0.6 above it, so the action flips between the
    // two syncs.
    XR_OK(app.set_float(app.session, right, app.path("/user/hand/right/input/squeeze/value"), 0.4f));
    ASSERT_EQ(app.sync(set), XR_SUCCESS);
    const XrActionStateVector2f stick = app.vector2(move);
    EXPECT_TRUE(stick.isActive);
    EXPECT_FLOAT_EQ(stick.currentState.y, 1);
    EXPECT_TRUE(stick.changedSinceLastSync);
    EXPECT_FALSE(app.boolean(squeeze).currentState);
    XR_OK(app.set_float(app.session, right, app.path("/user/hand/right/input/squeeze/value"), 0.6f));
    ASSERT_EQ(app.sync(set), XR_SUCCESS);
    EXPECT_TRUE(app.boolean(squeeze).currentState);

    // The hand and the head go where automation puts them; the eyes follow the head.
    expect_position(app.locate(right_hand, app.stage).pose.position, 0.2f, 1.15f, -0.35f,
                    "right hand at rest");
    // Orientation first, as x, y, z, w, then the position in metres. set_location needs no sync:
    // the new pose is there at the next locate.
    XrPosef placed{{0, 0, 0, 1}, {0.3f, 1.0f, -0.5f}};
    XR_OK(app.set_location(app.session, right, app.path("/user/hand/right/input/grip/pose"), app.stage,
                           placed));
    expect_position(app.locate(right_hand, app.stage).pose.position, 0.3f, 1.0f, -0.5f, "right hand placed");
    // A turn of 90 degrees has the sine and cosine of 45 degrees, 0.7071, as its quaternion's y
    // and w. The left eye's offset of -0.032 along x turns into 0.032 along z, which the check
    // below expects.
    const float half = std::sqrt(0.5f);
    XrPosef turned{{0, half, 0, half}, {1, 1.5f, 0}}; // a quarter turn to the left
    XR_OK(app.set_location(app.session, app.path("/user/head"), app.path("/user/head/input/pose"), app.stage,
                           turned));
    expect_position(app.locate(app.view, app.stage).pose.position, 1, 1.5f, 0, "head placed");
    expect_position(app.locate_views(app.last_time, app.stage)[0].pose.position, 1, 1.5f, 0.032f,
                    "left eye of the turned head");

    // Unfocused from frame 6 to 8: nothing reads. Meanwhile the squeeze lets go, which shows only
    // after, and A stays held, which rises again when focus returns.
    while (app.frames < 6)
        app.frame();
    EXPECT_EQ(app.states.back(), std::make_pair(6, XR_SESSION_STATE_VISIBLE));
    EXPECT_EQ(app.sync(set), XR_SESSION_NOT_FOCUSED);
    EXPECT_FALSE(app.boolean(select).isActive);
    EXPECT_FALSE(app.boolean(select).currentState);
    EXPECT_FALSE(app.vector2(move).isActive);
    XrSpaceLocation unfocused_hand = app.locate(right_hand, app.stage);
    EXPECT_EQ(unfocused_hand.locationFlags & XR_SPACE_LOCATION_POSITION_VALID_BIT, 0u);
    // Taken in by the runtime though no sync will deliver it until the focus is back.
    XR_OK(app.set_float(app.session, right, app.path("/user/hand/right/input/squeeze/value"), 0));
    app.frame();
    EXPECT_EQ(app.sync(set), XR_SESSION_NOT_FOCUSED);
    EXPECT_FALSE(app.boolean(squeeze).isActive);
    app.frame();
    EXPECT_EQ(app.states.back(), std::make_pair(8, XR_SESSION_STATE_FOCUSED));
    ASSERT_EQ(app.sync(set), XR_SUCCESS);
    // Both are compared with what was read while unfocused, false, and not with the state before
    // it: select goes from false to true, the squeeze from false to false.
    const XrActionStateBoolean held = app.boolean(select), let_go = app.boolean(squeeze);
    EXPECT_TRUE(held.isActive);
    EXPECT_TRUE(held.currentState);
    EXPECT_TRUE(held.changedSinceLastSync) << "unfocused, it read released; now it is pressed";
    EXPECT_TRUE(let_go.isActive);
    EXPECT_FALSE(let_go.currentState);
    EXPECT_FALSE(let_go.changedSinceLastSync) << "unfocused, it read released already";
    EXPECT_TRUE(app.vector2(move).isActive);

    app.request_exit_and_end();
    XR_OK(xrDestroySession(app.session));
    app.expect_validation_silent();
}

TEST_F(XrRuntime, EventsAskedInTheEnvironmentArriveAtTheirFrames) {
    ScratchDir dir("xr-runtime-events");
    // The runtime writes its log into the capture folder, which is why it is set though no frames
    // are asked for.
    env_.set("CITYWALK_TEST_XR_CAPTURE", dir.path.string());
    {
        // The block ends this App, and so its instance, before the second one is made with other
        // events.
        env_.set("CITYWALK_TEST_XR_EVENTS", "4:unfocus,5:focus,7:exit");
        App app;
        app.start(true);
        ASSERT_FALSE(HasFatalFailure());
        app.poll_until(XR_SESSION_STATE_READY);
        app.begin();
        // The limit of 12 ends the loop if the exit never comes; when it does, the seventh frame
        // is the last.
        while (app.frames < 12 && app.states.back().second != XR_SESSION_STATE_STOPPING)
            app.frame();
        // No xrRequestExitSession here: the event at frame 7 has already led the session to
        // STOPPING.
        XR_OK(xrEndSession(app.session));
        app.poll();
        // Each event shows up under its own frame number, and the exit passes through the same
        // states as a request by the application.
        const std::vector<std::pair<int, XrSessionState>> expected = {
            {0, XR_SESSION_STATE_IDLE},     {0, XR_SESSION_STATE_READY},   {1, XR_SESSION_STATE_SYNCHRONIZED},
            {2, XR_SESSION_STATE_VISIBLE},  {3, XR_SESSION_STATE_FOCUSED}, {4, XR_SESSION_STATE_VISIBLE},
            {5, XR_SESSION_STATE_FOCUSED},  {7, XR_SESSION_STATE_VISIBLE}, {7, XR_SESSION_STATE_SYNCHRONIZED},
            {7, XR_SESSION_STATE_STOPPING}, {7, XR_SESSION_STATE_IDLE},    {7, XR_SESSION_STATE_EXITING}};
        EXPECT_EQ(app.states, expected) << describe(app.states);
        XR_OK(xrDestroySession(app.session));
        app.expect_validation_silent();
        const std::string log = read_text(dir.path / "runtime.log");
        for (const char* line : {"frame 4: unfocus\n", "frame 5: focus\n", "frame 7: exit\n", "frames 7\n"})
            EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    }
    {
        // A loss: the session's LOSS_PENDING, then the instance's loss a second ahead; after it
        // only destroying works.
        env_.set("CITYWALK_TEST_XR_EVENTS", "4:loss");
        App app;
        app.start(true);
        ASSERT_FALSE(HasFatalFailure());
        app.poll_until(XR_SESSION_STATE_READY);
        app.begin();
        for (int i = 0; i < 4; ++i)
            app.frame();
        EXPECT_EQ(app.states.back(), std::make_pair(4, XR_SESSION_STATE_LOSS_PENDING));
        // Frame 4's time plus 1,000,000,000 ns: 1,055,555,556 becomes 2,055,555,556.
        EXPECT_EQ(app.loss_time, time_of_frame(4) + 1'000'000'000);
        auto st = xr<XrFrameState>(XR_TYPE_FRAME_STATE);
        EXPECT_EQ(xrWaitFrame(app.session, nullptr, &st), XR_ERROR_INSTANCE_LOST);
        auto e = xr<XrEventDataBuffer>(XR_TYPE_EVENT_DATA_BUFFER);
        // App::poll stops at the loss event for this reason: one more poll gets an error and not
        // XR_EVENT_UNAVAILABLE.
        EXPECT_EQ(xrPollEvent(app.instance, &e), XR_ERROR_INSTANCE_LOST);
        EXPECT_EQ(xrDestroySwapchain(app.swapchain), XR_SUCCESS);
        EXPECT_EQ(xrDestroySession(app.session), XR_SUCCESS);
        app.expect_validation_silent();
    }
}

} // namespace
