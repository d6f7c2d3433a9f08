// Registers every component and asset type of the game: one explicit call per subsystem.
#pragma once

namespace cw {
class TypeRegistry;
void register_all(TypeRegistry& registry);
} // namespace cw
