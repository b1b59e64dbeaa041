// The video signal dialog against the device simulator at COM1: the spin buttons, the send check,
// reset-and-send, and the block the device receives.
#include "dialogs/video.h"
#include "platform/sysutils.h"
#include "serial/Serial.h"
#include "tests/support/protocol_fixture.h"
#include "tests/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <iostream>
#include <sstream>

using namespace testsupport;

namespace {

using Ticks = std::array<bool, 5>;
// The switch states of the first showing; reset restores the first four of them and leaves the
// fifth as it was.
constexpr Ticks DESIGNED_TICKS{false, false, true, true, false};

// Each test builds a new ProtocolSetup, and so a new device simulator, while the dialog itself is
// the global Form10. Its values therefore last between showings within a test.
class VideoDialog : public ::testing::Test {
protected:
    void SetUp() override {
        setup = std::make_unique<ProtocolSetup>();
        // A refused send shows this text, so the refusal cases in SendChecksTheFourValuesFirst can
        // tell the range message apart from any other message.
        videoMessages[TXT_VIDEO_RANGE] = "video 0";
    }
    void TearDown() override {
        // The message is cleared before the setup is dropped, so the text does not carry over into
        // other tests.
        videoMessages[TXT_VIDEO_RANGE].clear();
        setup.reset();
    }
    DeviceSimulator& sim() { return setup->device(); }

    // The edits come in block order (brightness, contrast, chroma, luma), the same order `type`,
    // `blockOf` and the test cases use.
    static std::array<TEdit*, 4> edits() {
        return {Form10->Edit1, Form10->Edit2, Form10->Edit3, Form10->Edit4};
    }
    static std::array<TCheckBox*, 5> boxes() {
        return {Form10->CheckBox1, Form10->CheckBox2, Form10->CheckBox3, Form10->CheckBox4,
                Form10->CheckBox5};
    }
    static void type(const std::array<const char*, 4>& texts) {
        for (std::size_t i = 0; i < 4; ++i) edits()[i]->userType(texts[i]);
    }
    // Only switches that differ are clicked, because a click toggles the switch. Going through
    // userClick runs the dialog's own click handling.
    static void tick(const Ticks& ticks) {
        for (std::size_t i = 0; i < 5; ++i)
            if (boxes()[i]->Checked != ticks[i]) boxes()[i]->userClick();
    }
    static Ticks ticked() {
        Ticks t{};
        for (std::size_t i = 0; i < 5; ++i) t[i] = boxes()[i]->Checked;
        return t;
    }
    // The four edit texts joined by single spaces, such as "128 128 750 1630" for the designed
    // values.
    static String shown() {
        return Form10->Edit1->Text + " " + Form10->Edit2->Text + " " + Form10->Edit3->Text + " " +
               Form10->Edit4->Text;
    }
    // Opens the dialog from its menu entry, runs `inside` in its modal loop, then cancels.
    static void open(std::function<void()> inside) {
        // The action runs once the dialog enters its modal loop. It checks that the modal window
        // is Form10, then cancels with SpeedButton1, so the Click below returns with the dialog
        // closed.
        platform::testing::whenModal([inside](TForm& form) {
            EXPECT_EQ(&form, Form10);
            inside();
            Form10->SpeedButton1->userClick();
        });
        Form1->Videosignal1->Click(); // the menu entry is hidden
        EXPECT_FALSE(Form10->isModal());
    }
    // Bytes 0-10 of the video settings block of the operation just started, once it is through;
    // empty when no operation went out.
    Bytes sentBlock() {
        // The operation counts as through once the device holds the command frame plus the 64-byte
        // block. The wait gives up after 5000 ms.
        const Bytes frame = bytesOf(CMD_FLASH_VIDEO);
        if (!ProtocolSetup::pumpUntil([&] { return sim().receivedBytes().size() >= frame.size() + 64; },
                                      5000)) {
            // Empty is also what a refused request gives; say what the link and the program did.
            std::ostringstream seen;
            seen << "device received " << sim().receivedBytes().size() << " bytes, sent " << sim().sent().size()
                 << " writes; job " << deviceJob << ", port " << (Form1->Serial1->Active ? "open" : "closed")
                 << "; device events:";
            for (const Event& e : sim().events()) seen << " [" << int(e.kind) << " " << e.note << "]";
            for (const String& m : ProtocolSetup::messageTexts()) seen << "; message \"" << m << "\"";
            std::cout << "no video block within 5 s: " << seen.str() << std::endl;
            return {};
        }
        // Waiting for the operation to end keeps its late traffic out of the next case's record.
        ProtocolSetup::pumpUntil(ProtocolSetup::operationOver);
        const Bytes wire = sim().receivedBytes();
        // The slices below treat the frame as 15 bytes long, so block bytes 0-10 lie at wire bytes
        // 15-25.
        EXPECT_EQ(Bytes(wire.begin(), wire.begin() + 15), frame);
        EXPECT_EQ(wire.size(), frame.size() + 64);
        return Bytes(wire.begin() + 15, wire.begin() + 26);
    }
    // Lets the loop run a while, for things that must not happen.
    static void idle(int ms = 150) {
        // The condition never holds, so the loop always runs for the full `ms`.
        ProtocolSetup::pumpUntil([] { return false; }, ms);
    }

