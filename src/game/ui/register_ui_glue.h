// Registers the UI and input glue's component types with their scene fields and operations.
#pragma once

namespace cw {

class TypeRegistry;
void register_ui_glue(TypeRegistry& registry);

} // namespace cw
