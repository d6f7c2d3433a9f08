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
    preset.field("font", &SubtitlePreset::font)
        .field("fontStyle", &SubtitlePreset::fontStyle)
        .field("fontSize", &SubtitlePreset::fontSize)
        .field("color", &SubtitlePreset::color);
    registry.asset<ParloCondition>("ParloCondition")
        .field("condType", &ParloCondition::condType)
        .field("condFloat", &ParloCondition::condFloat)
        .field("condObj0", &ParloCondition::condObj0)
        .field("condObj1", &ParloCondition::condObj1)
        .field("condPosition", &ParloCondition::condPosition);
    auto line = registry.asset<ParloLine>("ParloLine");
    line.field("speakerIdentity", &ParloLine::speakerIdentity)
        .field("line", &ParloLine::line)
        .field_with("clip", &ParloLine::clip, read_audio_clip, print_audio_clip)
        .field("length", &ParloLine::length)
        .field("distance", &ParloLine::distance)
        .field("power", &ParloLine::power)
        .field("subtitleShowsSpeaker", &ParloLine::subtitleShowsSpeaker)
        .field("subtitleStyle", &ParloLine::subtitleStyle)
        .field("condition", &ParloLine::condition)
        .field("conditionIsBranch", &ParloLine::conditionIsBranch)
        .field("condJump0", &ParloLine::condJump0)
        .field("condJump1", &ParloLine::condJump1);

    // Components.
    registry.component<ParloDialogue>("ParloDialogue");
    registry.component<ParloSpeaker>("ParloSpeaker").field("identity", &ParloSpeaker::identity);
    registry.component<ParloConvo>("ParloConvo")
        .field("startOnAwake", &ParloConvo::startOnAwake)
        .field("loop", &ParloConvo::loop)
        .field("lines", &ParloConvo::lines)
        .field("lineNum", &ParloConvo::lineNum)
        .field("prevLineNum", &ParloConvo::prevLineNum);
    registry.component<ParloSubtitles>("ParloSubtitles")
        .field("textFields", &ParloSubtitles::textFields)
        .field("nameFields", &ParloSubtitles::nameFields)
        .field("subtitleUIArea", &ParloSubtitles::subtitleUIArea)
        .field("listenerTarget", &ParloSubtitles::listenerTarget)
        .field("linesInRange", &ParloSubtitles::linesInRange)
        .field("numberInRange", &ParloSubtitles::numberInRange)
        .field("maxNumberSubtitles", &ParloSubtitles::maxNumberSubtitles);
    registry.component<JumpWhenTalking>("JumpWhenTalking")
        .field("convoHost", &JumpWhenTalking::convoHost)
        .field("jumpForce", &JumpWhenTalking::jumpForce);
}

} // namespace cw
