// The start-up window's load of "default.vkm", the progress window, the device information
// window's key, and the controls of the IP and POS dialogs that the image decoders set.
#include "dialogs/info.h"
#include "dialogs/init.h"
#include "dialogs/ip.h"
#include "dialogs/pos.h"
#include "dialogs/progress.h"
#include "tests/support/files_fixture.h"

#include <sstream>

namespace {

using namespace testsupport;

struct FilesStartUp : FilesTest {
    FilesStartUp() { startLate = true; }
};

void writeDefaultConfiguration(const std::filesystem::path& folder, const ImageBuilder& image) {
    image.write(folder / "default.bin");
    ScreenCaptions captions;
    captions[0] = "H";
    captions[41] = "\xDC";
    config.holdTimeData = 11;
    config.holdTimeRelay = 12;
    config.deviceBaudIndex = 9;
    config.deviceIp[0] = 10, config.deviceIp[3] = 9;
    config.devicePort = 4712;
    config.storeLength[DATE_FIELD][0] = 8;
    std::ostringstream text;
    writeConfigText(text, "default.bin", captions);
    writeText(folder / "default.vkm", text.str());
    resetMainGlobals();
}

TEST_F(FilesStartUp, LoadsDefaultVkmFromTheWorkingFolder) {
    ImageBuilder image;
    image.present({0, 1});
    image.entry(1, 0, 4, 0, 0, 0, 1, 1);
    writeDefaultConfiguration(folder, image);
    startProgram();

    EXPECT_EQ(autoLoadPending, 0);
    EXPECT_EQ(imageLoaded, 1);
    EXPECT_EQ(configName, "default.vkm");
    EXPECT_EQ(config.imageFileName, "default.bin");
    EXPECT_EQ(chosenDirectory, "");
    EXPECT_EQ(Form1->cells[0]->Caption.get(), "H");
    EXPECT_EQ(Form1->cells[41]->Caption.get(), "\xDC");
    EXPECT_EQ(Form1->SpeedButton1->Tag, 1);
    EXPECT_EQ(Form1->Label23->Caption.get(), "115200");
    EXPECT_EQ(Form1->Label25->Caption.get(), "11");
    EXPECT_EQ(Form1->Label32->Caption.get(), "10.0.0.9");
    EXPECT_EQ(config.storeLength[DATE_FIELD][0], 8);
    EXPECT_EQ(cursorCell, 0);
    EXPECT_TRUE(Form1->cells[0]->ShowHint.get());
    EXPECT_TRUE(Form1->cells[639]->ShowHint.get());
    // No dialog was shown for it.
    EXPECT_TRUE(recorder().fileDialogs.empty());
}

// The start-up load runs before the language file fills the message tables: its messages wait
// until the file is read and the last window exists, and then show their texts in the order
// they arose (the image's size first, then the text file ending early).
TEST_F(FilesStartUp, TheLoadsMessagesShowTheirTextsOnceTheLanguageFileIsRead) {
    ImageBuilder image;
    Bytes shortImage = image.bytes;
    shortImage.pop_back();
    writeDefaultConfiguration(folder, image);
    writeBytes(folder / "default.bin", shortImage);
    std::vector<std::string> lines = readLines(folder / "default.vkm");
    std::string cut;
    for (std::size_t k = 0; k < 130; ++k) cut += lines[k] + "\n";
    writeText(folder / "default.vkm", cut);
    const String sizeText = "Falsche Größe"_cp;
    std::string language = "Deutsch\r\n0\r\n[2]\r\n2\r\n\"port\"\r\n\"" + sizeText + "\"\r\n";
    for (int s = 3; s <= 24; ++s) language += "[" + std::to_string(s) + "]\r\n0\r\n";
    writeText(folder / "language.txt", language);

    std::vector<bool> windowsComplete;
    recorder().onMessage = [&](const platform::testing::MessageRecord&) {
        windowsComplete.push_back(Application->FormCount() == 18);
    };
    startProgram();
    recorder().onMessage = nullptr;

    ASSERT_EQ(recorder().messages.size(), 2u);
    EXPECT_EQ(recorder().messages[0].text, sizeText);
    EXPECT_EQ(recorder().messages[1].text.find("Die Datei default.vkm endet nach Zeile 130 von 177."), 0u)
        << recorder().messages[1].text;
    EXPECT_EQ(windowsComplete, (std::vector<bool>{true, true}));
    // The load itself went on: the values read stand, the blank image is not programmable.
    EXPECT_EQ(Form1->Label23->Caption.get(), "115200");
    EXPECT_EQ(Form1->Label25->Caption.get(), "11");
    EXPECT_EQ(imageLoaded, 0);

    // Later opens show their messages at once.
    recorder().messages.clear();
    open(inFolder("default.vkm"));
    ASSERT_EQ(recorder().messages.size(), 2u);
    EXPECT_EQ(recorder().messages[0].text, sizeText);
}

TEST_F(FilesStartUp, WithoutDefaultVkmTheDefaultsStay) {
    startProgram();
    EXPECT_EQ(autoLoadPending, 0);
    EXPECT_EQ(imageLoaded, 0);
    EXPECT_EQ(configName, "default.bin");
    EXPECT_EQ(config.deviceBaudIndex, 3);
    EXPECT_EQ(Form1->Label23->Caption.get(), "9600");
    EXPECT_EQ(Form1->Label28->Caption.get(), "3");
    EXPECT_EQ(Form1->GroupBox3->Caption.get(), "default.bin ------- ");
    EXPECT_EQ(cursorCell, NO_CELL);
    EXPECT_TRUE(recorder().fileDialogs.empty());
    // The next open asks for a file.
    Form1->oeffnen1->Click();
    EXPECT_EQ(recorder().fileDialogs.size(), 1u);
}

using FilesWindows = FilesTest;

TEST_F(FilesWindows, TheInformationWindowsKeyOpensTheSystemMenuForTheRest) {
    ASSERT_FALSE(Form1->Expert1->Visible.get());
    Form7->Button1->userKeyDown('A', 0);
    Form7->Button1->userKeyDown(VK_RETURN, 0);
    EXPECT_FALSE(Form1->Expert1->Visible.get());
    for (TShiftState shift : {TShiftState(0), ssShift, ssCtrl}) {
        Form1->Expert1->Visible = false;
        Form7->Button1->userKeyDown(SYSTEM_MENU_KEY, shift);
        EXPECT_TRUE(Form1->Expert1->Visible.get()) << shift;
    }
    EXPECT_EQ(SYSTEM_MENU_KEY, 'S');
    EXPECT_TRUE(Form1->Firmware1->Visible.get());
    EXPECT_TRUE(Form1->SetAVRFuses1->Visible.get());
    EXPECT_TRUE(Form1->FirmwareInfo1->Visible.get());
    EXPECT_FALSE(Form1->Zeichensatzladen1->Visible.get());
    EXPECT_FALSE(Form1->Videosignal1->Visible.get());

    // Shown modally, its OK button closes it; the key works there too.
    bool ran = false;
    platform::testing::whenModal([&](TForm& form) {
        ran = &form == Form7;
        Form1->Expert1->Visible = false;
        Form7->Button1->userKeyDown('s' - 'a' + 'A', ssShift);
        Form7->Button1->Click();
    });
    Form7->ShowModal();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(Form7->Visible.get());
    EXPECT_TRUE(Form1->Expert1->Visible.get());
}

TEST_F(FilesWindows, TheDialogsStartAsDesigned) {
    EXPECT_EQ(Form6->Caption.get(), "Programmierung");
    EXPECT_EQ(Form6->ProgressBar1->Min.get(), 0);
    EXPECT_EQ(Form6->ProgressBar1->Max.get(), 268);
    EXPECT_FALSE(Form6->Visible.get());
    // Before any image: the POS layout, "Extended" enabled, the mask row hidden.
    EXPECT_EQ(Form9->Label1->Caption.get(), "Kassen Nr.:");
    EXPECT_EQ(Form9->FlatEdit3->MaxLength.get(), 2);
    EXPECT_EQ(Form9->FlatEdit3->Text.get(), "1");
    EXPECT_TRUE(Form9->SpeedButton3->Enabled.get());
    EXPECT_EQ(Form9->SpeedButton3->Caption.get(), "Extended");
    EXPECT_FALSE(Form9->FlatComboBox1->Visible.get());
    EXPECT_EQ(Form9->FlatComboBox2->Items.Count(), 16);
    EXPECT_EQ(Form9->FlatComboBox6->Items[0], "wei\xDF");
    EXPECT_EQ(Form8->Caption.get(), "IP Adresse");
    EXPECT_EQ(Form8->ActiveControl.get(), Form8->FlatEdit1);
    EXPECT_EQ(Form8->FlatEdit5->MaxLength.get(), 4);
    for (TControl* c : std::initializer_list<TControl*>{Form8->Label3, Form8->FlatEdit6, Form8->FlatEdit7,
                                                        Form8->FlatEdit8, Form8->FlatEdit9})
        EXPECT_FALSE(c->Visible.get()) << c->Name;
    EXPECT_EQ(Form8->Label3->Caption.get(), "Netzmaske");
}

} // namespace
