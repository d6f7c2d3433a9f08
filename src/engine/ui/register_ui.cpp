// The UI model's component types with their scene field names.
#include "engine/ui/ui.h"
#include "engine/ui/ui_codec.h"
#include "scene/reflect_build.h"

namespace cw {

template <>
struct EnumNames<CanvasRenderMode> {
    static constexpr std::pair<CanvasRenderMode, const char*> names[] = {
        {CanvasRenderMode::ScreenSpaceOverlay, "ScreenSpaceOverlay"},
        {CanvasRenderMode::ScreenSpaceCamera, "ScreenSpaceCamera"},
        {CanvasRenderMode::WorldSpace, "WorldSpace"},
    };
};

template <>
struct EnumNames<TextAlignment> {
    static constexpr std::pair<TextAlignment, const char*> names[] = {
        {TextAlignment::UpperLeft, "UpperLeft"},     {TextAlignment::UpperCenter, "UpperCenter"},
        {TextAlignment::UpperRight, "UpperRight"},   {TextAlignment::MiddleLeft, "MiddleLeft"},
        {TextAlignment::MiddleCenter, "MiddleCenter"}, {TextAlignment::MiddleRight, "MiddleRight"},
        {TextAlignment::LowerLeft, "LowerLeft"},     {TextAlignment::LowerCenter, "LowerCenter"},
        {TextAlignment::LowerRight, "LowerRight"},
    };
};

template <>
struct EnumNames<ImageType> {
    static constexpr std::pair<ImageType, const char*> names[] = {
        {ImageType::Simple, "Simple"},
        {ImageType::Sliced, "Sliced"},
        {ImageType::Tiled, "Tiled"},
        {ImageType::Filled, "Filled"},
    };
};

template <>
struct EnumNames<FillMethod> {
    static constexpr std::pair<FillMethod, const char*> names[] = {
        {FillMethod::Horizontal, "Horizontal"}, {FillMethod::Vertical, "Vertical"},
        {FillMethod::Radial90, "Radial90"},     {FillMethod::Radial180, "Radial180"},
        {FillMethod::Radial360, "Radial360"},
    };
};

template <>
struct EnumNames<InputField::ContentType> {
    static constexpr std::pair<InputField::ContentType, const char*> names[] = {
        {InputField::ContentType::Standard, "Standard"},
        {InputField::ContentType::Password, "Password"},
    };
};

// One bound call: {"object": "/Path", "call": "Type.Operation"}. The load checks that the type
// is a registered component type with that operation; whether the object carries such a
// component is checked when the call runs (components may be added later).
template <>
struct FieldCodec<PersistentCall> {
    static bool read(PersistentCall& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_object()) return ctx.error(R"(expected {"object": "/Path", "call": "Type.Operation"})"), false;
        bool ok = true, has_object = false, has_call = false;
        for (auto& [key, value] : j.items()) {
            auto at = ctx.field_path.at(key);
            if (key == "object") {
                has_object = true;
                ok = FieldCodec<ObjectRef>::read(v.object, value, ctx) && ok;
            } else if (key == "call") {
                has_call = true;
                ok = read_call(v.call, value, ctx) && ok;
            } else {
                ctx.error("unknown field");
                ok = false;
            }
        }
        if (!has_object) ctx.error(R"(missing "object")"), ok = false;
        if (!has_call) ctx.error(R"(missing "call")"), ok = false;
        return ok;
    }
    static std::string print(const PersistentCall& v) {
        return "{object: " + FieldCodec<ObjectRef>::print(v.object) + ", call: " + v.call + "}";
    }
    static void copy(PersistentCall& dst, const PersistentCall& src, const CloneMap& map) {
        FieldCodec<ObjectRef>::copy(dst.object, src.object, map);
        dst.call = src.call;
    }

private:
    // Keeps the text even when it names nothing, so that a click reports it again.
    static bool read_call(std::string& call, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_string()) return ctx.error(R"(expected "Type.Operation")"), false;
        call = j.get<std::string>();
        const size_t dot = call.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == call.size())
            return ctx.error("expected \"Type.Operation\", not \"" + call + "\""), false;
        const std::string type_name = call.substr(0, dot), op_name = call.substr(dot + 1);
        const TypeInfo* type = ctx.world().types().find(type_name);
        if (!type || !type->is_instance) return ctx.error("unknown component type \"" + type_name + "\""), false;
        if (!type->operation(op_name))
            return ctx.error(type_name + " has no operation \"" + op_name + "\""), false;
        return true;
    }
};

