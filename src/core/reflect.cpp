/*
 * Keeps one record per registered type name and answers look-ups by name or by C++ type. by_name_
 * owns the records, while by_type_ only points at them. add returns a reference for the caller to
 * fill in, and field, operation and print_field search the filled record.
 */
#include "core/reflect.h"

#include "core/component.h"
#include "core/log.h"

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

std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> out;
    out.reserve(by_name_.size());
    for (const auto& [name, info] : by_name_) out.push_back(info.get());
    return out;
}

// A class added under a second name gets a second record, but emplace leaves an existing by_type_
// entry alone, so the look-up by type still gives the first.
TypeInfo& TypeRegistry::add(std::string name, std::type_index type) {
    auto it = by_name_.find(name);
    if (it != by_name_.end()) {
        if (it->second->cpp_type == type) return *it->second;
        // Two classes under one name would share fields and factories: the first one keeps the
        // name, and the second registration writes into a record that nothing looks up.
        log::error("The type name \"" + name + "\" is already registered for another class; the second registration is refused");
        refused_.push_back(std::make_unique<TypeInfo>());
        refused_.back()->name = std::move(name);
        refused_.back()->cpp_type = type;
        return *refused_.back();
    }
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->cpp_type = type;
    // Taken before the move below empties info. The record itself stays put on the heap, so this
    // pointer and the returned reference survive later additions.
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
    // Answered before the fields are searched, so a registered field of this name is not printed
    // from here.
    if (field_name == "enabled") {
        if (found) *found = true;
        return c.enabled() ? "True" : "False";
    }
    if (const FieldInfo* f = type.field(field_name)) {
        if (found) *found = true;
        return f->print(static_cast<const void*>(&c));
    }
    // Calling an empty std::function would throw, hence the test. found tells a value that prints
    // as an empty string from no value at all.
    std::optional<std::string> named = type.print_named_value ? type.print_named_value(c, field_name) : std::nullopt;
    if (found) *found = named.has_value();
    return named.value_or(std::string());
}

} // namespace cw
