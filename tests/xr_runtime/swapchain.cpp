// Swapchains: GL textures made in the application's context, the acquire/wait/release cycle, and
// the read-back of submitted eyes into PPM files.
#include <epoxy/gl.h>

#include "runtime.h"

#include <algorithm>

namespace cwxr {

namespace {

// sRGB comes first, as OpenXR lists formats by preference. create_swapchain accepts just the
// formats found here, and enumerate_swapchain_formats passes the count 3 as a literal, so a format
// added here needs that number raised with it.
constexpr int64_t offered_formats[] = {GL_SRGB8_ALPHA8, GL_RGBA8, GL_DEPTH_COMPONENT24};
constexpr uint32_t images_per_swapchain = 3;

bool is_depth(int64_t format) { return format == GL_DEPTH_COMPONENT24; }

Swapchain* swapchain_of(XrSwapchain handle) {
    Instance* inst = live_instance();
    return inst ? inst->swapchains.get(raw(handle)) : nullptr;
}

// Declares var and leaves the enclosing function with XR_ERROR_HANDLE_INVALID when the handle is
// stale, so it belongs inside a body that returns XrResult, as the guarded lambdas do. It expands
// to two statements and cannot be the sole body of an unbraced if.
#define CWXR_SWAPCHAIN(var, handle, function)                                                                \
    Swapchain* var = swapchain_of(handle);                                                                   \
    if (!var) return refuse(XR_ERROR_HANDLE_INVALID, function, "stale swapchain")

// Drops GL errors the application left, so that those after the runtime's calls are its own.
void clear_gl_errors() {
    // GL may hold several error flags and each glGetError call clears one. The limit of 16 ends
    // the loop even where GL goes on reporting an error at each call.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Fills sc.textures with count images of mips levels in the current GL context, taking format,
// width and height from sc, which the caller sets first. The texture binding and the unpack buffer
// are put back for the application. On a GL error it prints the code, deletes what was made,
// leaves sc.textures empty and returns false.
bool make_textures(Swapchain& sc, uint32_t count, uint32_t mips) {
    GLint previous = 0, unpack_buffer = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    // An application's unpack buffer would fill the images from its contents.
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack_buffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    clear_gl_errors();
    sc.textures.assign(count, 0);
    glGenTextures(static_cast<GLsizei>(count), sc.textures.data());
    // Immutable storage is core from GL 4.2 (42 in epoxy's numbering); an older context may have
    // it through the extension, else the levels are made one by one below.
    const bool storage = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
    // glTexImage2D rejects a pixel format that does not fit the internal one even when no pixels
    // are passed, so depth images need their own pair.
    const GLenum pixel_format = is_depth(sc.format) ? GL_DEPTH_COMPONENT : GL_RGBA;
    const GLenum pixel_type = is_depth(sc.format) ? GL_UNSIGNED_INT : GL_UNSIGNED_BYTE;
    for (GLuint t : sc.textures) {
        glBindTexture(GL_TEXTURE_2D, t);
        if (storage) {
            glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(mips), static_cast<GLenum>(sc.format),
                           static_cast<GLsizei>(sc.width), static_cast<GLsizei>(sc.height));
        } else {
            // Each level halves the size but stays at least 1: a 64x32 image has a level 6 of 1x1,
            // where 32 >> 6 alone would give 0.
            for (uint32_t level = 0; level < mips; ++level)
                glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(sc.format),
                             std::max<GLsizei>(1, static_cast<GLsizei>(sc.width >> level)),
                             std::max<GLsizei>(1, static_cast<GLsizei>(sc.height >> level)), 0, pixel_format,
                             pixel_type, nullptr);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mips > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        // GL's default highest level is 1000, with which a mipmapping filter would treat a mutable
        // texture of fewer levels as incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(mips - 1));
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpack_buffer));
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        std::fprintf(stderr, "citywalk test runtime: xrCreateSwapchain: GL error 0x%x making the images\n",
                     error);
        glDeleteTextures(static_cast<GLsizei>(count), sc.textures.data());
        sc.textures.clear();
        return false;
    }
    return true;
}

