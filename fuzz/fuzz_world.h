// What the fuzz targets share: a quiet log and one world set up the way a headless run sets it up
// (every game type, the repository's assets and input actions, a one-scene catalogue), made once
// per process and reused by every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace cw {
class World;
}

namespace cw::fuzz {

// The repository (its assets/ and fuzz/scenes/).
std::filesystem::path repo_dir();
// The shared world; the first call sets it up and turns the log's standard output off.
World& shared_world();
// The fuzzer's bytes as text.
inline std::string as_text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace cw::fuzz
