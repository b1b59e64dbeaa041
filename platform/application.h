// The application object: creates the windows, runs the message loop, shows escaped exceptions.
#pragma once

#include "platform/forms.h"
#include "platform/sysutils.h"

#include <exception>
#include <functional>

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Creates the toolkit's application (once per process) and begins a run: called before any
    // window exists; a test that starts the program again calls it again.
    void Initialize();

    // Creates a window into its global; the first window created becomes the main window.
    template <class T> void CreateForm(T*& reference) {
        T* form = new T(this);
        reference = form;
        // The global goes back to null with its window, so that nothing reaches a window gone.
        registerForm(form, [&reference, form] {
            if (reference == form) reference = nullptr;
        });
        form->doCreate();
    }

    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();
    void ShowException(const std::exception& e);
    void ShowException(const String& message);
    // Runs a handler at an event boundary: an exception it lets out is shown, never passed on.
    void guard(const std::function<void()>& handler);

    TForm* MainForm = nullptr;
    String Title = "vkmsetup";

    int FormCount() const { return int(forms_.size()); }
    TForm* Forms(int i) const { return forms_[std::size_t(i)]; }

    // Destroys every window (newest first) without running their OnClose handlers; their globals
    // become null.
    void destroyForms();

private:
    void registerForm(TForm* form, std::function<void()> clearGlobal);
    std::vector<TForm*> forms_;
    std::vector<std::function<void()>> clearGlobals_; // one per window, in forms_' order
    bool terminated_ = false;
    bool ownsToolkit_ = false;
};

extern TApplication* Application;

inline constexpr int crDefault = 0, crHourGlass = -11, crArrow = -2;

class TScreen {
public:
    int Cursor() const { return cursor_; }
    void SetCursor(int cursor);
    int Width() const;
    int Height() const;

private:
    int cursor_ = crDefault;
};

extern TScreen* Screen;

// Puts the toolkit's German translations (from `folder`, by default where the toolkit keeps them)
// in place of any loaded before; false, and nothing changed, when they cannot be read.
bool loadToolkitTranslations(const String& folder = {});

// Creates Application and Screen (once per process).
void createApplicationObjects();
