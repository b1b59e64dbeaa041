// The receive side of the device command protocol: the serial receive handler, the operation
// steps that both receive handlers run, the reply time-out, and the small helpers the requests
// share with it.
#include "core/device_image.h"
#include "core/main.h"
#include "core/protocol.h"

#include "dialogs/info.h"
#include "dialogs/monitor.h"
#include "dialogs/pos.h"
#include "dialogs/progress.h"
#include "platform/builder.h"
#include "platform/dialogs.h"
#include "platform/system.h"
#include "platform/wsocket.h"
#include "serial/Serial.h"

#include <algorithm>
#include <cstring>

namespace {

// Lets window messages run until more than `ms` have passed on the tick count.
void processMessagesFor(int ms) {
    // The difference is taken in unsigned 32-bit arithmetic, so the elapsed time stays right when
    // the tick count wraps between the start and a later reading. The loop runs at least once,
    // also for 0 ms.
    std::uint32_t start = GetTickCount();
    do {
        Application->ProcessMessages();
    } while (GetTickCount() - start <= std::uint32_t(ms));
}

} // namespace

void TForm1::createSerialLink() {
    // COM 1 at 57600 baud is only the starting setting that the port is created with.
    Serial1 = ControlBuilder(this).component<TSerial>("Serial1");
    Serial1->COMPort = 1;
    Serial1->ThreadPriority = tpHigher;
    Serial1->Baudrate = br_057600;
    // Receive events reach Serial1RxChar on the GUI thread, one at a time.
    Serial1->SyncEventHandling = true;
}

void TForm1::wireDeviceLink() {
    // Serial1 is dereferenced here, so createSerialLink has to have run first.
    Serial1->OnRxChar = handler(this, &TForm1::Serial1RxChar);
    Timer1->OnTimer = handler(this, &TForm1::Timer1Timer);
    Timer2->OnTimer = handler(this, &TForm1::Timer2Timer);
    tt1->OnClick = handler(this, &TForm1::tt1Click);
    ZRFInfo1->OnClick = handler(this, &TForm1::ZRFInfo1Click);
    Einlesen1->OnClick = handler(this, &TForm1::Einlesen1Click);
    RLXUhrsetzen1->OnClick = handler(this, &TForm1::RLXUhrsetzen1Click);
    Monitor1->OnClick = handler(this, &TForm1::Monitor1Click);
    Zeichensatzladen1->OnClick = handler(this, &TForm1::Zeichensatzladen1Click);
    Videosignal1->OnClick = handler(this, &TForm1::Videosignal1Click);
    Firmware1->OnClick = handler(this, &TForm1::Firmware1Click);
    SetAVRFuses1->OnClick = handler(this, &TForm1::SetAVRFuses1Click);
    FirmwareInfo1->OnClick = handler(this, &TForm1::FirmwareInfo1Click);
    Button2->OnClick = handler(this, &TForm1::Button2Click);
}

// ---------------------------------------------------------------------------------------------
// Sending

void TForm1::sendOnLink(DeviceLink link, const void* data, int count) {
    // Any link other than Serial goes to the socket.
    if (link == DeviceLink::Serial)
        Serial1->writeBuffer(data, count);
    else
        WSocket1->Send(data, count);
}

// ---------------------------------------------------------------------------------------------
// Serial receive handler

void TForm1::Serial1RxChar(TObject*) {
    // The port's own read is passed in as a function, so handleSerialInput and discardSerialInput
    // take bytes from whatever source they are given.
    handleSerialInput(Serial1->inQueueCount(),
                      [this](std::uint8_t* buffer, int count) { return Serial1->readBuffer(buffer, count); });
}

// Reads and drops `count` bytes in portions of at most one buffer. For example, two and a half
// buffers' worth is read as two full portions and a half one. A read that returns 0 or less ends
// the loop, so a queue that holds fewer bytes than announced cannot keep it spinning.
void TForm1::discardSerialInput(int count, const std::function<int(std::uint8_t*, int)>& read) {
    std::uint8_t buffer[RECEIVE_BUFFER_SIZE];
    while (count > 0) {
        int portion = std::min(count, RECEIVE_BUFFER_SIZE);
        count -= portion;
        if (read(buffer, portion) <= 0) return;
    }
}

