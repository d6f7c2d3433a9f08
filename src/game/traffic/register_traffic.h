#pragma once

namespace cw {
class TypeRegistry;
// The street traffic's component types, and the two traffic packages they run on.
void register_traffic(TypeRegistry& registry);
} // namespace cw
