// Change marks on world poses, for whoever keeps something in step with where objects are (the
// physics keeps its colliders there). A TransformWatch on an object goes on its TransformChanges
// list when the object's world pose changes: the object or one of its parents moved, turned, was
// rescaled or was put under another parent. It goes there once however often the pose changes,
// until the list is taken, and taking the list visits only those watches: a watcher that nothing
// moved for pays nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/game_object.h"

namespace cw {

class TransformChanges;

class TransformWatch {
public:
    TransformWatch() = default;
    ~TransformWatch() { unwatch(); }
    TransformWatch(const TransformWatch&) = delete;
    TransformWatch& operator=(const TransformWatch&) = delete;

    // Watches `object` from now on (and no longer the object before); `key` is the watcher's own
    // name for the watch, handed back with it.
    void watch(GameObject& object, TransformChanges& changes, std::uint32_t key);
    void unwatch();
    // The object watched; nullptr when not watching or when the object is gone.
    GameObject* object() const { return object_; }
    std::uint32_t key() const { return key_; }

private:
    friend class GameObject;
    friend class TransformChanges;
    static constexpr std::uint32_t kNotListed = 0xffffffffu;

    void report(); // the object's pose changed: onto the list, unless already there
    void unlist();
    void object_gone();

    GameObject* object_ = nullptr;
    TransformChanges* changes_ = nullptr;
    TransformWatch* next_ = nullptr; // the object's next watch
    std::uint32_t key_ = 0;
    std::uint32_t listed_at_ = kNotListed; // index on the list
};

// The watches whose objects' poses changed. It outlives its watches.
class TransformChanges {
public:
    TransformChanges() = default;
    ~TransformChanges();
    TransformChanges(const TransformChanges&) = delete;
    TransformChanges& operator=(const TransformChanges&) = delete;

    bool empty() const { return listed_.empty(); }

    // Calls f(watch) once for every watch listed since the last take and empties the list. The
    // object's world pose is up to date when f sees it. A change that f makes lists its watch for
    // the next take.
    template <class F>
    void take(F&& f) {
        const std::size_t n = listed_.size();
        for (std::size_t i = 0; i < n; ++i) {
            TransformWatch* w = listed_[i];
            if (!w) continue; // unwatched meanwhile
            listed_[i] = nullptr;
            w->listed_at_ = TransformWatch::kNotListed;
            // A watched object must not stay all stale once its change is taken: the next change
            // would stop at it and go unreported (see GameObject::mark_stale).
            (void)w->object_->position();
            f(*w);
        }
        if (listed_.size() == n) listed_.clear();
        else keep_from(n);
    }

private:
    friend class TransformWatch;
    void keep_from(std::size_t n); // drops the first n entries, keeping those listed during a take

    std::vector<TransformWatch*> listed_;
};

} // namespace cw