// A UI event reads as its list of bound calls (null: none). Listeners added by code belong to the
// code that added them and are neither printed nor copied.
template <>
struct FieldCodec<UiEvent> {
    using Calls = FieldCodec<std::vector<PersistentCall>>;
    static bool read(UiEvent& v, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_null()) return v.calls.clear(), true;
        return Calls::read(v.calls, j, ctx);
    }
    static std::string print(const UiEvent& v) { return Calls::print(v.calls); }
    static void copy(UiEvent& dst, const UiEvent& src, const CloneMap& map) { Calls::copy(dst.calls, src.calls, map); }
};

namespace {

template <class T>
void graphic_fields(TypeBuilder<T>& b) {
    b.field(CW_MEMBER(Graphic, color))
        .field(CW_MEMBER(Graphic, size))
        .field(CW_MEMBER(Graphic, raycastTarget));
}

template <class T>
void selectable_fields(TypeBuilder<T>& b) {
    b.field(CW_MEMBER(Selectable, interactable))
        .field(CW_MEMBER(Selectable, selectOnUp))
        .field(CW_MEMBER(Selectable, selectOnDown));
    graphic_fields(b);
}

} // namespace

void register_ui(TypeRegistry& registry) {
    registry.component<Canvas>("Canvas")
        .field(CW_MEMBER(Canvas, renderMode))
        .field(CW_MEMBER(Canvas, sortingOrder));

    auto text = registry.component<Text>("Text");
    text.field(CW_MEMBER(Text, text))
        .field(CW_MEMBER(Text, font))
        .field(CW_MEMBER(Text, fontStyle))
        .field(CW_MEMBER(Text, fontSize))
        .field(CW_MEMBER(Text, alignment));
    graphic_fields(text);

    auto image = registry.component<Image>("Image");
    image.property<float>(
            "fillAmount", [](const Image& i) { return i.fill_amount(); },
            [](Image& i, float amount) { i.set_fill_amount(amount); })
        .field(CW_MEMBER(Image, fillMethod))
        .field(CW_MEMBER(Image, fillOrigin))
        .field(CW_MEMBER(Image, fillClockwise))
        .field(CW_MEMBER(Image, type))
        // In a scene entry "type" names the component, so scenes set the image type as
        // "imageType"; "type" is the name the field prints under.
        .field("imageType", &Image::type)
        .field(CW_MEMBER(Image, sprite));
    graphic_fields(image);

    auto button = registry.component<Button>("Button");
    button.field(CW_MEMBER(Button, onClick));
    selectable_fields(button);

    auto field = registry.component<InputField>("InputField");
    field.property<std::string>(
            "text", [](const InputField& f) { return f.text; },
            [](InputField& f, const std::string& value) { f.set_text(value); })
        .field(CW_MEMBER(InputField, characterLimit))
        .field(CW_MEMBER(InputField, contentType))
        // A password field prints what the screen shows, a dot per character, so that neither a
        // script's print nor the inspector ever shows a typed code; a message the game put there
        // (the wrong-code notice) prints as text.
        .print_as("text", [](const InputField& f) { return f.display_text(); });
    selectable_fields(field);

    // The value keeps within min..max (rounded for whole numbers): it is set after the bounds,
    // and switching to whole numbers rounds it.
    auto slider = registry.component<Slider>("Slider");
    slider.field(CW_MEMBER(Slider, minValue))
        .field(CW_MEMBER(Slider, maxValue))
        .property<bool>(
            "wholeNumbers", [](const Slider& s) { return s.wholeNumbers; },
            [](Slider& s, bool whole) {
                s.wholeNumbers = whole;
                s.set_value(s.value);
            })
        .property<float>(
            "value", [](const Slider& s) { return s.value; }, [](Slider& s, float v) { s.set_value(v); });
    selectable_fields(slider);

    registry.component<EventTrigger>("EventTrigger")
        .field(CW_MEMBER(EventTrigger, pointerEnter))
        .field(CW_MEMBER(EventTrigger, pointerExit))
        .field(CW_MEMBER(EventTrigger, pointerDown))
        .field(CW_MEMBER(EventTrigger, pointerUp))
        .field(CW_MEMBER(EventTrigger, pointerClick));
}

} // namespace cw