void TForm1::handleSerialInput(int count, const std::function<int(std::uint8_t*, int)>& read) {
    // With no job, a job beyond the monitor, or the serial link not in use, the bytes are still
    // taken off the queue, so they cannot be mistaken for the reply to a later job.
    if (deviceJob == JOB_IDLE || deviceJob > JOB_MONITOR || useSerialLink == 0) {
        discardSerialInput(count, read);
        return;
    }
    // A reply that is not complete stays queued and is read with what follows it.
    if (count <= replyThreshold) return;

    // The whole queue is read, in portions of the buffer's size. The monitor shows all of it;
    // every other step uses the start of the first portion only.
    std::uint8_t buffer[RECEIVE_BUFFER_SIZE];
    // A failed read (negative result) counts as 0 bytes received.
    int portion = std::min(count, RECEIVE_BUFFER_SIZE);
    int rest = count - portion;
    int got = std::max(read(buffer, portion), 0);
    if (deviceJob == JOB_MONITOR) {
        for (;;) {
            // The job is checked again before each portion. If it is no longer the monitor, the
            // remaining portions are still read off the queue but not shown.
            if (deviceJob == JOB_MONITOR) monitorStep(buffer, got);
            if (rest <= 0) return;
            portion = std::min(rest, RECEIVE_BUFFER_SIZE);
            rest -= portion;
            got = std::max(read(buffer, portion), 0);
        }
    }
    // Outside the monitor, only the first portion reaches a step. The rest of the queue is read
    // and dropped.
    discardSerialInput(rest, read);
    // After an end or a time-out the bytes are late; they are dropped.
    if (!Timer1->Enabled) return;
    // Reached only while Timer1 runs, that is, while a step waits for its reply.
    runReplyStep(DeviceLink::Serial, buffer, got);
}

void TForm1::drainSerialInput() {
    int count = Serial1->inQueueCount();
    if (count > 0)
        discardSerialInput(count,
                           [this](std::uint8_t* buffer, int n) { return Serial1->readBuffer(buffer, n); });
    // The queue is emptied first, then window messages run for DRAIN_WAIT_MS.
    processMessagesFor(DRAIN_WAIT_MS);
}

void TForm1::nudgeCursor() {
    // Moving the pointer makes the window system show the cursor just set.
    TPoint p;
    // If the position cannot be read, the pointer is not moved.
    if (GetCursorPos(p)) SetCursorPos(p.x + 1, p.y + 1);
}

// ---------------------------------------------------------------------------------------------
// The operation steps

void TForm1::runReplyStep(DeviceLink link, const std::uint8_t* reply, int count) {
    // One step per event: the code is read once.
    bool serial = link == DeviceLink::Serial;
    // Set clock, video and font upload act only on a serial reply. Over TCP their reply is
    // ignored, and Timer1 keeps running into its time-out.
    switch (deviceJob) {
    case JOB_PROGRAM:
        programStep(link, reply, count);
        break;
    case JOB_DEVICE_INFO:
        deviceInfoStep(link, reply, count);
        break;
    case JOB_READ_BACK:
        readBackStep(link, reply, count);
        break;
    case JOB_SET_CLOCK:
        if (serial) setClockStep(reply, count);
        break;
    case JOB_VIDEO:
        if (serial) videoStep(reply, count);
        break;
    case JOB_FONT_UPLOAD:
        if (serial) uploadStep(link, reply, count, fontImage, FONT_BLOCKS, TXT_FONT_PROGRESS);
        break;
    case JOB_FIRMWARE_UPLOAD:
        // The block count is capped at what firmwareImage holds, so a large page count cannot send
        // past the buffer's end.
        uploadStep(link, reply, count, firmwareImage,
                   std::min(FIRMWARE_PAGE_BLOCKS * firmwarePages, int(sizeof firmwareImage) / BLOCK_SIZE),
                   TXT_FIRMWARE_PROGRESS);
        break;
    case JOB_FIRMWARE_INFO:
        firmwareInfoStep(reply, count);
        break;
    case JOB_MONITOR:
        monitorStep(reply, count);
        break;
    default:
        break;
    }
}

