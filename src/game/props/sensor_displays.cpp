/*
 * Drives the measuring stations' displays. Each concrete type copies one of the tables below into
 * its base class when constructed; on_start then finds the label and starts an endless routine
 * that draws an index and shows that entry.
 */
#include "game/props/sensor_displays.h"

#include "core/log.h"
#include "core/world.h"
#include "engine/ui/ui.h"

namespace cw {

// Readings are kept as text, so an entry such as "08" keeps its zero.
const SensorReadings kReadingsDisplayMess = {"20", "19", "22", "24", "21", "19", "18", "20", "24", "23", "22", "20"};
const SensorReadings kReadingsDisplayMessHS = {"27", "27", "32", "36", "32", "28", "26", "28", "32", "36", "35", "31"};
const SensorReadings kReadingsDisplayMessNS_SC = {"10", "08", "11", "12", "10", "09", "09", "13", "24", "16", "15", "11"};
const SensorReadings kReadingsDisplayMessSmartCity = {"6", "5", "6", "5", "5", "5", "6", "7", "4", "3", "2", "4"};

void SensorDisplay::on_start() {
    GameObject* display = messwertText.get();
    label_ = display ? display->get_component<Text>() : nullptr;
    if (!label_)
        log::warning(type_name() + " auf \"" + game_object().path() + "\": messwertText ohne Textfeld");
    // Started even without a label: the draws go on, so `zufallsnummer` still changes.
    start_routine(MesswertWechsel());
}

Routine SensorDisplay::MesswertWechsel() {
    while (true) {
        co_await wait_seconds(3.0);
        // The index subscripts the table directly, relying on the upper bound being left out: 12
        // entries give 0 to 11.
        zufallsnummer = world().random().range(0, static_cast<int>(nebenstrasse.size()));
        // Two-character readings fit the label's own buffer: no allocation.
        if (Text* label = label_.get()) label->text = nebenstrasse[static_cast<size_t>(zufallsnummer)];
    }
}

} // namespace cw
