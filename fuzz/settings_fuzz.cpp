// The settings file: the bytes are settings.json, read into fresh settings.
#include "core/settings.h"
#include "fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    cw::fuzz::quiet_log();
    cw::Settings settings;
    settings.load_text(cw::fuzz::as_text(data, size), "settings.json");
    return 0;
}
