// Registration of types with reflected fields; included by the register_*() files only (it
// brings in the JSON library).
//
//   registry.component<Light>("Light")
//       .field(CW_MEMBER(Light, color))    // the scene field "color" is Light::color
//       .field("lightType", &Light::type); // a scene name of its own ("type" names the component)
//   registry.component<LoadMainMenuPW>("LoadMainMenuPW")
//       .operation(CW_MEMBER(LoadMainMenuPW, HauptmenuLoader));
//
// CW_MEMBER(Type, member) names a member once: the scene field or operation is called as the
// member is. Type may be a base class of the registered type (CW_MEMBER(Graphic, color) on a
// Text). Write the name and the member apart only where the scene name is another.
//
// A field's C++ type says how a scene value reads, prints and copies (see FieldCodec below);
// field_with and property give a field functions of its own. All of them reach the object
// through FieldAdapter.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "core/component.h"
#include "core/game_object.h"
#include "core/log.h"
#include "core/reflect.h"
#include "core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_actions.h"
#include "scene/assets.h"

namespace cw {

// A member with its scene name: what CW_MEMBER makes.
template <class Owner, class M>
struct NamedMember {
    const char* name;
    M Owner::*member;
};
template <class Owner, class M>
constexpr NamedMember<Owner, M> named_member(const char* name, M Owner::*member) {
    return {name, member};
}
#define CW_MEMBER(Type, member) ::cw::named_member(#member, &Type::member)

template <class T>
struct FieldCodec; // read(T&, json, ctx) -> bool; print(const T&) -> string; copy(T&, const T&, map)

// Enums read and print by name: specialise EnumNames<E> with a list of {value, "Name"}.
template <class E>
struct EnumNames;

template <class T, class = void>
struct has_enum_names : std::false_type {};
template <class T>
struct has_enum_names<T, std::void_t<decltype(EnumNames<T>::names)>> : std::true_type {};

// Nested records: a struct with `static void describe(RecordFields<T>&)`.
template <class T>
class RecordFields {
public:
    template <class Owner, class F>
    RecordFields& field(std::string name, F Owner::*member);
    template <class Owner, class F>
    RecordFields& field(NamedMember<Owner, F> m) {
        return field(std::string(m.name), m.member);
    }
    std::vector<FieldInfo> fields;
};

template <class T, class = void>
struct is_record : std::false_type {};
template <class T>
struct is_record<T, std::void_t<decltype(T::describe(std::declval<RecordFields<T>&>()))>> : std::true_type {};

template <class T>
const std::vector<FieldInfo>& record_fields() {
    static const std::vector<FieldInfo> fields = [] {
        RecordFields<T> r;
        T::describe(r);
        return r.fields;
    }();
    return fields;
}

template <class T>
struct PlainCodec {
    static void copy(T& dst, const T& src, const CloneMap&) { dst = src; }
};

template <>
struct FieldCodec<bool> : PlainCodec<bool> {
    static bool read(bool& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_boolean()) return ctx.error("expected true or false"), false;
        v = j.get<bool>();
        return true;
    }
    static std::string print(const bool& v) { return format_bool(v); }
};

// Whether the whole number `j` fits N. The parser keeps numbers from 0 up as unsigned and those
// below as signed 64-bit values: each is compared as what it is (read as signed, 2^64 - 1 was -1).
template <class N>
bool whole_number_fits(const nlohmann::json& j) {
    if (j.is_number_unsigned()) return j.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<N>::max());
    const std::int64_t x = j.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<N>) return x >= 0 && static_cast<std::uint64_t>(x) <= std::numeric_limits<N>::max();
    else return x >= std::numeric_limits<N>::min() && x <= std::numeric_limits<N>::max();
}

template <class N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>)
struct FieldCodec<N> : PlainCodec<N> {
    static bool read(N& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_number()) return ctx.error("expected a number"), false;
        if constexpr (std::is_integral_v<N>) {
            if (!j.is_number_integer()) return ctx.error("expected a whole number"), false;
            if (!whole_number_fits<N>(j)) {
                return ctx.error("expected a whole number from " + std::to_string(std::numeric_limits<N>::min()) +
                                 " to " + std::to_string(std::numeric_limits<N>::max())),
                       false;
            }
            v = j.is_number_unsigned() ? static_cast<N>(j.get<std::uint64_t>()) : static_cast<N>(j.get<std::int64_t>());
        } else {
            v = j.get<N>();
        }
        return true;
    }
    static std::string print(const N& v) {
        if constexpr (std::is_floating_point_v<N>)
            return std::is_same_v<N, float> ? format_float(static_cast<float>(v)) : format_number(v);
        else
            return std::to_string(v);
    }
};