void TForm1::programStep(DeviceLink link, const std::uint8_t* reply, int count) {
    // A rejection resets the block index and the EEPROM flag, so the next programming run starts
    // from block 0.
    if (!isAcknowledged(reply, count)) {
        if (Form6->Visible) Form6->Close();
        Timer1->Enabled = false;
        Serial1->Active = false;
        setBlockIndex(0);
        setEepromCommandSent(false);
        ShowMessage(mainMessages[TXT_PROGRAM_REJECTED]);
        return;
    }
    // Switching the timer off and on again restarts the wait for the next reply.
    Timer1->Enabled = false;
    int i = blockIndex();
    Form6->ProgressBar1->Position = i;
    if (i < PROGRAM_PROGRESS_MAX) Form6->Caption = mainMessages[TXT_PROGRAM_PROGRESS] + IntToStr(i + 1);
    Timer1->Enabled = true;
    // The block index counts blocks sent. Each acknowledgement sends the image block at the index
    // and advances it.
    if (i >= 0 && i < IMAGE_BLOCKS) {
        std::memcpy(blockBuffer, deviceImage + BLOCK_SIZE * i, BLOCK_SIZE);
        sendOnLink(link, blockBuffer, BLOCK_SIZE);
        setBlockIndex(i + 1);
    }
    // After the last image block, the first acknowledgement sends the EEPROM command and leaves
    // the index as it is. The next two send setup blocks 0 and 1, moving the index to IMAGE_BLOCKS
    // + 2. The acknowledgement after that ends the job once the index has reached TRANSFER_BLOCKS.
    if (i == IMAGE_BLOCKS || i == IMAGE_BLOCKS + 1) {
        if (!eepromCommandSent()) {
            Timer1->Enabled = true;
            sendOnLink(link, CMD_PROGRAM_EEPROM.data(), COMMAND_FRAME_LENGTH);
            setEepromCommandSent(true);
        } else {
            std::memcpy(blockBuffer, setupBlock + BLOCK_SIZE * (i - IMAGE_BLOCKS), BLOCK_SIZE);
            sendOnLink(link, blockBuffer, BLOCK_SIZE);
            setBlockIndex(i + 1);
            Timer1->Enabled = true;
        }
    }
    if (i >= TRANSFER_BLOCKS) {
        Timer1->Enabled = false;
        Form6->Close();
        // Over TCP the device expects the connection to end with the transfer.
        if (link == DeviceLink::Tcp) WSocket1->Close();
        // Window messages run for transferEndWaitMs before the serial port is closed.
        processMessagesFor(transferEndWaitMs);
        Serial1->Active = false;
        deviceJob = JOB_IDLE;
        setBlockIndex(0);
        setEepromCommandSent(false);
    }
}

void TForm1::deviceInfoStep(DeviceLink link, const std::uint8_t* reply, int count) {
    // A reply shorter than a block is ignored. The timer keeps running, so a reply that never
    // fills a block ends in the time-out.
    if (count < BLOCK_SIZE) return;
    Timer1->Enabled = false;
    int b = blockIndex();
    // Each block is stored behind the previous one, and only while it fits in blockBuffer.
    if (b >= 0 && BLOCK_SIZE * (b + 1) <= int(sizeof blockBuffer))
        std::memcpy(blockBuffer + BLOCK_SIZE * b, reply, BLOCK_SIZE);
    setBlockIndex(++b);
    if (b < 3) {
        Timer1->Enabled = true;
        sendOnLink(link, ACK_FRAME, ACK_FRAME_LENGTH);
    }
    // Two blocks are read. At b == 2 the branch above has already sent the acknowledgement for the
    // second block, so both branches run for that block.
    if (b >= 2) {
        Timer1->Enabled = false;
        deviceJob = JOB_IDLE;
        DeviceInfoTexts texts = describeDeviceInfo(blockBuffer);
        Form7->Label2->Caption = texts.configName;
        Form7->Label4->Caption = texts.programmingDate;
        Form7->Label6->Caption = texts.network;
        Form7->Label7->Caption = texts.deviceText;
        Serial1->Active = false;
        Timer2->Enabled = true;
    }
}

