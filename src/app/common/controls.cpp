/*
 * Turns mouse movement into a view rotation, and writes the German key help for the scenes a World
 * holds. The help starts from a table that pairs component type names with text templates. The
 * object tree is walked, the rows of live components are filled from their registered fields and
 * the input actions, and rows that say the same are folded together. The result is put in table
 * order and split into ways back to a menu and the rest, to which the full help adds fixed desktop
 * rows and the controller buttons. Field values and bindings are read anew on every call; what
 * stays between calls is an index over the constant table.
 */
#include "app/common/controls.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>

#include "core/game_object.h"
#include "core/reflect.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "game/frame/return_and_quit.h"
#include "scene/scene_manager.h"

namespace cw {

// Moving the mouse down raises pitch, which is held at the limit so the view cannot tip over
// backwards. Yaw is not wrapped: 370 degrees gives the same view as 10.
void MouseLook::turn(float dx_pixels, float dy_pixels_down) {
    yaw += dx_pixels * kDegreesPerPixel;
    pitch = std::clamp(pitch + dy_pixels_down * kDegreesPerPixel, -kMaxPitch, kMaxPitch);
}

// The right-hand factor acts first: pitch about the x axis, then yaw about the vertical. In the
// other order, looking sideways while pitched would tilt the horizon.
glm::quat MouseLook::rotation() const {
    return glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) * glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0));
}

