// The registry of component and data-asset types with reflected fields and operations. Scene
// files set fields by name, the headless runner prints them, and a copied template copies them.
// Each subsystem registers its types in one explicit register_*() call; see reflect_build.h.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/handle.h"
#include "core/json_path.h"

namespace cw {

class Component;
class GameObject;
class World;
class Asset;
class InputAction;

// What a field reader may ask of the scene or asset loader. Errors name file, object and field.
class LoadContext {
public:
    explicit LoadContext(World& world) : world_(world) {}
    virtual ~LoadContext() = default;
    World& world() const { return world_; }

    // A scene object by path "/A/B"; nullptr if there is none (the caller reports).
    virtual GameObject* resolve_object(std::string_view path) = 0;
    // Reports an error about the field being read.
    virtual void error(std::string_view message) = 0;
    // The field being read ("onClick[1].object"), for error messages.
    JsonPath field_path;

private:
    World& world_;
};

// Remaps references when a template is copied: a reference into the copied subtree points at
// the copy, any other reference stays.
struct CloneMap {
    std::unordered_map<const GameObject*, GameObject*> objects;
    std::unordered_map<const Component*, Component*> components;
    GameObject* map(GameObject* o) const {
        auto it = objects.find(o);
        return it == objects.end() ? o : it->second;
    }
    Component* map(Component* c) const {
        auto it = components.find(c);
        return it == components.end() ? c : it->second;
    }
};

struct FieldInfo {
    std::string name;
    // Reads a scene value into the field; false (after reporting) when it does not fit.
    std::function<bool(void* target, const nlohmann::json& value, LoadContext& ctx)> read;
    // The value in the log's formats.
    std::function<std::string(const void* target)> print;
    std::function<void(void* dst, const void* src, const CloneMap& map)> copy;
};

struct TypeInfo {
    std::string name;
    std::type_index cpp_type = typeid(void);
    bool is_asset = false;
    std::function<std::unique_ptr<Component>()> make_component;
    std::function<std::unique_ptr<Asset>()> make_asset;
    std::function<bool(const Component&)> is_instance;
    std::vector<FieldInfo> fields;
    std::vector<std::pair<std::string, std::function<void(Component&)>>> operations;
    // Values a component holds by name beside its fields (an animator's bool parameters): the
    // printed value, or nothing when the component has no value of that name.
    std::function<std::optional<std::string>(const Component&, std::string_view name)> print_named_value;

    const FieldInfo* field(std::string_view field_name) const;
    const std::function<void(Component&)>* operation(std::string_view op_name) const;
};

template <class T>
class TypeBuilder;

class TypeRegistry {
public:
    // The registry the game uses; subsystems add their types with register_*() calls.
    static TypeRegistry& shared();

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    // Adds a type or returns the one of that name (registering the same class again is
    // harmless). A name already taken by another class is refused with an error line: the
    // returned record is kept apart and never found.
    TypeInfo& add(std::string name, std::type_index type);
    size_t size() const { return by_name_.size(); }
    // Every registered type in name order (for tools that walk them all: the scene fuzzer).
    std::vector<const TypeInfo*> all() const;
    // Registrations refused because their name belonged to another class.
    size_t refused_count() const { return refused_.size(); }

    template <class T>
    TypeBuilder<T> component(std::string name);
    template <class T>
    TypeBuilder<T> asset(std::string name);

private:
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> by_name_;
    std::unordered_map<std::type_index, TypeInfo*> by_type_;
    std::vector<std::unique_ptr<TypeInfo>> refused_;
};

// Prints the field `field_name` of a component ("True", "(1, 2, 3)", "/Path", "null"), or a value
// it holds by that name; `found` tells whether there was either.
std::string print_field(const TypeInfo& type, const Component& c, std::string_view field_name, bool* found);

} // namespace cw
