// Programming the device: the model goes into the setup block, the device image and the screen
// text, and the transfer starts with its first frame. The receive side does the rest.
#include "core/device_image.h"
#include "core/main.h"
#include "core/protocol.h"

#include "dialogs/progress.h"
#include "platform/dialogs.h"
#include "platform/sysutils.h"
#include "serial/Serial.h"

#include <algorithm>
#include <cstring>

namespace {

// A text of the extended POS section into its slot: the slot is cleared, then `length`
// characters of the text go in, '~' as byte 0. The length is bounded by the text and the slot,
// so a length the text file or a read-back brought in can neither overrun the slot nor stop
// programming; the length byte says what was written.
std::uint8_t putExtendedText(std::uint8_t* slot, int slotSize, std::int32_t length, const String& text) {
    std::memset(slot, 0, std::size_t(slotSize));
    int n = std::clamp<std::int64_t>(length, 0, std::min<std::int64_t>(slotSize, std::int64_t(text.size())));
    for (int k = 0; k < n; ++k)
        slot[k] = text[std::size_t(k)] == EXT_TEXT_ZERO ? 0 : std::uint8_t(text[std::size_t(k)]);
    return std::uint8_t(n);
}

// A port the device cannot hold (a text file or a read-back may bring one) would go out cut to
// its last four digits: the user is told, and nothing is programmed.
bool portFitsDevice(std::int32_t port) {
    if (port >= 0 && port <= DEVICE_PORT_MAX) return true;
    MessageDlg("Der Port " + IntToStr(port) +
                   " liegt außerhalb des Bereichs 0..9999, den das Gerät speichern kann. Es wurde nichts "
                   "programmiert. Bitte unter \"IP Adresse\" einen Port von 0 bis 9999 eingeben."_cp,
               mtError, mbOKOnly);
    return false;
}

} // namespace

void fillSetupBlock(const TLocalTime& now) {
    std::uint8_t* s = setupBlock;
    std::memcpy(s + SETUP_NETWORK_RECORD, networkRecord, sizeof networkRecord);
    // The bytes after the name's NUL keep what they held. The device shows Windows-1252 alone: a
    // character of a file name that the code page lacks goes as '?'.
    const String name = platform::foreignAsQuestionMarks(configName);
    std::size_t n = std::min<std::size_t>(name.size(), SETUP_CONFIG_NAME_SIZE - 1);
    std::memcpy(s + SETUP_CONFIG_NAME, name.data(), n);
    s[SETUP_CONFIG_NAME + n] = 0;
    s[SETUP_PREFIX_DHCP] = prefixDhcp;
    std::memcpy(s + SETUP_GATEWAY, gateway, 4);
    s[SETUP_MARK_P_OFFSET] = SETUP_MARK_P;
    s[SETUP_DATA_OUT_INTERFACE] = dataOutputGroup[dataOutInterface];
    s[SETUP_DATA_OUT_DATA_FORMAT] = dataOutputGroup[dataOutDataFormat];
    s[SETUP_DATA_OUT_BAUD_INDEX] = dataOutputGroup[dataOutBaudIndex];
    s[SETUP_DATA_OUT_PREFIX_COUNT] = dataOutputGroup[dataOutPrefixCount];
    std::memcpy(s + SETUP_DATA_OUT_PREFIX, dataOutputGroup + dataOutPrefix, 5);
    s[SETUP_DATA_OUT_SUFFIX_COUNT] = dataOutputGroup[dataOutSuffixCount];
    std::memcpy(s + SETUP_DATA_OUT_SUFFIX, dataOutputGroup + dataOutSuffix, 5);
    s[SETUP_DATA_OUT_PRESET] = dataOutputGroup[dataOutPreset];
    s[SETUP_KEEP_ALIVE] = keepAliveMinutes;
    s[SETUP_MODULE_NUMBER] = moduleNumber;
    s[SETUP_PROGRAMMING_DATE + 0] = std::uint8_t(now.day);
    s[SETUP_PROGRAMMING_DATE + 1] = std::uint8_t(now.month);
    s[SETUP_PROGRAMMING_DATE + 2] = std::uint8_t(now.year % 100);
    s[SETUP_PROGRAMMING_DATE + 3] = std::uint8_t(now.hour);
    s[SETUP_PROGRAMMING_DATE + 4] = std::uint8_t(now.minute);
    s[SETUP_MARK_N_OFFSET] = SETUP_MARK_N;
    s[SETUP_AUTO_DST_OFF] = std::uint8_t(config.autoDstOff);
    s[SETUP_HANDSHAKE] = std::uint8_t(config.deviceHandshake);
    s[SETUP_HOLD_TIME_DATA] = std::uint8_t(config.holdTimeData);
    s[SETUP_HOLD_TIME_RELAY] = std::uint8_t(config.holdTimeRelay);
    s[SETUP_DATA_FORMAT] = std::uint8_t(config.deviceDataFormat);
    s[SETUP_BAUD_INDEX] = std::uint8_t(config.deviceBaudIndex);
    s[SETUP_CONSTANT_ONE] = 1;
    s[SETUP_POS_REGISTER_NO] = posSettings[posRegisterNo];
    s[SETUP_POS_SCROLL_MODE] = posSettings[posScrollMode];
    s[SETUP_POS_FIRST_LINE] = posSettings[posFirstLine];
    s[SETUP_POS_LINE_COUNT] = posSettings[posLineCount];
    s[SETUP_POS_BACKGROUND] = posSettings[posBackground];
    s[SETUP_POS_TRANSPARENCY] = posSettings[posTransparency];
    s[SETUP_POS_COLOUR] = posSettings[posColour];
    for (int k = 0; k < 4; ++k) s[SETUP_DEVICE_IP + k] = std::uint8_t(config.deviceIp[k]);
    s[SETUP_DEVICE_PORT] = devicePortDigits[0];
    s[SETUP_DEVICE_PORT + 1] = devicePortDigits[1];
}