namespace {

// What a component type does with keys. `keys` and `what` are shown as written, except that
// {field} stands for the value of that registered field of the component: an input action shows
// as its keyboard keys (in `what`, the controller's name), a key as its name, an object reference
// as the object's name, text as itself. A row whose field is unset or has no key is left out.
struct KeyUse {
    // Compared with the registered type name, letter for letter. A type may have several rows, and
    // each is filled and dropped on its own.
    const char* type;
    const char* keys;
    const char* what;
    bool to_menu = false;           // always a way back to a menu
    // When set, the outcome of the scene check replaces to_menu instead of adding to it.
    const char* scene_field = nullptr; // a way back to a menu when this field names a menu scene
    // The field has to print as "True"; a field that is not registered hides the row as well.
    const char* when = nullptr;     // shown only while this bool field is true
};

// Every component type that reads keys or controller buttons. tests/app/controls_test.cpp checks
// that each type and field named here is registered.
const KeyUse kKeyUses[] = {
    // Walking and looking.
    {"FirstPersonController", "W A S D, Pfeiltasten", "gehen; vorn ist, wohin du schaust"},
    {"FirstPersonController", "{jumpKey}", "springen", false, nullptr, "enableJump"},
    {"StickMovement", "{moveAction}", "gehen; vorn ist, wohin du schaust"},
    {"WheelchairMovement", "{moveAction}", "Rollstuhl fahren"},
    {"MouseSensiKeypress", "= / -", "Mausempfindlichkeit höher / niedriger"},
    {"changeFOV", "F", "heranzoomen"},
    {"MovementTeleport", "{TeleportSelect}", "dorthin teleportieren, wohin der rechte Controller zeigt"},
    {"MovementTeleportSmartCity", "{TeleportSelect}", "dorthin teleportieren, wohin der rechte Controller zeigt"},
    // Rigs.
    {"WheelChairPlayerActivate", "{switchAction}", "zwischen Gehen und Rollstuhl wechseln"},
    {"ChangeCamera", "{ButtonA}", "in den Rollstuhl setzen (im Rollstuhlbereich)"},
    {"ChangeCamera", "{ButtonB}", "aus dem Rollstuhl aufstehen (beim Loslassen)"},
    {"changePlayer", "R", "Spielfigur wechseln"},
    {"ActivateWheelchairPlayer", "R", "in den Rollstuhl"},
    {"ActivateMainPlayerAgain", "R", "aus dem Rollstuhl"},
    {"ChangeToCounterAvatar", "{Abutton}", "Verkehr zählen (im Zählbereich)"},
    {"BackToMainavatar", "{Secondary}", "Zählen beenden und wieder gehen"},
    {"JoystickToArrowKey", "{gripButtonAction}", "Gespräch beenden"},
    // Menus, scenes and quitting.
    {"LoadOnEnter", "Return", "Zugangscode prüfen"},
    {"LoadMainMenu", "{primaryButton}", "das Viertel heute (IstZustand)"},
    {"LoadMainMenu", "{secondaryButton}", "das Viertel morgen (SmartCity)"},
    {"LoadMallScene", "{primaryButton}", "die Mall heute (MallScene)"},
    {"LoadMallScene", "{secondaryButton}", "die Mall morgen (MallSceneFuture)"},
    {"LoadSceneWithName", "{primaryButton}", "Einführung in den Superblock (SuperBlockIntro)"},
    {"LoadSmartLiving", "{primaryButton}", "Einführung in den Superblock (SuperblockIntro)"},
    {"LoadSceneMaßnahmen", "{triggerButton}", "die Maßnahmen im Superblock (SuperblockMassnahmenInfo)"},
    {"LoadTwoScenesByName", "{primaryButton}", "zu {firstScene}", false, "firstScene"},
    {"LoadTwoScenesByName", "{secondaryButton}", "zu {secondScene}", false, "secondScene"},
    {"BackButtonSceneLoad", "{tastenCode}", "zu {szenenName}", false, "szenenName"},
    {"LoadKeyOnCertainPress", "{toggleKey}", "zu {sceneToLoad}", false, "sceneToLoad"},
    {"LoadSceneOnKeyPress", "5", "zu {sceneToLoad}", false, "sceneToLoad"},
    {"BacktoMenu", "{Grip} + {Primary}", "zurück zum Mall-Menü, beide gedrückt halten", true},
    {"BacktoMenuMobility", "{Grip} + {Primary}", "zurück zum Hauptmenü, innerhalb einer halben Sekunde drücken", true},
    {"LoadMallMenu", "{secondaryButton}", "zurück zum Mall-Menü", true},
    {"LoadMainMenuWebGL", "M", "zurück zum Mall-Menü", true},
    {"Quit", "M", "zu {sceneToLoad}", false, "sceneToLoad"},
    {"QuitGame", "{Grip} + {Secondary}", "beenden, innerhalb einer halben Sekunde drücken"},
    {"ResetEnvironment", "{Trigger} + {Primary} + {Secondary}", "das Viertel neu starten, alle gedrückt halten"},
    {"ResetEnvironmentSmartCity", "{Trigger} + {Primary} + {Secondary}", "das Viertel neu starten, alle gedrückt halten"},
    {"WriteTimeToCsv", "T", "die Zeit ins Zeitprotokoll schreiben"},
    // Counting.
    {"ActivateCounterMode", "{AButton}", "Countdown starten"},
    {"ActivateCounterMode", "{BButton}", "Countdown zurücksetzen"},
    {"CounterController", "{increaseAction}", "einen mehr zählen"},
    {"CounterController", "{decreaseAction}", "einen weniger zählen"},
    {"CarCounter", "{Trigger}", "ein Auto zählen"},
    {"CarCounter", "{Grip}", "ein Auto abziehen; mit der anderen Taste gehalten: zurück auf 0"},
    {"CountActivator", "T", "Zählfeld zeigen, solange gedrückt"},
    // Dialogues.
    {"DialogueManagerVR", "{AButton}", "Dialog: Antwort wählen"},
    {"DialogueManagerVR", "{BButton}", "Dialog: letzte Antwort wählen"},
    {"DialogueJoystickNavigation", "{moveAction}", "Dialog: durch die Antworten gehen"},
    {"DialogueJoystickNavigation", "{submitAction}", "Dialog: markierte Antwort wählen"},
    {"ActivateQaA", "Q", "Fragen-Figur rufen"},
    // UI.
    {"ActivateObjectOnButtonPress", "{selectAction}", "{targetObject} zeigen oder verbergen"},
    {"ToggleObjectOnInputAction", "{toggleAction}", "{targetObject} zeigen oder verbergen"},
    {"ToggleGameObject", "{toggleKey}", "{targetObject} zeigen oder verbergen"},
    {"triggerButtonWithKey", "F", "Knopf {.} drücken"},
    {"changeMinimapSize", "N / B", "kleine / große Karte, solange gedrückt"},
    // Measures.
    {"MassnahmeAllesNichtsHalb", "{tastenCode}", "eine Maßnahme: ganz, halb oder nicht"},
    {"activateMassnahmen", "{tastenCode}", "eine Maßnahme an oder aus"},
    {"ActivateauswertungNEU", "{tastenCode}", "ihr Anteil im Budget-Kuchen"},
    {"ActivateMassnahmenInfo", "{tastenCode}", "eine Maßnahme zeigen"},
    {"ActivateAuswertung", "Z / U", "Budget-Auswertung öffnen / schließen"},
    // Props.
    {"StadtplanerSoundEnabler", "E", "den Stadtplaner hören"},
    {"animationOnKeyinput", "E", "der Stadtplaner winkt, solange gedrückt"},
    {"RadioController", "E", "Radio an oder aus"},
    {"PlayVideo", "P / I", "Video abspielen oder anhalten / zurückspulen"},
    {"PackageFall", "P", "Paket fallen lassen, solange gedrückt"},
    {"AudioPlayer", "H", "Hinweis abspielen"},
    {"LaterneOnOff", "L", "Straßenlaterne an oder aus"},
    {"SpotlightOnOff", "L", "Scheinwerfer an oder aus"},
    {"LightOff", "O", "Licht an oder aus"},
};

// Compares the whole name, so a scene path or another spelling does not count as a menu.
bool is_menu_scene(std::string_view scene) { return scene == kMainMenuScene || scene == kMallMenuScene; }

// A key as a German keyboard labels it: letters in capitals, symbols as themselves, the named
// keys by their German names.
std::string key_label(Key k) {
    switch (k) {
    case Key::equals: return "=";
    case Key::minus: return "-";
    case Key::comma: return ", (Komma)";
    case Key::period: return ". (Punkt)";
    case Key::keypad_enter: return "Ziffernblock Enter";
    case Key::return_: return "Eingabetaste";
    case Key::backspace: return "Rücktaste";
    case Key::escape: return "Esc";
    case Key::space: return "Leertaste";
    case Key::page_up: return "Bild auf";
    case Key::page_down: return "Bild ab";
    case Key::up: return "Pfeil hoch";
    case Key::down: return "Pfeil runter";
    case Key::left: return "Pfeil links";
    case Key::right: return "Pfeil rechts";
    default: break;
    }
    // Keys without a German name above fall back to the name the input layer gives them.
    std::string name(key_name(k));
    // "keypad" has six letters, so a length of seven means one more character: "keypad8" becomes
    // "Ziffernblock 8". Longer keypad names are shown unchanged.
    if (name.starts_with("keypad")) return name.size() == 7 ? "Ziffernblock " + name.substr(6) : name;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// Bindings whose path starts differently are not keyboard keys and are passed over when keys are
// listed.
constexpr std::string_view kKeyboard = "<Keyboard>/";
// Has to match the text key_label puts before a keypad digit, because action_keys cuts that label
// by this length.
constexpr std::string_view kPadPrefix = "Ziffernblock ";

// The keyboard keys of an action: single keys joined with " / ", a 2D composite as "Pfeiltasten"
// or its four keys up, left, down, right ("W A S D"); empty when it has none.
std::string action_keys(const InputAction& action) {
    std::vector<std::string> parts;
    // The composite being read, by direction: up, left, down, right.
    static constexpr const char* kDirections[] = {"up", "left", "down", "right"};
    // One slot per direction, in the order of kDirections; Key::none marks a slot not yet filled.
    Key group[4] = {Key::none, Key::none, Key::none, Key::none};
    // Writes the collected composite as one entry and empties the slots for the next. A group with
    // nothing in it adds no entry, so the call after the loop also suits actions without a
    // composite.
    auto close_group = [&] {
        if (group[0] == Key::up && group[1] == Key::left && group[2] == Key::down && group[3] == Key::right) {
            parts.push_back("Pfeiltasten");
        } else {
            // Four keys of the number pad read "Ziffernblock 8 4 2 6".
            const bool pad = std::all_of(std::begin(group), std::end(group), [](Key k) {
                return k >= Key::keypad0 && k <= Key::keypad9;
            });
            std::string s = pad ? "Ziffernblock" : "";
            // Empty slots are skipped, so a composite with just up and down on W and S reads "W
            // S". For the number pad the prefix is cut from each label, as it already stands once
            // at the front.
            for (Key k : group)
                if (k != Key::none) s += (s.empty() ? "" : " ") + (pad ? key_label(k).substr(kPadPrefix.size()) : key_label(k));
            if (!s.empty()) parts.push_back(s);
        }
        std::fill(std::begin(group), std::end(group), Key::none);
    };
    for (const ActionBinding& b : action.bindings()) {
        if (!b.path.starts_with(kKeyboard)) continue;
        const auto k = key_from_name(std::string_view(b.path).substr(kKeyboard.size()));
        if (!k) continue; // a stand-in for a pose, not a key
        // A single key is added at once while a composite waits for its group to close. With W A S
        // D bound first and the space bar after it, the text is "Leertaste, W A S D".
        if (b.composite.empty()) {
            parts.push_back(key_label(*k));
            continue;
        }
        const auto d = std::find(std::begin(kDirections), std::end(kDirections), b.composite);
        // Composite parts other than the four directions are ignored.
        if (d == std::end(kDirections)) continue;
        Key& slot = group[d - std::begin(kDirections)];
        // A direction that is already filled is the sign of a new composite. With W A S D followed
        // by the arrow keys, the second "up" finds W in its slot, so "W A S D" is written first
        // and the arrows start afresh.
        if (slot != Key::none) close_group(); // a second composite begins (and empties the slot)
        slot = *k;
    }
    // The last composite has no successor to close it, so it is written here.
    close_group();
    std::string out;
    // Entries are separated by a comma and a space, which joined_keys later looks for to tell a
    // lone key from a longer text.
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

// The controller's name for an action: its XR controller binding ("A", "linker Griff"), else empty.
std::string controller_name(const InputAction& action) {
    static constexpr std::string_view kXr = "<XRController>{";
    // The first XR binding decides; later ones are not looked at.
    // "<XRController>{RightHand}/gripPressed" leaves "RightHand}/gripPressed", which gives
    // "rechter Griff".
    for (const ActionBinding& b : action.bindings()) {
        if (!b.path.starts_with(kXr)) continue;
        const std::string_view rest = std::string_view(b.path).substr(kXr.size());
        // Whatever does not begin with LeftHand is named as the right hand.
        const bool left = rest.starts_with("LeftHand");
        // Without a slash, find returns npos and adding 1 wraps to 0, so the whole remainder is
        // taken as the control.
        const std::string_view control = rest.substr(rest.find('/') + 1);
        const std::string hand = left ? "linker " : "rechter ";
        if (control == "primaryButton") return left ? "X" : "A";
        if (control == "secondaryButton") return left ? "Y" : "B";
        if (control == "triggerPressed") return hand + "Trigger";
        if (control == "gripPressed") return hand + "Griff";
        if (control == "primary2DAxis") return hand + "Stick";
        // A control without a German word is shown under its own name after the hand.
        return hand + std::string(control);
    }
    return {};
}

// A template's text with its {field} placeholders filled in from the component.
struct Filled {
    // keys holds the filled text in both modes, also when it is a description and not keys.
    // controller stays empty unless an action was filled in.
    std::string keys, controller;
    // False means a placeholder had nothing to show. The texts are then cut short, and the caller
    // drops the whole row.
    bool ok = true;
};

// The field name "." stands for the name of the object that carries the component. An unregistered
// field gives nullopt, which fill treats like an unset one.
std::optional<std::string> field_value(const TypeInfo& type, const Component& c, std::string_view field) {
    if (field == ".") return c.game_object().name();
    const FieldInfo* f = type.field(field);
    if (!f) return std::nullopt;
    return f->print(static_cast<const void*>(&c));
}

// Fills `text`: with `as_keys`, an action becomes its keys (and `controller` gets its name), else
// values show as they are (an object path as the object's name).
Filled fill(std::string_view text, const TypeInfo& type, const Component& c, World& world, bool as_keys) {
    // Both texts are built side by side from the same template. "{Grip} + {Primary}" with actions
    // on G and P and on the left controller gives the keys "G + P" and the controller text "linker
    // Griff + X".
    Filled out;
    bool any_action = false;
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('{', i);
        if (open == std::string_view::npos) {
            out.keys += text.substr(i);
            out.controller += text.substr(i);
            break;
        }
        out.keys += text.substr(i, open - i);
        out.controller += text.substr(i, open - i);
        // Every opening brace in a template needs its closing one: the field name and the place to
        // go on from are both taken from it.
        const size_t close = text.find('}', open);
        const std::string_view field = text.substr(open + 1, close - open - 1);
        i = close + 1;
        const auto value = field_value(type, c, field);
        // "null" and "none" count as unset just like an empty text, so an object or key field
        // without a value drops the row.
        if (!value || value->empty() || *value == "null" || *value == "none") {
            out.ok = false;
            return out;
        }
        if (as_keys) {
            // Actions are looked up before keys, so a value that names both is read as the action.
            if (const InputAction* a = world.actions().find(*value)) {
                const std::string keys = action_keys(*a);
                // An action without a keyboard key has nothing to show in this help, even if a
                // controller button is bound to it.
                if (keys.empty()) {
                    out.ok = false;
                    return out;
                }
                std::string pad = controller_name(*a);
                out.keys += keys;
                // Without an XR binding the action's own name stands in for the button.
                out.controller += pad.empty() ? a->name() : pad;
                any_action = true;
                continue;
            }
            if (const auto k = key_from_name(*value)) {
                out.keys += key_label(*k);
                out.controller += key_label(*k);
                continue;
            }
            // The value names neither an action nor a key, so the row cannot say what to press.
            out.ok = false;
            return out;
        }
        std::string shown = *value;
        // An object path is cut to its last part: "/Strasse/Laterne" shows as "Laterne".
        if (shown.starts_with("/")) shown = shown.substr(shown.rfind('/') + 1);
        out.keys += shown;
    }
    // With literal text or plain keys alone, the controller text would merely repeat the keys, so
    // it is cleared and no controller note appears.
    if (!any_action) out.controller.clear();
    return out;
}

struct Row {
    // Never empty: add_row reads the first entry of the row it is given.
    std::vector<std::string> keys; // one entry per component that contributed
    std::string what, controller;
    bool to_menu = false;
    size_t order = 0; // the row's place in the key table: walking first, props last
};

// Folds a row into an earlier one with the same text, controller and menu flag, adding its key if
// it is new. Two components of one type on K and L thus give one row with both keys. The earlier
// row keeps its order.
void add_row(std::vector<Row>& rows, Row row) {
    for (Row& r : rows)
        if (r.what == row.what && r.controller == row.controller && r.to_menu == row.to_menu) {
            if (std::find(r.keys.begin(), r.keys.end(), row.keys[0]) == r.keys.end()) r.keys.push_back(row.keys[0]);
            return;
        }
    rows.push_back(std::move(row));
}

// Lone keys are set apart by spaces, "K L M". As soon as one entry holds a space or comma itself,
// commas separate them all, as in "K, W A S D", so that the entries stay distinct.
std::string joined_keys(const std::vector<std::string>& keys) {
    const bool single = std::all_of(keys.begin(), keys.end(), [](const std::string& k) {
        return k.find(' ') == std::string::npos && k.find(',') == std::string::npos;
    });
    std::string out;
    for (const std::string& k : keys) out += (out.empty() ? "" : single ? " " : ", ") + k;
    return out;
}

std::string with_controller(const std::string& what, const std::string& controller) {
    return controller.empty() ? what : what + " (Controller: " + controller + ")";
}

// Rows with the same keys become one, their texts joined with "; " and the controller's name said
// once where they share it.
std::vector<HelpRow> merged(const std::vector<Row>& rows) {
    // Each group takes the place of its first row, so the input must already be in display order.
    // The menu flag is not compared, which is why scene_keys splits the rows beforehand.
    std::vector<HelpRow> out;
    std::vector<bool> done(rows.size(), false);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (done[i]) continue;
        const std::string keys = joined_keys(rows[i].keys);
        // Points into rows, which must not change while a group is being written.
        std::vector<const Row*> same;
        for (size_t j = i; j < rows.size(); ++j)
            if (!done[j] && joined_keys(rows[j].keys) == keys) same.push_back(&rows[j]), done[j] = true;
        // Also true when none of the rows has a controller name; with_controller then adds
        // nothing. If the names differ, each text carries its own.
        const bool one_controller = std::all_of(same.begin(), same.end(),
                                                [&](const Row* r) { return r->controller == same[0]->controller; });
        std::string what;
        for (const Row* r : same)
            what += (what.empty() ? "" : "; ") + (one_controller ? r->what : with_controller(r->what, r->controller));
        out.push_back({keys, one_controller ? with_controller(what, same[0]->controller) : what});
    }
    return out;
}

// Built on the first call and kept. Its views and pointers refer to the constant table, so they
// stay valid, and entries of one type keep their table order.
const std::multimap<std::string_view, const KeyUse*>& key_uses_by_type() {
    static const std::multimap<std::string_view, const KeyUse*> by_type = [] {
        std::multimap<std::string_view, const KeyUse*> m;
        for (const KeyUse& u : kKeyUses) m.emplace(u.type, &u);
        return m;
    }();
    return by_type;
}

// Goes depth first, parents before children. Of a component's state, alive() and the fields named
// in the table decide whether it is shown.
void collect(World& world, const GameObject& o, std::vector<Row>& rows) {
    const auto& by_type = key_uses_by_type();
    for (const auto& c : o.components()) {
        if (!c->alive()) continue;
        // typeid on the dereferenced component gives its actual class, so a derived type does not
        // pick up the rows of its base. Unregistered types are skipped.
        const TypeInfo* type = world.types().find(std::type_index(typeid(*c)));
        if (!type) continue;
        const auto [first, last] = by_type.equal_range(type->name);
        for (auto it = first; it != last; ++it) {
            // Has to be a reference into the table, not a copy: the row's order is worked out
            // below from its address.
            const KeyUse& u = *it->second;
            // An empty optional is unequal to "True", so a missing field skips the row too.
            if (u.when && field_value(*type, *c, u.when) != "True") continue;
            const Filled keys = fill(u.keys, *type, *c, world, true);
            const Filled what = fill(u.what, *type, *c, world, false);
            if (!keys.ok || !what.ok) continue;
            bool to_menu = u.to_menu;
            // A missing field becomes an empty name here, which is then compared like any other
            // scene name.
            if (u.scene_field) to_menu = is_menu_scene(field_value(*type, *c, u.scene_field).value_or(""));
            add_row(rows, {{keys.keys}, what.keys, keys.controller, to_menu, static_cast<size_t>(&u - kKeyUses)});
        }
    }
    for (const GameObject* child : o.children()) collect(world, *child, rows);
}

} // namespace