// Reads rows of the texture's rectangle (GL's bottom-up order) into `rgb`.
bool read_rect(GLuint texture, const XrRect2Di& rect, std::vector<unsigned char>& rgb) {
    GLint read_fb = 0, pack_buffer = 0, alignment = 4, row_length = 0, skip_rows = 0, skip_pixels = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fb);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &row_length);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &skip_rows);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &skip_pixels);
    clear_gl_errors();
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // With a pack buffer bound, glReadPixels would take rgb.data() for an offset into that
        // buffer.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        // Rows must be packed without padding, as rgb has exactly width * height * 3 bytes: a
        // 33-pixel row takes 99 bytes, and GL's default alignment of 4 would make it 100.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        rgb.resize(static_cast<size_t>(rect.extent.width) * static_cast<size_t>(rect.extent.height) * 3);
        glReadPixels(rect.offset.x, rect.offset.y, rect.extent.width, rect.extent.height, GL_RGB,
                     GL_UNSIGNED_BYTE, rgb.data());
        glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(pack_buffer));
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        glPixelStorei(GL_PACK_ROW_LENGTH, row_length);
        glPixelStorei(GL_PACK_SKIP_ROWS, skip_rows);
        glPixelStorei(GL_PACK_SKIP_PIXELS, skip_pixels);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_fb));
    glDeleteFramebuffers(1, &fb);
    return complete && glGetError() == GL_NO_ERROR;
}

// Binary PPM, top row first.
bool write_ppm(const std::string& path, int width, int height, const std::vector<unsigned char>& bottom_up) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fprintf(f, "P6\n%d %d\n255\n", width, height) > 0;
    const size_t row = static_cast<size_t>(width) * 3;
    // bottom_up holds GL's lowest row first, so the rows are written from the last to the first; a
    // failed write ends the loop through ok.
    for (int y = height - 1; ok && y >= 0; --y)
        ok = std::fwrite(bottom_up.data() + static_cast<size_t>(y) * row, 1, row, f) == row;
    // fclose stands before ok in the condition so that the file is closed after a failed write
    // too; its own result counts because buffered bytes may be written only now.
    return std::fclose(f) == 0 && ok;
}

// Entry points ----------------------------------------------------------------------------------

XRAPI_ATTR XrResult XRAPI_CALL enumerate_swapchain_formats(XrSession session, uint32_t capacity,
                                                           uint32_t* count, int64_t* formats) {
    return guarded("xrEnumerateSwapchainFormats", [&]() -> XrResult {
        if (!session_of(session))
            return refuse(XR_ERROR_HANDLE_INVALID, "xrEnumerateSwapchainFormats", "not a live session");
        return fill_array("xrEnumerateSwapchainFormats", capacity, count, formats, 3,
                          [](int64_t& f, uint32_t i) { f = offered_formats[i]; });
    });
}

