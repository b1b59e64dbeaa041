// The port-settings dialog, driven inside its real modal loop.
#include "serial/SerAddons.h"
#include "serial_fixture.h"

#include "platform/testing.h"

#include "tests/support/widget_input.h"

#include <QAbstractButton>

namespace {

// Fixture that adds a second pseudo-terminal as COM5 next to the inherited COM3, so the dialog's
// port list has two entries and a selection can move the component to another port.
class PortDialog : public SerialOnPty {
protected:
    void SetUp() override {
        SerialOnPty::SetUp();
        other = std::make_unique<testsupport::PtyPair>();
        // The rescan makes COM5 listed. The component's port setter ignores unlisted numbers, so
        // without it choosing index 1 below could not reach serial->COMPort.
        ports.link(5, other->slavePath());
        ports.rescan();
        // The dialog gets the component before each test. WithoutComponentShowsTheLastDcb clears
        // it again to take the path that shows lastDCB alone.
        dlg = std::make_unique<TSerExtDlg>(nullptr);
        dlg->Serial = serial.get();
    }

    // Runs execute with `action` inside the dialog's modal loop.
    bool run(std::function<void(TFormCOMSetup&)> action) {
        bool ran = false;
        // The callback runs once the form is shown modally. ran lets the caller check that it did,
        // since a dialog that never opened would otherwise pass silently.
        platform::testing::whenModal([&](TForm& form) {
            ran = true;
            // dynamic_cast to a reference throws std::bad_cast if the modal form is of another
            // type, so the test fails instead of using the wrong object.
            action(dynamic_cast<TFormCOMSetup&>(form));
        });
        // execute gives true after OK and false after Abort, as the tests' checks on the result
        // show.
        bool result = dlg->execute();
        EXPECT_TRUE(ran);
        EXPECT_EQ(FormCOMSetup, nullptr); // freed after the run
        return result;
    }

    std::unique_ptr<testsupport::PtyPair> other;
    std::unique_ptr<TSerExtDlg> dlg;
};

// Copies the component's current values into a record. TSerialSettings compares with ==, so one
// assertion checks a whole round trip.
TSerialSettings settingsOf(TSerial& s) {
    TSerialSettings rec;
    s.getSettings(rec);
    return rec;
}

} // namespace

