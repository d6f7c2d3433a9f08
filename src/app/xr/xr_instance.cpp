/*
 * Brings OpenXR up and holds the handles the rest of the program works with. start() lists the
 * runtime's extensions, creates the instance, loads the extension functions through it, makes the
 * debug messenger and then asks for the head-mounted system; each step needs what the earlier ones
 * left in the members. A failed step ends start() at once, and the destructor clears up whatever
 * had been made. Around the two calls that can find no runtime, standard error is diverted, so it
 * must be restored before this code prints its own line.
 */
#include "app/xr/xr_instance.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <openxr/openxr_reflection.h>

#include "core/log.h"

namespace cw {
namespace {

// The loader tells standard error a dozen lines of its own for each call that fails. While the
// runtime is looked for, standard error goes to a file; a failure is then the front end's one
// line (XR_LOADER_DEBUG, the loader's own switch for its account, passes the loader's lines on).
class HeldStderr {
  public:
    HeldStderr() {
        // Text still buffered in stderr would otherwise be written into the file together with the
        // loader's.
        std::fflush(stderr);
        file_ = std::tmpfile();
        if (!file_) return;
        // The descriptor itself is swapped, not just the C stream, so output from any library in
        // the process is held. If a step here fails, saved_ stays -1 and standard error goes on as
        // before.
        saved_ = ::dup(2);
        if (saved_ < 0 || ::dup2(::fileno(file_), 2) < 0) {
            if (saved_ >= 0) ::close(saved_);
            saved_ = -1;
        }
    }
    // A scope left without a decision passes the text on. After an explicit release this finds
    // file_ null and saved_ at -1 and does nothing.
    ~HeldStderr() { release(true); }
    HeldStderr(const HeldStderr&) = delete;
    HeldStderr& operator=(const HeldStderr&) = delete;

    void release(bool pass_on) {
        if (saved_ >= 0) {
            // Flushed while descriptor 2 is still the file, so held text cannot slip out to the
            // real standard error when pass_on is false.
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
            if (pass_on) {
                // Descriptor 2 shared its file offset with file_, which now stands behind the last
                // byte written; reading has to start from the front.
                std::rewind(file_);
                char buffer[4096];
                size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
                    std::fwrite(buffer, 1, n, stderr);
                std::fflush(stderr);
            }
        }
        if (file_) std::fclose(file_), file_ = nullptr;
    }

