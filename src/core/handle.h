// Handles: references to engine-owned things (objects, components, assets) that read as empty
// once their target is destroyed. Nothing keeps a raw pointer across frames; it keeps a Handle.
#pragma once

#include <memory>
#include <type_traits>

namespace cw {

// Shared between a target and its handles; the target clears `alive` when it is destroyed.
struct LifeToken {
    bool alive = true;
};

// Base of everything a handle may point to.
class Lifetime {
public:
    Lifetime() : token_(std::make_shared<LifeToken>()) {}
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
    ~Lifetime() { token_->alive = false; }

    bool alive() const { return token_->alive; }
    const std::shared_ptr<LifeToken>& life_token() const { return token_; }

protected:
    void mark_dead() { token_->alive = false; }

private:
    std::shared_ptr<LifeToken> token_;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) : ptr_(target) {
        if (target) token_ = target->life_token();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) : Handle(other.get()) {}

    T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    // True when the handle was set once, whether or not its target still lives.
    bool was_set() const { return token_ != nullptr; }
    void reset() { ptr_ = nullptr, token_.reset(); }

    friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
    friend bool operator==(const Handle& a, const T* b) { return a.get() == b; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<LifeToken> token_;
};

} // namespace cw