template <>
struct FieldCodec<std::string> : PlainCodec<std::string> {
    static bool read(std::string& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_string()) return ctx.error("expected a string"), false;
        v = j.get<std::string>();
        return true;
    }
    static std::string print(const std::string& v) { return v; }
};

namespace detail {
inline bool read_floats(const nlohmann::json& j, float* out, size_t n, LoadContext& ctx, const char* form) {
    if (!j.is_array() || j.size() != n) return ctx.error(std::string("expected ") + form), false;
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return ctx.error(std::string("expected ") + form), false;
        out[i] = j[i].get<float>();
    }
    return true;
}
} // namespace detail

template <>
struct FieldCodec<glm::vec2> : PlainCodec<glm::vec2> {
    static bool read(glm::vec2& v, const nlohmann::json& j, LoadContext& ctx) {
        return detail::read_floats(j, &v.x, 2, ctx, "[x, y]");
    }
    static std::string print(const glm::vec2& v) { return "(" + format_float(v.x) + ", " + format_float(v.y) + ")"; }
};
template <>
struct FieldCodec<glm::vec3> : PlainCodec<glm::vec3> {
    static bool read(glm::vec3& v, const nlohmann::json& j, LoadContext& ctx) {
        return detail::read_floats(j, &v.x, 3, ctx, "[x, y, z]");
    }
    static std::string print(const glm::vec3& v) { return format_vec3(v); }
};
template <>
struct FieldCodec<glm::vec4> : PlainCodec<glm::vec4> {
    static bool read(glm::vec4& v, const nlohmann::json& j, LoadContext& ctx) {
        return detail::read_floats(j, &v.x, 4, ctx, "[r, g, b, a]");
    }
    static std::string print(const glm::vec4& v) { return format_vec4(v); }
};
// Rotations read as Euler degrees [x, y, z], as an object's `rotation` in a scene file does, and
// print the same way, "(x, y, z)" with each angle in 0..360, so a printed value reads back.
template <>
struct FieldCodec<glm::quat> : PlainCodec<glm::quat> {
    static bool read(glm::quat& v, const nlohmann::json& j, LoadContext& ctx) {
        glm::vec3 e;
        if (!detail::read_floats(j, &e.x, 3, ctx, "[x, y, z] in degrees")) return false;
        v = quat_from_euler(e);
        return true;
    }
    static std::string print(const glm::quat& q) { return format_vec3(euler_from_quat(q)); }
};

template <>
struct FieldCodec<Key> : PlainCodec<Key> {
    static bool read(Key& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_string()) return ctx.error("expected a key name"), false;
        auto k = key_from_name(j.get<std::string>());
        if (!k) return ctx.error("unknown key \"" + j.get<std::string>() + "\""), false;
        v = *k;
        return true;
    }
    static std::string print(const Key& v) { return std::string(key_name(v)); }
};

template <>
struct FieldCodec<InputActionRef> : PlainCodec<InputActionRef> {
    static bool read(InputActionRef& v, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_null()) return v = {}, true;
        if (!j.is_string()) return ctx.error("expected an input action name"), false;
        InputActionRef r{j.get<std::string>(), ctx.world().actions().find(j.get<std::string>())};
        if (!r.action) return ctx.error("no input action \"" + r.name + "\""), false;
        v = r;
        return true;
    }
    static std::string print(const InputActionRef& v) { return v.action ? v.name : "null"; }
};

template <class E>
    requires has_enum_names<E>::value
struct FieldCodec<E> : PlainCodec<E> {
    static bool read(E& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_string()) return ctx.error("expected a name"), false;
        for (auto& [value, name] : EnumNames<E>::names)
            if (j.get<std::string>() == name) return v = value, true;
        return ctx.error("unknown value \"" + j.get<std::string>() + "\""), false;
    }
    static std::string print(const E& v) {
        for (auto& [value, name] : EnumNames<E>::names)
            if (value == v) return name;
        return "?";
    }
};

