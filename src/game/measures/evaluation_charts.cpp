/*
 * Draws the measures' values as image fill amounts, computed anew from the holder every frame. Two
 * of the charts divide the values by the fixed budget and stack them, so each fill holds the end
 * of its segment. The third divides by the total placed, so its bars compare the measures with one
 * another. Nothing is carried from frame to frame to build a fill, and without a holder the images
 * keep their last fill. The pie's component also switches its panel and the desktop player's
 * movement by key.
 */
#include "game/measures/evaluation_charts.h"

#include <array>
#include <string>

#include "core/log.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "packages/first_person/first_person.h"

namespace cw {

// ActivateAuswertung ------------------------------------------------------------------------------

void ActivateAuswertung::on_start() {
    // The lookup replaces whatever the scene stored in MyScript, so the controller has to sit on
    // this same object.
    MyScript = game_object().get_component<FirstPersonController>();
    const std::string where = "ActivateAuswertung on " + game_object().path();
    if (!MyScript) log::warning(where + ": no FirstPersonController on this object, the player is not frozen");
    if (!WerteSkript) log::warning(where + ": no WerteSkript, the chart stays as it is");
}

void ActivateAuswertung::on_update() {
    const Input& in = world().input();
    // The z key is tested first, so it wins when both keys are reported in one frame.
    if (in.key(Key::z)) {
        if (GameObject* panel = auswertungsObjekt.get()) panel->set_active(true);
        set_player(false);
        refresh();
    } else if (in.key(Key::u)) {
        if (GameObject* panel = auswertungsObjekt.get()) panel->set_active(false);
        set_player(true);
    }
    // Runs with the panel closed as well, so the share fields keep following the holder.
    refresh();
}

// Movement and camera are switched together; without a controller the panel still opens and
// closes.
void ActivateAuswertung::set_player(bool can_move) {
    if (FirstPersonController* player = MyScript.get()) {
        player->playerCanMove = can_move;
        player->cameraCanMove = can_move;
    }
}

void ActivateAuswertung::refresh() {
    const WerteAuswertungHolder* holder = WerteSkript.get();
    if (!holder) return;
    std::array<float, kMeasureCount> shares{}, fills{};
    // With security at 30000 and greening at 290000 the shares are about 0.055 and 0.527, and the
    // stacked fills become 0.055 and 0.582.
    budget_shares(holder->values(), shares);
    sicherheitFloat = shares[kSecurity];
    greeningFloat = shares[kGreening];
    abfallFloat = shares[kWaste];
    solarFloat = shares[kSolar];
    beleuchtungFloat = shares[kLighting];
    stacked_fills(shares, fills);
    Image* parts[] = {piePartSicherheit.get(), piePartGruenung.get(), piePartAbfall.get(), piePartSolar.get(),
                      piePartBeleuchtung.get()};
    // The fills are complete before any image is touched, so an unset part leaves a gap but does
    // not shift the others.
    for (std::size_t k = 0; k < kMeasureCount; ++k)
        if (parts[k]) parts[k]->set_fill_amount(fills[k]);
    log::info(format_float(sicherheitFloat));
}

// BalkenDiagrammSkript ----------------------------------------------------------------------------

void BalkenDiagrammSkript::on_start() {
    if (!WerteHolder) log::warning("BalkenDiagrammSkript on " + game_object().path() + ": no WerteHolder");
    if (balkenImages.size() != kMeasureCount)
        log::warning("BalkenDiagrammSkript on " + game_object().path() + ": balkenImages should hold five bars");
}

void BalkenDiagrammSkript::on_update() {
    const WerteAuswertungHolder* holder = WerteHolder.get();
    if (!holder) return;
    std::array<float, kMeasureCount> shares{}, fills{};
    budget_shares(holder->values(), shares);
    // The span takes five entries without a check, so percentageValues must keep the length its
    // constructor gives it. These sums may pass 1, unlike the fills.
    running_sums(shares, std::span<float, kMeasureCount>(percentageValues.data(), kMeasureCount));
    stacked_fills(shares, fills);
    for (std::size_t k = 0; k < balkenImages.size() && k < kMeasureCount; ++k)
        if (Image* bar = balkenImages[k].get()) bar->set_fill_amount(fills[k]);
}

// BalkenAuswerter ---------------------------------------------------------------------------------

void BalkenAuswerter::on_start() {
    const WerteAuswertungHolder* holder = WerteSkript.get();
    if (!holder) {
        log::warning("BalkenAuswerter on " + game_object().path() + ": no WerteSkript");
        return;
    }
    // The two counts are joined as text: five and five are logged as "55".
    log::info(std::to_string(werteArray.size()) + std::to_string(holder->werteArray.size()));
}

void BalkenAuswerter::on_update() {
    const WerteAuswertungHolder* holder = WerteSkript.get();
    if (!holder) return;
    // The holder's own values, not a copy.
    const std::vector<float>& values = holder->werteArray;
    const float total = BerechneWerteArraySumme(values);
    // Values of 30000 and 290000 give a total of 320000 and bars of about 0.094 and 0.906.
    for (std::size_t i = 0; i < balkenImages.size() && i < values.size(); ++i)
        if (Image* bar = balkenImages[i].get()) bar->set_fill_amount(bar_share(values[i], total));
}

} // namespace cw
