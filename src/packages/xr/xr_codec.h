// Scene reading of the XR toolkit's field types: device characteristics as a list of flag names
// (["Right", "Controller"], a single name also reads) and the teleport orientation modes by name.
// Included by the register_*() files whose components carry such fields.
#pragma once

#include "packages/xr/xr.h"
#include "scene/reflect_build.h"

namespace cw {

template <>
struct FieldCodec<InputDeviceCharacteristics> : PlainCodec<InputDeviceCharacteristics> {
    static bool read(InputDeviceCharacteristics& v, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_null()) return v = None, true;
        std::uint32_t flags = None;
        auto add = [&](const nlohmann::json& item) {
            if (!item.is_string()) return ctx.error("expected a list of characteristic names"), false;
            const std::string name = item.get<std::string>();
            if (name == "None") return true;
            for (const CharacteristicName& c : kCharacteristicNames)
                if (name == c.name) return flags |= c.flag, true;
            return ctx.error("unknown characteristic \"" + name + "\""), false;
        };
        if (j.is_string()) {
            if (!add(j)) return false;
        } else if (j.is_array()) {
            for (const auto& item : j)
                if (!add(item)) return false;
        } else {
            return ctx.error("expected a list of characteristic names"), false;
        }
        v = static_cast<InputDeviceCharacteristics>(flags);
        return true;
    }
    static std::string print(const InputDeviceCharacteristics& v) { return characteristics_to_string(v); }
};

template <>
struct EnumNames<MatchOrientation> {
    static constexpr std::pair<MatchOrientation, const char*> names[] = {
        {MatchOrientation::WorldSpaceUp, "WorldSpaceUp"},
        {MatchOrientation::TargetUp, "TargetUp"},
        {MatchOrientation::TargetUpAndForward, "TargetUpAndForward"},
        {MatchOrientation::None, "None"},
    };
};

} // namespace cw
