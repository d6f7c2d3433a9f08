// Registers the player components: locomotion, height keeping, teleport, elevator, escalators,
// rig switching and the desktop helpers.
#pragma once

namespace cw {
class TypeRegistry;
void register_player(TypeRegistry& registry);
} // namespace cw
