/*
 * Enters the prop component types into the type registry, each under a string name together with
 * the members the registry is to know. register_props is the entry point: it first hands over to
 * register_props_world, then adds the sensor displays, lamps, doors and blockades itself. Types
 * that expose the same members share a small template, while the others spell out their lists. A
 * member that is not listed here stays unknown to the registry, so a new field needs a line here
 * as well as in its class.
 */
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

// Works for a T that has both members, which the displays inherit from SensorDisplay. The readings
// table `nebenstrasse` is left out on purpose of the list: each display's constructor fills it.
template <class T>
void sensor_display(TypeRegistry& registry, const char* name) {
    registry.component<T>(name)
        .field(CW_MEMBER(T, messwertText))
        .field(CW_MEMBER(T, zufallsnummer));
}

// T must have a member called `spot`; a type without it does not compile here.
template <class T>
void key_light_switch(TypeRegistry& registry, const char* name) {
    registry.component<T>(name).field(CW_MEMBER(T, spot));
}

} // namespace

// The parcel, sound-and-video and motion props (props/register_props_world.cpp).
void register_props_world(TypeRegistry& registry);

// Each component is registered under the same spelling as its class. The string is separate from
// the type, so renaming a class does not change its registered name.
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
    // Has three members of its own and no `spot` in its list, so it does not go through
    // key_light_switch.
    registry.component<LaterneBewegungsmelder>("LaterneBewegungsmelder")
        .field(CW_MEMBER(LaterneBewegungsmelder, spotLight))
        .field(CW_MEMBER(LaterneBewegungsmelder, targetMaterial))
        .field(CW_MEMBER(LaterneBewegungsmelder, emissionIncreaseAmount));
    registry.component<DeactivateSpotlight>("DeactivateSpotlight")
        .field(CW_MEMBER(DeactivateSpotlight, lampe))
        .field(CW_MEMBER(DeactivateSpotlight, vrCameraCollider));

    // Revolving door, doors and blockades.
    registry.component<RotateSupermarketEntry>("RotateSupermarketEntry")
        .field(CW_MEMBER(RotateSupermarketEntry, entryToRotate))
        .field(CW_MEMBER(RotateSupermarketEntry, isEntryBool));
    // Registered by name alone; no members are exposed.
    registry.component<Doors>("Doors");
    registry.component<DraengelGitterBlock>("DraengelGitterBlock")
        .field(CW_MEMBER(DraengelGitterBlock, rendBlock))
        .field(CW_MEMBER(DraengelGitterBlock, arrowsPizzeria));
    // The members come in sets of four: the rendBlock references, the audio members, the trigger
    // values and the isAbove/isBelow members. CheckCameraPosition is added with `operation` rather
    // than `field` because it is a method, not stored data.
    registry.component<MakeBlockadeVisible>("MakeBlockadeVisible")
        .field(CW_MEMBER(MakeBlockadeVisible, rendBlock))
        .field(CW_MEMBER(MakeBlockadeVisible, rendBlockLeft))
        .field(CW_MEMBER(MakeBlockadeVisible, rendBlockRight))
        .field(CW_MEMBER(MakeBlockadeVisible, rendBlockDown))
        .field(CW_MEMBER(MakeBlockadeVisible, audioUp))
        .field(CW_MEMBER(MakeBlockadeVisible, audioLeft))
        .field(CW_MEMBER(MakeBlockadeVisible, audioRight))
        .field(CW_MEMBER(MakeBlockadeVisible, audioDown))
        .field(CW_MEMBER(MakeBlockadeVisible, vrCamera))
        .field(CW_MEMBER(MakeBlockadeVisible, triggerAboveXValue))
        .field(CW_MEMBER(MakeBlockadeVisible, triggerAboveZValue))
        .field(CW_MEMBER(MakeBlockadeVisible, triggerBelowXValue))
        .field(CW_MEMBER(MakeBlockadeVisible, triggerBelowZValue))
        .field(CW_MEMBER(MakeBlockadeVisible, isAboveTriggerX))
        .field(CW_MEMBER(MakeBlockadeVisible, isAboveTriggerZ))
        .field(CW_MEMBER(MakeBlockadeVisible, isBelowTriggerX))
        .field(CW_MEMBER(MakeBlockadeVisible, isBelowTriggerZ))
        .operation(CW_MEMBER(MakeBlockadeVisible, CheckCameraPosition));
    // A separate type from MakeBlockadeVisible with a list of its own: one block and one audio
    // member, a collider in place of the camera, and no trigger values.
    registry.component<BlockadeVisible>("BlockadeVisible")
        .field(CW_MEMBER(BlockadeVisible, rendBlock))
        .field(CW_MEMBER(BlockadeVisible, audio))
        .field(CW_MEMBER(BlockadeVisible, hasPlayedAudio))
        .field(CW_MEMBER(BlockadeVisible, vrCameraCollider));
}

} // namespace cw
