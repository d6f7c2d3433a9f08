// The OpenXR instance: the runtime the loader finds (XR_RUNTIME_JSON, else the system's active
// runtime), with XR_KHR_opengl_enable, and XR_EXT_conformance_automation and XR_EXT_debug_utils
// where they are offered; its head-mounted system and the OpenGL versions it takes. Validation
// and runtime messages come through a debug messenger as log lines "OpenXR: <severity>: <text>".
#pragma once

#include "app/xr/xr_openxr.h"

namespace cw {

// The name of an XrResult ("XR_ERROR_SESSION_NOT_RUNNING"), without an instance.
const char* xr_result_name(XrResult result);

// False for a failed call, after one line on standard error naming the call and the result:
// "citywalk: OpenXR xrCreateSession failed: XR_ERROR_GRAPHICS_DEVICE_INVALID".
bool xr_ok(XrResult result, const char* call);

// The functions of the extensions the front end uses; null where the extension is not there.
struct XrExtensionFunctions {
    PFN_xrGetOpenGLGraphicsRequirementsKHR get_opengl_requirements = nullptr;
    PFN_xrCreateDebugUtilsMessengerEXT create_messenger = nullptr;
    PFN_xrDestroyDebugUtilsMessengerEXT destroy_messenger = nullptr;
    PFN_xrSetInputDeviceActiveEXT set_device_active = nullptr;
    PFN_xrSetInputDeviceStateBoolEXT set_bool = nullptr;
    PFN_xrSetInputDeviceStateFloatEXT set_float = nullptr;
    PFN_xrSetInputDeviceStateVector2fEXT set_vector2 = nullptr;
    PFN_xrSetInputDeviceLocationEXT set_location = nullptr;
};

class XrRuntime {
  public:
    enum class Start { ok, no_runtime, failed };

    XrRuntime() = default;
    ~XrRuntime();
    XrRuntime(const XrRuntime&) = delete;
    XrRuntime& operator=(const XrRuntime&) = delete;

    // Makes the instance and finds the system. Every outcome but ok has printed its one line:
    // no_runtime the hint to install a runtime or set XR_RUNTIME_JSON.
    Start start();

    XrInstance instance() const { return instance_; }
    XrSystemId system() const { return system_; }
    const XrExtensionFunctions& functions() const { return fn_; }
    bool has_automation() const { return fn_.set_bool != nullptr; }

    // The path of `text` ("/user/hand/left"); XR_NULL_PATH after a line when it is no path.
    XrPath path(const char* text) const;

  private:
    bool load_functions(bool automation, bool debug_utils);
    XrInstance instance_ = XR_NULL_HANDLE;
    XrSystemId system_ = XR_NULL_SYSTEM_ID;
    XrDebugUtilsMessengerEXT messenger_ = XR_NULL_HANDLE;
    XrExtensionFunctions fn_;
};

} // namespace cw
