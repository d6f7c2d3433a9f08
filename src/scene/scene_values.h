// Scene values that count or index something, checked where they are used. A value that cannot be
// used as it stands is one error line naming the object, the component and the field
// ("/Ampel: CounterController.counter is ..."), and the caller keeps the component going (it
// clamps, pads or skips that step). Values of a fixed shape are checked as they are read instead:
// see reflect_checks.h.
#pragma once

#include <string_view>

namespace cw {

class Component;

// "[error] /Path: Type.field <what>".
void report_scene_value(const Component& c, std::string_view field, std::string_view what);

// Adds `step` to the count `value`. A sum outside the range of int leaves `value` as it is, and
// the first time that happens (`reported` remembers it) one line says so. True when it counted.
bool add_to_count(const Component& c, std::string_view field, int& value, long long step, bool& reported);

} // namespace cw
