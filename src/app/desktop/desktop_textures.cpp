#include "app/desktop/desktop_textures.h"

#include <epoxy/gl.h>

#include "core/log.h"

namespace cw {

TextureCache::~TextureCache() {
    for (auto& [name, e] : entries_)
        if (e.id) glDeleteTextures(1, &e.id);
}

bool TextureCache::load(const std::string& name, RgbaImage& out) {
    std::string why;
    const std::filesystem::path rel(name);
    if (rel.is_absolute() || name.find("..") != std::string::npos) why = "the name leaves the assets folder";
    else if (read_png_rgba(root_ / rel, out, &why)) return true;
    if (!reported_[name]) {
        reported_[name] = true;
        log::warning("Desktop: image " + name + " is not drawn: " + why);
    }
    return false;
}

bool TextureCache::pixels(const std::string& name, RgbaImage& out) { return load(name, out); }

const TextureCache::Entry& TextureCache::get(const std::string& name) {
    if (auto it = entries_.find(name); it != entries_.end()) return it->second;
    Entry& e = entries_[name];
    RgbaImage img;
    if (!load(name, img)) return e;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGenTextures(1, &e.id);
    glBindTexture(GL_TEXTURE_2D, e.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows go up as the file has them, top row first: texture row 0 is the image's top.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    e.width = img.width;
    e.height = img.height;
    return e;
}

} // namespace cw
