// Handles: references to engine-owned things (objects, components, assets) that read as empty
// once their target is destroyed. Nothing keeps a raw pointer across frames; it keeps a Handle.
//
// Every target holds a life slot: a cell in one table shared by all worlds, with a generation.
// A handle is a value (the target's address, the slot's index and the generation it had when the
// target was made): copying one copies 16 bytes, and making a target allocates nothing for its
// handles. The target's death advances its slot's generation, so every handle to it,
// copies included, reads empty from then on; the slot then goes to a later target, which has the
// new generation and is never reached through an old handle.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace cw {

namespace life_slots {

// The table: pages of cells that never move or go (a handle may read its cell at any time), made
// as the number of live targets grows. Slot s is cell s % kPageSize of page s / kPageSize.
inline constexpr std::uint32_t kPageBits = 14;
inline constexpr std::uint32_t kPageSize = 1u << kPageBits;
inline constexpr std::uint32_t kPages = 1u << (32 - kPageBits);

struct Cell {
    std::atomic<std::uint32_t> generation{0};
};
extern std::atomic<Cell*> pages[kPages];

inline std::uint32_t generation(std::uint32_t slot) {
    return pages[slot >> kPageBits].load(std::memory_order_acquire)[slot & (kPageSize - 1)].generation.load(
        std::memory_order_relaxed);
}

struct Id {
    std::uint32_t slot;
    std::uint32_t generation;
};
// A slot for a new target: the one freed last, else one never used.
Id acquire();
// The target is gone: its handles read empty, and the slot is free for a later target.
void release(std::uint32_t slot);

} // namespace life_slots

// Base of everything a handle may point to.
class Lifetime {
public:
    Lifetime() : id_(life_slots::acquire()) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    ~Lifetime() { mark_dead(); }

    bool alive() const { return alive_; }
    std::uint32_t life_slot() const { return id_.slot; }
    std::uint32_t life_generation() const { return id_.generation; }

protected:
    // Handles read empty from now on; the memory may still be in use until it is freed.
    void mark_dead() {
        if (!alive_) return;
        alive_ = false;
        life_slots::release(id_.slot);
    }

private:
    life_slots::Id id_;
    bool alive_ = true;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) {
        if (!target) return;
        ptr_ = target;
        slot_ = target->life_slot();
        generation_ = target->life_generation();
    }
    // A handle to a base: empty when `other` reads empty.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) {
        U* target = other.get();
        if (!target) return;
        ptr_ = target;
        slot_ = other.slot_;
        generation_ = other.generation_;
    }

    T* get() const { return ptr_ && life_slots::generation(slot_) == generation_ ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // True when the handle was set once, whether or not its target still lives.
    bool was_set() const { return ptr_ != nullptr; }
    void reset() { *this = Handle(); }

    friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
    friend bool operator==(const Handle& a, const T* b) { return a.get() == b; }

private:
    template <class>
    friend class Handle;

    T* ptr_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

} // namespace cw
