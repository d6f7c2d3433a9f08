// Measuring stations' displays: every 3 s of game time each draws one of its twelve fixed readings
// at random (shared generator) and shows it as it stands, leading zeros included, no unit. The
// first reading appears 3 s after the first frame; until then the label keeps its scene text.
//
// Scene: `messwertText` is an object that carries a `Text`.
#pragma once

#include <array>
#include <string>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"

namespace cw {

class Text;

using SensorReadings = std::array<std::string, 12>;

// The four stations' tables, index 0 first.
extern const SensorReadings kReadingsDisplayMess;
extern const SensorReadings kReadingsDisplayMessHS;
extern const SensorReadings kReadingsDisplayMessNS_SC;
extern const SensorReadings kReadingsDisplayMessSmartCity;

// What the four displays share; the members differ only in their table.
class SensorDisplay : public Component {
public:
    SensorReadings nebenstrasse;
    ObjectRef messwertText;
    int zufallsnummer = 0;

    // Repeats for as long as the object is active: wait 3 s, draw, show.
    Routine MesswertWechsel();

protected:
    explicit SensorDisplay(const SensorReadings& readings) : nebenstrasse(readings) {}
    void on_start() override;

private:
    Handle<Text> label_; // the Text on `messwertText`, found on the first frame
};

class DisplayMess : public SensorDisplay {
public:
    DisplayMess() : SensorDisplay(kReadingsDisplayMess) {}
};

class DisplayMessHS : public SensorDisplay {
public:
    DisplayMessHS() : SensorDisplay(kReadingsDisplayMessHS) {}
};

class DisplayMessNS_SC : public SensorDisplay {
public:
    DisplayMessNS_SC() : SensorDisplay(kReadingsDisplayMessNS_SC) {}
};

class DisplayMessSmartCity : public SensorDisplay {
public:
    DisplayMessSmartCity() : SensorDisplay(kReadingsDisplayMessSmartCity) {}
};

} // namespace cw
