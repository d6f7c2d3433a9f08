#include "game/props/register_props.h"

#include "engine/media/audio.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"
#include "engine/ui/ui.h"
#include "game/props/doors_and_blockades.h"
#include "game/props/lamps.h"
#include "game/props/sensor_displays.h"
#include "scene/reflect_build.h"

namespace cw {

namespace {

template <class T>
void sensor_display(TypeRegistry& registry, const char* name) {
    registry.component<T>(name)
        .field("messwertText", &T::messwertText)
        .field("zufallsnummer", &T::zufallsnummer);
}

template <class T>
void key_light_switch(TypeRegistry& registry, const char* name) {
    registry.component<T>(name).field("spot", &T::spot);
}

} // namespace

// The parcel, sound-and-video and motion props (props/register_props_world.cpp).
void register_props_world(TypeRegistry& registry);

void register_props(TypeRegistry& registry) {
    register_props_world(registry);
    // Sensor displays.
    sensor_display<DisplayMess>(registry, "DisplayMess");
    sensor_display<DisplayMessHS>(registry, "DisplayMessHS");
    sensor_display<DisplayMessNS_SC>(registry, "DisplayMessNS_SC");
    sensor_display<DisplayMessSmartCity>(registry, "DisplayMessSmartCity");

    // Street lamps and spotlights.
    key_light_switch<LaterneOnOff>(registry, "LaterneOnOff");
    key_light_switch<SpotlightOnOff>(registry, "SpotlightOnOff");
    key_light_switch<LightOff>(registry, "LightOff");
    registry.component<LaterneBewegungsmelder>("LaterneBewegungsmelder")
        .field("spotLight", &LaterneBewegungsmelder::spotLight)
        .field("targetMaterial", &LaterneBewegungsmelder::targetMaterial)
        .field("emissionIncreaseAmount", &LaterneBewegungsmelder::emissionIncreaseAmount);
    registry.component<DeactivateSpotlight>("DeactivateSpotlight")
        .field("lampe", &DeactivateSpotlight::lampe)
        .field("vrCameraCollider", &DeactivateSpotlight::vrCameraCollider);

    // Revolving door, doors and blockades.
    registry.component<RotateSupermarketEntry>("RotateSupermarketEntry")
        .field("entryToRotate", &RotateSupermarketEntry::entryToRotate)
        .field("isEntryBool", &RotateSupermarketEntry::isEntryBool);
    registry.component<Doors>("Doors");
    registry.component<DraengelGitterBlock>("DraengelGitterBlock")
        .field("rendBlock", &DraengelGitterBlock::rendBlock)
        .field("arrowsPizzeria", &DraengelGitterBlock::arrowsPizzeria);
    registry.component<MakeBlockadeVisible>("MakeBlockadeVisible")
        .field("rendBlock", &MakeBlockadeVisible::rendBlock)
        .field("rendBlockLeft", &MakeBlockadeVisible::rendBlockLeft)
        .field("rendBlockRight", &MakeBlockadeVisible::rendBlockRight)
        .field("rendBlockDown", &MakeBlockadeVisible::rendBlockDown)
        .field("audioUp", &MakeBlockadeVisible::audioUp)
        .field("audioLeft", &MakeBlockadeVisible::audioLeft)
        .field("audioRight", &MakeBlockadeVisible::audioRight)
        .field("audioDown", &MakeBlockadeVisible::audioDown)
        .field("vrCamera", &MakeBlockadeVisible::vrCamera)
        .field("triggerAboveXValue", &MakeBlockadeVisible::triggerAboveXValue)
        .field("triggerAboveZValue", &MakeBlockadeVisible::triggerAboveZValue)
        .field("triggerBelowXValue", &MakeBlockadeVisible::triggerBelowXValue)
        .field("triggerBelowZValue", &MakeBlockadeVisible::triggerBelowZValue)
        .field("isAboveTriggerX", &MakeBlockadeVisible::isAboveTriggerX)
        .field("isAboveTriggerZ", &MakeBlockadeVisible::isAboveTriggerZ)
        .field("isBelowTriggerX", &MakeBlockadeVisible::isBelowTriggerX)
        .field("isBelowTriggerZ", &MakeBlockadeVisible::isBelowTriggerZ)
        .operation("CheckCameraPosition", &MakeBlockadeVisible::CheckCameraPosition);
    registry.component<BlockadeVisible>("BlockadeVisible")
        .field("rendBlock", &BlockadeVisible::rendBlock)
        .field("audio", &BlockadeVisible::audio)
        .field("hasPlayedAudio", &BlockadeVisible::hasPlayedAudio)
        .field("vrCameraCollider", &BlockadeVisible::vrCameraCollider);
}

} // namespace cw
