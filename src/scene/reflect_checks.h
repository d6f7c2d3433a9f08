// Field readers for scene values of a fixed shape, for the register_*() files: the value reads as
// any field of its type does and is then fitted, with one line that names the file, the object,
// the component and the field. Use them with TypeBuilder::field_with:
//
//   registry.component<WerteAuswertungHolder>("WerteAuswertungHolder")
//       .field_with(CW_MEMBER(WerteAuswertungHolder, werteArray), read_n_numbers<5>, print_numbers);
//
// Checked here, the value is right from the load on, for every reader of it (other components,
// objects that are never active). Values whose limits depend on other fields or on the run are
// checked where they are used (scene_values.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "scene/reflect_build.h"

namespace cw {

// A list of exactly N numbers: a shorter one is padded with 0, a longer one cut to N.
template <std::size_t N>
bool read_n_numbers(std::vector<float>& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!FieldCodec<std::vector<float>>::read(v, j, ctx)) return false;
    if (v.size() == N) return true;
    const std::string have = "has " + std::to_string(v.size()) + (v.size() == 1 ? " entry, " : " entries, ") +
                             std::to_string(N);
    ctx.error(v.size() < N ? have + " are needed; the missing ones read 0" : have + " are used; the rest is dropped");
    v.resize(N, 0.0f);
    return false;
}

inline std::string print_numbers(const std::vector<float>& v) { return FieldCodec<std::vector<float>>::print(v); }

// A whole number from Lo to Hi; any other is refused and the field keeps its value.
template <int Lo, int Hi>
bool read_int_between(int& v, const nlohmann::json& j, LoadContext& ctx) {
    int x = 0;
    if (!FieldCodec<int>::read(x, j, ctx)) return false;
    if (x >= Lo && x <= Hi) return v = x, true;
    ctx.error(std::to_string(x) + " is outside " + std::to_string(Lo) + " to " + std::to_string(Hi) + "; it stays " +
              std::to_string(v));
    return false;
}

inline std::string print_int(const int& v) { return FieldCodec<int>::print(v); }

} // namespace cw
