#include "core/transform_watch.h"

namespace cw {

void TransformWatch::watch(GameObject& object, TransformChanges& changes, std::uint32_t key) {
    unwatch();
    object_ = &object;
    changes_ = &changes;
    key_ = key;
    next_ = object.watches_;
    object.watches_ = this;
    // An object all stale has reported its changes already, this watch not among them: reading the
    // pose makes the object and its parents fresh, so the next change walks down to it.
    (void)object.position();
}

void TransformWatch::unwatch() {
    unlist();
    if (object_) {
        for (TransformWatch** at = &object_->watches_; *at; at = &(*at)->next_)
            if (*at == this) {
                *at = next_;
                break;
            }
    }
    object_ = nullptr;
    changes_ = nullptr;
    next_ = nullptr;
}

void TransformWatch::report() {
    if (listed_at_ != kNotListed) return;
    listed_at_ = static_cast<std::uint32_t>(changes_->listed_.size());
    changes_->listed_.push_back(this);
}

void TransformWatch::unlist() {
    if (listed_at_ == kNotListed) return;
    changes_->listed_[listed_at_] = nullptr;
    listed_at_ = kNotListed;
}

void TransformWatch::object_gone() {
    unlist();
    object_ = nullptr;
    next_ = nullptr;
}

TransformChanges::~TransformChanges() {
    for (TransformWatch* w : listed_)
        if (w) w->listed_at_ = TransformWatch::kNotListed;
}

void TransformChanges::keep_from(std::size_t n) {
    listed_.erase(listed_.begin(), listed_.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t i = 0; i < listed_.size(); ++i)
        if (listed_[i]) listed_[i]->listed_at_ = static_cast<std::uint32_t>(i);
}

} // namespace cw