    std::unique_ptr<ProtocolSetup> setup;
};

// The block's bytes 0-10 for the four values and the five switches.
Bytes blockOf(int brightness, int contrast, int chroma, int luma, const Ticks& t) {
    // Brightness and contrast keep only their low byte, chroma and luma go high byte first, and
    // each switch becomes 0 or 1. For example, 750 gives 0x02, 0xEE and 1630 gives 0x06, 0x5E,
    // which matches the designed case written out by hand.
    return {std::uint8_t(brightness),
            std::uint8_t(contrast),
            std::uint8_t(chroma >> 8),
            std::uint8_t(chroma),
            std::uint8_t(luma >> 8),
            std::uint8_t(luma),
            t[0],
            t[1],
            t[2],
            t[3],
            t[4]};
}

TEST_F(VideoDialog, SpinButtonsStepWithinTheirRangesAndSendNothing) {
    // The cases show the steps. Spins 1 and 2 step by 5 within 0..255. Spin 3 steps up by 10 and
    // down by 20 within 0..3750. Spin 4 steps by 20 down, and up to at most 4096. A value already
    // outside its range, such as 256 or -5, is left unchanged.
    struct {
        int spin; // 1..4
        bool up;
        const char* before;
        const char* after;
    } cases[] = {
        {1, true, "255", "255"},   {1, true, "254", "255"},   {1, true, "0", "5"},
        {1, false, "3", "0"},      {1, false, "0", "0"},      {1, false, "256", "256"},
        {2, true, "128", "133"},   {2, false, "255", "250"},  {3, true, "3740", "3750"},
        {3, true, "3750", "3750"}, {3, true, "3751", "3751"}, {3, false, "3750", "3730"},
        {3, true, "-5", "-5"},     {4, true, "4090", "4096"}, {4, false, "4096", "4076"},
        {4, true, "4097", "4097"}, {4, false, "10", "0"},
    };
    open([&] {
        TSpinButton* const spins[] = {Form10->CSpinButton1, Form10->CSpinButton2, Form10->CSpinButton3,
                                      Form10->CSpinButton4};
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.spin) + (c.up ? " up from " : " down from ") + c.before);
            // `spin` counts from 1, so the edit and spin arrays are read at `spin - 1`.
            TEdit* edit = edits()[std::size_t(c.spin - 1)];
            edit->userType(c.before);
            c.up ? spins[c.spin - 1]->userUp() : spins[c.spin - 1]->userDown();
            EXPECT_EQ(edit->Text.get(), c.after);
        }
        // No number: the strict conversion raises and the edit stays as it is.
        Form10->Edit2->userType("ab");
        EXPECT_THROW(Form10->CSpinButton2->userUp(), EConvertError);
        EXPECT_EQ(Form10->Edit2->Text.get(), "ab");
    });
    // After the dialog is closed, the loop runs idle to show that no spin step reached the device
    // or raised a message.
    idle();
    EXPECT_TRUE(sim().receivedBytes().empty());
    EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
}