  private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

constexpr const char* kNoRuntime =
    "Keine OpenXR-Laufzeit gefunden: installiere eine OpenXR-Laufzeit (etwa Monado oder SteamVR) oder setze "
    "XR_RUNTIME_JSON auf die JSON-Datei einer Laufzeit.";

bool no_runtime(XrResult r) { return r == XR_ERROR_RUNTIME_UNAVAILABLE; }

// Whether what the loader said while the runtime was looked for is passed on.
bool loader_account(XrResult r) { return XR_SUCCEEDED(r) || std::getenv("XR_LOADER_DEBUG") != nullptr; }

const char* severity_name(XrDebugUtilsMessageSeverityFlagsEXT s) {
    // Tested from the gravest bit down, so a message with both the error and the warning bit is an
    // "error".
    if (s & XR_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) return "error";
    if (s & XR_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) return "warning";
    if (s & XR_DEBUG_UTILS_MESSAGE_SEVERITY_INFO_BIT_EXT) return "info";
    return "verbose";
}

// Each message of the validation layer or the runtime is one log line.
XrBool32 XRAPI_CALL on_message(XrDebugUtilsMessageSeverityFlagsEXT severity, XrDebugUtilsMessageTypeFlagsEXT,
                               const XrDebugUtilsMessengerCallbackDataEXT* data, void*) {
    std::string text = "OpenXR: ";
    text += severity_name(severity);
    text += ": ";
    if (data && data->functionName) text += std::string(data->functionName) + ": ";
    if (data && data->message) text += data->message;
    // A message "a\nb" becomes "a b", which keeps it to one log line.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    if (severity & XR_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)
        log::error(text);
    else
        log::warning(text);
    // XR_FALSE lets the OpenXR call that caused the message carry on.
    return XR_FALSE;
}

// On failure `out` keeps its value. The fields of XrExtensionFunctions start as null, so null
// afterwards means the function is not there.
template <class F> void load(XrInstance instance, const char* name, F& out) {
    PFN_xrVoidFunction f = nullptr;
    if (XR_SUCCEEDED(xrGetInstanceProcAddr(instance, name, &f))) out = reinterpret_cast<F>(f);
}

} // namespace

const char* xr_result_name(XrResult result) {
    switch (result) {
// The reflection header expands this once for each result, giving for instance: case XR_SUCCESS:
// return "XR_SUCCESS".
#define CW_XR_RESULT_NAME(name, value)                                                                       \
    case name:                                                                                               \
        return #name;
        XR_LIST_ENUM_XrResult(CW_XR_RESULT_NAME)
#undef CW_XR_RESULT_NAME
            default : return "an unknown XrResult";
    }
}

bool xr_ok(XrResult result, const char* call) {
    // Codes above zero, such as XR_TIMEOUT_EXPIRED, count as success here; a caller that cares
    // about one must test for it itself.
    if (XR_SUCCEEDED(result)) return true;
    log::flush_repeats();
    std::fflush(stdout);
    std::fprintf(stderr, "citywalk: OpenXR %s failed: %s\n", call, xr_result_name(result));
    return false;
}

XrRuntime::~XrRuntime() {
    // The messenger belongs to the instance and goes first. Sessions and other handles made from
    // the instance must be gone before this runs.
    if (messenger_ != XR_NULL_HANDLE && fn_.destroy_messenger) fn_.destroy_messenger(messenger_);
    if (instance_ != XR_NULL_HANDLE) xrDestroyInstance(instance_);
}

XrRuntime::Start XrRuntime::start() {
    HeldStderr held;
    uint32_t count = 0;
    XrResult r = xrEnumerateInstanceExtensionProperties(nullptr, 0, &count, nullptr);
    // OpenXR fills only structures whose type is already set, so each element gets it before the
    // second call.
    std::vector<XrExtensionProperties> offered(count, XrExtensionProperties{XR_TYPE_EXTENSION_PROPERTIES});
    if (XR_SUCCEEDED(r) && count > 0)
        r = xrEnumerateInstanceExtensionProperties(nullptr, count, &count, offered.data());
    // Released before the lines below are printed, or they would land in the file too.
    held.release(loader_account(r));
    if (no_runtime(r)) {
        std::fprintf(stderr, "%s\n", kNoRuntime);
        return Start::no_runtime;
    }
    if (!xr_ok(r, "xrEnumerateInstanceExtensionProperties")) return Start::failed;
    const auto has = [&](const char* name) {
        for (const XrExtensionProperties& e : offered)
            if (std::strcmp(e.extensionName, name) == 0) return true;
        return false;
    };
    // The one extension that is required; the two below are enabled only if offered.
    if (!has(XR_KHR_OPENGL_ENABLE_EXTENSION_NAME)) {
        std::fprintf(stderr,
                     "citywalk: the OpenXR runtime does not offer %s: it cannot show OpenGL pictures\n",
                     XR_KHR_OPENGL_ENABLE_EXTENSION_NAME);
        return Start::failed;
    }
    std::vector<const char*> extensions{XR_KHR_OPENGL_ENABLE_EXTENSION_NAME};
    const bool automation = has(XR_EXT_CONFORMANCE_AUTOMATION_EXTENSION_NAME);
    const bool debug_utils = has(XR_EXT_DEBUG_UTILS_EXTENSION_NAME);
    if (automation) extensions.push_back(XR_EXT_CONFORMANCE_AUTOMATION_EXTENSION_NAME);
    if (debug_utils) extensions.push_back(XR_EXT_DEBUG_UTILS_EXTENSION_NAME);

    XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO};
    // The structure starts zeroed and the last byte is never written, so the name stays
    // terminated.
    std::strncpy(info.applicationInfo.applicationName, "citywalk", XR_MAX_APPLICATION_NAME_SIZE - 1);
    std::strncpy(info.applicationInfo.engineName, "citywalk", XR_MAX_ENGINE_NAME_SIZE - 1);
    info.applicationInfo.applicationVersion = 1;
    info.applicationInfo.engineVersion = 1;
    info.applicationInfo.apiVersion = XR_CURRENT_API_VERSION;
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    // These pointers lead into the vector, which must not grow or go away before xrCreateInstance
    // returns.
    info.enabledExtensionNames = extensions.data();
    // The messenger is made after the instance, never chained into its creation: the core
    // validation layer (1.0.20) then sends nothing to a messenger and stops printing its own
    // findings as well, so a fault would pass unseen.
    XrDebugUtilsMessengerCreateInfoEXT messenger{XR_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messenger.messageSeverities =
        XR_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | XR_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messenger.messageTypes =
        XR_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | XR_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
        XR_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT | XR_DEBUG_UTILS_MESSAGE_TYPE_CONFORMANCE_BIT_EXT;
    messenger.userCallback = on_message;
    {
        // A missing runtime can also show up at this call, so it is held and sorted like the first
        // one.
        HeldStderr creating;
        r = xrCreateInstance(&info, &instance_);
        creating.release(loader_account(r));
    }
    if (no_runtime(r)) {
        std::fprintf(stderr, "%s\n", kNoRuntime);
        return Start::no_runtime;
    }
    if (!xr_ok(r, "xrCreateInstance")) return Start::failed;
    if (!load_functions(automation, debug_utils)) return Start::failed;
    // Without the create function the program runs on with no messenger; a create call that fails
    // ends the start.
    if (debug_utils && fn_.create_messenger &&
        !xr_ok(fn_.create_messenger(instance_, &messenger, &messenger_), "xrCreateDebugUtilsMessengerEXT"))
        return Start::failed;

    XrSystemGetInfo system{XR_TYPE_SYSTEM_GET_INFO};
    system.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
    // This fails when no headset is available at the moment, even though the runtime itself is
    // there.
    if (!xr_ok(xrGetSystem(instance_, &system, &system_), "xrGetSystem")) return Start::failed;
    return Start::ok;
}

// Needs instance_. Only the OpenGL function is vital; those of an extension that was not enabled
// stay null.
bool XrRuntime::load_functions(bool automation, bool debug_utils) {
    load(instance_, "xrGetOpenGLGraphicsRequirementsKHR", fn_.get_opengl_requirements);
    if (!fn_.get_opengl_requirements) {
        std::fprintf(stderr, "citywalk: the OpenXR runtime has no xrGetOpenGLGraphicsRequirementsKHR\n");
        return false;
    }
    if (debug_utils) {
        load(instance_, "xrCreateDebugUtilsMessengerEXT", fn_.create_messenger);
        load(instance_, "xrDestroyDebugUtilsMessengerEXT", fn_.destroy_messenger);
    }
    if (automation) {
        load(instance_, "xrSetInputDeviceActiveEXT", fn_.set_device_active);
        load(instance_, "xrSetInputDeviceStateBoolEXT", fn_.set_bool);
        load(instance_, "xrSetInputDeviceStateFloatEXT", fn_.set_float);
        load(instance_, "xrSetInputDeviceStateVector2fEXT", fn_.set_vector2);
        load(instance_, "xrSetInputDeviceLocationEXT", fn_.set_location);
        // All or nothing: a script either plays its headset input or says it cannot.
        if (!fn_.set_device_active || !fn_.set_float || !fn_.set_vector2 || !fn_.set_location)
            fn_.set_bool = nullptr;
    }
    return true;
}

XrPath XrRuntime::path(const char* text) const {
    XrPath p = XR_NULL_PATH;
    if (!xr_ok(xrStringToPath(instance_, text, &p), "xrStringToPath")) return XR_NULL_PATH;
    return p;
}

} // namespace cw
