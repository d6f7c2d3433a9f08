// What the fuzz targets share. The game world (for the scene and asset targets) is set up the way
// a headless run sets it up: every game type, the repository's assets and input actions, and a
// one-scene catalogue; it is made once per process and reused by every input. The smaller targets
// link only the engine parts they feed, so that the fuzzer's coverage map stays small and each run
// fast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace cw {
class World;
}

namespace cw::fuzz {

// The fuzzer's bytes as text.
inline std::string as_text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The repository (its assets/ and fuzz/scenes/).
std::filesystem::path repo_dir();
// Turns the log's standard output off: millions of inputs, each with its error lines. The
// messages are still built, only not printed.
void quiet_log();
// The shared game world (fuzz_game_world.cpp); the first call sets it up and quiets the log.
World& game_world();

} // namespace cw::fuzz
