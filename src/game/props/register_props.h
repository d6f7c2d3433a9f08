// Registers the interactive world props: sensor displays, lamps and spotlights, doors and
// blockades, and (through register_props_world) the parcel, sound and motion props.
#pragma once

namespace cw {
class TypeRegistry;
void register_props(TypeRegistry& registry);
} // namespace cw
