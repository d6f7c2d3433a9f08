// Registers the application-frame components: scene loaders and loading screens.
#pragma once

namespace cw {
class TypeRegistry;
void register_frame(TypeRegistry& registry);
} // namespace cw
