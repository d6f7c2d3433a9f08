// Scene reading of the UI model's value forms that fields outside the UI use as well (a subtitle
// preset's font style). Included by the register_*() files whose types carry such fields.
#pragma once

#include "engine/ui/ui.h"
#include "scene/reflect_build.h"

namespace cw {

template <>
struct EnumNames<FontStyle> {
    static constexpr std::pair<FontStyle, const char*> names[] = {
        {FontStyle::Normal, "Normal"},
        {FontStyle::Bold, "Bold"},
        {FontStyle::Italic, "Italic"},
        {FontStyle::BoldAndItalic, "BoldAndItalic"},
    };
};

} // namespace cw
