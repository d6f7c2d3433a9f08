// The headless script parser: the bytes are a script (tours/*.txt), split into commands and checked.
#include <vector>

#include "app/runner/script.h"
#include "fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<cw::ScriptCommand> commands;
    cw::ScriptError error;
    cw::parse_script(cw::fuzz::as_text(data, size), commands, error);
    return 0;
}
