// WebXR in the browser build: while an immersive session runs (the page's "In VR ansehen",
// webxr_page.js), the page's XR frames (webxr.js) hand the viewer's and the eyes' poses, the
// layer's framebuffer and the controllers to this extension of the desktop window, which feeds
// the head and controllers into the input actions as the OpenXR front end does and draws both
// eyes in one pass of the window's renderer. Without a session the window's own single view is
// drawn, exactly as without the extension.
#pragma once

namespace cw {

class DesktopExtension;

// The page's one WebXR front end (it lives as long as the page).
DesktopExtension* web_xr_extension();

} // namespace cw