void fillDeviceImageFields() {
    std::uint8_t* image = deviceImage;
    image[IMG_OUT_INTERFACE] = std::uint8_t(config.imageOutInterface);
    image[IMG_OUT_BAUD_CHAR] = std::uint8_t(config.imageOutBaudChar);
    image[IMG_OUT_EXTRA_A] = std::uint8_t(config.imageOutExtraA);
    image[IMG_OUT_EXTRA_B] = std::uint8_t(config.imageOutExtraB);
    // Written whatever the mark says; only a decoder looks at the mark.
    for (int k = 0; k < 4; ++k) image[IMG_NETMASK + k] = std::uint8_t(config.deviceNetmask[k]);
    for (int d = 0; d < DATA_SET_COUNT; ++d)
        for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
            std::uint8_t* entry = image + fieldEntryOffset(d, i);
            entry[ENTRY_LENGTH] = std::uint8_t(config.storeLength[i][d]);
            // Only an entry that holds a field of a known type gets its type and state; any
            // other type code stays as the device or the file has it.
            if (isFieldTypeCode(entry[ENTRY_TYPE_CODE]) && config.storeVarType[i][d] >= 0)
                entry[ENTRY_TYPE_CODE] = std::uint8_t(config.storeEnabled[i][d] == 1
                                                          ? config.storeVarType[i][d]
                                                          : config.storeVarType[i][d] + TYPE_CODE_DISABLED);
        }

    if (image[EXTENDED_POS_FLAG] != 1) return;
    std::uint8_t* section = image + EXTENDED_POS_OFFSET;
    section[EXT_LIMIT40] = std::uint8_t(config.posExtLimit40);
    section[EXT_START_LENGTH] = putExtendedText(section + EXT_START_TEXT, EXT_DEFINITION_WIDTH,
                                                config.posExtStartLength, config.posExtStartText);
    section[EXT_SHOW_HEADER] = std::uint8_t(config.posExtShowHeader);
    section[EXT_END_LENGTH] = putExtendedText(section + EXT_END_TEXT, EXT_DEFINITION_WIDTH,
                                              config.posExtEndLength, config.posExtEndText);
    for (int k = 0; k < POS_KEYWORD_COUNT; ++k) {
        std::uint8_t* entry = section + EXT_KEYWORDS + EXT_KEYWORD_STRIDE * k;
        entry[EXT_KEYWORD_LENGTH] = putExtendedText(entry + EXT_KEYWORD_TEXT, EXT_KEYWORD_WIDTH,
                                                    config.posExtKeywordLength[k], config.posExtKeyword[k]);
        entry[EXT_KEYWORD_ACTION] = std::uint8_t(config.posExtKeywordAction[k]);
    }
    section[EXT_BLANK_MAX] = std::uint8_t(config.posExtBlankMax);
    section[EXT_BLANK_MODE] = std::uint8_t(config.posExtBlankMode);
}

void TForm1::tt1Click(TObject*) {
    // Before anything is touched: a refused programming leaves the link and the buffers as they
    // were.
    if (!portFitsDevice(config.devicePort)) return;
    const CommandFrame& frame = CMD_PROGRAM_PROM;
    Serial1->Active = false;
    deviceJob = JOB_IDLE;
    setBlockIndex(0);
    setEepromCommandSent(false);

    // The working view of the data set on screen goes into the store first.
    int d = currentDataSet();
    if (d >= 0 && d < DATA_SET_COUNT) {
        storeDataFields(d);
        storeCellTags(d);
    }

    if (!openSerialForRequest(TXT_PROGRAM_PORT_FAILED)) return;

    for (int k = 0; k < CELL_COUNT; ++k) {
        if (cells[k]->Caption.get().empty()) cells[k]->Caption = " ";
        screenText[k] = pcToDeviceByte(std::uint8_t(cells[k]->Caption.get()[0]));
    }
    fillSetupBlock(localTimeNow());
    fillDeviceImageFields();

    if (imageLoaded == 0) {
        ShowMessage(mainMessages[TXT_NO_IMAGE]);
        return;
    }
    if (atmVariant == 1) std::memcpy(deviceImage + IMG_CURRENCY_CODE, currencyCode, 3);

    deviceJob = JOB_PROGRAM;
    setBlockIndex(0);
    Form6->ProgressBar1->Max = PROGRAM_PROGRESS_MAX;
    Form6->ProgressBar1->Position = 0;
    Form6->Caption = mainMessages[TXT_PROGRAM_CAPTION];
    Form6->Show();
    Timer1->Enabled = true;
    setEepromCommandSent(false);
    replyThreshold = WAIT_ACK;
    drainSerialInput();
    sendOnChosenLink(frame);
}
