// The evaluation charts that follow the value holder every frame: the desktop budget pie with its
// panel ("z" opens it and freezes the desktop player, "u" closes it), the same stacked chart on
// five bars, and bars that show each measure's part of the total placed.
#pragma once

#include <vector>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "game/measures/budget_model.h"

namespace cw {

class FirstPersonController;
class Image;

// Sits on the desktop player, next to its FirstPersonController (found on the first frame).
// The five pie segments are stacked, radially filled images; each segment's fill is the end of its
// part of the budget. Logs the security share at every refresh, so at least once a frame.
class ActivateAuswertung : public Component {
public:
    ObjectRef auswertungsObjekt;
    Handle<WerteAuswertungHolder> WerteSkript;
    Handle<Image> piePartSicherheit, piePartGruenung, piePartAbfall, piePartSolar, piePartBeleuchtung;
    Handle<FirstPersonController> MyScript;
    float sicherheitFloat = 0.0f, greeningFloat = 0.0f, abfallFloat = 0.0f, solarFloat = 0.0f, beleuchtungFloat = 0.0f;

protected:
    void on_start() override;
    void on_update() override;

private:
    void refresh();
    void set_player(bool can_move);
};

// The stacked budget chart on five bars in index order.
class BalkenDiagrammSkript : public Component {
public:
    Handle<WerteAuswertungHolder> WerteHolder;
    std::vector<Handle<Image>> balkenImages; // five
    std::vector<float> percentageValues;     // running sums of the shares

    BalkenDiagrammSkript() : percentageValues(kMeasureCount, 0.0f) {}

protected:
    void on_start() override;
    void on_update() override;
};

// One bar per measure in index order (at most five): the measure's part of the total placed. The
// bars add up to 1; with nothing placed they are empty.
class BalkenAuswerter : public Component {
public:
    Handle<WerteAuswertungHolder> WerteSkript;
    std::vector<Handle<Image>> balkenImages;
    std::vector<float> werteArray; // five zeros until the holder's values are in use

    BalkenAuswerter() : werteArray(kMeasureCount, 0.0f) {}

protected:
    void on_start() override;
    void on_update() override;
};

} // namespace cw
