// Fuzzes the language file reader: whatever the bytes, nothing is written outside the text
// buffer or a table, every delivered text fits the buffer, and a file reads the same with
// LF-only and with CR LF line ends.
#include "language/language_file.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Delivery {
    int section;
    unsigned index;
    std::string text;
    bool operator==(const Delivery&) const = default;
};

std::vector<Delivery> read(std::string_view bytes, bool fillTables) {
    std::vector<Delivery> out;
    readLanguageSections(bytes, [&](int section, unsigned index) {
        if (section < 1 || section > LANGUAGE_SECTION_COUNT) __builtin_trap();
        if (std::memchr(languageLine, '\0', sizeof languageLine) == nullptr) __builtin_trap();
        out.push_back({section, index, std::string(languageLine)});
        // The caption routines need the windows; the tables are filled for real.
        if (fillTables && isLanguageTableSection(section)) deliverLanguageText(section, index);
    });
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    read(bytes, true);

    std::string lf, crlf;
    for (char c : bytes) {
        if (c == '\r') continue;
        lf += c;
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    if (read(lf, false) != read(crlf, false)) __builtin_trap();
    return 0;
}
