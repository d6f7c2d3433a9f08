// Registers the engine's component types (UI, physics, models, audio, video) with their scene
// fields. The packages and the game subsystems register their own (app/common/register_all.h).
#pragma once

namespace cw {

class TypeRegistry;

void register_engine(TypeRegistry& registry);

} // namespace cw
