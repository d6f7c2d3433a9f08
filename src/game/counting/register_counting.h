// Registers the counting exercise's components: counters, the countdowns and the counting zones.
#pragma once

namespace cw {
class TypeRegistry;
void register_counting(TypeRegistry& registry);
} // namespace cw
