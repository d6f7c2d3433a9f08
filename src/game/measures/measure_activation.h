// The simpler measure switches: an on/off measure booked against a shared budget label, the
// budget pie drawn by the measures' keys, an information measure shown by key, and a gate that
// switches an object once every object of a list is active.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "engine/input/input.h"
#include "game/measures/budget_model.h"

namespace cw {

class Image;
class Text;

// A key switches the measure on and off. The budget is the number in `budgetCount`, shared by all
// on/off measures of a scene and parsed anew at every press; a cost that does not fit (or a label
// that holds no whole number) shows `backgroundBalken` for `deactivationTime` seconds.
class activateMassnahmen : public Component {
public:
    Key tastenCode = Key::alpha1;
    std::int32_t kostenMassnahme = 0;
    Handle<Text> budgetCount;
    Handle<WerteAuswertungHolder> werteSkript;
    ObjectRef massnahmenHalter; // its own active flag is the measure's state
    ObjectRef symbolActiv, symbolInactiv;
    ObjectRef backgroundBalken;
    float deactivationTime = 3.0f;
    std::int32_t endwertCount = 0;

    void Press();

protected:
    void on_update() override;

private:
    void switch_to(bool on);
    Routine HideWarning(float seconds);
};

// The budget pie by key: one per measure, all five sharing the five stacked, radially filled
// segment images. The key cycles this measure's segment full, none, half (waste and lighting keep
// their segment at the third press). Only this measure's image is written.
class ActivateauswertungNEU : public Component {
public:
    Handle<Image> piePartSicherheit, piePartGruenung, piePartAbfall, piePartSolar, piePartBeleuchtung;
    std::string nameMassnahme; // "Sicherheit", "Begrünung", "Abfall", "Solar" or "Beleuchtung"
    float kostenMassnahme = 0.0f;
    Key tastenCode = Key::alpha1;
    int tastenDruckZahler = 0;

    void Press();

protected:
    void on_start() override;
    void on_update() override;

private:
    Image* part(int index) const;
    int index_ = -1; // the measure by name, found on the first frame
};

// A key shows the measure, its symbol and its information board; there is no way back by key.
class ActivateMassnahmenInfo : public Component {
public:
    Key tastenCode = Key::alpha1;
    ObjectRef massnahmenHalter, symbolActiv, symbolInactiv, infoTafel;

protected:
    void on_update() override;
};

// Every frame: once every object of `objectsToCheck` has its own active flag set (an empty list
// counts), `objectToActivate` comes on and `objectToDeactivate` goes off; otherwise only
// `objectToActivate` goes off.
class CheckMassnahmenActivate : public Component {
public:
    std::vector<ObjectRef> objectsToCheck;
    ObjectRef objectToActivate, objectToDeactivate;

protected:
    void on_start() override;
    void on_update() override;
};

} // namespace cw
