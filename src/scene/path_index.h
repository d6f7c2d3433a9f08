// Object paths ("/A/B") looked up while a scene's fields are read: the answers of
// World::find_path, without its searches along every list of children, for a hierarchy that does
// not change meanwhile (nothing runs between building a scene's objects and reading its fields).
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace cw {

class World;
class GameObject;

class PathIndex {
public:
    explicit PathIndex(World& world) : world_(world) {}
    // World::find_path(path) as it stands now.
    GameObject* find(std::string_view path);

private:
    struct Key {
        const GameObject* parent; // nullptr: the roots
        std::string_view name;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::string_view>()(k.name) ^ (std::hash<const void*>()(k.parent) * 31);
        }
    };
    // The first child of that name, as find_child answers; made for a parent when it is first met.
    GameObject* child(const GameObject& parent, std::string_view name);
    void index_roots();

    World& world_;
    std::unordered_map<Key, GameObject*, KeyHash> first_;
    std::unordered_set<const GameObject*> indexed_;
    std::unordered_set<std::string_view> shared_root_names_; // roots whose name another root has
    bool roots_indexed_ = false;
};

} // namespace cw
