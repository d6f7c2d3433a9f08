// OpenXR's headers with the OpenGL graphics types. X11's headers stay out of every file but
// xr_session.cpp (they define macros such as None and Status that clash with the engine's
// names); that file includes GLX and asks for the Xlib binding before it includes this one.
#pragma once

#ifndef XR_USE_GRAPHICS_API_OPENGL
#define XR_USE_GRAPHICS_API_OPENGL
#endif
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>
