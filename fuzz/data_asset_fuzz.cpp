// Data assets (dialogue lines, conditions, presets, materials...): the bytes are an asset file,
// read by the asset store as a reference to it would. Assets it names in turn come from the
// repository's assets folder (and stay loaded, as in a run). A store of its own per input keeps
// every input a first load.
#include <string>

#include "core/log.h"
#include "core/world.h"
#include "fuzz_world.h"
#include "scene/assets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cw::World& world = cw::fuzz::game_world();
    cw::AssetStore store(world);
    store.set_root(world.assets().root());
    std::string error;
    if (!store.load_text("fuzz/input", cw::fuzz::as_text(data, size), "assets/fuzz/input.json", nullptr, &error))
        cw::log::error(error);
    return 0;
}
