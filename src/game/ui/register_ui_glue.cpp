#include "game/ui/register_ui_glue.h"

#include "engine/render/rendering.h"
#include "engine/ui/ui.h"
#include "game/ui/hover_helpers.h"
#include "game/ui/minimap.h"
#include "game/ui/slot_populator.h"
#include "game/ui/toggles.h"
#include "scene/reflect_build.h"

namespace cw {

void SpecificToggleGameObject::ButtonGameObjectPair::describe(RecordFields<ButtonGameObjectPair>& r) {
    r.field("button", &ButtonGameObjectPair::button)
        .field("gameObject", &ButtonGameObjectPair::gameObject)
        .field("isToggled", &ButtonGameObjectPair::isToggled);
}

void SpecificToggleGameObjectOnHover::ButtonGameObjectPair::describe(RecordFields<ButtonGameObjectPair>& r) {
    r.field("button", &ButtonGameObjectPair::button).field("targetObject", &ButtonGameObjectPair::targetObject);
}

void register_ui_glue(TypeRegistry& registry) {
    // Toggles and activators.
    registry.component<ActivateGameobjectButton>("ActivateGameobjectButton")
        .field("objectToDeActivate", &ActivateGameobjectButton::objectToDeActivate)
        .operation("DeActivateObject", &ActivateGameobjectButton::DeActivateObject);
    registry.component<ActivateObjectOnButtonPress>("ActivateObjectOnButtonPress")
        .field("targetObject", &ActivateObjectOnButtonPress::targetObject)
        .field("selectAction", &ActivateObjectOnButtonPress::selectAction);
    registry.component<ToggleObjectOnInputAction>("ToggleObjectOnInputAction")
        .field("targetObject", &ToggleObjectOnInputAction::targetObject)
        .field("toggleAction", &ToggleObjectOnInputAction::toggleAction);
    registry.component<ActivateOnTrigger>("ActivateOnTrigger")
        .field("targetTag", &ActivateOnTrigger::targetTag)
        .field("pizzaObject", &ActivateOnTrigger::pizzaObject);
    registry.component<ActivationController>("ActivationController")
        .field("targetObject", &ActivationController::targetObject);
    registry.component<ActivationText>("ActivationText").field("TextObject", &ActivationText::TextObject);
    registry.component<AktivierungsSkript>("AktivierungsSkript")
        .field("erstesGameObject", &AktivierungsSkript::erstesGameObject)
        .field("zweitesGameObject", &AktivierungsSkript::zweitesGameObject);
    registry.component<ToggleGameObject>("ToggleGameObject")
        .field("targetObject", &ToggleGameObject::targetObject)
        .field("lampIcon", &ToggleGameObject::lampIcon)
        .field("otherInfoToDeactivate", &ToggleGameObject::otherInfoToDeactivate)
        .field("otherLampToDeactivate", &ToggleGameObject::otherLampToDeactivate)
        .field("toggleKey", &ToggleGameObject::toggleKey);
    registry.component<ToggleObjects>("ToggleObjects")
        .field("gameObject1", &ToggleObjects::gameObject1)
        .field("gameObject2", &ToggleObjects::gameObject2);
    registry.component<triggerButtonWithKey>("triggerButtonWithKey");
    registry.component<SpecificToggleGameObject>("SpecificToggleGameObject")
        .field("buttonGameObjectPairs", &SpecificToggleGameObject::buttonGameObjectPairs);
    registry.component<SpecificToggleGameObjectOnHover>("SpecificToggleGameObjectOnHover")
        .field("buttonGameObjectPairs", &SpecificToggleGameObjectOnHover::buttonGameObjectPairs);

    // Hover helpers.
    registry.component<OnMouseOver>("OnMouseOver");
    registry.component<CanvasViewer>("CanvasViewer")
        .field("cameraTransform", &CanvasViewer::cameraTransform)
        .field("distance", &CanvasViewer::distance);
    registry.component<HoverOverObject>("HoverOverObject").field("targetTransform", &HoverOverObject::targetTransform);

    // Minimap.
    registry.component<MIniMapMall>("MIniMapMall")
        .field("map3dParent", &MIniMapMall::map3dParent)
        .field("map3dEnd", &MIniMapMall::map3dEnd)
        .field("map2dEnd", &MIniMapMall::map2dEnd)
        .field("playerInMap", &MIniMapMall::playerInMap)
        .field("normalized", &MIniMapMall::normalized)
        .field("mapped", &MIniMapMall::mapped);
    registry.component<changeMinimapSize>("changeMinimapSize")
        .field("minimapSmall", &changeMinimapSize::minimapSmall)
        .field("minimalBig", &changeMinimapSize::minimalBig);

    // Hand-slot populator.
    registry.component<SlotPopulator>("SlotPopulator")
        .field("Wall", &SlotPopulator::Wall)
        .field("Slots", &SlotPopulator::Slots)
        .field("HoldPrefabs", &SlotPopulator::HoldPrefabs)
        .field("HoldColorVariations", &SlotPopulator::HoldColorVariations)
        .field("RaycastLength", &SlotPopulator::RaycastLength)
        .field("DEBUG_MODE", &SlotPopulator::DEBUG_MODE)
        .field("Holds", &SlotPopulator::Holds)
        .operation("PopulateHolds", &SlotPopulator::PopulateHolds);
}

} // namespace cw
