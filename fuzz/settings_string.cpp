// The serial settings string: settingsFromString on any input. Beyond not crashing, an accepted
// string must give a record whose enumerations are in range, and a record that has gone through
// the component's setters must come back unchanged from its own string.
#include "serial/Serial.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSerial serial(nullptr);
    String text(reinterpret_cast<const char*>(data), size);
    TSerialSettings rec;
    serial.settingsFromString(text, rec);
    if (!rec.valid) return 0;
    if (rec.Baudrate > br_921600 || rec.DataBits > db_8 || rec.ParityBit > space || rec.StopBits > sb_2)
        std::abort();
    if (serial.settingsToString(rec).size() != SETTINGS_STRING_LENGTH) std::abort();

    serial.setSettings(rec);
    TSerialSettings applied;
    serial.getSettings(applied);
    if (applied.BufSizeRec < 16 || applied.BufSizeTrm < 16 || applied.XOnLimit < 0 ||
        applied.RecTimeOut < 0 || applied.TrmTimeOut < 0 || applied.DataBits != rec.DataBits)
        std::abort();
    // The string holds the low byte of each character.
    for (char16_t* c :
         {&applied.XOnChar, &applied.XOffChar, &applied.ErrorChar, &applied.EofChar, &applied.EventChar})
        *c &= 0xFF;
    TSerialSettings back;
    serial.settingsFromString(serial.settingsToString(applied), back);
    if (!(back == applied)) std::abort();
    return 0;
}
