#include "core/handle.h"

#include <cstdlib>
#include <mutex>

namespace cw::life_slots {

std::atomic<Cell*> pages[kPages];

namespace {

// The free slots with their next generation, last freed on top: making a target reads no cell.
// Plain memory that is never given back, so that a target destroyed during the program's exit
// (a static world) still finds it; it grows to the most slots ever free at once, and from then on
// freeing allocates nothing.
struct FreeSlots {
    Id* ids = nullptr;
    std::size_t size = 0, capacity = 0;
};

std::mutex slots_mutex; // targets are made on any thread
FreeSlots free_slots;
std::uint64_t next_unused = 0; // slots are handed out from 0 up; a page is made with its first

// A slot whose generation has come to this is not handed out again: no generation repeats.
constexpr std::uint32_t kRetired = 0xffffffffu;

Cell& cell(std::uint32_t slot) {
    return pages[slot >> kPageBits].load(std::memory_order_relaxed)[slot & (kPageSize - 1)];
}

} // namespace

Id acquire() {
    std::lock_guard lock(slots_mutex);
    if (free_slots.size) return free_slots.ids[--free_slots.size];
    if (next_unused == std::uint64_t{kPages} * kPageSize) std::abort(); // 2^32 targets alive at once
    const auto slot = static_cast<std::uint32_t>(next_unused++);
    std::atomic<Cell*>& page = pages[slot >> kPageBits];
    if (!page.load(std::memory_order_relaxed)) page.store(new Cell[kPageSize], std::memory_order_release);
    return {slot, cell(slot).generation.load(std::memory_order_relaxed)};
}

void release(std::uint32_t slot) {
    std::lock_guard lock(slots_mutex);
    Cell& c = cell(slot);
    const std::uint32_t next = c.generation.load(std::memory_order_relaxed) + 1;
    c.generation.store(next, std::memory_order_relaxed);
    if (next == kRetired) return;
    if (free_slots.size == free_slots.capacity) {
        const std::size_t grown = free_slots.capacity ? free_slots.capacity * 2 : 1024;
        auto* ids = static_cast<Id*>(std::realloc(free_slots.ids, grown * sizeof(Id)));
        if (!ids) std::abort();
        free_slots.ids = ids;
        free_slots.capacity = grown;
    }
    free_slots.ids[free_slots.size++] = {slot, next};
}

} // namespace cw::life_slots
