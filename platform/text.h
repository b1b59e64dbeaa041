// Text as the program sees it: 8-bit Windows-1252 strings, one byte per character, the
// encoding of the configuration files, "language.txt" and the device. Only the layer below
// the widgets converts to Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using String = std::string;

namespace platform {

// Unicode code point of each Windows-1252 byte 0x80..0x9F. The five bytes the code page leaves
// undefined map to the C1 control of the same value, so every byte survives a round trip.
inline constexpr char32_t cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t cp1252ToCodePoint(unsigned char byte) {
    return (byte >= 0x80 && byte <= 0x9F) ? cp1252High[byte - 0x80] : char32_t(byte);
}

// The Windows-1252 byte of a code point, or -1 when the code page has none.
constexpr int codePointToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (int i = 0; i < 32; ++i)
        if (cp1252High[i] == cp) return 0x80 + i;
    return -1;
}

// A file or folder name may hold characters Windows-1252 lacks (a folder named in Cyrillic,
// Greek, "Ł" or CJK). Such a character travels inside a String as FOREIGN_MARK, a byte that
// Windows-1252 leaves undefined and that no real text holds, followed by the character's UTF-8
// bytes; the character U+0081 itself is marked too, so every name comes back whole. Only names
// from the file system and the file dialogs are marked (ansiPath, fromQPath); text typed or
// read from a file never is.
inline constexpr char FOREIGN_MARK = '\x81';

// Windows-1252 -> UTF-8; a marked character becomes itself again.
std::string cp1252ToUtf8(std::string_view text);
// UTF-8 -> Windows-1252. A code point without a Windows-1252 byte becomes '?'.
std::string utf8ToCp1252(std::string_view text);
// UTF-8 -> Windows-1252 with each character the code page lacks marked, not lost.
std::string utf8ToCp1252Marked(std::string_view text);
// True when `text` holds a marked character, one Windows-1252 lacks.
bool hasForeignCharacter(std::string_view text);
// `text` with each marked character as '?', for what takes Windows-1252 alone (the device).
String foreignAsQuestionMarks(std::string_view text);

// The file system's (UTF-8) name of a file name the program holds as Windows-1252, and back.
inline std::string nativePath(std::string_view ansiPath) {
    return cp1252ToUtf8(ansiPath);
}
inline String ansiPath(std::string_view nativePath) {
    return utf8ToCp1252Marked(nativePath);
}

namespace detail {

// A UTF-8 string literal converted to Windows-1252 while compiling.
template <std::size_t N> struct Cp1252Literal {
    char bytes[N]{};
    std::size_t length = 0;

    consteval Cp1252Literal(const char (&utf8)[N]) {
        std::size_t i = 0;
        while (i + 1 < N) {
            auto b = static_cast<unsigned char>(utf8[i]);
            char32_t cp = 0;
            int more = 0;
            if (b < 0x80)
                cp = b;
            else if ((b & 0xE0) == 0xC0)
                cp = b & 0x1F, more = 1;
            else if ((b & 0xF0) == 0xE0)
                cp = b & 0x0F, more = 2;
            else
                cp = b & 0x07, more = 3;
            ++i;
            for (int k = 0; k < more; ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
            int out = codePointToCp1252(cp);
            if (out < 0) throw "literal has a character outside Windows-1252";
            bytes[length++] = static_cast<char>(out);
        }
    }
};

} // namespace detail
} // namespace platform

// "Ö&ffnen..."_cp: the Windows-1252 text of a UTF-8 literal.
template <platform::detail::Cp1252Literal L> String operator""_cp() {
    return String(L.bytes, L.length);
}
