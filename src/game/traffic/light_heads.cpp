/*
 * Switches the lamps of traffic-light heads through their materials and announces green and arrow
 * changes to listeners. Materials are fetched at creation, and the switching helpers skip a lamp
 * whose handle is empty. The full switch sets glow texture and keyword, while the glow-only switch
 * touches just the keyword and so reuses the texture set earlier.
 */
#include "game/traffic/light_heads.h"

#include "core/game_object.h"
#include "core/log.h"
#include "engine/render/rendering.h"

namespace cw {

Handle<Material> TLGraphicsControl::lamp_material(const Handle<MeshRenderer>& renderer, const char* field) {
    if (!renderer) {
        log::warning(game_object().path() + ": " + field + " is not set; that lamp stays dark");
        return {};
    }
    std::vector<Material*> own = renderer->materials();
    // The size test guards the index, and the slot itself may be null.
    if (own.size() < 2 || !own[1]) {
        log::warning(game_object().path() + ": " + field + " has " + std::to_string(own.size()) +
                     " material(s), the lamp needs a second one; that lamp stays dark");
        return {};
    }
    return own[1];
}

void TLGraphicsControl::switch_lamp(const Handle<Material>& lamp, const TextureRef& glow, bool on) {
    Material* m = lamp.get();
    if (!m) return;
    if (on) {
        m->enable_keyword("_EMISSION");
        m->set_texture("_EmissionMap", glow);
    } else {
        m->disable_keyword("_EMISSION");
    }
}

void TLGraphicsControl::switch_glow(const Handle<Material>& lamp, bool on) {
    if (Material* m = lamp.get()) on ? m->enable_keyword("_EMISSION") : m->disable_keyword("_EMISSION");
}

void TLGraphicsControl::on_create() {
    greenMat = lamp_material(mshG, "mshG");
    // ChangeRed may already have fetched this lamp; the flag prevents a second fetch and, for a
    // faulty renderer, a second warning.
    if (!red_fetched_) {
        redMat = lamp_material(mshR, "mshR");
        red_fetched_ = true;
    }
}

void TLGraphicsControl::ChangeGreen(bool on) { switch_lamp(greenMat, greenG, on); }

void TLGraphicsControl::ChangeRed(bool on) {
    // Only switching on needs the early fetch; switching off before creation finds an empty handle
    // and does nothing.
    if (on && !red_fetched_) {
        redMat = lamp_material(mshR, "mshR");
        red_fetched_ = true;
    }
    switch_lamp(redMat, redG, on);
}

void TLGraphicsControl::ChangeGreenEmission(bool on) { switch_glow(greenMat, on); }

void ViewCarSemaphore::on_create() {
    // The base step fetches red and green; without this call the green lamp would stay dark.
    TLGraphicsControl::on_create();
    yellowMat = lamp_material(mshY, "mshY");
    arrowMat = lamp_material(mshA, "mshA");
}

void ViewCarSemaphore::ChangeGreen(bool on) {
    TLGraphicsControl::ChangeGreen(on);
    // Raised even if the lamp has no material, so listeners still follow the signal.
    OnCarGreenChanged.raise(on);
}

void ViewCarSemaphore::ChangeYellow(bool on) { switch_lamp(yellowMat, yellowG, on); }

void ViewCarSemaphore::ChangeArrow(bool on) {
    switch_lamp(arrowMat, arrowG, on);
    OnArrowChanged.raise(on);
}

void ViewCarSemaphore::ChangeArrowEmission(bool on) { switch_glow(arrowMat, on); }

void ViewPeopleSemaphore::ChangeGreen(bool on) {
    TLGraphicsControl::ChangeGreen(on);
    OnPeopleGreenChanged.raise(on);
}

} // namespace cw
