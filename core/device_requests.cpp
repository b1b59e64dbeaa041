// The device requests besides programming: each opens the serial port, sets the operation's
// state, and sends the first frame; the receive side takes it from there.
#include "core/file_io.h"
#include "core/main.h"
#include "core/protocol.h"

#include "dialogs/info.h"
#include "dialogs/monitor.h"
#include "dialogs/progress.h"
#include "dialogs/video.h"
#include "platform/dialogs.h"
#include "platform/wsocket.h"
#include "serial/Serial.h"

#include <cstring>
#include <fstream>

namespace {

// Opens a file the request sends, without any line-end translation, and takes its length. Only
// a regular file is opened: a FIFO would hold the window until something writes to it.
bool openRequestFile(const String& path, std::ifstream& file, long long& size) {
    openForReading(file, path);
    if (!file.is_open()) return false;
    file.seekg(0, std::ios::end);
    size = file.tellg();
    file.seekg(0, std::ios::beg);
    return size >= 0;
}

// Reads `size` bytes from the start; stops at the end of the file should it have shrunk.
void readRequestFile(std::ifstream& file, std::uint8_t* buffer, long long size) {
    file.read(reinterpret_cast<char*>(buffer), size);
}

} // namespace

bool TForm1::openSerialForRequest(int failMessage) {
    try {
        Serial1->Active = true;
    } catch (...) {
        ShowMessage(mainMessages[std::size_t(failMessage)]);
        return false;
    }
    return true;
}

void TForm1::sendOnChosenLink(const CommandFrame& frame) {
    sendOnLink(useSerialLink == 1 ? DeviceLink::Serial : DeviceLink::Tcp, frame.data(), COMMAND_FRAME_LENGTH);
}

void TForm1::showProgress(int max, int captionMessage) {
    Form6->ProgressBar1->Max = max;
    Form6->ProgressBar1->Position = 0;
    Form6->Caption = mainMessages[std::size_t(captionMessage)];
    Form6->Show();
}

void TForm1::ZRFInfo1Click(TObject*) {
    const CommandFrame& frame = CMD_READ_EEPROM;
    if (!openSerialForRequest(TXT_INFO_PORT_FAILED)) return;
    deviceJob = JOB_DEVICE_INFO;
    Timer1->Enabled = true;
    setBlockIndex(0);
    replyThreshold = WAIT_BLOCK;
    drainSerialInput();
    sendOnChosenLink(frame);
}

void TForm1::Timer2Timer(TObject*) {
    Timer2->Enabled = false;
    Form7->ShowModal();
}

void TForm1::Einlesen1Click(TObject*) {
    const CommandFrame& frame = CMD_READ_PROM;
    if (!openSerialForRequest(TXT_READ_PORT_FAILED)) return;
    deviceJob = JOB_READ_BACK;
    // The blocks go into buffers of their own; deviceImage and setupBlock keep what the user had
    // until the last block is in.
    std::memset(readBackImage, 0, sizeof readBackImage);
    std::memset(readBackSetup, 0, sizeof readBackSetup);
    Timer1->Enabled = true;
    setBlockIndex(0);
    replyThreshold = WAIT_BLOCK;
    Screen->SetCursor(crHourGlass);
    setReadBackDone(true);
    drainSerialInput();
    setEepromCommandSent(false);
    showProgress(READ_PROGRESS_MAX, TXT_READ_CAPTION);
    sendOnChosenLink(frame);
}

void TForm1::Button2Click(TObject*) {
    const CommandFrame& frame = CMD_SET_FUSES;
    if (!openSerialForRequest(TXT_FUSES_PORT_FAILED)) return;
    replyThreshold = WAIT_ACK;
    deviceJob = JOB_IDLE;
    sendOnChosenLink(frame);
}

void TForm1::SetAVRFuses1Click(TObject* sender) {
    Button2Click(sender);
}

