// OpenGL for the window's renderer: libepoxy's loader natively (a desktop 3.3 core or an
// OpenGL ES 3.0 context), the OpenGL ES 3.0 headers of WebGL 2 in the browser (emscripten's GL
// library implements them; there is nothing to load).
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <cstring>
#else
#include <epoxy/gl.h>
#endif

namespace cw {

// Whether the current context is desktop OpenGL (else OpenGL ES: the shaders' header differs).
inline bool gl_is_desktop() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return epoxy_is_desktop_gl();
#endif
}

// Whether the current context has the extension (checked once per texture load, not per frame).
inline bool gl_has_extension(const char* name) {
#ifdef __EMSCRIPTEN__
    // WebGL names its extensions without the "GL_" prefix; emscripten's glGetStringi lists them
    // with it, as OpenGL ES does, and enables each one it lists.
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i)
        if (const auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i))))
            if (std::strcmp(e, name) == 0) return true;
    return false;
#else
    return epoxy_has_gl_extension(name);
#endif
}

} // namespace cw
