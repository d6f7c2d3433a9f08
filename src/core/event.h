// Events: ordered listener lists. Raising calls the listeners in the order they were added.
// A listener added while the event is being raised is first called by the next raise; a listener
// removed while it is being raised is still called in that raise if it was present when the
// raise began (every listener present at the start of a raise is called once).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <deque>

namespace cw {

using ListenerId = std::uint64_t;

namespace detail {
// Listeners held by every event of the process (a removed one counts until it is erased).
inline std::atomic<std::int64_t> event_listeners_held{0};
} // namespace detail

// The listeners that all events hold now: a cheap figure for spotting listeners that pile up.
inline std::int64_t event_listeners_held() {
    return detail::event_listeners_held.load(std::memory_order_relaxed);
}

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    Event() = default;
    // Copies and the destructor keep the process-wide count right.
    Event(const Event& other) : listeners_(other.listeners_), next_id_(other.next_id_) {
        held(static_cast<std::int64_t>(listeners_.size()));
    }
    Event& operator=(const Event& other) {
        if (this != &other) {
            held(-static_cast<std::int64_t>(listeners_.size()));
            listeners_ = other.listeners_;
            next_id_ = other.next_id_;
            held(static_cast<std::int64_t>(listeners_.size()));
        }
        return *this;
    }
    // A move hands the listeners over; the count changes only by what the move left behind.
    Event(Event&& other) : next_id_(other.next_id_) {
        const auto before = static_cast<std::int64_t>(other.listeners_.size());
        listeners_ = std::move(other.listeners_);
        held(static_cast<std::int64_t>(listeners_.size() + other.listeners_.size()) - before);
    }
    Event& operator=(Event&& other) {
        if (this != &other) {
            const auto before = static_cast<std::int64_t>(listeners_.size() + other.listeners_.size());
            listeners_ = std::move(other.listeners_);
            next_id_ = other.next_id_;
            held(static_cast<std::int64_t>(listeners_.size() + other.listeners_.size()) - before);
        }
        return *this;
    }
    ~Event() { held(-static_cast<std::int64_t>(listeners_.size())); }

    // Returns an id for remove(). `owner` (optional) lets remove_owner() drop all of one owner's.
    ListenerId add(Fn fn, const void* owner = nullptr) {
        ListenerId id = ++next_id_;
        listeners_.push_back({id, owner, std::move(fn), false});
        held(1);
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
        held(-static_cast<std::int64_t>(std::erase_if(listeners_, [](const Listener& l) { return l.removed; })));
    }
    static void held(std::int64_t change) {
        detail::event_listeners_held.fetch_add(change, std::memory_order_relaxed);
    }

    std::deque<Listener> listeners_;
    ListenerId next_id_ = 0;
    int depth_ = 0;
};

} // namespace cw
