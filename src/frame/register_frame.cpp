#include "frame/register_frame.h"

namespace cw {
void register_frame(TypeRegistry&) {}
} // namespace cw
