/*
 * Converts between the program's Windows-1252 strings and UTF-8. Going out, each marked character
 * is restored from the UTF-8 bytes after FOREIGN_MARK and every other byte is widened. Coming in,
 * UTF-8 is decoded and each code point is mapped to its byte, or in marked mode kept as the mark
 * plus its bytes. wellFormedUtf8 and markedLength decide what counts as marked, so a lone 0x81
 * stays an ordinary byte.
 */
#include "platform/text.h"

namespace platform {

namespace {

// The length of the well-formed UTF-8 sequence (no overlong form, no surrogate, at most
// U+10FFFF) at text[i], and its code point; 0 when there is none.
std::size_t wellFormedUtf8(std::string_view text, std::size_t i, char32_t& cp) {
    if (i >= text.size()) return 0;
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t more = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
    // Requiring i + more to lie inside the text rejects a lead byte whose continuation bytes would
    // run past the end.
    if (more == 0 || i + more >= text.size()) return 0;
    // The lead byte keeps 5, 4 or 3 payload bits for sequences of 2, 3 or 4 bytes; for two bytes
    // 0x3F >> 1 is 0x1F.
    cp = b & (0x3F >> more);
    for (std::size_t k = 1; k <= more; ++k) {
        const auto cont = static_cast<unsigned char>(text[i + k]);
        if ((cont & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cont & 0x3F);
    }
    constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the 0x80 minimum for two bytes, so that overlong form is refused.
    if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return more + 1;
}

// Characters that travel marked: those the code page lacks, and the mark's own U+0081.
bool travelsMarked(char32_t cp) {
    return cp == 0x81 || codePointToCp1252(cp) < 0;
}

// The marked character at text[i] (a FOREIGN_MARK): the length of its UTF-8 bytes after the
// mark, 0 when the mark stands alone (the undefined byte 0x81 of a text).
std::size_t markedLength(std::string_view text, std::size_t i) {
    char32_t cp = 0;
    const std::size_t n = wellFormedUtf8(text, i + 1, cp);
    return n != 0 && travelsMarked(cp) ? n : 0;
}

} // namespace

std::string cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == FOREIGN_MARK) {
            // A mark with no valid marked character after it falls through and is converted as the
            // byte 0x81 itself.
            if (const std::size_t n = markedLength(text, i)) {
                out.append(text.substr(i + 1, n));
                i += n;
                continue;
            }
        }
        char32_t cp = cp1252ToCodePoint(static_cast<unsigned char>(c));
        // Every Windows-1252 byte maps below U+10000, so one to three UTF-8 bytes are enough.
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

namespace {

std::string toCp1252(std::string_view text, bool mark) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        int more = b < 0x80             ? 0
                   : (b & 0xE0) == 0xC0 ? 1
                   : (b & 0xF0) == 0xE0 ? 2
                   : (b & 0xF8) == 0xF0 ? 3
                                        : -1;
        // A multi-byte lead needs all its continuation bytes inside the text; the added 1 lets a
        // single ASCII byte at the very end pass.
        if (more < 0 || i + std::size_t(more) >= text.size() + (more == 0 ? 1 : 0)) {
            out += '?';
            ++i;
            continue;
        }
        char32_t cp = more == 0 ? b : (b & (0x3F >> more));
        bool valid = true;
        for (int k = 1; k <= more; ++k) {
            auto cont = static_cast<unsigned char>(text[i + std::size_t(k)]);
            // A bad continuation byte turns only the lead byte into '?', and the bytes after it
            // are read again on their own.
            if ((cont & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (cont & 0x3F);
        }
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        char32_t wellFormed = 0;
        // The marked form is kept only when the sequence is also well formed; an overlong or
        // surrogate sequence goes to the byte mapping instead.
        if (mark && travelsMarked(cp) && wellFormedUtf8(text, i, wellFormed) == std::size_t(more) + 1) {
            out += FOREIGN_MARK;
            out.append(text.substr(i, std::size_t(more) + 1));
        } else {
            int byte = codePointToCp1252(cp);
            out += byte < 0 ? '?' : static_cast<char>(byte);
        }
        i += std::size_t(more) + 1;
    }
    return out;
}

} // namespace

std::string utf8ToCp1252(std::string_view text) {
    return toCp1252(text, false);
}

std::string utf8ToCp1252Marked(std::string_view text) {
    return toCp1252(text, true);
}

bool hasForeignCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == FOREIGN_MARK && markedLength(text, i) != 0) return true;
    return false;
}

String foreignAsQuestionMarks(std::string_view text) {
    String out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t n = text[i] == FOREIGN_MARK ? markedLength(text, i) : 0;
        // Each marked character becomes a single '?' and its UTF-8 bytes are skipped; a lone mark
        // is copied as it is.
        out += n != 0 ? '?' : text[i];
        i += n;
    }
    return out;
}

} // namespace platform