TEST_F(PortDialog, ShowsTheComponentAndWritesBackUnchanged) {
    serial->Baudrate = br_057600;
    serial->HandshakeXOnXOff = true;
    serial->BufSizeRec = 4096;
    serial->RTSActive = true;
    serial->XOffLimit = 1000;
    // The snapshot is taken after all the assignments. The final comparison therefore shows that
    // OK wrote every field back as loaded, including XOffLimit, which the dialog has no control
    // for.
    TSerialSettings before = settingsOf(*serial);
    bool result = run([&](TFormCOMSetup& f) {
        EXPECT_EQ(f.Caption.get(), "Einstellungen");
        // Two entries: COM3 from the fixture and COM5 from SetUp, in that order.
        ASSERT_EQ(f.ComboBoxPort->Items.Count(), 2);
        EXPECT_EQ(f.ComboBoxPort->Items[0], "COM3   (" + pty->slavePath() + ")");
        EXPECT_EQ(f.ComboBoxPort->ItemIndex, 0);
        EXPECT_EQ(f.ComboBoxBaudrate->Items.Count(), 21);
        EXPECT_EQ(f.ComboBoxBaudrate->Items[f.ComboBoxBaudrate->ItemIndex], "57600");
        // Index 4 is 8 data bits here, and index 3 gives db_7 in the next test.
        EXPECT_EQ(f.ComboBoxDatabit->ItemIndex, 4);
        EXPECT_EQ(f.ComboBoxParity->Items[f.ComboBoxParity->ItemIndex], "none");
        EXPECT_EQ(f.ComboBoxStop->ItemIndex, 0);
        EXPECT_FALSE(f.CheckBoxRTSCTS->Checked);
        EXPECT_TRUE(f.CheckBoxSoft->Checked);
        EXPECT_EQ(f.EditBufR->Text.get(), "4096");
        // The up-down position is the exponent of the buffer size: 12 stands for 4096 and 11 for
        // 2048.
        EXPECT_EQ(f.UpDown1->Position, 12);
        EXPECT_EQ(f.EditBufT->Text.get(), "2048");
        f.ButtonOk->Click();
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(settingsOf(*serial), before);
}

TEST_F(PortDialog, ChoicesReachTheComponent) {
    bool result = run([&](TFormCOMSetup& f) {
        // Index 1 is COM5, and the check below expects port 5.
        f.ComboBoxPort->userSelect(1);
        f.ComboBoxBaudrate->userSelect(11); // 28800
        f.ComboBoxParity->userSelect(2);
        f.ComboBoxStop->userSelect(2);
        f.ComboBoxDatabit->userSelect(3);
        f.CheckBoxRTSCTS->userClick();
        f.CheckBoxDTRDSR->userClick();
        // From the default 2048 (position 11), one step up gives 4096 and one step down on the
        // transmit side gives 1024. The edits show the new values at once.
        f.UpDown1->userStep(btNext);
        f.UpDown2->userStep(btPrev);
        EXPECT_EQ(f.EditBufR->Text.get(), "4096");
        EXPECT_EQ(f.EditBufT->Text.get(), "1024");
        f.ButtonOk->Click();
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(serial->COMPort, 5);
    EXPECT_EQ(serial->Baudrate, br_028800);
    EXPECT_EQ(serial->ParityBit, even);
    EXPECT_TRUE(serial->ParityCheck());
    EXPECT_EQ(serial->StopBits, sb_2);
    EXPECT_EQ(serial->DataBits, db_7);
    EXPECT_TRUE(serial->HandshakeRtsCts);
    EXPECT_TRUE(serial->HandshakeDtrDsr);
    EXPECT_FALSE(serial->HandshakeXOnXOff);
    EXPECT_EQ(serial->BufSizeRec, 4096);
    EXPECT_EQ(serial->BufSizeTrm, 1024);
    // After OK, lastDCB carries the new rate and the RTS handshake mode that CheckBoxRTSCTS
    // selected.
    EXPECT_EQ(dlg->lastDCB.BaudRate, 28800u);
    EXPECT_EQ(platform::getDCBFlag(dlg->lastDCB, platform::DCB_fRtsControl), platform::RTS_CONTROL_HANDSHAKE);
    EXPECT_EQ(dlg->lastDCB.XonChar, 17);
}

TEST_F(PortDialog, QueueSizesArePowersOfTwoWithinTheUpDown) {
    serial->BufSizeRec = 3000; // not a power of two
    bool result = run([&](TFormCOMSetup& f) {
        EXPECT_EQ(f.EditBufR->Text.get(), "3000");
        // From 2048 (position 11), the transmit up-down stops at 20 however many steps follow, so
        // 20 steps end at 2^20 = 1048576.
        for (int i = 0; i < 20; ++i) f.UpDown2->userStep(btNext);
        EXPECT_EQ(f.UpDown2->Position, 20);
        EXPECT_EQ(f.EditBufT->Text.get(), "1048576");
        f.ButtonOk->Click();
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(serial->BufSizeRec, 3000); // untouched, so taken back unchanged
    EXPECT_EQ(serial->BufSizeTrm, 1048576);

    run([&](TFormCOMSetup& f) {
        // The receive up-down bottoms out at position 4, which is 2^4 = 16, the same minimum the
        // component's setters enforce.
        for (int i = 0; i < 20; ++i) f.UpDown1->userStep(btPrev);
        EXPECT_EQ(f.UpDown1->Position, 4);
        EXPECT_EQ(f.EditBufR->Text.get(), "16");
        f.ButtonOk->Click();
    });
    EXPECT_EQ(serial->BufSizeRec, 16);
}

// The buffer sizes change through the up-downs' own arrow buttons, as the user clicks them.
TEST_F(PortDialog, UpDownArrowsOnTheScreenChangeTheBufferSizes) {
    serial->BufSizeRec = 2048;
    serial->BufSizeTrm = 2048;
    bool result = run([&](TFormCOMSetup& f) {
        // Finds the spin box's own arrow button by object name and accepts it only if it is
        // visible and has a height. The test then clicks what a user could see, and fails at the
        // assertion otherwise.
        auto arrow = [](TUpDown* upDown, const char* name) {
            QWidget* w = upDown->widget() ? upDown->widget()->findChild<QAbstractButton*>(name) : nullptr;
            return w && w->isVisible() && w->height() > 0 ? static_cast<QAbstractButton*>(w) : nullptr;
        };
        QAbstractButton* up = arrow(f.UpDown1, "up");
        QAbstractButton* down = arrow(f.UpDown2, "down");
        ASSERT_TRUE(up && down);
        // Twelve clicks from position 11 would pass 20, so the receive size stops at 2^20.
        for (int i = 0; i < 12; ++i) testsupport::clickWithMouse(up);
        testsupport::clickWithMouse(down);
        EXPECT_EQ(f.EditBufR->Text.get(), "1048576"); // 2^20 at most
        EXPECT_EQ(f.EditBufT->Text.get(), "1024");
        f.ButtonOk->Click();
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(serial->BufSizeRec, 1048576);
    EXPECT_EQ(serial->BufSizeTrm, 1024);
}

TEST_F(PortDialog, PortZeroOpensWithPortOneAndKeepsItWithoutSelection) {
    serial->COMPort = 0;
    bool result = run([&](TFormCOMSetup& f) {
        // Port 0 is loaded as port number 1, but COM1 has no entry, so nothing is selected.
        EXPECT_EQ(f.portNumber, 1);
        EXPECT_EQ(f.ComboBoxPort->ItemIndex, -1); // COM1 is not listed
        f.ButtonOk->Click();
        EXPECT_EQ(f.portNumber, 1); // no selection: the loaded number stays
    });
    EXPECT_TRUE(result);
    // OK offers port 1 back to the component, and the setter drops it because it is not listed.
    EXPECT_EQ(serial->COMPort, 0); // 1 is not listed, so the setter ignores it
}

TEST_F(PortDialog, CancelChangesNothing) {
    serial->Baudrate = br_115200;
    TSerialSettings before = settingsOf(*serial);
    platform::DCB lastBefore = dlg->lastDCB;
    bool result = run([&](TFormCOMSetup& f) {
        // Changes made before Abort must reach neither the component nor lastDCB.
        f.ComboBoxBaudrate->userSelect(0);
        f.ComboBoxPort->userSelect(1);
        f.CheckBoxSoft->userClick();
        f.ButtonAbort->Click();
        // The controls as they were before the presetting: the rate list had no selection then.
        EXPECT_EQ(f.ComboBoxBaudrate->ItemIndex, -1);
        EXPECT_EQ(f.ComboBoxPort->ItemIndex, 0);
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(settingsOf(*serial), before);
    // The run rebuilt lastDCB from the component before showing it; cancel kept that.
    EXPECT_EQ(dlg->lastDCB.BaudRate, 115200u);
    EXPECT_EQ(dlg->lastDCB.XonChar, lastBefore.XonChar);
}

TEST_F(PortDialog, WithoutComponentShowsTheLastDcb) {
    dlg->Serial = nullptr;
    platform::setDCBFlag(dlg->lastDCB, platform::DCB_fRtsControl, platform::RTS_CONTROL_ENABLE);
    // 31250 has no entry in the rate table, so the list falls back to 9600 at index 8.
    dlg->lastDCB.BaudRate = 31250; // no entry of the table
    bool result = run([&](TFormCOMSetup& f) {
        EXPECT_TRUE(f.CheckBoxRTSCTS->Checked);
        EXPECT_EQ(f.ComboBoxBaudrate->ItemIndex, 8); // 9600 for an unknown rate
        EXPECT_EQ(f.EditBufR->Text.get(), "2048");
        // Without a component, the receive edit shows 2048, which is position 11.
        EXPECT_EQ(f.UpDown1->Position, 11);
        f.ButtonOk->Click();
    });
    EXPECT_TRUE(result);
    // With no component, OK leaves lastDCB as it was, even its unlisted rate.
    EXPECT_EQ(dlg->lastDCB.BaudRate, 31250u); // nothing is written without a component
}
