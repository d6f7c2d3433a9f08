/*
 * Switches and brightens lights on key presses and trigger events. KeyLightSwitch polls its key
 * each frame and flips the light that on_start found. The motion lamp's enter and stay callbacks
 * share light_up, which recomputes the glow from game time, so the pulse advances only while stay
 * steps arrive.
 */
#include "game/props/lamps.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/rendering.h"

namespace cw {

float motion_lamp_glow(double t, float amount) {
    // Wraps t into one 2 s period in double, so long running times lose little precision. For t =
    // 3.5 and amount 2, r is 1.5, w is 0.5 and the result is 1.
    const double r = std::clamp(t - 2.0 * std::floor(t / 2.0), 0.0, 2.0);
    const double w = 1.0 - std::abs(r - 1.0);
    return amount * static_cast<float>(w);
}

// KeyLightSwitch ----------------------------------------------------------------------------------

void KeyLightSwitch::on_start() {
    spot = game_object().get_component<Light>();
    if (!spot) log::warning(type_name() + " auf \"" + game_object().path() + "\": kein Licht an diesem Objekt");
}

void KeyLightSwitch::on_update() {
    if (!world().input().key_down(key_)) return;
    // Only the enabled state flips; the intensity is kept for the next time the light comes on.
    if (Light* light = spot.get()) light->set_enabled(!light->enabled());
}

// LaterneBewegungsmelder --------------------------------------------------------------------------

void LaterneBewegungsmelder::on_start() {
    if (Material* m = targetMaterial.get())
        m->enable_keyword("_EMISSION");
    else
        log::warning("LaterneBewegungsmelder auf \"" + game_object().path() + "\": kein targetMaterial");
    if (!spotLight) log::warning("LaterneBewegungsmelder auf \"" + game_object().path() + "\": kein spotLight");
}

void LaterneBewegungsmelder::light_up() {
    if (Light* light = spotLight.get()) light->intensity = 6.0f;
    if (Material* m = targetMaterial.get()) {
        // The phase comes from the world clock, not from the moment of entry: someone entering at
        // t = 3 meets the full glow, at t = 4 none.
        const float e = motion_lamp_glow(world().clock().time(), emissionIncreaseAmount);
        m->set_color("_EmissionColor", Color(e, e, e, e));
    }
}

void LaterneBewegungsmelder::on_trigger_enter(Collider&) { light_up(); }
void LaterneBewegungsmelder::on_trigger_stay(Collider&) { light_up(); }

void LaterneBewegungsmelder::on_trigger_exit(Collider&) {
    // With two inside, the other's next stay step brings the intensity back to 6.
    if (Light* light = spotLight.get()) light->intensity = 1.0f;
}

// DeactivateSpotlight -----------------------------------------------------------------------------

void DeactivateSpotlight::on_trigger_enter(Collider& other) {
    // Only this one collider counts, so other parts of the player can't switch the lamp.
    if (&other != vrCameraCollider.get()) return;
    if (GameObject* lamp = lampe.get()) lamp->set_active(false);
}

void DeactivateSpotlight::on_trigger_exit(Collider& other) {
    if (&other != vrCameraCollider.get()) return;
    if (GameObject* lamp = lampe.get()) lamp->set_active(true);
}

} // namespace cw
