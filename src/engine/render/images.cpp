/*
 * Turns an image name from a scene or asset field into a texture reference that carries its pixel
 * size. The field reader passes the name and the world's assets root to make_texture_ref, which
 * checks the name, then the file, then has image_size parse the first 24 bytes. No pixel data is
 * decoded, so a PNG damaged after its header still passes. Results are assigned only after the
 * last check, so a failed read leaves the caller's old value in place.
 */
#include "engine/render/images.h"

#include <array>
#include <cstdint>
#include <fstream>

#include <nlohmann/json.hpp>

#include "core/reflect.h"
#include "core/world.h"
#include "scene/assets.h"

namespace cw {
namespace {

// Widening each byte before the shift keeps a top byte of 0x80 or more out of the sign bit of int.
// Bytes 0, 0, 1, 44 give 256 + 44 = 300.
std::uint32_t big_endian(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

} // namespace

bool image_size(const std::filesystem::path& file, int& w, int& h) {
    // Signature (8 bytes), then the first chunk, which must be IHDR: length 13 (4), "IHDR" (4),
    // width (4), height (4), all big-endian.
    static constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Binary mode matters: text mode on Windows would turn the signature's \r\n into \n.
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::array<unsigned char, 24> head{};
    // A file shorter than 24 bytes fails here.
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return false;
    for (size_t i = 0; i < kSignature.size(); ++i)
        if (head[i] != kSignature[i]) return false;
    if (big_endian(&head[8]) != 13 || head[12] != 'I' || head[13] != 'H' || head[14] != 'D' || head[15] != 'R')
        return false;
    const std::uint32_t width = big_endian(&head[16]), height = big_endian(&head[20]);
    // The format allows 1 .. 2^31 - 1 in each direction.
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) return false;
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return true;
}

bool make_texture_ref(const std::filesystem::path& assets_root, const std::string& name, TextureRef& out,
                      std::string* why) {
    auto fail = [&](std::string message) {
        if (why) *why = std::move(message);
        return false;
    };
    if (!is_safe_relative_name(name)) return fail("\"" + name + "\" is not a file name under the assets folder");
    const std::filesystem::path path = assets_root / name;
    // With an error code, a failed file query counts as "no file" instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return fail("no image file \"" + name + "\" (" + path.string() + ")");
    TextureRef ref{name, 0, 0};
    if (!image_size(path, ref.width, ref.height)) return fail("\"" + name + "\" is no readable PNG image");
    out = std::move(ref);
    return true;
}

bool FieldCodec<TextureRef>::read(TextureRef& v, const nlohmann::json& j, LoadContext& ctx) {
    if (j.is_null()) return v = {}, true;
    if (!j.is_string()) return ctx.error("expected an image file name under assets/ or null"), false;
    std::string why;
    if (!make_texture_ref(ctx.world().assets().root(), j.get<std::string>(), v, &why)) return ctx.error(why), false;
    return true;
}

std::string FieldCodec<TextureRef>::print(const TextureRef& v) { return v.empty() ? "null" : v.name; }

} // namespace cw