// A send is refused when brightness or contrast lies outside 0..255, chroma outside 0..3750, or
// luma outside 0..4096, and also when a value is empty or not a number.
TEST_F(VideoDialog, SendChecksTheFourValuesFirst) {
    struct {
        const char* what;
        std::array<const char*, 4> texts;
        Ticks ticks;
        Bytes block; // empty: refused
    } cases[] = {
        {"the designed values",
         {"128", "128", "750", "1630"},
         DESIGNED_TICKS,
         {0x80, 0x80, 0x02, 0xEE, 0x06, 0x5E, 0, 0, 1, 1, 0}},
        {"the upper edges",
         {"255", "255", "3750", "4096"},
         DESIGNED_TICKS,
         blockOf(255, 255, 3750, 4096, DESIGNED_TICKS)},
        {"the lower edges, the switches turned",
         {"0", "0", "0", "0"},
         {true, true, false, false, true},
         blockOf(0, 0, 0, 0, {true, true, false, false, true})},
        {"brightness 256", {"256", "128", "750", "1630"}, DESIGNED_TICKS, {}},
        {"contrast below 0", {"128", "-1", "750", "1630"}, DESIGNED_TICKS, {}},
        {"chroma empty", {"128", "128", "", "1630"}, DESIGNED_TICKS, {}},
        {"chroma 3751", {"128", "128", "3751", "1630"}, DESIGNED_TICKS, {}},
        {"luma 4097", {"128", "128", "750", "4097"}, DESIGNED_TICKS, {}},
        {"brightness no number", {"abc", "128", "750", "1630"}, DESIGNED_TICKS, {}},
    };
    open([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // The record and the messages are cleared for each case, since all cases share one
            // open dialog and one simulator.
            sim().clearRecord();
            ProtocolSetup::recorder().messages.clear();
            type(c.texts);
            tick(c.ticks);
            Form10->SpeedButton2->userClick();
            EXPECT_EQ(Form10->ModalResult.get(), mrNone) << "the dialog stays open";
            if (c.block.empty()) {
                EXPECT_EQ(ProtocolSetup::messageTexts(), std::vector<String>{"video 0"});
                idle();
                EXPECT_TRUE(sim().receivedBytes().empty());
            } else {
                EXPECT_EQ(sentBlock(), c.block);
                EXPECT_TRUE(ProtocolSetup::messageTexts().empty());
            }
            // Whether sent or refused, the edits keep exactly what was typed.
            EXPECT_EQ(shown(), String(c.texts[0]) + " " + c.texts[1] + " " + c.texts[2] + " " + c.texts[3]);
        }
    });
}

TEST_F(VideoDialog, ResetSendsTheDesignedValuesAndKeepsThePllSwitch) {
    for (bool pll : {true, false}) {
        SCOPED_TRACE(pll ? "PLL ticked" : "PLL not ticked");
        // The same simulator serves both passes, so the first pass's bytes must be dropped before
        // the second.
        sim().clearRecord();
        Bytes block;
        open([&] {
            type({"7", "8", "9", "10"});
            tick({true, true, false, false, pll});
            Form10->SpeedButton3->userClick();
            block = sentBlock();
            // Reset writes the designed values back into the edits as well as into the block it
            // sends.
            EXPECT_EQ(shown(), "128 128 750 1630");
            EXPECT_EQ(ticked(), (Ticks{false, false, true, true, pll}));
        });
        EXPECT_EQ(block, blockOf(128, 128, 750, 1630, {false, false, true, true, pll}));
    }
}

// The device accepts a moment after the click; what is changed meanwhile stays in the dialog.
TEST_F(VideoDialog, TheBlockHoldsTheValuesOfTheClick) {
    // The values typed after the click are invalid: 999 is out of range and chroma is empty. The
    // block still carries the values at the click, and the dialog keeps the later edits without
    // turning them back.
    struct {
        const char* what;
        // A pointer to a member, so that one loop clicks either send (SpeedButton2) or reset
        // (SpeedButton3).
        TSpeedButton* TForm10::*button;
        Bytes block;
    } cases[] = {
        {"send", &TForm10::SpeedButton2, blockOf(100, 128, 750, 1630, DESIGNED_TICKS)},
        {"reset", &TForm10::SpeedButton3, blockOf(128, 128, 750, 1630, DESIGNED_TICKS)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim().clearRecord();
        Bytes block;
        open([&] {
            type({"100", "128", "750", "1630"});
            tick(DESIGNED_TICKS);
            (Form10->*c.button)->userClick();
            // These changes come before sentBlock runs the loop, so they happen while the device
            // has not yet accepted.
            Form10->Edit1->userType("999");
            Form10->Edit3->userType("");
            Form10->CheckBox1->userClick();
            block = sentBlock();
            EXPECT_EQ(Form10->Edit1->Text.get(), "999");
            EXPECT_TRUE(Form10->CheckBox1->Checked.get());
        });
        EXPECT_EQ(block, c.block);
    }
}

TEST_F(VideoDialog, ValuesStayBetweenShowingsAndCancelSendsNothing) {
    // The first showing shows the designed values. The cancel at the end of `open` must not undo
    // what was typed.
    open([] {
        EXPECT_EQ(shown(), "128 128 750 1630");
        EXPECT_EQ(ticked(), DESIGNED_TICKS);
        Form10->Edit1->userType("77");
        Form10->Edit4->userType("12345"); // four characters at most
        Form10->CheckBox2->userClick();
    });
    String again;
    Ticks ticksAgain{};
    open([&] {
        again = shown();
        ticksAgain = ticked();
    });
    // Edit4 holds "1234", cut from "12345" by its limit, and the second switch is now ticked.
    EXPECT_EQ(again, "77 128 750 1234");
    EXPECT_EQ(ticksAgain, (Ticks{false, true, true, true, false}));
    idle();
    // Neither showing sent anything, since both ended with cancel.
    EXPECT_TRUE(sim().receivedBytes().empty());
}

} // namespace