// References: a path to an object, or to a component of the handle's type on that object, or a
// data asset's name.
template <class T>
struct FieldCodec<Handle<T>> {
    static bool read(Handle<T>& v, const nlohmann::json& j, LoadContext& ctx) {
        if (j.is_null()) return v = nullptr, true;
        if (!j.is_string()) return ctx.error("expected a path or null"), false;
        std::string s = j.get<std::string>();
        if constexpr (std::is_base_of_v<Asset, T>) {
            std::string error;
            Asset* a = ctx.world().assets().load(s, ctx.world().types().find(typeid(T)), &error);
            T* t = dynamic_cast<T*>(a);
            if (!t) return ctx.error(error.empty() ? "asset \"" + s + "\" has another type" : error), false;
            v = t;
            return true;
        } else {
            GameObject* o = ctx.resolve_object(s);
            if (!o) return ctx.error("no object at \"" + s + "\""), false;
            if constexpr (std::is_same_v<T, GameObject>) {
                v = o;
            } else {
                T* c = o->get_component<T>();
                if (!c) return ctx.error("no matching component on \"" + s + "\""), false;
                v = c;
            }
            return true;
        }
    }
    static std::string print(const Handle<T>& v) {
        T* t = v.get();
        if (!t) return "null";
        if constexpr (std::is_base_of_v<Asset, T>)
            return t->name();
        else if constexpr (std::is_same_v<T, GameObject>)
            return t->path();
        else
            return t->game_object().path();
    }
    static void copy(Handle<T>& dst, const Handle<T>& src, const CloneMap& map) {
        T* t = src.get();
        if constexpr (std::is_same_v<T, GameObject>)
            dst = map.map(t);
        else if constexpr (std::is_base_of_v<Component, T>)
            dst = t ? static_cast<T*>(map.map(static_cast<Component*>(t))) : nullptr;
        else
            dst = src;
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static bool read(std::vector<T>& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_array()) return ctx.error("expected a list"), false;
        std::vector<T> out;
        out.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            auto at = ctx.field_path.at(i);
            T item{};
            // A bad entry is reported and kept at its default, so later entries keep their index.
            FieldCodec<T>::read(item, j[i], ctx);
            out.push_back(std::move(item));
        }
        v = std::move(out);
        return true;
    }
    static std::string print(const std::vector<T>& v) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + FieldCodec<T>::print(v[i]);
        return s + "]";
    }
    static void copy(std::vector<T>& dst, const std::vector<T>& src, const CloneMap& map) {
        dst.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) FieldCodec<T>::copy(dst[i], src[i], map);
    }
};

// An object of NAME -> value, read entry by entry; a bad entry is reported under its name and
// left out. Printed as {name: value, ...} in name order.
template <class V>
struct FieldCodec<std::map<std::string, V, std::less<>>> {
    using Map = std::map<std::string, V, std::less<>>;
    static bool read(Map& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_object()) return ctx.error("expected an object of names and values"), false;
        Map out;
        bool ok = true;
        for (auto& [key, value] : j.items()) {
            auto at = ctx.field_path.at(key);
            V item{};
            if (FieldCodec<V>::read(item, value, ctx))
                out.emplace(key, std::move(item));
            else
                ok = false;
        }
        v = std::move(out);
        return ok;
    }
    static std::string print(const Map& v) {
        std::string s = "{";
        for (auto& [key, value] : v)
            s += (s.size() > 1 ? ", " : "") + key + ": " + FieldCodec<V>::print(value);
        return s + "}";
    }
    static void copy(Map& dst, const Map& src, const CloneMap& map) {
        dst.clear();
        for (auto& [key, value] : src) FieldCodec<V>::copy(dst[key], value, map);
    }
};

template <class T>
    requires is_record<T>::value
struct FieldCodec<T> {
    static bool read(T& v, const nlohmann::json& j, LoadContext& ctx) {
        if (!j.is_object()) return ctx.error("expected an object"), false;
        for (auto& [key, value] : j.items()) {
            auto at = ctx.field_path.at(key);
            const FieldInfo* f = nullptr;
            for (auto& fi : record_fields<T>())
                if (fi.name == key) f = &fi;
            if (!f)
                ctx.error("unknown field");
            else
                f->read(&v, value, ctx);
        }
        return true;
    }
    static std::string print(const T& v) {
        std::string s = "{";
        bool first = true;
        for (auto& f : record_fields<T>()) {
            s += (first ? "" : ", ") + f.name + ": " + f.print(&v);
            first = false;
        }
        return s + "}";
    }
    static void copy(T& dst, const T& src, const CloneMap& map) {
        for (auto& f : record_fields<T>()) f.copy(&dst, &src, map);
    }
};

// The one place a field's functions reach their object. The registry hands them the object as a
// `void*` to its base (a component as Component, a data asset as Asset, a nested record as
// itself); every form of field below is made here from functions on the registered type T, which
// reach a member declared on a base class of T as they would any other.
template <class T>
struct FieldAdapter {
    using Base = std::conditional_t<std::is_base_of_v<Component, T>, Component,
                                    std::conditional_t<std::is_base_of_v<Asset, T>, Asset, T>>;
    static T& target(void* p) { return *static_cast<T*>(static_cast<Base*>(p)); }
    static const T& target(const void* p) { return *static_cast<const T*>(static_cast<const Base*>(p)); }

    // read(T&, json, ctx) -> bool, print(const T&) -> string, copy(T&, const T&, map).
    template <class Read, class Print, class Copy>
    static FieldInfo make(std::string name, Read read, Print print, Copy copy) {
        FieldInfo f;
        f.name = std::move(name);
        f.read = [read](void* t, const nlohmann::json& j, LoadContext& ctx) {
            return read(target(t), j, ctx);
        };
        f.print = printer(std::move(print));
        f.copy = [copy](void* d, const void* s, const CloneMap& map) { copy(target(d), target(s), map); };
        return f;
    }
    template <class Print>
    static std::function<std::string(const void*)> printer(Print print) {
        return [print](const void* t) { return print(target(t)); };
    }

