/*
 * Says dialogue lines through one manager and tells listeners when they start and end. For a line
 * with a speaker, `SayLine` raises the start event, lists the line as active, plays its clip and
 * starts a wait of the line's length. `EndLine` then takes the line off the list and raises the
 * end event, on which a conversation can go on. The manager is searched for on first need and kept
 * in a static handle, so a speaker may register before the manager's own `on_enable` has run.
 */
#include "game/dialogue/parlo_dialogue.h"

#include <algorithm>

#include "core/log.h"
#include "core/world.h"
#include "engine/media/audio.h"

namespace cw {

// Shared by the whole program, not owned by a manager. Unset means not yet created, which differs
// from an empty list.
std::optional<std::vector<Handle<ParloLine>>> ParloDialogue::activeLines;
Handle<ParloDialogue> ParloDialogue::dDialogue;

// The object number keeps lines with equal text apart: number 42 gives "StartedLine_42". Listeners
// need the name from these functions to reach the same key.
std::string started_line_event(const ParloLine& line) {
    return "StartedLine_" + std::to_string(line.object_number());
}
std::string ended_line_event(const ParloLine& line) {
    return "EndedLine_" + std::to_string(line.object_number());
}

// ParloSpeaker ------------------------------------------------------------------------------------

void ParloSpeaker::on_enable() { ParloDialogue::AddSpeaker(identity, game_object()); }
void ParloSpeaker::on_disable() { ParloDialogue::RemoveSpeaker(identity, game_object()); }

// ParloDialogue -----------------------------------------------------------------------------------

namespace {

// Searches depth first, an object's own components before its children. An inactive object rules
// out its whole branch.
ParloDialogue* find_active_manager(const GameObject& object) {
    if (!object.active_in_hierarchy()) return nullptr;
    for (auto& c : object.components())
        if (auto* d = dynamic_cast<ParloDialogue*>(c.get()); d && d->alive() && d->enabled()) return d;
    for (GameObject* child : object.children())
        if (ParloDialogue* d = find_active_manager(*child)) return d;
    return nullptr;
}

} // namespace

ParloDialogue* ParloDialogue::instance(World& world) {
    // A manager already found is returned without a new search or another test of whether it is
    // enabled.
    if (ParloDialogue* d = dDialogue.get()) return d;
    // The manager that said these lines is gone with its end-of-line waits: none of them will end.
    if (dDialogue.was_set() && activeLines) activeLines->clear();
    dDialogue.reset();
    // The first match in root order wins, so with several managers that order decides which one is
    // used.
    for (GameObject* root : world.roots())
        if (ParloDialogue* d = find_active_manager(*root)) {
            dDialogue = d;
            break;
        }
    // Callers use the dictionaries without testing them, so they must exist before the manager is
    // handed out.
    if (ParloDialogue* d = dDialogue.get())
        d->Init();
    else
        log::error("ParloDialogue: An active ParloDialogue component must be present in the scene to "
                   "manage the dialogue.");
    return dDialogue.get();
}

void ParloDialogue::Init() {
    // Creates only what is missing: a repeated call keeps the speakers, listeners and active lines
    // already there.
    if (!activeLines) activeLines.emplace();
    if (!lineEventDictionary) lineEventDictionary.emplace();
    if (!speakerDictionary) speakerDictionary.emplace();
}

void ParloDialogue::on_enable() {
    if (ParloDialogue* d = instance(world())) d->Init();
}

void ParloDialogue::reset_program_state() {
    // With both unset, the next `instance` call searches again and `Init` makes a new list.
    activeLines.reset();
    dDialogue.reset();
}

void ParloDialogue::AddSpeaker(const std::string& identity, GameObject& object) {
    ParloDialogue* d = instance(object.world());
    if (!d) return;
    // An existing entry is left alone, so the first speaker keeps the identity and the later one
    // is only logged.
    auto [it, added] = d->speakerDictionary->try_emplace(identity, &object);
    if (added) return;
    const GameObject* first = it->second.get();
    log::error("ParloDialogue: The speaker identity \"" + identity + "\" is already registered by " +
               (first ? first->path() : std::string("a removed object")) + "; the speaker on " +
               object.path() + " was not added. Speaker identities must be unique in a scene.");
}

void ParloDialogue::RemoveSpeaker(const std::string& identity, GameObject&) {
    // The object is not compared: a refused duplicate removes the identity the first one holds.
    ParloDialogue* d = dDialogue.get();
    // Works on the manager already found: removing a speaker never starts a search or logs that no
    // manager is present.
    if (!d || !d->speakerDictionary) return;
    auto it = d->speakerDictionary->find(identity);
    if (it != d->speakerDictionary->end()) d->speakerDictionary->erase(it);
}

GameObject* ParloDialogue::FindSpeaker(World& world, const std::string& identity) {
    ParloDialogue* d = instance(world);
    if (!d) return nullptr;
    auto it = d->speakerDictionary->find(identity);
    // An entry whose object has gone is treated like a missing one.
    if (it != d->speakerDictionary->end())
        if (GameObject* o = it->second.get()) return o;
    log::error("The speaker for this line was not found in the scene. Please add a ParloSpeaker "
               "component with the line's speakerIdentity to the speaker's object. "
               "Missing speakerIdentity: " + identity);
    return nullptr;
}

void ParloDialogue::SayLine(World& world, ParloLine& line) {
    ParloDialogue* d = instance(world);
    if (!d) return;
    // A line without a speaker identity is a pause: it raises no start event and is not listed,
    // but its length is still waited for and its end event raised.
    if (!line.speakerIdentity.empty()) {
        GameObject* speaker = FindSpeaker(world, line.speakerIdentity);
        if (!speaker) return; // not said: no event, never ends
        // Set before the start event, so listeners can read the speaker from the line.
        line.speaker = speaker;
        // Raised before the line is listed: start listeners do not find it among the active ones.
        d->TriggerEvent(started_line_event(line));
        // A start listener may have removed the manager; the list itself is program-wide.
        if (!activeLines) activeLines.emplace();
        activeLines->push_back(&line);
        // Without an audio source or a clip the line is silent but lasts just as long.
        if (AudioSource* source = speaker->get_component<AudioSource>(); source && line.clip) {
            source->clip = line.clip;
            source->Play();
        }
    } else if (!line.line.empty()) {
        log::warning("Line has no speaker, handling it as pause. Line: " + line.line);
    }
    // Looked up again because a start listener may have removed the manager. The wait is the
    // manager's routine, so without one no end event follows.
    if ((d = dDialogue.get())) d->start_routine(d->WaitForEndOfLine(&line));
}

Routine ParloDialogue::WaitForEndOfLine(Handle<ParloLine> line) {
    // The length is read once, as the wait begins, and does not depend on the clip. A line that is
    // gone afterwards ends without an event.
    co_await wait_seconds(line ? line->length : 0.0);
    if (ParloLine* l = line.get()) EndLine(*l);
}

void ParloDialogue::EndLine(ParloLine& line) {
    ParloDialogue* d = dDialogue.get();
    if (!d) return;
    if (activeLines) {
        // Removes one entry at most: a line said twice at once is listed twice, and each end takes
        // one off. A pause is not found here and goes straight on to its event.
        auto it = std::find_if(activeLines->begin(), activeLines->end(),
                               [&](const Handle<ParloLine>& h) { return h.get() == &line; });
        if (it != activeLines->end()) activeLines->erase(it);
    }
    d->TriggerEvent(ended_line_event(line));
}

ListenerId ParloDialogue::StartListening(World& world, std::string_view name, Listener listener) {
    // Without a manager the result is 0, the value `ParloConvo` keeps when it has no listener.
    ParloDialogue* d = instance(world);
    if (!d) return 0;
    auto it = d->lineEventDictionary->find(name);
    if (it == d->lineEventDictionary->end())
        it = d->lineEventDictionary->emplace(std::string(name), std::make_shared<LineEvent>()).first;
    return it->second->add(std::move(listener));
}

void ParloDialogue::StopListening(std::string_view name, ListenerId listener) {
    ParloDialogue* d = dDialogue.get();
    if (!d || !d->lineEventDictionary) return;
    auto it = d->lineEventDictionary->find(name);
    if (it == d->lineEventDictionary->end()) return;
    it->second->remove(listener);
    // The name goes with every listener still on it; a trigger under way keeps its own reference.
    d->lineEventDictionary->erase(it);
}

void ParloDialogue::TriggerEvent(std::string_view name) {
    // An event that nobody listens to is normal and passes silently.
    if (!lineEventDictionary) return;
    auto it = lineEventDictionary->find(name);
    if (it == lineEventDictionary->end()) return;
    // Listeners may remove this very name (a conversation going on to its next line) or add to it.
    std::shared_ptr<LineEvent> event = it->second;
    // No member is used after this call, since a listener may have removed the manager.
    event->raise();
}

} // namespace cw
