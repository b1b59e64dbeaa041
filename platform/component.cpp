/*
 * Keeps the ownership tree: a component joins its owner's list when built, deletes all it owns
 * when destroyed and then leaves its owner's list, unless that owner is itself being destroyed.
 */
#include "platform/component.h"

#include <vector>

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    destroying_ = true;
    // Owned components go newest first, as they were built on each other.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        // With owner_ cleared, the child's destructor does not search the list it was just taken
        // from.
        c->owner_ = nullptr;
        delete c;
    }
    if (owner_ && !owner_->destroying_) std::erase(owner_->components_, this);
}

TComponent* TComponent::FindComponent(const String& name) const {
    for (TComponent* c : components_)
        if (c->Name == name) return c;
    return nullptr;
}
