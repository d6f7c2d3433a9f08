/*
 * Makes the UI helper components known to the type registry by string name, with the members and
 * operations that can be reached through it. Most entries only list members. The two components
 * that hold lists of button pairs also need a description of their pair record, which is given
 * ahead of the registration. Working state such as cached handles and one-time flags is not
 * listed.
 */
#include "game/ui/register_ui_glue.h"

#include "engine/render/rendering.h"
#include "engine/ui/ui.h"
#include "game/ui/hover_helpers.h"
#include "game/ui/minimap.h"
#include "game/ui/slot_populator.h"
#include "game/ui/toggles.h"
#include "scene/reflect_build.h"

namespace cw {

// Describes one element of buttonGameObjectPairs, so that the list can be handled member by
// member. isToggled is part of the record, so each pair carries its own state.
void SpecificToggleGameObject::ButtonGameObjectPair::describe(RecordFields<ButtonGameObjectPair>& r) {
    r.field(CW_MEMBER(ButtonGameObjectPair, button))
        .field(CW_MEMBER(ButtonGameObjectPair, gameObject))
        .field(CW_MEMBER(ButtonGameObjectPair, isToggled));
}

// A separate record with the same short name, nested in another class: its object member is called
// targetObject and it has no toggle state. A change to one record does not carry over to the
// other.
void SpecificToggleGameObjectOnHover::ButtonGameObjectPair::describe(RecordFields<ButtonGameObjectPair>& r) {
    r.field(CW_MEMBER(ButtonGameObjectPair, button)).field(CW_MEMBER(ButtonGameObjectPair, targetObject));
}

// A component missing from this function is not registered here, and a member missing from its
// chain is not exposed. The minimap's normalized and mapped are results: MIniMapMall overwrites
// them on each successful update, so a value written to them from outside does not last.
void register_ui_glue(TypeRegistry& registry) {
    // Toggles and activators.
    registry.component<ActivateGameobjectButton>("ActivateGameobjectButton")
        .field(CW_MEMBER(ActivateGameobjectButton, objectToDeActivate))
        .operation(CW_MEMBER(ActivateGameobjectButton, DeActivateObject));
    registry.component<ActivateObjectOnButtonPress>("ActivateObjectOnButtonPress")
        .field(CW_MEMBER(ActivateObjectOnButtonPress, targetObject))
        .field(CW_MEMBER(ActivateObjectOnButtonPress, selectAction));
    registry.component<ToggleObjectOnInputAction>("ToggleObjectOnInputAction")
        .field(CW_MEMBER(ToggleObjectOnInputAction, targetObject))
        .field(CW_MEMBER(ToggleObjectOnInputAction, toggleAction));
    registry.component<ActivateOnTrigger>("ActivateOnTrigger")
        .field(CW_MEMBER(ActivateOnTrigger, targetTag))
        .field(CW_MEMBER(ActivateOnTrigger, pizzaObject));
    registry.component<ActivationController>("ActivationController")
        .field(CW_MEMBER(ActivationController, targetObject));
    registry.component<ActivationText>("ActivationText").field(CW_MEMBER(ActivationText, TextObject));
    registry.component<AktivierungsSkript>("AktivierungsSkript")
        .field(CW_MEMBER(AktivierungsSkript, erstesGameObject))
        .field(CW_MEMBER(AktivierungsSkript, zweitesGameObject));
    registry.component<ToggleGameObject>("ToggleGameObject")
        .field(CW_MEMBER(ToggleGameObject, targetObject))
        .field(CW_MEMBER(ToggleGameObject, lampIcon))
        .field(CW_MEMBER(ToggleGameObject, otherInfoToDeactivate))
        .field(CW_MEMBER(ToggleGameObject, otherLampToDeactivate))
        .field(CW_MEMBER(ToggleGameObject, toggleKey));
    registry.component<ToggleObjects>("ToggleObjects")
        .field(CW_MEMBER(ToggleObjects, gameObject1))
        .field(CW_MEMBER(ToggleObjects, gameObject2));
    // No field follows, so only the type's name is registered.
    registry.component<triggerButtonWithKey>("triggerButtonWithKey");
    // The list is registered as one field; its elements are described by the first describe
    // function above.
    registry.component<SpecificToggleGameObject>("SpecificToggleGameObject")
        .field(CW_MEMBER(SpecificToggleGameObject, buttonGameObjectPairs));
    // Uses the hover variant of the pair record, not the one of the previous component.
    registry.component<SpecificToggleGameObjectOnHover>("SpecificToggleGameObjectOnHover")
        .field(CW_MEMBER(SpecificToggleGameObjectOnHover, buttonGameObjectPairs));

    // Hover helpers.
    registry.component<OnMouseOver>("OnMouseOver");
    // Without a cameraTransform the component does nothing. The distance is applied along the
    // camera's forward direction, so a negative value puts the canvas behind the camera.
    registry.component<CanvasViewer>("CanvasViewer")
        .field(CW_MEMBER(CanvasViewer, cameraTransform))
        .field(CW_MEMBER(CanvasViewer, distance));
    // Only the target is exposed. The image is looked up on the component's own object at
    // creation, and the camera is found during updates.
    registry.component<HoverOverObject>("HoverOverObject").field(CW_MEMBER(HoverOverObject, targetTransform));

    // Minimap.
    registry.component<MIniMapMall>("MIniMapMall")
        .field(CW_MEMBER(MIniMapMall, map3dParent))
        .field(CW_MEMBER(MIniMapMall, map3dEnd))
        .field(CW_MEMBER(MIniMapMall, map2dEnd))
        .field(CW_MEMBER(MIniMapMall, playerInMap))
        .field(CW_MEMBER(MIniMapMall, normalized))
        .field(CW_MEMBER(MIniMapMall, mapped));
    // Either reference may stay empty: the key handling skips an empty one and still switches the
    // other.
    registry.component<changeMinimapSize>("changeMinimapSize")
        .field(CW_MEMBER(changeMinimapSize, minimapSmall))
        .field(CW_MEMBER(changeMinimapSize, minimalBig));

    // Hand-slot populator.
    registry.component<SlotPopulator>("SlotPopulator")
        .field(CW_MEMBER(SlotPopulator, Wall))
        .field(CW_MEMBER(SlotPopulator, Slots))
        .field(CW_MEMBER(SlotPopulator, HoldPrefabs))
        .field(CW_MEMBER(SlotPopulator, HoldColorVariations))
        .field(CW_MEMBER(SlotPopulator, RaycastLength))
        .field(CW_MEMBER(SlotPopulator, DEBUG_MODE))
        .field(CW_MEMBER(SlotPopulator, Holds))
        .operation(CW_MEMBER(SlotPopulator, PopulateHolds));
}

} // namespace cw
