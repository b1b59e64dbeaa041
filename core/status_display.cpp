// The status display: the device's interface settings, the hold times and the configuration name.
#include "core/main.h"

namespace {

const char* const handshakeTexts[] = {"none", "RTS/CTS"};
const char* const dataFormatTexts[] = {"8 none", "7 odd", "7 even", "8 odd", "8 even"};
const char* const baudRateTexts[] = {"1200",  "2400",  "4800",  "9600",  "14400",
                                     "19200", "28800", "38400", "57600", "115200"};

// Values from a file or an unselected combo box may lie outside the table: show the number.
template <std::size_t N> String tableText(const char* const (&table)[N], std::int32_t index) {
    if (index >= 0 && std::size_t(index) < N) return table[index];
    return IntToStr(index);
}

} // namespace

void TForm1::showInterfaceSettings() {
    Label19->Caption = tableText(handshakeTexts, config.deviceHandshake);
    Label21->Caption = tableText(dataFormatTexts, config.deviceDataFormat);
    Label23->Caption = tableText(baudRateTexts, config.deviceBaudIndex);
    Label32->Caption = IntToStr(config.deviceIp[0]) + "." + IntToStr(config.deviceIp[1]) + "." +
                       IntToStr(config.deviceIp[2]) + "." + IntToStr(config.deviceIp[3]);
    Label34->Caption = IntToStr(config.devicePort);
}

void TForm1::showHoldTimes() {
    Label25->Caption = IntToStr(config.holdTimeData);
    Label28->Caption = IntToStr(config.holdTimeRelay);
}

// The name is shown whole: a name read back from the device may hold "/" or "\" (the open
// command has already taken a file's name without its folders).
void TForm1::showConfigName() {
    GroupBox3->Caption = mainMessages[TXT_CONFIG_CAPTION] + configName + " ------- ";
}

void TForm1::refreshTableTexts() {
    showConfigName();
    // Without a loaded image the variant captions were never built and keep the file's texts.
    if (imageLoaded == 1) showPosVariantTexts();
    refreshCellHints();
    showInterfaceSettings();
    showHoldTimes();
}