SceneKeys scene_keys(World& world) {
    std::vector<Row> rows;
    for (const GameObject* r : world.roots()) collect(world, *r, rows);
    // Sorting comes before merging because a merged row stands where its first part stood. The
    // stable sort keeps rows from the same table entry in the order the tree gave them.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.order < b.order; });
    std::vector<Row> menu, other;
    // Moves the rows out in sorted order, so both lists stay sorted and rows is not used again.
    for (Row& r : rows) (r.to_menu ? menu : other).push_back(std::move(r));
    return {merged(menu), merged(other)};
}

std::vector<HelpSection> help_sections(World& world) {
    std::vector<HelpSection> out;
    out.push_back({"Am Desktop",
                   {{"Linksklick ins Bild", "fängt die Maus: Bewegen schaut umher, ein Klick geht an das Kreuz in der Mitte"},
                    {"Rechte Maustaste gehalten", "Bewegen der Maus schaut umher; der Zeiger bleibt, wo er ist"},
                    {"Tab oder Esc", "gibt den Zeiger frei: die Maus zeigt und klickt wieder auf die Bedienelemente"},
                    {"Linksklick auf Bedienelemente", "Knöpfe und Eingabefelder; Tippen geht ins gewählte Feld, die Eingabetaste bestätigt"},
                    {"F1 / F2 / F3", "diese Hilfe / Inspektor / Bildzeit und Zählwerte"},
                    {"Alt+F4", "beenden (wie das Schließen des Fensters)"}}});

    // Every action with a key and a controller button, from the actions file.
    HelpSection pads{"Controller-Tasten auf der Tastatur", {}};
    // Button names listed so far. The first action on a button shows the plain name, and later
    // ones add their own: "A", then "A (Springen)" for an action of that name.
    std::vector<std::string> names;
    for (const auto& a : world.actions().all()) {
        const std::string keys = action_keys(*a), pad = controller_name(*a);
        // Actions lacking either a keyboard key or a controller button have no pair to show.
        if (keys.empty() || pad.empty()) continue;
        const bool taken = std::find(names.begin(), names.end(), pad) != names.end();
        names.push_back(pad);
        pads.rows.push_back({keys, taken ? pad + " (" + a->name() + ")" : pad});
    }
    out.push_back(std::move(pads));

    SceneKeys keys = scene_keys(world);
    const std::string& name = world.scenes().active_scene();
    // Takes just the menu half of keys; the other half is moved out further down.
    HelpSection menu{"Zurück zum Menü (" + name + ")", std::move(keys.to_menu)};
    // The menu section is never left empty: a row with "-" says that there is no way back. The
    // section for the scene itself may have no rows.
    if (menu.rows.empty()) menu.rows.push_back({"-", "aus dieser Szene geht es nicht zurück zu einem Menü"});
    out.push_back(std::move(menu));
    out.push_back({"In dieser Szene (" + name + ")", std::move(keys.rows)});
    return out;
}

// Lists the names the table depends on, as "Type" and "Type.field", so that they can be checked
// against the registered types. Names repeat: the first LoadTwoScenesByName row gives its
// firstScene field twice, once from the text and once as the scene field.
std::vector<std::string> key_table_names() {
    std::vector<std::string> out;
    for (const KeyUse& u : kKeyUses) {
        out.push_back(u.type);
        for (const char* text : {u.keys, u.what}) {
            const std::string_view t(text);
            // Uses the same brace rule as fill, so a change to the placeholder syntax has to be
            // made in both.
            for (size_t open = t.find('{'); open != std::string_view::npos; open = t.find('{', open + 1)) {
                const std::string_view field = t.substr(open + 1, t.find('}', open) - open - 1);
                // "{.}" is the object's name and not a registered field, so it is left out.
                if (field != ".") out.push_back(std::string(u.type) + "." + std::string(field));
            }
        }
        // Both pointers are null in rows that do not use them.
        for (const char* field : {u.scene_field, u.when})
            if (field) out.push_back(std::string(u.type) + "." + field);
    }
    return out;
}

} // namespace cw