void TForm1::readBackStep(DeviceLink link, const std::uint8_t* reply, int count) {
    if (count < BLOCK_SIZE) return;
    int i = blockIndex();
    Form6->ProgressBar1->Position = i;
    if (i < READ_PROGRESS_MAX) Form6->Caption = mainMessages[TXT_READ_PROGRESS] + IntToStr(i + 1);
    Timer1->Enabled = false;
    // The index counts blocks received. Blocks 0 to IMAGE_BLOCKS - 1 fill readBackImage, and the
    // next two fill readBackSetup.
    if (i >= 0 && i < IMAGE_BLOCKS)
        std::memcpy(readBackImage + BLOCK_SIZE * i, reply, BLOCK_SIZE);
    else if (i == IMAGE_BLOCKS || i == IMAGE_BLOCKS + 1)
        std::memcpy(readBackSetup + BLOCK_SIZE * (i - IMAGE_BLOCKS), reply, BLOCK_SIZE);
    setBlockIndex(++i);
    Timer1->Enabled = true;
    sendOnLink(link, ACK_FRAME, ACK_FRAME_LENGTH);
    // Every block is acknowledged. After the last image block, the EEPROM read command follows, so
    // the setup blocks are sent next.
    if (i == IMAGE_BLOCKS) sendOnLink(link, CMD_READ_EEPROM.data(), COMMAND_FRAME_LENGTH);
    if (i != TRANSFER_BLOCKS) return;

    // All 258 blocks are in: now they replace what the program held.
    std::memset(deviceImage, 0, sizeof deviceImage);
    std::memcpy(deviceImage, readBackImage, sizeof readBackImage);
    std::memset(setupBlock, 0, sizeof setupBlock);
    std::memcpy(setupBlock, readBackSetup, sizeof readBackSetup);
    // The setup bytes are copied into the model's own fields one by one, because the data output
    // group keeps them in a different order than the setup block.
    prefixDhcp = setupBlock[SETUP_PREFIX_DHCP];
    std::memcpy(gateway, setupBlock + SETUP_GATEWAY, 4);
    dataOutputGroup[dataOutInterface] = setupBlock[SETUP_DATA_OUT_INTERFACE];
    dataOutputGroup[dataOutDataFormat] = setupBlock[SETUP_DATA_OUT_DATA_FORMAT];
    dataOutputGroup[dataOutBaudIndex] = setupBlock[SETUP_DATA_OUT_BAUD_INDEX];
    dataOutputGroup[dataOutPrefixCount] = setupBlock[SETUP_DATA_OUT_PREFIX_COUNT];
    std::memcpy(dataOutputGroup + dataOutPrefix, setupBlock + SETUP_DATA_OUT_PREFIX, 5);
    dataOutputGroup[dataOutSuffixCount] = setupBlock[SETUP_DATA_OUT_SUFFIX_COUNT];
    std::memcpy(dataOutputGroup + dataOutSuffix, setupBlock + SETUP_DATA_OUT_SUFFIX, 5);
    dataOutputGroup[dataOutPreset] = setupBlock[SETUP_DATA_OUT_PRESET];
    keepAliveMinutes = setupBlock[SETUP_KEEP_ALIVE];
    moduleNumber = setupBlock[SETUP_MODULE_NUMBER];
    imageLoaded = 1;
    Timer1->Enabled = false;
    Form6->Close();
    deviceJob = JOB_IDLE;
    unpackDeviceImage();
    Screen->SetCursor(crDefault);
    nudgeCursor();
    Serial1->Active = false;
    // The "Extended" button follows the device's variant, as when its image is opened.
    showExtendedButton();
    // The extended POS section is unpacked only when the device marks it with flag value 1.
    if (deviceImage[EXTENDED_POS_FLAG] == 1) unpackExtendedSection();
}

void TForm1::setClockStep(const std::uint8_t* reply, int count) {
    // Only an acknowledged reply sends the clock block. The job goes idle before the send, so any
    // answer to that block is dropped by handleSerialInput.
    if (!isAcknowledged(reply, count)) return;
    Timer1->Enabled = false;
    fillClockBlock(blockBuffer, localTimeNow());
    deviceJob = JOB_IDLE;
    sendOnLink(DeviceLink::Serial, blockBuffer, BLOCK_SIZE);
}

void TForm1::videoStep(const std::uint8_t* reply, int count) {
    if (!isAcknowledged(reply, count)) return;
    Timer1->Enabled = false;
    // Same order as the clock step: acknowledgement, then the job goes idle, then the block is
    // sent.
    fillVideoSettingsBlock(blockBuffer, videoToSend);
    deviceJob = JOB_IDLE;
    sendOnLink(DeviceLink::Serial, blockBuffer, BLOCK_SIZE);
}

