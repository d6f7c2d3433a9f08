// The engine's component types with their scene field names, each module's own.
#include "engine/register_engine.h"

#include "engine/media/audio.h"
#include "engine/media/video.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"

namespace cw {

void register_engine(TypeRegistry& registry) {
    register_ui(registry);      // Canvas, Text, Image, Button, InputField, Slider, EventTrigger
    register_physics(registry); // colliders, Rigidbody, CharacterController
    register_models(registry);  // Material, MeshRenderer, Light, Camera, Animator
    register_audio(registry);   // AudioSource
    register_video(registry);   // VideoPlayer
}

} // namespace cw
