// Registers the measures' components: the value holder and measure keys, the on/off and info
// measures, the budget pies and counters, and the evaluation charts.
#pragma once

namespace cw {
class TypeRegistry;
void register_measures(TypeRegistry& registry);
} // namespace cw
