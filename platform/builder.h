// Building a window's designed controls.
//
// Every window declares its controls through a ControlBuilder: each control is owned by the
// window, named, placed inside the builder's parent and given its designed caption, so a
// window's constructor reads as the list of its controls.
#pragma once

#include "platform/forms.h"

#include <vector>

class ControlBuilder {
public:
    explicit ControlBuilder(TForm* form) : owner_(form), parent_(form) {}
    ControlBuilder(TComponent* owner, TWinControl* parent) : owner_(owner), parent_(parent) {}

    // The same builder for the controls inside a group box or panel.
    ControlBuilder inside(TWinControl* parent) const { return ControlBuilder(owner_, parent); }

    template <class T>
    T* add(const String& name, int left, int top, int width, int height) const {
        return createControl<T>(owner_, parent_, name, left, top, width, height);
    }

    // A control with its designed caption (button, check box, radio button, group box, panel).
    template <class T>
    T* add(const String& name, const String& caption, int left, int top, int width, int height) const {
        T* c = add<T>(name, left, top, width, height);
        c->Caption = caption;
        return c;
    }

    // A label sized by its caption.
    TLabel* label(const String& name, const String& caption, int left, int top) const {
        return add<TLabel>(name, caption, left, top, 10, 16);
    }

    // A combo box (or radio group) with its designed items; ItemIndex stays -1.
    template <class T>
    T* list(const String& name, int left, int top, int width, int height, const std::vector<String>& items) const {
        T* c = add<T>(name, left, top, width, height);
        c->Items.Assign(items);
        return c;
    }

    // A component that is not a control (timer, socket, file dialog), owned by the window.
    template <class T>
    T* component(const String& name) const {
        auto* c = new T(owner_);
        c->Name = name;
        return c;
    }

    // Menu items under `parent`; "-" as caption is a separator.
    TMenuItem* menuItem(TMenuItem* parent, const String& name, const String& caption, bool visible = true,
                        bool enabled = true) const {
        auto* item = component<TMenuItem>(name);
        item->Caption = caption;
        item->Visible = visible;
        item->Enabled = enabled;
        parent->Add(item);
        return item;
    }
    TMenuItem* separator(TMenuItem* parent, const String& name) const {
        return menuItem(parent, name, "-");
    }

    TComponent* owner() const { return owner_; }
    TWinControl* parent() const { return parent_; }

private:
    TComponent* owner_;
    TWinControl* parent_;
};
