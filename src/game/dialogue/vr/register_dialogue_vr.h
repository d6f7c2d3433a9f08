// Registers the VR dialogue controls: response buttons and stick navigation, the dialogue
// canvas placement, the delayed dialogue trigger and the question-and-answer key.
#pragma once

namespace cw {
class TypeRegistry;
void register_dialogue_vr(TypeRegistry& registry);
} // namespace cw
