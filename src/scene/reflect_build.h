// Registration of types with reflected fields; included by the register_*() files only (it
// brings in the JSON library).
//
//   registry.component<LoadOnEnter>("LoadOnEnter")
//       .field("inputText", &LoadOnEnter::inputText)
//       .operation("HauptmenuLoader", &LoadMainMenuPW::HauptmenuLoader);
//
// A field's C++ type says how a scene value reads (see FieldCodec below).
#pragma once

#include <cstdint>
#include <limits>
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
    template <class F>
    RecordFields& field(std::string name, F T::*member);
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

template <class Owner, class F>
FieldInfo make_field(std::string name, F Owner::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.read = [member](void* target, const nlohmann::json& j, LoadContext& ctx) {
        return FieldCodec<F>::read(static_cast<Owner*>(target)->*member, j, ctx);
    };
    f.print = [member](const void* target) { return FieldCodec<F>::print(static_cast<const Owner*>(target)->*member); };
    f.copy = [member](void* dst, const void* src, const CloneMap& map) {
        FieldCodec<F>::copy(static_cast<Owner*>(dst)->*member, static_cast<const Owner*>(src)->*member, map);
    };
    return f;
}

template <class T>
template <class F>
RecordFields<T>& RecordFields<T>::field(std::string name, F T::*member) {
    fields.push_back(make_field<T, F>(std::move(name), member));
    return *this;
}

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // A field declared on T or on one of its bases.
    template <class Owner, class F>
    TypeBuilder& field(std::string name, F Owner::*member) {
        static_assert(std::is_base_of_v<Owner, T>);
        if (!info_.field(name)) {
            FieldInfo f = make_field<Owner, F>(name, member);
            // Fields are reached through the registered type; adjust for a base-class member.
            auto read = f.read;
            auto print = f.print;
            auto copy = f.copy;
            f.read = [read](void* t, const nlohmann::json& j, LoadContext& c) {
                return read(static_cast<Owner*>(as_t(t)), j, c);
            };
            f.print = [print](const void* t) { return print(static_cast<const Owner*>(as_t(t))); };
            f.copy = [copy](void* d, const void* s, const CloneMap& m) {
                copy(static_cast<Owner*>(as_t(d)), static_cast<const Owner*>(as_t(s)), m);
            };
            info_.fields.push_back(std::move(f));
        }
        return *this;
    }
    // A field read and printed by functions of its own (value forms that report through the
    // context, such as clips).
    template <class F, class Owner>
    TypeBuilder& field_with(std::string name, F Owner::*member, bool (*read)(F&, const nlohmann::json&, LoadContext&),
                            std::string (*print)(const F&)) {
        static_assert(std::is_base_of_v<Owner, T>);
        if (info_.field(name)) return *this;
        FieldInfo f;
        f.name = std::move(name);
        f.read = [member, read](void* t, const nlohmann::json& j, LoadContext& c) { return read(as_t(t)->*member, j, c); };
        f.print = [member, print](const void* t) { return print(as_t(t)->*member); };
        f.copy = [member](void* d, const void* s, const CloneMap&) { as_t(d)->*member = as_t(s)->*member; };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    // Replaces how a registered field prints (a secret prints masked); reading and copying stay.
    TypeBuilder& print_as(std::string_view name, std::string (*print)(const T&)) {
        for (FieldInfo& f : info_.fields)
            if (f.name == name) f.print = [print](const void* t) { return print(*as_t(t)); };
        return *this;
    }
    // A field whose setter keeps an invariant (a fill amount clamped to 0..1).
    template <class F, class Get, class Set>
    TypeBuilder& property(std::string name, Get get, Set set) {
        if (info_.field(name)) return *this;
        FieldInfo f;
        f.name = std::move(name);
        f.read = [set](void* t, const nlohmann::json& j, LoadContext& ctx) {
            F value{};
            if (!FieldCodec<F>::read(value, j, ctx)) return false;
            set(*as_t(t), value);
            return true;
        };
        f.print = [get](const void* t) { return FieldCodec<F>::print(get(*as_t(t))); };
        f.copy = [get, set](void* d, const void* s, const CloneMap&) { set(*as_t(d), get(*as_t(s))); };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    template <class Owner>
    TypeBuilder& operation(std::string name, void (Owner::*op)()) {
        static_assert(std::is_base_of_v<Owner, T>);
        if (!info_.operation(name))
            info_.operations.push_back({std::move(name), [op](Component& c) { (static_cast<T&>(c).*op)(); }});
        return *this;
    }
    TypeInfo& info() { return info_; }

private:
    static T* as_t(void* p) { return static_cast<T*>(static_cast<typename Base<T>::type*>(p)); }
    static const T* as_t(const void* p) { return static_cast<const T*>(static_cast<const typename Base<T>::type*>(p)); }
    template <class U>
    struct Base {
        using type = std::conditional_t<std::is_base_of_v<Component, U>, Component,
                                        std::conditional_t<std::is_base_of_v<Asset, U>, Asset, U>>;
    };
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
