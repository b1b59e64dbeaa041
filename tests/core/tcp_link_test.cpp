// Link choice, the TCP connection with its lamp and menu captions, the connect dialog, and the PC's
// own address, against the device simulator on a loopback address.
#include "tests/support/tcp_fixture.h"

#include "dialogs/login.h"
#include "platform/netinfo.h"
#include "platform/wsocket.h"
#include "serial/SerAddons.h"
#include "serial/Serial.h"

#include <optional>

namespace {

using testsupport::EventKind;
using testsupport::TcpLinkTest;
using namespace std::chrono_literals;
using platform::testing::pumpUntil;
using platform::testing::whenModal;

using LinkChoice = TcpLinkTest;
using ConnectDialog = TcpLinkTest;
using LocalAddress = TcpLinkTest;

// The radio buttons drive the mode through their Checked property. Choosing TCP shows the lamp in
// red, since no connection exists yet, and the menu captions change from the form's own texts to
// entries of the main message texts. Going back to RS232 hides the lamp again.
TEST_F(LinkChoice, StartsInRs232WithTheFormCaptionsThenFollowsTheRadioButtons) {
    EXPECT_EQ(useSerialLink, 1);
    EXPECT_FALSE(Form1->FlatPanel1->Visible.get());
    EXPECT_EQ(Form1->RS2321->Caption.get(), "&PC Comport");
    EXPECT_EQ(Form1->Einstellungen1->Caption.get(), "Einstellungen");
    EXPECT_EQ(Form1->WSocket1->Proto, "tcp");
    EXPECT_EQ(Form1->WSocket1->LocalAddr, "0.0.0.0");

    chooseTcp();
    EXPECT_EQ(useSerialLink, 0);
    EXPECT_TRUE(Form1->FlatPanel1->Visible.get());
    EXPECT_EQ(Form1->FlatPanel1->Color.get(), clRed);
    EXPECT_EQ(Form1->RS2321->Caption.get(), "main 27");
    EXPECT_EQ(Form1->Einstellungen1->Caption.get(), "main 29");
    // Choosing TCP reports the PC's own address once, through the message recorder.
    EXPECT_EQ(messageTexts(), std::vector<String>{"Local IP: 10.1.2.3"});

    // Setting Checked runs the same handler a user click would, so no click event is needed to
    // switch back.
    Form1->RadioButton1->Checked = true;
    EXPECT_EQ(useSerialLink, 1);
    EXPECT_FALSE(Form1->FlatPanel1->Visible.get());
    EXPECT_EQ(Form1->RS2321->Caption.get(), "main 26");
    EXPECT_EQ(Form1->Einstellungen1->Caption.get(), "main 28");

    // Every run of the TCP/IP handler shows the address again.
    Form1->RadioButton2Click(Form1->RadioButton2);
    // The recorder was not cleared since the first address message, so a count of two proves the
    // direct handler call reported the address once more.
    EXPECT_EQ(messageTexts().size(), 2u);
}

// Builds one interface record for the replaced interface list; loopback is false unless asked for.
TNetInterface netInterface(const char* name, TIPv4Address address, bool up, bool loopback = false) {
    TNetInterface i;
    i.name = name;
    i.address = address;
    i.up = up;
    i.loopback = loopback;
    return i;
}

// From the cases: the first interface that is up and not loopback wins, in the order the system
// lists them, with no lookup and no need for sockets. Only when none qualifies are sockets
// checked; if they work, the host name's first IPv4 address is shown. ';-0' stands for a lookup
// without result and 'IP - Fehler!' for missing sockets.
TEST_F(LocalAddress, ShowsAnUpInterfacesAddressElseTheHostNamesFirstAddressOrWhatWentWrong) {
    const TNetInterface lo = netInterface("lo", {127, 0, 0, 1}, true, true);
    const TNetInterface eth0 = netInterface("eth0", {192, 168, 178, 23}, true);
    const TNetInterface eth0Down = netInterface("eth0", {192, 168, 178, 23}, false);
    const TNetInterface wlan0 = netInterface("wlan0", {172, 16, 4, 200}, true);
    const TIPv4Address debian{127, 0, 1, 1}; // what Debian's /etc/hosts maps the host name to
    struct Case {
        const char* what;
        std::vector<TNetInterface> interfaces;
        bool sockets;
        bool haveName;
        std::optional<TIPv4Address> address;
        const char* shown;
        const char* lookedUp; // the name the address lookup got; nullptr: no lookup
    } cases[] = {
        // clang-format off
        {"up interface first", {lo, eth0}, true, true, debian, "Local IP: 192.168.178.23", nullptr},
        {"down passed over", {lo, eth0Down, wlan0}, true, true, debian, "Local IP: 172.16.4.200", nullptr},
        {"the system's order", {wlan0, lo, eth0}, true, true, debian, "Local IP: 172.16.4.200", nullptr},
        {"no sockets needed", {eth0}, false, true, std::nullopt, "Local IP: 192.168.178.23", nullptr},
        {"none up: the lookup", {lo, eth0Down}, true, true, debian, "Local IP: 127.0.1.1", "pc-7"},
        {"no interface", {}, true, true, TIPv4Address{192, 168, 0, 7}, "Local IP: 192.168.0.7", "pc-7"},
        {"widest", {}, true, true, TIPv4Address{255, 255, 255, 255}, "Local IP: 255.255.255.255", "pc-7"},
        {"no IPv4 address", {lo}, true, true, std::nullopt, ";-0", "pc-7"},
        {"no host name", {}, true, false, std::nullopt, ";-0", ""},
        {"no sockets", {lo}, false, true, TIPv4Address{1, 2, 3, 4}, "IP - Fehler!", nullptr},
        // clang-format on
    };
    for (const Case& c : cases) {
        // Stays empty unless the lookup hook runs, which separates 'no lookup' from 'looked up an
        // empty name'.
        std::optional<String> lookedUp;
        // The hooks capture the current case by reference and are replaced on every pass, so each
        // one only ever sees its own case.
        platform::testing::replaceInterfaces([&] { return c.interfaces; });
        platform::testing::replaceHostLookup(
            [&](String& name) {
                // A failing host-name query leaves the name empty; the 'no host name' case expects
                // the lookup to run anyway with that empty name.
                if (c.haveName) name = "pc-7";
                return c.haveName;
            },
            [&](const String& name) {
                lookedUp = name;
                return c.address;
            },
            [&] { return c.sockets; });
        // Cleared per case, so exactly one message is expected each time.
        recorder().messages.clear();
        Form1->showLocalIp();
        EXPECT_EQ(messageTexts(), std::vector<String>{c.shown}) << c.what;
        if (c.lookedUp)
            EXPECT_EQ(lookedUp, String(c.lookedUp)) << c.what;
        else
            EXPECT_FALSE(lookedUp) << c.what;
    }
}

// A plain TEST without the fixture, so the real platform functions run: 'localhost' resolves
// through the hosts file, a dotted number is parsed directly, and an empty name yields no address.
TEST(LocalAddressLookup, ResolvesNamesFromTheHostsFileAndNumbersWithoutTheNetwork) {
    EXPECT_TRUE(socketsAvailable());
    String name;
    ASSERT_TRUE(localHostName(name));
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(firstIPv4Address("localhost"), (TIPv4Address{127, 0, 0, 1}));
    EXPECT_EQ(firstIPv4Address("127.9.8.7"), (TIPv4Address{127, 9, 8, 7}));
    EXPECT_EQ(firstIPv4Address(""), std::nullopt);
}

TEST_F(LinkChoice, ConnectsThroughTheDialogAndDisconnectsThroughTheMenu) {
    chooseTcp();
    recorder().messages.clear();
    String presets[4];
    // The simulator's address split into its four octet texts, typed into the dialog's four fields
    // below.
    std::vector<String> parts = octets(sim->address());
    whenModal([&](TForm& form) {
        EXPECT_EQ(&form, Form15);
        TFlatEdit* fields[] = {Form15->FlatEdit1, Form15->FlatEdit2, Form15->FlatEdit3, Form15->FlatEdit4};
        for (int i = 0; i < 4; ++i) {
            // Records what each field held on opening before overwriting it; on the first opening
            // these are 192, 168, 1 and 245.
            presets[i] = fields[i]->Text;
            fields[i]->userType(parts[std::size_t(i)]);
        }
        Form15->FlatButton1->Click();
        EXPECT_TRUE(Form15->isModal()); // the attempt runs in the background
    });
    Form1->Einstellungen1->Click(); // returns once the connection closed the dialog
    EXPECT_EQ(std::vector<String>(presets, presets + 4), (std::vector<String>{"192", "168", "1", "245"}));
    EXPECT_FALSE(Form15->Visible.get());
    EXPECT_EQ(Form1->FlatPanel1->Color.get(), clGreen);
    EXPECT_EQ(Form1->Einstellungen1->Caption.get(), "main 30");
    // The socket gets the typed address and the fixed port 4712, whatever it held before.
    EXPECT_EQ(Form1->WSocket1->Addr, sim->address());
    EXPECT_EQ(Form1->WSocket1->Port, "4712");
    // The simulator's side is awaited, since it may see the connection later than the application
    // does.
    EXPECT_TRUE(sim->waitUntil([&] { return sim->linkOpen(); }, 3s));

    // A click while connected disconnects directly: the lamp turns red, the socket closes and no
    // message appears.
    Form1->Einstellungen1->Click();
    EXPECT_EQ(Form1->FlatPanel1->Color.get(), clRed);
    EXPECT_EQ(Form1->Einstellungen1->Caption.get(), "main 29");
    EXPECT_EQ(Form1->WSocket1->State(), wsClosed);
    EXPECT_TRUE(sim->waitUntil([&] { return sim->hasEvent(EventKind::LinkClosed); }, 3s));
    EXPECT_TRUE(recorder().messages.empty());

    // The next opening shows what was typed last.
    whenModal([&](TForm&) {
        EXPECT_EQ(Form15->FlatEdit4->Text.get(), parts[3]);
        // Without a connection FlatButton2 only closes the dialog, so no attempt starts and the
        // lamp stays red.
        Form15->FlatButton2->Click();
    });
    Form1->Einstellungen1->Click();
    // No queued action is left, so the dialog did open for this second click.
    EXPECT_EQ(platform::testing::pendingModalActions(), 0u);
    EXPECT_EQ(Form1->FlatPanel1->Color.get(), clRed);
}

// Each pass reconnects and opens the serial port first, so the last check can tell which ending
// also closes the serial port: only closing the main window does. The lamp stays visible in every
// case except choosing RS232, where it is hidden.
TEST_F(LinkChoice, EveryEndOfTheConnectionTurnsTheLampRed) {
    struct Case {
        const char* what;
        std::function<void(testsupport::DeviceSimulator&)> end;
        const char* settingsCaption;
        bool lampVisible;
        bool serialOpenAfter;
    } cases[] = {
        {"device drops it", [](testsupport::DeviceSimulator& device) { device.dropLink(); }, "main 29", true,
         true},
        {"RS232 chosen", [](testsupport::DeviceSimulator&) { Form1->RadioButton1->Checked = true; },
         "main 28", false, true},
        {"main window closes",
         [](testsupport::DeviceSimulator&) {
             TCloseAction action = caHide;
             Form1->OnClose(Form1, action);
         },
         "main 29", true, false},
    };
    for (const Case& c : cases) {
        connectToSimulator();
        Form1->Serial1->Active = true;
        ASSERT_TRUE(Form1->Serial1->Active);
        sim->clearRecord();
        c.end(*sim);
        // The lamp turns red through socket events, so they are pumped until it does, for at most
        // 3000 ms.
        EXPECT_TRUE(pumpUntil([] { return Form1->FlatPanel1->Color == clRed; }, 3000)) << c.what;
        EXPECT_EQ(Form1->Einstellungen1->Caption.get(), c.settingsCaption) << c.what;
        EXPECT_EQ(Form1->FlatPanel1->Visible.get(), c.lampVisible) << c.what;
        EXPECT_TRUE(sim->waitUntil([&] { return !sim->linkOpen(); }, 3s)) << c.what;
        EXPECT_TRUE(recorder().messages.empty()) << c.what;
        EXPECT_EQ(Form1->Serial1->Active, c.serialOpenAfter) << c.what;
    }
}

TEST_F(LinkChoice, SettingsInRs232ModeRunThePortDialogAndOpenThePortWhateverItsOutcome) {
    for (bool confirm : {false, true}) {
        bool closedDuringDialog = false;
        whenModal([&](TForm& form) {
            EXPECT_EQ(&form, FormCOMSetup);
            // The port must already be closed while its settings dialog is open.
            closedDuringDialog = !Form1->Serial1->Active;
            (confirm ? FormCOMSetup->ButtonOk : FormCOMSetup->ButtonAbort)->Click();
        });
        Form1->Einstellungen1->Click();
        EXPECT_EQ(platform::testing::pendingModalActions(), 0u);
        EXPECT_TRUE(closedDuringDialog) << confirm;
        // OK and Abort both end with the port open again, and the serial simulator sees the link.
        EXPECT_TRUE(Form1->Serial1->Active) << confirm;
        EXPECT_TRUE(serialSim->waitUntil([&] { return serialSim->linkOpen(); }, 3s)) << confirm;
    }
    EXPECT_EQ(Form1->FlatPanel1->Color.get(), clRed);
    EXPECT_TRUE(recorder().messages.empty());
}

TEST_F(LinkChoice, RefusedAttemptClosesTheDialogWithoutAMessage) {
    chooseTcp();
    recorder().messages.clear();
    // Nobody listens on this process's second address.
    connectThroughDialog(testsupport::DeviceSimulator::loopbackAddressForProcess(1));
    EXPECT_FALSE(Form15->Visible.get());
    EXPECT_EQ(Form1->FlatPanel1->Color.get(), clRed);
    EXPECT_EQ(Form1->Einstellungen1->Caption.get(), "main 29");
    EXPECT_TRUE(recorder().messages.empty());
}

// Addr and Port are preset so a refused entry can be seen to leave the socket untouched. A refused
// field shows 'login 0' and keeps the dialog open. An accepted one connects to an unused loopback
// address, fails, and closes the dialog by itself.
TEST_F(ConnectDialog, RefusesFieldsThatAreNoOctetAndTakesTheOthersAsTyped) {
    chooseTcp();
    Form1->WSocket1->Addr = "before";
    Form1->WSocket1->Port = "1";
    struct Case {
        std::vector<String> fields;
        bool accepted;
    } cases[] = {
        {{"127", "0", "0", "256"}, false},
        {{"", "0", "0", "9"}, false},
        {{"127", "abc", "0", "9"}, false},
        {{"127", "0", "-1", "9"}, false},
        {{"999", "0", "0", "0"}, false},
        // Only decimal digits: the socket takes each field as a decimal number.
        {{"127", "0", "0", "0x1"}, false},
        {{"127", "$1", "0", "9"}, false},
        {{"127", "+1", "0", "9"}, false},
        {{"127", " 1", "0", "9"}, false},
        // Accepted: the attempt goes to a loopback address where nobody listens and fails.
        {{"127", "0", "0", "255"}, true},
        {{"127", "0", "0", "010"}, true},
    };
    for (const Case& c : cases) {
        recorder().messages.clear();
        bool stillOpen = false;
        whenModal([&](TForm&) {
            TFlatEdit* fields[] = {Form15->FlatEdit1, Form15->FlatEdit2, Form15->FlatEdit3,
                                   Form15->FlatEdit4};
            for (int i = 0; i < 4; ++i) fields[i]->userType(c.fields[std::size_t(i)]);
            Form15->FlatButton1->Click();
            // Checked right after the click for both kinds: there is no modal result yet, because
            // a refusal keeps the dialog open and an accepted attempt runs in the background.
            stillOpen = Form15->isModal() && Form15->ModalResult == mrNone;
            if (!c.accepted) Form15->FlatButton2->Click(); // not connected: only closes
        });
        Form1->Einstellungen1->Click();
        String typed = c.fields[0] + "." + c.fields[1] + "." + c.fields[2] + "." + c.fields[3];
        EXPECT_TRUE(stillOpen) << typed;
        if (c.accepted) {
            EXPECT_TRUE(recorder().messages.empty()) << typed;
            EXPECT_EQ(Form1->WSocket1->Addr, typed);
            EXPECT_EQ(Form1->WSocket1->Port, "4712");
            EXPECT_EQ(Form1->WSocket1->Proto, "tcp");
        } else {
            EXPECT_EQ(messageTexts(), std::vector<String>{"login 0"}) << typed;
            EXPECT_EQ(Form1->WSocket1->Addr, "before") << typed;
            EXPECT_EQ(Form1->WSocket1->Port, "1") << typed;
        }
        // Neither a refused entry nor a failed attempt turns the lamp green.
        EXPECT_EQ(Form1->FlatPanel1->Color.get(), clRed) << typed;
    }
}

// "010" is ten: the typed text stays, and the connection goes to the decimal address.
TEST_F(ConnectDialog, OctetsWithLeadingZerosReachTheDecimalAddress) {
    chooseTcp();
    std::string padded;
    for (const String& part : octets(sim->address())) {
        if (!padded.empty()) padded += '.';
        // Pads each octet to three digits, so '7' becomes '007' and '127' stays. std::min keeps
        // the count from wrapping for a part longer than three characters.
        padded += std::string(3 - std::min<std::size_t>(3, part.size()), '0') + part;
    }
    recorder().messages.clear();
    connectThroughDialog(padded);
    EXPECT_EQ(Form1->FlatPanel1->Color.get(), clGreen) << padded;
    // The socket keeps the padded text, yet the green lamp shows the connection reached the
    // simulator.
    EXPECT_EQ(Form1->WSocket1->Addr, padded);
    EXPECT_TRUE(sim->waitUntil([&] { return sim->linkOpen(); }, 3s));
    EXPECT_TRUE(recorder().messages.empty());
}

TEST_F(ConnectDialog, BeendenEndsALiveConnectionAndClosingDoesNotStopAnAttempt) {
    chooseTcp();
    // Closing the dialog right after "verbinden": the connection still comes up.
    std::vector<String> parts = octets(sim->address());
    whenModal([&](TForm& form) {
        TFlatEdit* fields[] = {Form15->FlatEdit1, Form15->FlatEdit2, Form15->FlatEdit3, Form15->FlatEdit4};
        for (int i = 0; i < 4; ++i) fields[i]->userType(parts[std::size_t(i)]);
        Form15->FlatButton1->Click();
        form.Close();
    });
    Form1->Einstellungen1->Click();
    // The connection comes up after the click has returned, so the lamp is awaited by pumping
    // events.
    ASSERT_TRUE(pumpUntil([] { return Form1->FlatPanel1->Color == clGreen; }, 3000));
    EXPECT_EQ(Form1->Einstellungen1->Caption.get(), "main 30");

    // "beenden" while connected.
    whenModal([](TForm&) { Form15->FlatButton2->Click(); });
    // Opens the dialog directly while connected; its FlatButton2 then ends the connection, as the
    // menu click does.
    Form15->ShowModal();
    EXPECT_EQ(Form1->FlatPanel1->Color.get(), clRed);
    EXPECT_EQ(Form1->Einstellungen1->Caption.get(), "main 29");
    EXPECT_TRUE(sim->waitUntil([&] { return sim->hasEvent(EventKind::LinkClosed); }, 3s));
}

TEST_F(LinkChoice, SendingWithoutAConnectionRaisesTheSocketsError) {
    chooseTcp();
    // Sending without an open connection throws ESocketException instead of returning an error
    // value.
    EXPECT_THROW(Form1->WSocket1->Send("\x1b\x06", 2), ESocketException);
}

} // namespace