    // A member of T or of one of its bases, read, printed and copied as its type says.
    template <class Owner, class F>
    static FieldInfo member(std::string name, F Owner::*member) {
        static_assert(std::is_base_of_v<Owner, T>);
        return make(
            std::move(name),
            [member](T& t, const nlohmann::json& j, LoadContext& ctx) {
                return FieldCodec<F>::read(t.*member, j, ctx);
            },
            [member](const T& t) { return FieldCodec<F>::print(t.*member); },
            [member](T& d, const T& s, const CloneMap& map) {
                FieldCodec<F>::copy(d.*member, s.*member, map);
            });
    }
};

template <class T>
template <class Owner, class F>
RecordFields<T>& RecordFields<T>::field(std::string name, F Owner::*member) {
    fields.push_back(FieldAdapter<T>::member(std::move(name), member));
    return *this;
}

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // A field declared on T or on one of its bases. A name registered already is kept as it is.
    template <class Owner, class F>
    TypeBuilder& field(std::string name, F Owner::*member) {
        if (!info_.field(name)) info_.fields.push_back(FieldAdapter<T>::member(std::move(name), member));
        return *this;
    }
    template <class Owner, class F>
    TypeBuilder& field(NamedMember<Owner, F> m) {
        return field(std::string(m.name), m.member);
    }
    // A field read and printed by functions of its own (value forms that report through the
    // context, such as clips); copied as it is.
    template <class F, class Owner>
    TypeBuilder& field_with(std::string name, F Owner::*member,
                            std::type_identity_t<bool (*)(F&, const nlohmann::json&, LoadContext&)> read,
                            std::type_identity_t<std::string (*)(const F&)> print) {
        static_assert(std::is_base_of_v<Owner, T>);
        if (info_.field(name)) return *this;
        info_.fields.push_back(FieldAdapter<T>::make(
            std::move(name),
            [member, read](T& t, const nlohmann::json& j, LoadContext& ctx) {
                return read(t.*member, j, ctx);
            },
            [member, print](const T& t) { return print(t.*member); },
            [member](T& d, const T& s, const CloneMap&) { d.*member = s.*member; }));
        return *this;
    }
    template <class F, class Owner>
    TypeBuilder& field_with(NamedMember<Owner, F> m,
                            std::type_identity_t<bool (*)(F&, const nlohmann::json&, LoadContext&)> read,
                            std::type_identity_t<std::string (*)(const F&)> print) {
        return field_with(std::string(m.name), m.member, read, print);
    }
    // Replaces how a registered field prints (a secret prints masked); reading and copying stay.
    TypeBuilder& print_as(std::string_view name, std::string (*print)(const T&)) {
        for (FieldInfo& f : info_.fields)
            if (f.name == name) f.print = FieldAdapter<T>::printer(print);
        return *this;
    }
    // A field whose setter keeps an invariant (a fill amount clamped to 0..1).
    template <class F, class Get, class Set>
    TypeBuilder& property(std::string name, Get get, Set set) {
        if (info_.field(name)) return *this;
        info_.fields.push_back(FieldAdapter<T>::make(
            std::move(name),
            [set](T& t, const nlohmann::json& j, LoadContext& ctx) {
                F value{};
                if (!FieldCodec<F>::read(value, j, ctx)) return false;
                set(t, value);
                return true;
            },
            [get](const T& t) { return FieldCodec<F>::print(get(t)); },
            [get, set](T& d, const T& s, const CloneMap&) { set(d, get(s)); }));
        return *this;
    }
    template <class Owner>
    TypeBuilder& operation(std::string name, void (Owner::*op)()) {
        static_assert(std::is_base_of_v<Owner, T>);
        if (!info_.operation(name))
            info_.operations.push_back({std::move(name), [op](Component& c) { (static_cast<T&>(c).*op)(); }});
        return *this;
    }
    template <class Owner>
    TypeBuilder& operation(NamedMember<Owner, void()> m) {
        return operation(std::string(m.name), m.member);
    }
    TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
};

template <class T>
TypeBuilder<T> TypeRegistry::component(std::string name) {
    TypeInfo& info = add(std::move(name), typeid(T));
    info.make_component = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    info.is_instance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    return TypeBuilder<T>(info);
}

template <class T>
TypeBuilder<T> TypeRegistry::asset(std::string name) {
    TypeInfo& info = add(std::move(name), typeid(T));
    info.is_asset = true;
    info.make_asset = [] { return std::unique_ptr<Asset>(std::make_unique<T>()); };
    return TypeBuilder<T>(info);
}

} // namespace cw
