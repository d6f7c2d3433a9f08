// The scene-file loader: the bytes are a scene file, parsed and built as a scene load does (its
// sky, objects, components and fields; creation and enabling run), followed by one frame. The
// previous input's scene, persisting objects included, goes first.
#include <vector>

#include "core/world.h"
#include "fuzz_world.h"
#include "scene/assets.h"
#include "scene/scene_file.h"
#include "scene/scene_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cw::World& world = cw::fuzz::game_world();
    std::vector<cw::GameObject*> roots = world.roots();
    for (cw::GameObject* r : roots) world.destroy_immediate(r);
    cw::SceneDesc desc = cw::parse_scene_text(cw::fuzz::as_text(data, size), "scenes/Fuzz.json",
                                              world.assets().root());
    if (desc.readable) world.scenes().activate("Fuzz", desc);
    world.step(1.0 / 72.0);
    return 0;
}
