// The scene-file loader: the bytes are a scene file, parsed and built as a scene load does (its
// sky, objects, components and fields; creation and enabling run), followed by one frame. The
// previous input's scene, persisting objects included, goes first. The streaming reader must
// describe every input as the document path does (a difference stops the fuzzer).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/world.h"
#include "fuzz_world.h"
#include "scene/assets.h"
#include "scene/scene_file.h"
#include "scene/scene_manager.h"
#include "scene/scene_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cw::World& world = cw::fuzz::game_world();
    std::vector<cw::GameObject*> roots = world.roots();
    for (cw::GameObject* r : roots) world.destroy_immediate(r);
    const std::string text = cw::fuzz::as_text(data, size);
    cw::SceneDesc desc = cw::parse_scene_text(text, "scenes/Fuzz.json", world.assets().root());
    const std::string streamed = cw::detail::scene_desc_text(desc);
    const std::string document =
        cw::detail::scene_desc_text(cw::parse_scene_document(text, "scenes/Fuzz.json", world.assets().root()));
    if (streamed != document) {
        std::fprintf(stderr, "The streaming reader and the document differ.\nStreamed:\n%s\nDocument:\n%s\n",
                     streamed.c_str(), document.c_str());
        std::abort();
    }
    if (desc.readable) world.scenes().activate("Fuzz", desc);
    world.step(1.0 / 72.0);
    return 0;
}