void TForm1::Zeichensatzladen1Click(TObject*) {
    const CommandFrame& frame = CMD_FLASH_FONT;
    OpenDialog3->InitialDir = startDirectory;
    if (!OpenDialog3->Execute()) return;
    std::ifstream file;
    long long size = 0;
    if (!openRequestFile(OpenDialog3->FileName, file, size)) return;
    if (size != FONT_IMAGE_SIZE) return;
    readRequestFile(file, fontImage, FONT_IMAGE_SIZE);
    file.close();
    if (!openSerialForRequest(TXT_FONT_PORT_FAILED)) return;
    replyThreshold = WAIT_ACK;
    deviceJob = JOB_FONT_UPLOAD;
    Timer1->Enabled = true;
    drainSerialInput();
    setBlockIndex(0);
    showProgress(FONT_BLOCKS, TXT_FONT_CAPTION);
    sendOnLink(DeviceLink::Serial, frame.data(), COMMAND_FRAME_LENGTH);
}

void TForm1::Firmware1Click(TObject*) {
    const CommandFrame& frame = CMD_FLASH_FIRMWARE;
    OpenDialog4->InitialDir = startDirectory;
    if (!OpenDialog4->Execute()) return;
    std::ifstream file;
    long long size = 0;
    if (!openRequestFile(OpenDialog4->FileName, file, size)) return;
    std::memset(firmwareImage, 0, sizeof firmwareImage);
    // An empty file is no firmware: it is refused like one that is too large, and the pages
    // keep their number.
    if (size == 0 || size > FIRMWARE_MAX_SIZE) return;
    firmwarePages = size <= FIRMWARE_PAGE_SIZE ? 1 : 2;
    readRequestFile(file, firmwareImage, size);
    file.close();
    if (!openSerialForRequest(TXT_FIRMWARE_PORT_FAILED)) return;
    replyThreshold = WAIT_ACK;
    deviceJob = JOB_FIRMWARE_UPLOAD;
    Timer1->Enabled = true;
    drainSerialInput();
    setBlockIndex(0);
    showProgress(FIRMWARE_PAGE_BLOCKS * firmwarePages, TXT_FIRMWARE_CAPTION);
    sendOnChosenLink(frame);
}

void TForm1::RLXUhrsetzen1Click(TObject*) {
    const CommandFrame& frame = CMD_SET_CLOCK;
    if (!openSerialForRequest(TXT_PORT_FAILED)) return;
    replyThreshold = WAIT_ACK;
    deviceJob = JOB_SET_CLOCK;
    Timer1->Enabled = true;
    sendOnLink(DeviceLink::Serial, frame.data(), COMMAND_FRAME_LENGTH);
}

void TForm1::FirmwareInfo1Click(TObject*) {
    const CommandFrame& frame = CMD_FIRMWARE_INFO;
    if (!openSerialForRequest(TXT_PORT_FAILED)) return;
    replyThreshold = WAIT_FIRMWARE_INFO;
    deviceJob = JOB_FIRMWARE_INFO;
    Timer1->Enabled = true;
    sendOnChosenLink(frame);
}

void TForm1::Monitor1Click(TObject*) {
    if (!openSerialForRequest(TXT_PORT_FAILED)) return;
    replyThreshold = WAIT_ANY;
    Form16->setPaused(true);
    Form16->FlatPanel1->Color = clRed;
    deviceJob = JOB_MONITOR;
    Form16->ShowModal();
}

void TForm1::Videosignal1Click(TObject*) {
    Form10->ShowModal();
}

void sendVideoRequest(const VideoSettings& settings) {
    const CommandFrame& frame = CMD_FLASH_VIDEO;
    if (!Form1->openSerialForRequest(TXT_VIDEO_PORT_FAILED)) return;
    Form1->videoToSend = settings;
    replyThreshold = WAIT_ACK;
    deviceJob = JOB_VIDEO;
    Form1->Timer1->Enabled = true;
    Form1->sendOnLink(DeviceLink::Serial, frame.data(), COMMAND_FRAME_LENGTH);
}
