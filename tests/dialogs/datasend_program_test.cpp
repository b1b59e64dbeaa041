// What the data output and IP configuration dialogs take over reaches the device and the
// configuration file: one programming run against the device simulator, then a save.
#include "core/device_image.h"
#include "dialogs/datasend.h"
#include "dialogs/ip_config.h"
#include "platform/text.h"
#include "tests/support/files_fixture.h"
#include "tests/support/protocol_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace testsupport;
using platform::testing::whenModal;

namespace {

// Copies count bytes starting at offset from.
Bytes slice(const Bytes& b, int from, int count) {
    return Bytes(b.begin() + from, b.begin() + from + count);
}

TEST(DataOutputToDevice, TheDialogsValuesAreProgrammedAndSaved) {
    ProtocolSetup setup;
    ProtocolSetup::loadPatternImage();
    config.imageOutExtraA = 0x0A; // as a configuration file brought them
    config.imageOutExtraB = 0x0B;

    whenModal([](TForm&) {
        Form11->FlatComboBox3->userSelect(5); // "  19200"
        Form11->FlatComboBox2->userSelect(4); // "8 even"
        Form11->FlatRadioButton2->userClick();
        // Prefix and suffix bytes are typed as hex: '02', '1b' and 'D' arrive as 0x02, 0x1B and
        // 0x0D, and two filled prefix edits give a prefix count of 2.
        Form11->prefixEdits[0]->userType("02");
        Form11->prefixEdits[1]->userType("1b");
        Form11->suffixEdits[0]->userType("D");
        Form11->FlatEdit11->userType("12");
        // Queued before SpeedButton3 opens the IP dialog, so it runs inside that nested modal
        // loop; each dialog is then left with its SpeedButton2.
        whenModal([](TForm&) {
            // In the network record below, 4712 is stored high byte first as 0x12, 0x68 (0x12 *
            // 256 + 0x68 = 4712), and 10000 as 0x27, 0x10 (39 * 256 + 16).
            const char* values[16] = {"10", "0",     "0",  "7",  "4712", "192", "168", "1",
                                      "20", "10000", "30", "24", "10",   "0",   "0",   "1"};
            TFlatEdit* edits[16] = {
                Form14->FlatEdit1,  Form14->FlatEdit2,  Form14->FlatEdit3,  Form14->FlatEdit4,
                Form14->FlatEdit5,  Form14->FlatEdit6,  Form14->FlatEdit7,  Form14->FlatEdit8,
                Form14->FlatEdit9,  Form14->FlatEdit10, Form14->FlatEdit11, Form14->FlatEdit12,
                Form14->FlatEdit13, Form14->FlatEdit14, Form14->FlatEdit15, Form14->FlatEdit16};
            for (int k = 0; k < 16; ++k) edits[k]->userType(values[k]);
            Form14->RadioGroup1->userSelect(1);
            Form14->RadioGroup2->userSelect(1);
            Form14->SpeedButton2->userClick();
        });
        Form11->SpeedButton3->userClick();
        Form11->SpeedButton2->userClick();
    });
    // Opens the data output dialog, whose queued action fills both dialogs; no action may be left
    // once it returns.
    Form1->Datensenden2->userClick();
    ASSERT_EQ(platform::testing::pendingModalActions(), 0u);

    Form1->tt1->Click();
    ASSERT_TRUE(ProtocolSetup::pumpUntil([] { return ProtocolSetup::operationOver(); }, 15000));
    ASSERT_TRUE(ProtocolSetup::messageTexts().empty());
    const Bytes setupOnDevice = setup.device().setupBlock();
    const Bytes imageOnDevice = setup.device().deviceImage();

    // Network record: source 10.0.0.7:4712, target 192.168.1.20:10000, server, TCP.
    EXPECT_EQ(slice(setupOnDevice, SETUP_NETWORK_RECORD, 14),
              (Bytes{10, 0, 0, 7, 0x12, 0x68, 192, 168, 1, 20, 0x27, 0x10, 1, 1}));
    EXPECT_EQ(slice(setupOnDevice, SETUP_PREFIX_DHCP, 5), (Bytes{24, 10, 0, 0, 1}));
    // Data output group: interface, format, baud, prefix count and bytes, suffix count and bytes,
    // preset; then keep-alive and module number.
    EXPECT_EQ(slice(setupOnDevice, SETUP_DATA_OUTPUT, 18),
              (Bytes{1, 4, 5, 2, 0x02, 0x1B, 0, 0, 0, 1, 0x0D, 0, 0, 0, 0, 0, 30, 12}));
    // The image keeps the chosen baud index as the character '5', followed by the two extra bytes
    // taken from the configuration.
    EXPECT_EQ(slice(imageOnDevice, IMG_OUT_INTERFACE, 4), (Bytes{1, '5', 0x0A, 0x0B}));

    // The configuration file carries the same values (lines 139-142 and 164-177).
    const auto path = std::filesystem::current_path() / "plan";
    // The answered path has no extension; the save writes plan.vkm.
    ProtocolSetup::recorder().answerNextFileDialog(platform::ansiPath(path.string()));
    Form1->Speichernunter1->Click();
    const auto lines = readLines(std::filesystem::current_path() / "plan.vkm");
    ASSERT_EQ(lines.size(), 177u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 138, lines.begin() + 142),
              (std::vector<std::string>{"1", "53", "10", "11"}));
    // The data output line shows the hex bytes in decimal, 27 for 0x1B and 13 for 0x0D, followed
    // by the network fields as text.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 163, lines.end()),
              (std::vector<std::string>{"1,4,5,0,2,27,0,0,0,13,0,0,0,0,2,1", "10.0.0.7", "4712", "1", "1",
                                        "192.168.1.20", "10000", "12", "30", "24", "10", "0", "0", "1"}));
}

} // namespace
