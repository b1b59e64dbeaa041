/*
 * Builds the program's windows around a device simulator on a pseudo-terminal, inside a fresh
 * working folder, and takes them down again. The constructor resets the link state and message
 * tables, links the simulator's pty as COM`port` in a private port folder, rescans, then creates
 * the windows and selects that port. The destructor destroys the forms first and then drops the
 * simulator, the port folder and finally the working folder. The static helpers pump the Qt event
 * loop, tell whether an operation has ended, and stage image data or files for a test.
 */
#include "tests/support/protocol_fixture.h"

#include "serial/Serial.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace testsupport {

ProtocolSetup::ProtocolSetup(int port) {
    // The working folder is entered first, so that everything the program writes later lands in
    // it.
    workingFolder_.emplace("vkm-protocol-");

    resetLinkState();
    configName = "default.bin";
    std::memset(deviceImage, 0, sizeof deviceImage);
    std::memset(setupBlock, 0, sizeof setupBlock);
    std::memset(blockBuffer, 0, sizeof blockBuffer);
    for (int i = 0; i < MAIN_MESSAGE_COUNT; ++i) mainMessages[std::size_t(i)] = "main " + std::to_string(i);
    // Drops dialogs recorded by an earlier test in the same process.
    recorder().clear();

    ports_ = std::make_unique<PortFolder>();
    sim_ = DeviceSimulator::startPty();
    // The link must exist before the rescan, or the serial unit would not list COM`port`.
    ports_->link(port, sim_->slavePath());
    ports_->rescan();
    createProgramWindows();
    recorder().clear(); // the language loader's note that "language.txt" is missing
    Form1->Serial1->COMPort = port;
    // The port is read back; a value other than `port` means the setting did not take, and
    // construction throws.
    if (Form1->Serial1->COMPort != port) throw std::runtime_error("the simulator's port is not listed");
}

ProtocolSetup::~ProtocolSetup() {
    // Forms go while the simulator and port folder still exist. The working folder goes last, so
    // the process has left it before it is removed.
    Application->destroyForms();
    for (auto& m : mainMessages) m.clear();
    recorder().clear();
    sim_.reset();
    ports_.reset();
    workingFolder_.reset();
}

std::vector<String> ProtocolSetup::messageTexts() {
    std::vector<String> texts;
    for (const auto& m : recorder().messages) texts.push_back(m.text);
    return texts;
}

bool ProtocolSetup::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

bool ProtocolSetup::operationOver() {
    return deviceJob == 0 || !Form1->Timer1->Enabled;
}

void ProtocolSetup::loadPatternImage() {
    Bytes image = DeviceSimulator::patternImage(), setup = DeviceSimulator::patternSetup();
    // As many bytes are copied as the pattern holds, so the pattern must fit deviceImage and
    // setupBlock.
    std::memcpy(deviceImage, image.data(), image.size());
    std::memcpy(setupBlock, setup.data(), setup.size());
    imageLoaded = 1;
}

std::string ProtocolSetup::writeFile(const std::string& name, std::size_t size) {
    std::ofstream out(name, std::ios::binary);
    // For example, byte 0 is 3, byte 1 is 10, and byte 37 is (259 + 3) & 0xFF = 6.
    for (std::size_t i = 0; i < size; ++i) out.put(char((i * 7 + 3) & 0xFF));
    // The name is relative to the working folder, which is the current directory; the full path is
    // returned.
    return (std::filesystem::current_path() / name).string();
}

} // namespace testsupport
