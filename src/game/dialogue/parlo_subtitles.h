// Subtitles and talking animation for the line-by-line dialogue.
//
// `ParloSubtitles` shows the lines being said whose speakers stand within the line's `distance`
// of the listener (the player's camera), the strongest (`power`) first, one per slot of its text
// labels with the speaker's name in the matching name label; the panel is shown only while a line
// is within reach. A `SubtitlePreset` (data asset) styles a line's label.
//
// `JumpWhenTalking` sits on a speaking character with a `ParloSpeaker` and a `Rigidbody`: it hops
// up each time one of its lines in the conversation on `convoHost` (or its own object) starts.
#pragma once

#include <string>
#include <vector>

#include "core/component.h"
#include "core/game_object.h"
#include "core/handle.h"
#include "engine/ui/ui.h"
#include "game/dialogue/parlo_dialogue.h"
#include "scene/assets.h"

namespace cw {

class ParloConvo;
class Rigidbody;

class SubtitlePreset : public Asset {
public:
    std::string font; // empty: none (the label's drawing falls back to the default font)
    FontStyle fontStyle = FontStyle::Normal;
    int fontSize = 18;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
};

class ParloSubtitles : public Component {
public:
    std::vector<Handle<Text>> textFields; // one per slot
    std::vector<Handle<Text>> nameFields; // the speaker's name label of each slot
    ObjectRef subtitleUIArea;             // the panel with the labels
    ObjectRef listenerTarget;             // where the listener stands: the camera

    // Run time, rebuilt after every frame.
    std::vector<Handle<ParloLine>> linesInRange;
    int numberInRange = 0;
    int maxNumberSubtitles = 0;

protected:
    void on_start() override;
    // After every frame, so that a line said during the frame already shows in it.
    void on_late_update() override;

private:
    void show(int slot, const ParloLine& line);
    void hide(int slot);
};

class JumpWhenTalking : public Component {
public:
    ObjectRef convoHost; // holds the ParloConvo; none: this object
    float jumpForce = 100.0f;

    // Run time, taken on the first frame.
    Handle<Rigidbody> body;
    Handle<ParloConvo> convo;
    std::string identity;

protected:
    void on_start() override;

private:
    void Hop();
};

} // namespace cw
