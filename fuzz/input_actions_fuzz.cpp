// The input-actions file: the bytes are assets/input/actions.json, loaded into a fresh set of
// actions, whose bindings are then resolved and read by one input phase with a few keys held.
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static cw::Input keyboard = [] {
        cw::Input k;
        for (const char* name : {"space", "w", "d", "up", "return"})
            if (auto key = cw::key_from_name(name)) k.queue_key(*key, true);
        k.begin_frame();
        return k;
    }();
    cw::fuzz::quiet_log();
    cw::InputActions actions;
    if (actions.load_text(cw::fuzz::as_text(data, size), "assets/input/actions.json")) {
        actions.set_control("<Gamepad>/leftStick", {0.6f, 0.8f, 0.0f, 0.0f});
        actions.dispatch(keyboard);
        for (auto& a : actions.all()) a->disable();
    }
    return 0;
}
