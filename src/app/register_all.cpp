/*
 * Fills one type registry by passing it to the registration functions of the platform and the
 * game's modules in turn; run_headless does this on the shared registry before it builds a World
 * on it.
 */
#include "app/register_all.h"

#include "counting/register_counting.h"
#include "dialogue/register_dialogue.h"
#include "dialogue/vr/register_dialogue_vr.h"
#include "frame/register_frame.h"
#include "measures/register_measures.h"
#include "player/register_player.h"
#include "props/register_props.h"
#include "platform/reflect.h"
#include "traffic/register_traffic.h"
#include "ui/register_ui_glue.h"

namespace cw {

void register_all(TypeRegistry& registry) {
    register_platform(registry);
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
