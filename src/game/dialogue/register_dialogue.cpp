#include "game/dialogue/register_dialogue.h"

#include "engine/media/audio.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/dialogue/parlo_convo.h"
#include "game/dialogue/parlo_dialogue.h"
#include "game/dialogue/parlo_subtitles.h"
#include "scene/reflect_build.h"

namespace cw {

namespace {

// Data-asset fields whose value forms the engine keeps to itself (clips, font styles) are read
// here the way scenes write them.
template <class T, class F>
void add_asset_field(TypeInfo& info, std::string name, F T::*member,
                     bool (*read)(F&, const nlohmann::json&, LoadContext&), std::string (*print)(const F&)) {
    FieldInfo f;
    f.name = std::move(name);
    f.read = [member, read](void* t, const nlohmann::json& j, LoadContext& ctx) {
        return read(static_cast<T*>(static_cast<Asset*>(t))->*member, j, ctx);
    };
    f.print = [member, print](const void* t) {
        return print(static_cast<const T*>(static_cast<const Asset*>(t))->*member);
    };
    f.copy = [member](void* d, const void* s, const CloneMap&) {
        static_cast<T*>(static_cast<Asset*>(d))->*member = static_cast<const T*>(static_cast<const Asset*>(s))->*member;
    };
    info.fields.push_back(std::move(f));
}

constexpr std::pair<FontStyle, const char*> kFontStyles[] = {
    {FontStyle::Normal, "Normal"},
    {FontStyle::Bold, "Bold"},
    {FontStyle::Italic, "Italic"},
    {FontStyle::BoldAndItalic, "BoldAndItalic"},
};
bool read_font_style(FontStyle& v, const nlohmann::json& j, LoadContext& ctx) {
    if (!j.is_string()) return ctx.error("expected a name"), false;
    for (auto& [value, name] : kFontStyles)
        if (j.get<std::string>() == name) return v = value, true;
    return ctx.error("unknown value \"" + j.get<std::string>() + "\""), false;
}
std::string print_font_style(const FontStyle& v) {
    for (auto& [value, name] : kFontStyles)
        if (value == v) return name;
    return "?";
}

} // namespace

void register_dialogue(TypeRegistry& registry) {
    // Data assets.
    auto preset = registry.asset<SubtitlePreset>("SubtitlePreset");
    preset.field("font", &SubtitlePreset::font);
    add_asset_field<SubtitlePreset, FontStyle>(preset.info(), "fontStyle", &SubtitlePreset::fontStyle,
                                               read_font_style, print_font_style);
    preset.field("fontSize", &SubtitlePreset::fontSize).field("color", &SubtitlePreset::color);
    registry.asset<ParloCondition>("ParloCondition")
        .field("condType", &ParloCondition::condType)
        .field("condFloat", &ParloCondition::condFloat)
        .field("condObj0", &ParloCondition::condObj0)
        .field("condObj1", &ParloCondition::condObj1)
        .field("condPosition", &ParloCondition::condPosition);
    auto line = registry.asset<ParloLine>("ParloLine");
    line.field("speakerIdentity", &ParloLine::speakerIdentity).field("line", &ParloLine::line);
    add_asset_field<ParloLine, AudioClip>(line.info(), "clip", &ParloLine::clip, read_audio_clip,
                                        print_audio_clip);
    line.field("length", &ParloLine::length)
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
