/*
 * Sets up and takes down the Qt application behind the Application and Screen globals. Initialize
 * makes a GuardedApplication unless one exists, loads the German toolkit texts and, once per
 * toolkit application, makes focus changes update the window's ActiveControl. Run shows the main
 * window and enters the Qt loop. Windows registered through registerForm are deleted newest first
 * by destroyForms, each followed by the callback that clears its global. Exceptions from event
 * delivery or guarded handlers end in an error message box, and TScreen maps the cursor constants
 * onto Qt's override cursor.
 */
#include "platform/application.h"

#include "platform/dialogs.h"
#include "platform/qt_glue.h"

#include <QApplication>
#include <QCursor>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTranslator>
#include <QWidget>

using namespace platform;

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {

// The last line of defence: nothing may leave an event handler into Qt.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            if (::Application) ::Application->ShowException(e);
        } catch (...) {
            if (::Application) ::Application->ShowException(String("Unbekannter Fehler"));
        }
        // After an exception the event counts as not handled.
        return false;
    }
};

int toolkitArgc = 1;
char toolkitName[] = "vkmsetup";
char* toolkitArgv[] = {toolkitName, nullptr};

} // namespace

bool loadToolkitTranslations(const String& folder) {
    if (!QCoreApplication::instance()) return false;
    // The QPointer becomes null when qApp deletes its child translator, so a toolkit application
    // made later never removes or deletes a freed object.
    static QPointer<QTranslator> installed; // gone with the toolkit's application
    auto* translator = new QTranslator(qApp);
    QString where = folder.empty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : toQ(folder);
    // When loading fails, only the new translator is deleted and the one installed before stays
    // active.
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), "qtbase", "_", where)) {
        delete translator;
        return false;
    }
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

void createApplicationObjects() {
    if (!Application) Application = new TApplication;
    if (!Screen) Screen = new TScreen;
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
    destroyForms();
    // Only a toolkit application this object made is deleted; one that already existed at
    // Initialize stays.
    if (ownsToolkit_) delete QCoreApplication::instance();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    if (!QCoreApplication::instance()) {
        new GuardedApplication(toolkitArgc, toolkitArgv);
        ownsToolkit_ = true;
    }
    // The toolkit's own texts (file dialogs, standard buttons) in German like every other text;
    // without the translations installed they stay English.
    loadToolkitTranslations();
    terminated_ = false;
    // The window's ActiveControl follows the keyboard focus; connected once per toolkit
    // application, however often a new run is initialised.
    static QPointer<QCoreApplication> focusFollowed;
    // The check against the current instance means a second Initialize on the same QApplication
    // connects nothing more, while a new QApplication gets its own connection.
    if (focusFollowed == QCoreApplication::instance()) return;
    focusFollowed = QCoreApplication::instance();
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        auto* control = dynamic_cast<TWinControl*>(controlOf(now));
        if (!control) return;
        // A window is never recorded as its own ActiveControl.
        if (TForm* form = control->parentForm(); form && form != control)
            form->ActiveControl.setQuietly(control);
    });
}

void TApplication::registerForm(TForm* form, std::function<void()> clearGlobal) {
    forms_.push_back(form);
    clearGlobals_.push_back(std::move(clearGlobal));
    if (!MainForm) MainForm = form;
}

void TApplication::Run() {
    // terminated_ is reset only in Initialize, so a Terminate between Initialize and Run makes Run
    // return without showing anything.
    if (terminated_) return;
    if (MainForm) MainForm->Show();
    QApplication::exec();
}

void TApplication::Terminate() {
    terminated_ = true;
    // Ends the main loop and every nested (modal) loop.
    QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::ShowException(const std::exception& e) {
    ShowException(String(e.what()));
}

void TApplication::ShowException(const String& message) {
    String text = message;
    // "Datei fehlt" is shown as "Datei fehlt."; an empty message stays empty.
    if (!text.empty() && text.back() != '.') text += '.';
    MessageDlg(text, mtError, mbOKOnly);
}

void TApplication::guard(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(String("Unbekannter Fehler"));
    }
}

void TApplication::destroyForms() {
    while (!forms_.empty()) {
        TForm* form = forms_.back();
        forms_.pop_back();
        // The window is deleted before its global is cleared; the callback nulls the global only
        // if it still points at that window.
        delete form;
        clearGlobals_.back()();
        clearGlobals_.pop_back();
    }
    MainForm = nullptr;
}

void TScreen::SetCursor(int cursor) {
    if (cursor == cursor_) return;
    if (QGuiApplication::instance()) {
        // Every cursor other than crDefault pushed exactly one override, so this single restore
        // removes it before the next one is pushed; values other than crHourGlass push the arrow.
        if (cursor_ != crDefault) QGuiApplication::restoreOverrideCursor();
        if (cursor == crHourGlass)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else if (cursor != crDefault)
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    // Without a GUI application only the stored value changes.
    cursor_ = cursor;
}

int TScreen::Width() const {
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a primary screen the size is 0.
    return s ? s->geometry().width() : 0;
}

int TScreen::Height() const {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}
