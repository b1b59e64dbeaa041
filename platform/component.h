// Components: named objects with an owner that frees them, and the property and event
// types every control builds on.
#pragma once

#include "platform/text.h"

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

class TComponent;

using TNotifyEvent = std::function<void(TObject* sender)>;

// Identifies which property of an object changed, so that the object can bring its widget
// (when it has one) up to date.
enum class PropId : std::uint8_t {
    Caption,
    Visible,
    Enabled,
    Geometry,
    Color,
    Hint,
    ShowHint,
    Font,
    Checked,
    Down,
    Text,
    MaxLength,
    ReadOnly,
    ItemIndex,
    Items,
    Position,
    Range,
    Interval,
    TimerEnabled,
    Cursor,
    Alignment,
    Layout,
    ModalResult,
    ActiveControl,
    Other
};

class PropertyOwner : public TObject {
public:
    virtual void propertyChanged(PropId id) = 0;
};

// A value whose assignment notifies its owner. By default only a real change notifies; an
// `Always` property notifies on every assignment (a timer restarts when enabled again).
enum class Notify : std::uint8_t { OnChange, Always };

template <class T, Notify N = Notify::OnChange> class Property {
public:
    Property(PropertyOwner* owner, PropId id, T initial = T{})
        : value_(std::move(initial)), owner_(owner), id_(id) {}
    Property(const Property&) = delete;

    Property& operator=(const T& v) {
        if constexpr (N == Notify::OnChange) {
            if (value_ == v) return *this;
        }
        value_ = v;
        owner_->propertyChanged(id_);
        return *this;
    }
    Property& operator=(const Property& other) { return *this = other.value_; }
    template <class U>
    requires std::is_constructible_v<T, U> &&(!std::is_same_v<std::decay_t<U>, T>)Property& operator=(U&& v) {
        return *this = T(std::forward<U>(v));
    }

    operator const T&() const { return value_; }
    const T& get() const { return value_; }
    // Members of the value; a pointer property reaches the object it points to.
    auto operator->() const {
        if constexpr (std::is_pointer_v<T>)
            return value_;
        else
            return &value_;
    }

    // Sets the value without notifying; for the widget reporting a change it already shows.
    void setQuietly(const T& v) { value_ = v; }

    friend bool operator==(const Property& a, const T& b) { return a.value_ == b; }
    friend bool operator!=(const Property& a, const T& b) { return !(a.value_ == b); }

    friend T operator+(const Property& a, const T& b) requires std::is_same_v<T, String> {
        return a.value_ + b;
    }
    friend T operator+(const T& a, const Property& b) requires std::is_same_v<T, String> {
        return a + b.value_;
    }
    friend T operator+(const Property& a, const char* b) requires std::is_same_v<T, String> {
        return a.value_ + b;
    }
    friend T operator+(const char* a, const Property& b) requires std::is_same_v<T, String> {
        return a + b.value_;
    }

private:
    T value_;
    PropertyOwner* owner_;
    PropId id_;
};

class TComponent : public PropertyOwner {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    String Name;
    int Tag = 0;

    TComponent* Owner() const { return owner_; }
    TComponent* FindComponent(const String& name) const;
    int ComponentCount() const { return int(components_.size()); }
    TComponent* Components(int i) const { return components_[std::size_t(i)]; }

    void propertyChanged(PropId) override {}

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
    bool destroying_ = false;
};

// Upcasts a member function into an event handler: `CONF1->OnClick = handler(this, &TForm1::CONF1Click);`
template <class C, class R, class... A> auto handler(C* self, R (C::*method)(A...)) {
    return [self, method](A... args) { return (self->*method)(std::forward<A>(args)...); };
}
