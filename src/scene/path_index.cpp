/*
 * Answers object paths from a hash table keyed by parent and name, filled on demand: the roots at
 * the first look-up, an object's children when a path first passes through it. Keys view the names
 * without copying them, so objects must be neither renamed nor destroyed while the index is in
 * use.
 */
#include "scene/path_index.h"

#include "core/game_object.h"
#include "core/world.h"

namespace cw {

void PathIndex::index_roots() {
    roots_indexed_ = true;
    // try_emplace keeps the first root of a name; a later one only marks the name as shared.
    for (GameObject* r : world_.roots())
        if (!first_.try_emplace(Key{nullptr, r->name()}, r).second) shared_root_names_.insert(r->name());
}

GameObject* PathIndex::child(const GameObject& parent, std::string_view name) {
    if (indexed_.insert(&parent).second)
        for (GameObject* c : parent.children()) first_.try_emplace(Key{&parent, c->name()}, c);
    auto it = first_.find(Key{&parent, name});
    return it == first_.end() ? nullptr : it->second;
}

GameObject* PathIndex::find(std::string_view path) {
    if (path.empty() || path[0] != '/') return nullptr;
    if (!roots_indexed_) index_roots();
    std::string_view rest = path.substr(1);
    const size_t slash = rest.find('/');
    const std::string_view first = rest.substr(0, slash);
    // Among roots of one name the world tries each in turn.
    if (shared_root_names_.contains(first)) return world_.find_path(path);
    auto root = first_.find(Key{nullptr, first});
    if (root == first_.end()) return nullptr;
    GameObject* at = root->second;
    // "/A/B" leaves "B" here; "/A" and "/A/" leave nothing, and the answer is the root itself.
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    // As GameObject::find_descendant: one part after the other, the first child of each name.
    while (!rest.empty() && at) {
        const size_t next = rest.find('/');
        at = child(*at, rest.substr(0, next));
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    }
    return at;
}

} // namespace cw
