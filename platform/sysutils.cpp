/*
 * Parses and formats integers and trims text; StrToInt and StrToIntDef both rest on TryStrToInt
 * and differ only in throwing or falling back on failure.
 */
#include "platform/sysutils.h"

#include <cstdio>

bool TryStrToInt(const String& text, int& value) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    // A sign is read only before the base prefix, so "-$10" gives -16 while "$-10" fails.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // An empty text, a lone sign or a bare prefix has no digits and fails here.
    if (i >= text.size()) return false;
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        magnitude = magnitude * base + digit;
        // Stopping just above 2^32 keeps long input from overflowing and still lets hexadecimal
        // reach 0xFFFFFFFF.
        if (magnitude > 0x100000000LL) return false;
    }
    long long result = negative ? -magnitude : magnitude;
    // Hexadecimal spells the 32-bit pattern, so $FFFFFFFF is -1.
    if (base == 16 && !negative && result <= 0xFFFFFFFFLL)
        result = static_cast<int>(static_cast<unsigned>(result));
    // Decimal 4294967295 and -$FFFFFFFF both fail here, since only unsigned hexadecimal is read as
    // a bit pattern.
    if (result < -2147483648LL || result > 2147483647LL) return false;
    value = static_cast<int>(result);
    return true;
}

int StrToInt(const String& text) {
    int value = 0;
    if (!TryStrToInt(text, value)) throw EConvertError("''" + text + "'' ist kein g\xFCltiger Integer-Wert");
    return value;
}

int StrToIntDef(const String& text, int fallback) {
    int value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

String IntToStr(long long value) {
    return std::to_string(value);
}

String IntToHex(long long value, int digits) {
    char buffer[32];
    // Digits are clamped to 0..16, and a negative value with at most 8 digits is masked to 32
    // bits: IntToHex(-1, 4) gives FFFFFFFF.
    std::snprintf(buffer, sizeof buffer, "%0*llX", digits < 0 ? 0 : (digits > 16 ? 16 : digits),
                  static_cast<unsigned long long>(value) &
                      (value < 0 && digits <= 8 ? 0xFFFFFFFFULL : ~0ULL));
    return buffer;
}

String Trim(const String& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}
