// Events: ordered listener lists. Raising calls the listeners in the order they were added.
// A listener added while the event is being raised is first called by the next raise; a listener
// removed while it is being raised is still called in that raise if it was present when the
// raise began (every listener present at the start of a raise is called once).
#pragma once

#include <cstdint>
#include <functional>
#include <deque>

namespace cw {

using ListenerId = std::uint64_t;

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    // Returns an id for remove(). `owner` (optional) lets remove_owner() drop all of one owner's.
    ListenerId add(Fn fn, const void* owner = nullptr) {
        ListenerId id = ++next_id_;
        listeners_.push_back({id, owner, std::move(fn), false});
        return id;
    }

    void remove(ListenerId id) {
        for (auto& l : listeners_)
            if (l.id == id) l.removed = true;
        compact();
    }
    void remove_owner(const void* owner) {
        for (auto& l : listeners_)
            if (owner && l.owner == owner) l.removed = true;
        compact();
    }
    void clear() {
        for (auto& l : listeners_) l.removed = true;
        compact();
    }

    void raise(Args... args) {
        ++depth_;
        const size_t count = listeners_.size();
        for (size_t i = 0; i < count; ++i) {
            // A deque keeps elements in place when listeners are added during the raise, and
            // removed ones are only erased once no raise is running.
            listeners_[i].fn(args...);
        }
        --depth_;
        compact();
    }

    size_t listener_count() const {
        size_t n = 0;
        for (auto& l : listeners_) n += l.removed ? 0 : 1;
        return n;
    }
    bool empty() const { return listener_count() == 0; }

private:
    struct Listener {
        ListenerId id;
        const void* owner;
        Fn fn;
        bool removed;
    };

    void compact() {
        if (depth_ > 0) return;
        std::erase_if(listeners_, [](const Listener& l) { return l.removed; });
    }

    std::deque<Listener> listeners_;
    ListenerId next_id_ = 0;
    int depth_ = 0;
};

} // namespace cw
