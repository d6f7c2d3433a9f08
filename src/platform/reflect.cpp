/*
 * Keeps a table of types that can be looked up by name or by C++ type, and reads a component's
 * fields through it as text. add() files one TypeInfo under both keys, the find() overloads return
 * it or null, and print_field() uses its field list.
 */
#include "platform/reflect.h"

#include "platform/component.h"

namespace cw {

TypeRegistry& TypeRegistry::shared() {
    static TypeRegistry registry;
    return registry;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}

TypeInfo& TypeRegistry::add(std::string name, std::type_index type) {
    auto it = by_name_.find(name);
    // A name already registered returns its existing entry unchanged; the type passed in is then
    // ignored.
    if (it != by_name_.end()) return *it->second;
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->cpp_type = type;
    // The name map will own the entry and the type map only points at it, so the address is taken
    // before the move.
    TypeInfo* raw = info.get();
    by_name_.emplace(std::move(name), std::move(info));
    by_type_.emplace(type, raw);
    return *raw;
}

const FieldInfo* TypeInfo::field(std::string_view field_name) const {
    for (const FieldInfo& f : fields)
        if (f.name == field_name) return &f;
    return nullptr;
}

const std::function<void(Component&)>* TypeInfo::operation(std::string_view op_name) const {
    for (auto& [name, fn] : operations)
        if (name == op_name) return &fn;
    return nullptr;
}

std::string print_field(const TypeInfo& type, const Component& c, std::string_view field_name, bool* found) {
    // Answered from the component itself, ahead of the type's field list.
    if (field_name == "enabled") {
        if (found) *found = true;
        return c.enabled() ? "True" : "False";
    }
    const FieldInfo* f = type.field(field_name);
    if (found) *found = f != nullptr;
    if (!f) return {};
    return f->print(static_cast<const void*>(&c));
}

} // namespace cw