// Checks the request first and makes GL objects only once it has passed, so a refused call leaves
// no textures behind. The Swapchain joins the instance's table, and its handle is given out, only
// after its images exist.
XRAPI_ATTR XrResult XRAPI_CALL create_swapchain(XrSession session, const XrSwapchainCreateInfo* info,
                                                XrSwapchain* swapchain) {
    return guarded("xrCreateSwapchain", [&]() -> XrResult {
        const char* fn = "xrCreateSwapchain";
        Session* s = session_of(session);
        if (!s) return refuse(XR_ERROR_HANDLE_INVALID, fn, "not a live session");
        if (std::find(std::begin(offered_formats), std::end(offered_formats), info->format) ==
            std::end(offered_formats))
            return refuse(XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED, fn,
                          "format " + std::to_string(info->format) + " is not offered");
        if (info->createFlags & XR_SWAPCHAIN_CREATE_PROTECTED_CONTENT_BIT)
            return refuse(XR_ERROR_FEATURE_UNSUPPORTED, fn, "protected content is not offered");
        const bool depth = is_depth(info->format);
        if ((depth && (info->usageFlags & XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT)) ||
            (!depth && (info->usageFlags & XR_SWAPCHAIN_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT)))
            return refuse(XR_ERROR_FEATURE_UNSUPPORTED, fn, "usage flags do not fit the format");
        if (info->sampleCount != 1)
            return refuse(XR_ERROR_FEATURE_UNSUPPORTED, fn, "only one sample is offered");
        if (info->faceCount != 1 || info->arraySize != 1)
            return refuse(XR_ERROR_FEATURE_UNSUPPORTED, fn, "only one face and one array layer are offered");
        if (info->width < 1 || info->height < 1 || info->width > 2048 || info->height > 2048)
            return refuse(XR_ERROR_VALIDATION_FAILURE, fn, "width and height must be 1 to 2048");
        // Counts the levels down to 1x1 from the larger side: for 64x32, 64 >> 6 is still 1 and 64
        // >> 7 is 0, so max_mips ends at 7.
        uint32_t max_mips = 1;
        while ((std::max(info->width, info->height) >> max_mips) > 0)
            ++max_mips;
        if (info->mipCount < 1 || info->mipCount > max_mips)
            return refuse(XR_ERROR_VALIDATION_FAILURE, fn, "mipCount outside 1 to the image's levels");
        // glGenTextures works on whatever context is current, so images made in another one would
        // give the session names that mean nothing in its own.
        if (!context_current(*s))
            return refuse(XR_ERROR_GRAPHICS_DEVICE_INVALID, fn, "the session's GL context is not current");
        auto created = std::make_unique<Swapchain>();
        created->session = s;
        created->format = info->format;
        created->width = info->width;
        created->height = info->height;
        created->is_static = (info->createFlags & XR_SWAPCHAIN_CREATE_STATIC_IMAGE_BIT) != 0;
        // No refuse here: make_textures has already printed why it failed.
        if (!make_textures(*created, created->is_static ? 1 : images_per_swapchain, info->mipCount))
            return XR_ERROR_RUNTIME_FAILURE;
        // The reference is taken before the move, which leaves created null; the object itself
        // stays where it is on the heap.
        Swapchain& sc = *created;
        sc.handle = s->instance->swapchains.add(std::move(created));
        *swapchain = as_handle<XrSwapchain>(sc.handle);
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL destroy_swapchain_call(XrSwapchain swapchain) {
    return guarded(
        "xrDestroySwapchain",
        [&]() -> XrResult {
            CWXR_SWAPCHAIN(sc, swapchain, "xrDestroySwapchain");
            destroy_swapchain(*sc->session->instance, *sc);
            return XR_SUCCESS;
        },
        true);
}

XRAPI_ATTR XrResult XRAPI_CALL enumerate_swapchain_images(XrSwapchain swapchain, uint32_t capacity,
                                                          uint32_t* count,
                                                          XrSwapchainImageBaseHeader* images) {
    return guarded("xrEnumerateSwapchainImages", [&]() -> XrResult {
        const char* fn = "xrEnumerateSwapchainImages";
        CWXR_SWAPCHAIN(sc, swapchain, fn);
        const auto n = static_cast<uint32_t>(sc->textures.size());
        if (capacity > 0 && images && images->type != XR_TYPE_SWAPCHAIN_IMAGE_OPENGL_KHR)
            return refuse(XR_ERROR_VALIDATION_FAILURE, fn, "images must be XrSwapchainImageOpenGLKHR");
        return fill_array(
            fn, capacity, count, reinterpret_cast<XrSwapchainImageOpenGLKHR*>(images), n,
            [&](XrSwapchainImageOpenGLKHR& image, uint32_t i) { image.image = sc->textures[i]; });
    });
}

XRAPI_ATTR XrResult XRAPI_CALL acquire_swapchain_image(XrSwapchain swapchain,
                                                       const XrSwapchainImageAcquireInfo*, uint32_t* index) {
    return guarded("xrAcquireSwapchainImage", [&]() -> XrResult {
        const char* fn = "xrAcquireSwapchainImage";
        CWXR_SWAPCHAIN(sc, swapchain, fn);
        // A static swapchain has one image, and releasing it does not lower acquire_total, so a
        // second acquire is refused even after the first image came back.
        if (sc->is_static && sc->acquire_total > 0)
            return refuse(XR_ERROR_CALL_ORDER_INVALID, fn, "a static swapchain's image is acquired once");
        if (sc->acquired_count == sc->textures.size())
            return refuse(XR_ERROR_CALL_ORDER_INVALID, fn, "every image is acquired and none released");
        CWXR_CHECK(sc->acquired_count < sc->acquired.size(), fn);
        const uint32_t image = sc->next_image;
        sc->next_image = (sc->next_image + 1) % static_cast<uint32_t>(sc->textures.size());
        // acquired is a queue with the oldest image at index 0; the new one joins at the end,
        // while next_image has moved on, wrapping from 2 to 0 when there are three images.
        sc->acquired[sc->acquired_count++] = image;
        ++sc->acquire_total;
        *index = image;
        return XR_SUCCESS;
    });
}

// Nothing is really waited for: the call marks the oldest acquired image as waited, which
// release_swapchain_image demands. One flag is enough, since a second wait is refused until that
// image is released.
XRAPI_ATTR XrResult XRAPI_CALL wait_swapchain_image(XrSwapchain swapchain, const XrSwapchainImageWaitInfo*) {
    return guarded("xrWaitSwapchainImage", [&]() -> XrResult {
        const char* fn = "xrWaitSwapchainImage";
        CWXR_SWAPCHAIN(sc, swapchain, fn);
        if (sc->acquired_count == 0)
            return refuse(XR_ERROR_CALL_ORDER_INVALID, fn, "no acquired image to wait on");
        if (sc->waited)
            return refuse(XR_ERROR_CALL_ORDER_INVALID, fn, "the waited image is not released yet");
        sc->waited = true;
        return XR_SUCCESS;
    });
}

XRAPI_ATTR XrResult XRAPI_CALL release_swapchain_image(XrSwapchain swapchain,
                                                       const XrSwapchainImageReleaseInfo*) {
    return guarded("xrReleaseSwapchainImage", [&]() -> XrResult {
        const char* fn = "xrReleaseSwapchainImage";
        CWXR_SWAPCHAIN(sc, swapchain, fn);
        if (!sc->waited) return refuse(XR_ERROR_CALL_ORDER_INVALID, fn, "no waited image to release");
        CWXR_CHECK(sc->acquired_count > 0, fn);
        // Images are released in the order they were acquired. With acquired holding 1, 2 and a
        // count of 2, last_released becomes 1, the copy moves 2 to the front and the count drops
        // to 1.
        sc->last_released = static_cast<int>(sc->acquired[0]);
        std::copy(sc->acquired.begin() + 1, sc->acquired.begin() + sc->acquired_count, sc->acquired.begin());
        --sc->acquired_count;
        sc->waited = false;
        return XR_SUCCESS;
    });
}

} // namespace

// Writes the eyes of the last submitted frame as files such as eye0-last.ppm; nothing happens
// without a capture folder or a submitted frame. A nonzero only_swapchain limits it to views drawn
// from that swapchain, and views already written are skipped unless again is set. A failure is
// printed and the other eye is still tried.
void capture_views(Session& s, const std::string& suffix, uint64_t only_swapchain, bool again) {
    const std::string& dir = s.instance->config.capture_dir;
    if (dir.empty() || !s.has_last_frame) return;
    std::vector<unsigned char> rgb;
    for (size_t eye = 0; eye < s.last_views.size(); ++eye) {
        SubmittedView& view = s.last_views[eye];
        if ((only_swapchain && view.swapchain != only_swapchain) || (view.captured && !again)) continue;
        const std::string path = dir + "/eye" + std::to_string(eye) + "-" + suffix + ".ppm";
        const Swapchain* sc = s.instance->swapchains.get(view.swapchain);
        // The tests in this chain depend on their order: a missing swapchain must be ruled out
        // before its format is read, and a wrong context before GL is called. The first that fails
        // names the problem.
        const char* problem = nullptr;
        if (!sc)
            problem = "its swapchain is destroyed";
        else if (is_depth(sc->format))
            problem = "its swapchain holds depth";
        else if (!context_current(s))
            problem = "the session's GL context is not current";
        else if (!read_rect(sc->textures[view.image], view.rect, rgb))
            problem = "GL could not read the image";
        else if (!write_ppm(path, view.rect.extent.width, view.rect.extent.height, rgb))
            problem = "cannot write the file";
        if (problem)
            std::fprintf(stderr, "citywalk test runtime: read-back of %s: %s\n", path.c_str(), problem);
        else
            view.captured = true;
    }
}

void destroy_swapchain(Instance& inst, Swapchain& sc) {
    Session& s = *sc.session;
    // The last frame's picture is read before its images go.
    if (s.has_last_frame) capture_views(s, "last", sc.handle, false);
    // Deleting the names in another context could remove that context's textures of the same
    // numbers, so without the right one they are left alone and a line says so.
    if (!sc.textures.empty()) {
        if (context_current(s))
            glDeleteTextures(static_cast<GLsizei>(sc.textures.size()), sc.textures.data());
        else
            std::fprintf(stderr, "citywalk test runtime: xrDestroySwapchain: the GL context is not current; "
                                 "its textures stay\n");
    }
    // Last, because sc lives in this table and is gone afterwards.
    inst.swapchains.remove(sc.handle);
}

std::vector<FunctionEntry> swapchain_functions() {
    return {
        entry("xrEnumerateSwapchainFormats", enumerate_swapchain_formats),
        entry("xrCreateSwapchain", create_swapchain),
        entry("xrDestroySwapchain", destroy_swapchain_call),
        entry("xrEnumerateSwapchainImages", enumerate_swapchain_images),
        entry("xrAcquireSwapchainImage", acquire_swapchain_image),
        entry("xrWaitSwapchainImage", wait_swapchain_image),
        entry("xrReleaseSwapchainImage", release_swapchain_image),
    };
}

} // namespace cwxr
