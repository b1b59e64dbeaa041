// Saving and opening a configuration: the text file and the device image file beside it.
#include "core/main.h"

#include "core/config_text.h"
#include "core/device_image.h"
#include "core/file_io.h"
#include "platform/dialogs.h"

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

    const SaveNames names = saveNames(SaveDialog1->FileName);
    chosenDirectory = names.folder;
    imageSavePath = names.imagePath;

    ScreenCaptions captions;
    for (int k = 0; k < CELL_COUNT; ++k) captions[std::size_t(k)] = cells[k]->Caption;

    // Line 1 names the image file written beside the text file, so that opening the text file
    // finds the image that belongs to it.
    ReplacingFile text(names.textPath);
    if (text.isOpen()) writeConfigText(text.stream(), nameOf(names.imagePath), captions);
    if (!text.finish()) {
        reportUnsaved(names.textPath);
        return;
    }
    // Both files or neither: the old pair stays together when either cannot be written.
    if (!writeImageFile()) {
        text.discard();
        reportUnsaved(names.imagePath);
        return;
    }
    if (!text.commit()) reportUnsaved(names.textPath);
}

bool TForm1::writeImageFile() {
    ReplacingFile image(imageSavePath);
    if (!image.isOpen()) return false;
    writeImageBytes(image.stream());
    return image.commit();
}

void TForm1::oeffnen1Click(TObject*) {
    OpenDialog1->InitialDir = startDirectory;
    String path;
    if (autoLoadPending == 1) {
        autoLoadPending = 0;
        path = "default.vkm";
    } else {
        if (!OpenDialog1->Execute()) return;
        path = OpenDialog1->FileName;
    }

    std::ifstream in;
    openForReading(in, path);
    if (!in.is_open()) return;

    chosenDirectory = folderOf(path);
    configName = path;

    ConfigTextTarget target;
    target.imageLine = [this](const String& line) {
        config.imageFileName = line;
        loadImageFile();
    };
    target.caption = [this](int cell, const String& caption) { cells[cell]->Caption = caption; };
    readConfigText(in, target);
    in.close();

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
}
