// Saving and opening a configuration: the text file and the device image file beside it.
#include "core/main.h"

#include "core/config_text.h"
#include "core/device_image.h"
#include "core/file_io.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/sysutils.h"

#include <sstream>

namespace {

// The working view of the current data set goes into the store before the store is written;
// date and time live in data set 0.
void storeWorkingView(TForm1& form) {
    const int d = form.currentDataSet();
    storeDataFields(d);
    storeDateTimeFields();
    form.storeCellTags(d);
}

void reportUnsaved(const String& path) {
    MessageDlg("Die Datei " + path +
                   " konnte nicht gespeichert werden. Die bisherigen Dateien sind unverändert."_cp,
               mtError, mbOKOnly);
}

} // namespace

void TForm1::Speichernunter1Click(TObject*) {
    storeWorkingView(*this);

    SaveDialog1->InitialDir = startDirectory;
    if (!SaveDialog1->Execute()) return;

    // Line 1 names the image file in Windows-1252: a name with a character the code page lacks
    // could not be written there, and the text file would never find its image again. Its
    // folder may hold any character; line 1 names no folder.
    const String chosenName = nameOf(SaveDialog1->FileName);
    if (platform::hasForeignCharacter(chosenName)) {
        MessageDlg(
            "Der Name " + chosenName +
                " enthält Zeichen, die es im Windows-Zeichensatz (Windows-1252) nicht gibt. Die "
                "Konfigurationsdatei nennt ihre Abbilddatei in diesem Zeichensatz; bitte einen Namen ohne "
                "diese Zeichen wählen. Es wurde nichts gespeichert."_cp,
            mtError, mbOKOnly);
        return;
    }

    const SaveNames names = saveNames(SaveDialog1->FileName);
    chosenDirectory = names.folder;
    imageSavePath = names.imagePath;

    ScreenCaptions captions;
    for (int k = 0; k < CELL_COUNT; ++k) captions[std::size_t(k)] = cells[k]->Caption;

    // Line 1 names the image file written beside the text file, so that opening the text file
    // finds the image that belongs to it. A buffer that holds no loaded image (nothing loaded,
    // or a file of the wrong size) must never come back as a programmable image: then only the
    // text file is written, and its line 1 names no image.
    const bool withImage = imageLoaded == 1;
    ReplacingFile text(names.textPath);
    writeConfigText(text.stream(), withImage ? nameOf(names.imagePath) : String(), captions);
    if (!text.finish()) {
        reportUnsaved(names.textPath);
        return;
    }
    // Both files or neither: the old pair stays together when either cannot be written.
    if (withImage && !writeImageFile()) {
        text.discard();
        reportUnsaved(names.imagePath);
        return;
    }
    // Too late for both or neither: the image file is already the new one.
    if (!text.commit())
        MessageDlg(
            "Die Datei " + names.textPath +
                " konnte nicht gespeichert werden; eine vorhandene Datei dieses Namens ist unverändert. "
                "Die Datei "_cp +
                names.imagePath + " wurde bereits neu geschrieben.",
            mtError, mbOKOnly);
}

bool TForm1::writeImageFile() {
    ReplacingFile image(imageSavePath);
    writeImageBytes(image.stream());
    return image.commit();
}

void TForm1::reportLoad(std::function<void()> show) {
    if (loadingAtStartUp_)
        startUpMessages_.push_back(std::move(show));
    else
        show();
}

void TForm1::showStartUpMessages() {
    std::vector<std::function<void()>> messages;
    messages.swap(startUpMessages_);
    for (const auto& show : messages) show();
}

void TForm1::oeffnen1Click(TObject*) {
    OpenDialog1->InitialDir = startDirectory;
    String path;
    struct StartUpLoad {
        bool& flag;
        ~StartUpLoad() { flag = false; }
    } startUpLoad{loadingAtStartUp_};
    if (autoLoadPending == 1) {
        autoLoadPending = 0;
        loadingAtStartUp_ = true;
        path = "default.vkm";
    } else {
        if (!OpenDialog1->Execute()) return;
        path = OpenDialog1->FileName;
    }

    std::string bytes;
    if (!platform::readRegularFile(path, bytes)) return;
    if (bytes.empty()) {
        // Nothing to read: the configuration open before stays, under its own name.
        reportLoad([path] {
            MessageDlg("Die Datei " + path + " ist leer. Es wurde nichts gelesen."_cp, mtWarning, mbOKOnly);
        });
        return;
    }

    chosenDirectory = folderOf(path);
    // The device gets the file's name without its folders.
    configName = nameOf(path);

    ConfigTextTarget target;
    target.imageLine = [this](const String& line) {
        config.imageFileName = line;
        loadImageFile();
    };
    target.caption = [this](int cell, const String& caption) { cells[cell]->Caption = caption; };
    std::istringstream in(std::move(bytes));
    const int lines = readConfigText(in, target);

    int current = 0;
    for (int d = DATA_SET_COUNT - 1; d >= 0; --d)
        if (dataSetButtons[d]->Enabled) current = d;
    setCurrentDataSet(current);
    // The button shown pressed is the data set shown.
    dataSetButtons[current]->Down = true;
    // The placed flags were just read with the store; loadDataSetView does not copy them, and
    // the working view would keep those of the configuration open before.
    for (int i = 0; i < DATA_FIELD_COUNT; ++i) config.fieldPlaced[i] = config.storePlaced[i][current];
    loadDataSetView();
    setReadBackDone(false);

    // A file that ends early leaves the lines it lacks as they were before: the user must know
    // that what is shown is not wholly the file's.
    if (lines < CONFIG_LINE_COUNT)
        reportLoad([path, lines] {
            MessageDlg(
                "Die Datei " + path + " endet nach Zeile " + IntToStr(lines) + " von " +
                    IntToStr(CONFIG_LINE_COUNT) +
                    ". Nur diese Zeilen wurden gelesen; was die übrigen enthalten würden, blieb unverändert."_cp,
                mtWarning, mbOKOnly);
        });
}
