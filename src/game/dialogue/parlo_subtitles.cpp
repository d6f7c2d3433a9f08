/*
 * Turns the program-wide list of lines being said into label text and visibility, and turns
 * line-start events into pushes on a rigid body. The subtitle half polls: every late update with a
 * listener filters, ranks and trims `ParloDialogue::activeLines` afresh, so starting or ending a
 * line needs no call here. The hopping half subscribes once at start to the events of its
 * character's own lines and does not read that list.
 */
#include "game/dialogue/parlo_subtitles.h"

#include <glm/geometric.hpp>

#include "core/log.h"
#include "core/world.h"
#include "engine/physics/physics.h"
#include "game/dialogue/parlo_convo.h"

namespace cw {

// ParloSubtitles ----------------------------------------------------------------------------------

void ParloSubtitles::on_start() {
    if (listenerTarget) return;
    log::error("ParloDialogue: No subtitle listener has been assigned. Using 'Main Camera' if possible, "
               "but please assign this yourself!");
    listenerTarget = world().find("Main Camera");
}

void ParloSubtitles::on_late_update() {
    // With no live listener nothing below runs, so the labels and the panel keep their last state.
    GameObject* listener = listenerTarget.get();
    if (!listener) return;
    linesInRange.clear(); // keeps its capacity: no allocation once the list has grown
    // Read anew each time, so labels added or removed at run time change the slot count at the
    // next update.
    maxNumberSubtitles = static_cast<int>(textFields.size());
    const glm::vec3 ear = listener->position();
    if (ParloDialogue::activeLines) {
        for (const Handle<ParloLine>& h : *ParloDialogue::activeLines) {
            const ParloLine* line = h.get();
            // A line left over from an ended scene has no speaker any more: skip it.
            const GameObject* speaker = line ? line->speaker.get() : nullptr;
            if (!speaker) continue;
            // The limit is inclusive and belongs to the line: with `distance` 12, a speaker
            // exactly 12 metres away still shows.
            if (glm::distance(speaker->position(), ear) <= line->distance) linesInRange.push_back(h);
        }
    }
    // Counted before the trim below: five lines in reach with three labels give 5 here, while
    // `linesInRange` ends with three.
    numberInRange = static_cast<int>(linesInRange.size());
    if (numberInRange == 0) {
        if (GameObject* panel = subtitleUIArea.get()) panel->set_active(false);
        return;
    }
    // Strongest first; an insertion sort keeps lines of equal power oldest first and allocates
    // nothing (the list holds a handful of lines).
    for (size_t i = 1; i < linesInRange.size(); ++i)
        for (size_t j = i; j > 0 && linesInRange[j - 1]->power < linesInRange[j]->power; --j)
            std::swap(linesInRange[j - 1], linesInRange[j]);
    // Must follow the sort, since cutting the tail then drops the weakest. Powers 10, 20, 10 with
    // two slots leave 20 and the older 10.
    if (numberInRange > maxNumberSubtitles) linesInRange.resize(static_cast<size_t>(maxNumberSubtitles));

    for (int i = 0; i < maxNumberSubtitles; ++i) {
        if (i < static_cast<int>(linesInRange.size()))
            show(i, *linesInRange[static_cast<size_t>(i)]);
        else
            hide(i);
    }
    if (GameObject* panel = subtitleUIArea.get()) panel->set_active(true);
}

// `slot` must be below `textFields.size()`, which the caller's loop ensures; it is not checked
// here. An empty label handle skips only the text, and the name is still written.
void ParloSubtitles::show(int slot, const ParloLine& line) {
    if (Text* label = textFields[static_cast<size_t>(slot)].get()) {
        label->set_enabled(true);
        label->text = line.line;
        // Without a preset the label keeps whatever style it last had.
        if (const SubtitlePreset* style = line.subtitleStyle.get()) {
            label->font = style->font;
            label->fontStyle = style->fontStyle;
            label->fontSize = style->fontSize;
            label->color = style->color;
        }
    }
    // Slots beyond the name labels show their text without a name.
    if (static_cast<size_t>(slot) >= nameFields.size()) return;
    if (Text* name = nameFields[static_cast<size_t>(slot)].get()) {
        if (line.subtitleShowsSpeaker) {
            name->set_enabled(true);
            name->text = line.speakerIdentity;
            name->text += ": ";
        } else {
            // The slot may have shown another line's name before, so the label has to be switched
            // off explicitly.
            name->set_enabled(false);
        }
    }
}

void ParloSubtitles::hide(int slot) {
    if (Text* label = textFields[static_cast<size_t>(slot)].get()) label->set_enabled(false);
    if (static_cast<size_t>(slot) < nameFields.size())
        if (Text* name = nameFields[static_cast<size_t>(slot)].get()) name->set_enabled(false);
}

// JumpWhenTalking ---------------------------------------------------------------------------------

void JumpWhenTalking::on_start() {
    body = game_object().get_component<Rigidbody>();
    GameObject* host = convoHost ? convoHost.get() : &game_object();
    convo = host->get_component<ParloConvo>();
    const ParloSpeaker* speaker = game_object().get_component<ParloSpeaker>();
    if (!convo || !speaker) {
        log::warning("JumpWhenTalking on " + game_object().path() + ": no " +
                     (convo ? "ParloSpeaker on this object" : "ParloConvo on " + host->path()) +
                     "; the character does not hop");
        return;
    }
    // Only a warning: the listeners are still added, and `Hop` does nothing while `body` is empty.
    if (!body) log::warning("JumpWhenTalking on " + game_object().path() + ": no Rigidbody to hop with");
    // Taken once; changing the speaker's identity later does not change which lines cause a hop.
    identity = speaker->identity;
    // The listeners capture a handle instead of `this`, so an event raised after the component is
    // gone resolves to null and is ignored.
    Handle<JumpWhenTalking> self(this);
    // One listener per entry: a line listed twice pushes twice as hard.
    for (const Handle<ParloLine>& h : convo->lines)
        if (const ParloLine* line = h.get(); line && line->speakerIdentity == identity)
            ParloDialogue::StartListening(world(), started_line_event(*line), [self] {
                if (JumpWhenTalking* j = self.get()) j->Hop();
            });
}

void JumpWhenTalking::Hop() {
    // The push is along world up, however the character is tilted.
    if (Rigidbody* rb = body.get()) rb->add_force(glm::vec3(0.0f, jumpForce, 0.0f), ForceMode::Force);
}

} // namespace cw