void TForm1::uploadStep(DeviceLink link, const std::uint8_t* reply, int count, const std::uint8_t* source,
                        int blocks, int progressMessage) {
    // Each acknowledgement sends the block at the index and advances it. With `blocks` 3, the
    // acknowledgements at index 0, 1 and 2 send blocks, and the one at index 3 ends the job. A
    // negative index sends nothing but still advances.
    if (!isAcknowledged(reply, count)) return;
    Timer1->Enabled = false;
    int i = blockIndex();
    Form6->ProgressBar1->Position = i;
    if (i < blocks) {
        Form6->Caption = mainMessages[std::size_t(progressMessage)] + IntToStr(i + 1);
        Timer1->Enabled = true;
        if (i >= 0) {
            std::memcpy(blockBuffer, source + BLOCK_SIZE * i, BLOCK_SIZE);
            sendOnLink(link, blockBuffer, BLOCK_SIZE);
        }
        setBlockIndex(i + 1);
        return;
    }
    Form6->Close();
    Timer1->Enabled = false;
    if (link == DeviceLink::Tcp) WSocket1->Close();
    processMessagesFor(transferEndWaitMs);
    Serial1->Active = false;
    deviceJob = JOB_IDLE;
    setBlockIndex(0);
    setEepromCommandSent(false);
}

void TForm1::firmwareInfoStep(const std::uint8_t* reply, int count) {
    // A shorter reply is ignored, and the job waits on the timer.
    if (count < FIRMWARE_INFO_LENGTH) return;
    String text = firmwareInfoText(reply);
    Timer1->Enabled = false;
    ShowMessage(text);
    Serial1->Active = false;
    deviceJob = JOB_IDLE;
    setBlockIndex(0);
    setEepromCommandSent(false);
}

void TForm1::monitorStep(const std::uint8_t* bytes, int count) {
    TListView* list = Form16->ListView1;
    // While paused, received bytes are dropped, not kept for later.
    if (Form16->paused()) return;
    // The row count is the list's Tag; after each byte the list holds at most 64 rows, the last
    // being the one that is filled.
    auto newRow = [list] {
        list->AddItem("", {" "});
        Form16->setRowCount(Form16->rowCount() + 1);
        monitorRowBytes = 0;
        list->scrollToBottom();
    };
    auto dropOldestAtLimit = [list] {
        // The row count kept by Form16 is compared here, not the list's item count. Reaching 65
        // removes the oldest row, which brings the count back to 64.
        if (Form16->rowCount() < 65) return;
        list->DeleteItem(0);
        Form16->setRowCount(Form16->rowCount() - 1);
        list->scrollToBottom();
    };
    if (Form16->rowCount() == 0) {
        list->AddItem("", {" "});
        Form16->setRowCount(1);
        monitorRowBytes = 0;
    }
    // A row filled to 16 bytes by the previous call gets its successor before the first new byte.
    if (monitorRowBytes >= 16) newRow();
    dropOldestAtLimit();
    for (int k = 0; k < count; ++k) {
        // Only a list emptied behind the row count's back has no row to fill.
        if (list->ItemCount() == 0) list->AddItem("", {" "});
        std::uint8_t b = bytes[k];
        int last = list->ItemCount() - 1;
        TListItem* row = list->Item(last);
        // Each byte adds its two hex digits to the caption and one character to the text column.
        // Bytes 26 to 126 show as themselves, and every other byte shows as '.'.
        row->Caption += IntToHex(b, 2) + " ";
        if (row->SubItems.empty()) row->SubItems.push_back(" ");
        row->SubItems[0] += (b >= 26 && b <= 126) ? char(b) : '.';
        list->itemChanged(last);
        if (++monitorRowBytes >= 16) newRow();
        dropOldestAtLimit();
    }
}

// ---------------------------------------------------------------------------------------------
// Reply time-out

void TForm1::Timer1Timer(TObject*) {
    // With Timer1 off, handleSerialInput drops any reply that arrives late.
    Timer1->Enabled = false;
    Screen->SetCursor(crDefault);
    nudgeCursor();
    ShowMessage(mainMessages[TXT_TIMEOUT]);
    Serial1->Active = false;
    // The block index returns to 0, so the next transfer starts from its first block.
    setBlockIndex(0);
    if (Form6->Visible) Form6->Close();
}
