#include "app/common/register_all.h"

#include "core/reflect.h"
#include "engine/register_engine.h"
#include "game/counting/register_counting.h"
#include "game/dialogue/register_dialogue.h"
#include "game/dialogue/vr/register_dialogue_vr.h"
#include "game/frame/register_frame.h"
#include "game/measures/register_measures.h"
#include "game/player/register_player.h"
#include "game/props/register_props.h"
#include "game/traffic/register_traffic.h"
#include "game/ui/register_ui_glue.h"
#include "packages/conversation/conversation_ui.h"
#include "packages/crowd/crowd.h"
#include "packages/first_person/first_person.h"
#include "packages/road_traffic/road_traffic.h"
#include "packages/xr/xr.h"

namespace cw {

void register_all(TypeRegistry& registry) {
    register_engine(registry);
    // The stand-ins for outside packages.
    register_conversation(registry); // the conversation engine's manager, trigger and dialogue UI
    register_xr(registry);           // the XR rig, controllers, ray interactors and teleportation
    register_first_person(registry); // FirstPersonController
    register_crowd(registry);
    register_road_traffic(registry);
    // The game's subsystems.
    register_frame(registry);
    register_player(registry);
    register_counting(registry);
    register_measures(registry);
    register_dialogue(registry);
    register_dialogue_vr(registry);
    register_props(registry);
    register_ui_glue(registry);
    register_traffic(registry);
}

} // namespace cw
