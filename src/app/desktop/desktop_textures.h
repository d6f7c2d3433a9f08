// Image files under assets/ as OpenGL textures, cached by file name: each file is read and
// uploaded the first time something draws it and never again (a file that cannot be used is
// reported once and stays empty). GL stays inside desktop_textures.cpp.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>

#include "app/png/desktop_png.h"

namespace cw {

class TextureCache {
public:
    struct Entry {
        unsigned id = 0; // 0: no texture (the file could not be used)
        int width = 0, height = 0;
    };

    TextureCache() = default;
    ~TextureCache(); // needs the GL context current
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    void set_root(std::filesystem::path root) { root_ = std::move(root); }
    // The texture for an image file under the assets folder ("textures/handlauf.png"); its id is
    // 0 when the file is missing or no readable PNG. Repeating, linearly filtered, mipmapped.
    const Entry& get(const std::string& name);
    // The same image as a colour texture of the 3D view: sRGB-encoded texels that sampling turns
    // into linear light, trilinear with anisotropic filtering where the driver has it. Its own
    // texture: the UI draws get()'s texels as they are.
    const Entry& colour(const std::string& name);
    // The pixels of an image file (for cursors); false, reported once per name, when unusable.
    bool pixels(const std::string& name, RgbaImage& out);

private:
    std::filesystem::path root_ = "assets";
    std::unordered_map<std::string, Entry> entries_, colour_entries_;
    std::unordered_map<std::string, bool> reported_;
    bool load(const std::string& name, RgbaImage& out);
    const Entry& upload(std::unordered_map<std::string, Entry>& entries, const std::string& name, bool srgb);
};

} // namespace cw
