// The line-by-line dialogue engine's core: `ParloLine` (a data asset: who says what, how long, how
// far it carries), `ParloSpeaker` (a character's identity) and `ParloDialogue`, the manager that
// keeps the speaker registry and the named line events ("StartedLine_N", "EndedLine_N" with N the
// line's object number) and says lines.
//
// A scene that has dialogue holds one active `ParloDialogue`; speakers, conversations and
// subtitles find it through `instance`. The list of lines being said and the cached manager are
// program-wide: they survive scene loads. They only hold handles, so they never reach a destroyed
// object or asset.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/component.h"
#include "core/event.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "engine/media/audio.h"
#include "scene/assets.h"

namespace cw {

class World;
class ParloCondition;
class SubtitlePreset;

// One spoken line. An empty `speakerIdentity` makes it a pause: it lasts `length` and only ends.
class ParloLine : public Asset {
public:
    std::string speakerIdentity = "YOURSPEAKER";
    std::string line;                 // the subtitle text
    AudioClip clip;                   // played at the speaker when the line starts (optional)
    float length = 3.0f;              // seconds; the line ends after this, whatever the clip's length
    float distance = 12.0f;           // metres from the listener within which the subtitle shows
    float power = 10.0f;              // the higher wins a subtitle slot
    bool subtitleShowsSpeaker = true;
    Handle<SubtitlePreset> subtitleStyle;
    Handle<ParloCondition> condition; // exit condition inside a conversation; none: go on
    bool conditionIsBranch = false;
    int condJump0 = 1;                // lines forward when the condition is met
    int condJump1 = 2;                // lines forward when a branching condition is not met
    ObjectRef speaker;                // run time: who said it most recently
};

// The event names of a line: "StartedLine_" / "EndedLine_" and its object number.
std::string started_line_event(const ParloLine& line);
std::string ended_line_event(const ParloLine& line);

// A character that can say lines: registers `identity` with the manager while it is enabled.
// An `AudioSource` on the same object plays the lines' clips.
class ParloSpeaker : public Component {
public:
    std::string identity = "SampleIdentity";

protected:
    void on_enable() override;
    void on_disable() override;
};

// The dialogue manager, one per scene.
class ParloDialogue : public Component {
public:
    using LineEvent = Event<>;
    using Listener = std::function<void()>;

    // Per manager. Events are shared so that a trigger keeps the one it raises alive while a
    // listener drops its name from the map.
    std::optional<std::map<std::string, std::shared_ptr<LineEvent>, std::less<>>> lineEventDictionary;
    std::optional<std::map<std::string, ObjectRef, std::less<>>> speakerDictionary;

    // Program-wide: the lines being said now, oldest first (created by the first manager that
    // initialises), and the cached manager.
    static std::optional<std::vector<Handle<ParloLine>>> activeLines;
    static Handle<ParloDialogue> dDialogue;

    // The cached manager, or the first active one in `world` (then cached and initialised); none
    // logs the missing-manager error. When a cached manager has gone (its scene ended), the lines
    // it was saying can no longer end: they are dropped from `activeLines` then.
    static ParloDialogue* instance(World& world);
    void Init();

    static void AddSpeaker(const std::string& identity, GameObject& object);
    static void RemoveSpeaker(const std::string& identity, GameObject& object);
    static GameObject* FindSpeaker(World& world, const std::string& identity);

    static void SayLine(World& world, ParloLine& line);
    Routine WaitForEndOfLine(Handle<ParloLine> line);
    static void EndLine(ParloLine& line);

    // Returns the listener's id (for StopListening). Does nothing without a manager (id 0).
    static ListenerId StartListening(World& world, std::string_view name, Listener listener);
    // Removes the listener and the name with every listener still on it.
    static void StopListening(std::string_view name, ListenerId listener);
    void TriggerEvent(std::string_view name);

    // Tests: forget the program-wide values, as at the start of the program.
    static void reset_program_state();

protected:
    void on_enable() override;
};

} // namespace cw
