/*
 * Describes the dialogue's data assets and components to the type registry, each under a string
 * equal to its class name, with the members it exposes as fields. Members that the running code
 * fills in are mostly left out, so a new member stays unknown to the registry until it is added
 * here.
 */
#include "game/dialogue/register_dialogue.h"

#include "engine/media/audio.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_codec.h"
#include "game/dialogue/parlo_convo.h"
#include "game/dialogue/parlo_dialogue.h"
#include "game/dialogue/parlo_subtitles.h"
#include "scene/reflect_build.h"

namespace cw {

void register_dialogue(TypeRegistry& registry) {
    // Data assets.
    auto preset = registry.asset<SubtitlePreset>("SubtitlePreset");
    preset.field(CW_MEMBER(SubtitlePreset, font))
        .field(CW_MEMBER(SubtitlePreset, fontStyle))
        .field(CW_MEMBER(SubtitlePreset, fontSize))
        .field(CW_MEMBER(SubtitlePreset, color));
    registry.asset<ParloCondition>("ParloCondition")
        .field(CW_MEMBER(ParloCondition, condType))
        .field(CW_MEMBER(ParloCondition, condFloat))
        .field(CW_MEMBER(ParloCondition, condObj0))
        .field(CW_MEMBER(ParloCondition, condObj1))
        .field(CW_MEMBER(ParloCondition, condPosition));
    // `ParloLine::speaker` has no entry because it records who said the line most recently, which
    // is run-time state and not part of the asset.
    auto line = registry.asset<ParloLine>("ParloLine");
    // `clip` is the one field given its own read and print functions; the others go through the
    // plain `field` call.
    line.field(CW_MEMBER(ParloLine, speakerIdentity))
        .field(CW_MEMBER(ParloLine, line))
        .field_with(CW_MEMBER(ParloLine, clip), read_audio_clip, print_audio_clip)
        .field(CW_MEMBER(ParloLine, length))
        .field(CW_MEMBER(ParloLine, distance))
        .field(CW_MEMBER(ParloLine, power))
        .field(CW_MEMBER(ParloLine, subtitleShowsSpeaker))
        .field(CW_MEMBER(ParloLine, subtitleStyle))
        .field(CW_MEMBER(ParloLine, condition))
        .field(CW_MEMBER(ParloLine, conditionIsBranch))
        .field(CW_MEMBER(ParloLine, condJump0))
        .field(CW_MEMBER(ParloLine, condJump1));

    // Components.
    registry.component<ParloDialogue>("ParloDialogue");
    // `JumpWhenTalking` compares this text exactly with a line's `speakerIdentity`, so "Guard" and
    // "guard" count as different speakers.
    registry.component<ParloSpeaker>("ParloSpeaker").field(CW_MEMBER(ParloSpeaker, identity));
    registry.component<ParloConvo>("ParloConvo")
        .field(CW_MEMBER(ParloConvo, startOnAwake))
        .field(CW_MEMBER(ParloConvo, loop))
        .field(CW_MEMBER(ParloConvo, lines))
        .field(CW_MEMBER(ParloConvo, lineNum))
        .field(CW_MEMBER(ParloConvo, prevLineNum));
    // The last three fields are results, not settings: a late update with a live listener
    // overwrites whatever value they were given.
    registry.component<ParloSubtitles>("ParloSubtitles")
        .field(CW_MEMBER(ParloSubtitles, textFields))
        .field(CW_MEMBER(ParloSubtitles, nameFields))
        .field(CW_MEMBER(ParloSubtitles, subtitleUIArea))
        .field(CW_MEMBER(ParloSubtitles, listenerTarget))
        .field(CW_MEMBER(ParloSubtitles, linesInRange))
        .field(CW_MEMBER(ParloSubtitles, numberInRange))
        .field(CW_MEMBER(ParloSubtitles, maxNumberSubtitles));
    // `body`, `convo` and `identity` are absent because `on_start` looks them up from the objects.
    registry.component<JumpWhenTalking>("JumpWhenTalking")
        .field(CW_MEMBER(JumpWhenTalking, convoHost))
        .field(CW_MEMBER(JumpWhenTalking, jumpForce));
}

} // namespace cw
