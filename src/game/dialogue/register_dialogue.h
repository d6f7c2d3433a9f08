// Registers the line-by-line dialogue's components and data assets.
#pragma once

namespace cw {

class TypeRegistry;

void register_dialogue(TypeRegistry& registry);

} // namespace cw
