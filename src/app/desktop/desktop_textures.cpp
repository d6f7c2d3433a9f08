/*
 * Decodes PNG files into GL textures on demand and keeps them until the cache is destroyed. get
 * and colour share one upload path but fill separate maps, so a name used both ways is decoded
 * twice and holds two textures. pixels stops after decoding and caches nothing. All three read
 * through load, which also keeps the record of names already reported.
 */
#include "app/desktop/desktop_textures.h"

#include "app/desktop/gl.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"

namespace cw {
namespace {

bool anisotropy_is_cheap() {
    // Asked once, at the first call, so a context must be current by then; a null renderer string
    // counts as not cheap.
    static const bool cheap = [] {
        const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        return r && !std::strstr(r, "llvmpipe") && !std::strstr(r, "softpipe") && !std::strstr(r, "swrast");
    }();
    return cheap;
}

} // namespace

TextureCache::~TextureCache() {
    for (auto* entries : {&entries_, &colour_entries_})
        for (auto& [name, e] : *entries)
            if (e.id) glDeleteTextures(1, &e.id);
}

bool TextureCache::load(const std::string& name, RgbaImage& out) {
    std::string why;
    const std::filesystem::path rel(name);
    // An absolute name would replace root_ in the join below. The test for two dots is on the
    // text, so a name like "a..b.png" is refused too.
    if (rel.is_absolute() || name.find("..") != std::string::npos) why = "the name leaves the assets folder";
    else if (read_png_rgba(root_ / rel, out, &why)) return true;
    if (!reported_[name]) {
        reported_[name] = true;
        log::warning("Desktop: image " + name + " is not drawn: " + why);
    }
    return false;
}

bool TextureCache::pixels(const std::string& name, RgbaImage& out) { return load(name, out); }

const TextureCache::Entry& TextureCache::get(const std::string& name) { return upload(entries_, name, false); }

const TextureCache::Entry& TextureCache::colour(const std::string& name) { return upload(colour_entries_, name, true); }

const TextureCache::Entry& TextureCache::upload(std::unordered_map<std::string, Entry>& entries,
                                                const std::string& name, bool srgb) {
    if (auto it = entries.find(name); it != entries.end()) return it->second;
    // Inserted before loading: a failed load leaves id 0 here, and later calls return that without
    // reading the disk. References to map elements survive rehashing, so entries handed out
    // earlier stay valid.
    Entry& e = entries[name];
    RgbaImage img;
    if (!load(name, img)) return e;
    // A first use can fall in the middle of drawing, so the caller's binding is put back at the
    // end.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGenTextures(1, &e.id);
    glBindTexture(GL_TEXTURE_2D, e.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows go up as the file has them, top row first: texture row 0 is the image's top.
    glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Anisotropic filtering where the GPU does it in hardware: a software rasteriser (llvmpipe)
    // takes up to eight times the samples per pixel, which costs more than the whole scene else.
    if (srgb && anisotropy_is_cheap() && gl_has_extension("GL_EXT_texture_filter_anisotropic")) {
        // A driver limit of 16 gives 8, a limit of 4 gives 4.
        GLfloat most = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(most, 8.0f));
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    e.width = img.width;
    e.height = img.height;
    return e;
}

} // namespace cw
