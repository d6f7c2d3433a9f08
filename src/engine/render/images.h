// Image files under the assets folder: their pixel size from the file header (PNG), and the texture
// reference that component and material fields hold. Pixels themselves are the front end's business.
#pragma once

#include <filesystem>
#include <string>

#include <glm/vec2.hpp>
#include <nlohmann/json_fwd.hpp>

namespace cw {

class LoadContext;
struct CloneMap;

// Width and height in pixels from a PNG file's header (the IHDR chunk right after the signature).
// False when the file cannot be read or is no PNG; w and h are then left alone.
bool image_size(const std::filesystem::path& file, int& w, int& h);

// A texture: an image file under assets/ by its name there ("textures/kasten.png"), with the pixel
// size read when the reference was set from a scene or asset field. An empty name is no texture.
struct TextureRef {
    std::string name;
    int width = 0, height = 0;

    bool empty() const { return name.empty(); }
    // The centre pixel, each half rounded down: 33 x 20 gives (16, 10).
    glm::ivec2 center() const { return {width / 2, height / 2}; }
    friend bool operator==(const TextureRef&, const TextureRef&) = default;
};

// A texture reference for a file under `assets_root`: false (and `out` untouched) when the name
// would leave the folder, names no file, or the file is no readable PNG; `why` says which.
bool make_texture_ref(const std::filesystem::path& assets_root, const std::string& name, TextureRef& out,
                      std::string* why = nullptr);

template <class T>
struct FieldCodec;

// Scene and asset fields: the image file's name under assets/ (it must exist and be a PNG), or null.
// Prints the name, or "null".
template <>
struct FieldCodec<TextureRef> {
    static bool read(TextureRef& v, const nlohmann::json& j, LoadContext& ctx);
    static std::string print(const TextureRef& v);
    static void copy(TextureRef& dst, const TextureRef& src, const CloneMap&) { dst = src; }
};

} // namespace cw
