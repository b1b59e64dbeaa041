#include "language/language_file.h"

#include "core/messages.h"
#include "dialogs/atm.h"
#include "dialogs/datasend.h"
#include "dialogs/ip.h"
#include "dialogs/ip_config.h"
#include "dialogs/login.h"
#include "dialogs/pos.h"
#include "dialogs/video.h"
#include "language/captions.h"
#include "platform/dialogs.h"
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <climits>
#include <span>
#include <string>

char languageLine[LANGUAGE_TEXT_MAX + 1];

namespace {

struct LanguageSection {
    void (*applyText)(unsigned index); // window section
    std::span<String> table;           // table section
};

// Sections 1..24 in file order.
const std::array<LanguageSection, LANGUAGE_SECTION_COUNT> languageSections{{
    {applyForm1Text, {}},     {nullptr, mainMessages},  {applyForm2Text, {}},
    {applyForm4Text, {}},     {applyForm5Text, {}},     {applyForm6Text, {}},
    {applyForm7Text, {}},     {applyForm8Text, {}},     {nullptr, ipMessages},
    {applyForm9Text, {}},     {nullptr, posMessages},   {applyForm10Text, {}},
    {nullptr, videoMessages}, {applyForm11Text, {}},    {nullptr, datasendMessages},
    {applyForm12Text, {}},    {applyForm14Text, {}},    {nullptr, ipConfigMessages},
    {applyForm15Text, {}},    {nullptr, loginMessages}, {applyForm16Text, {}},
    {applyForm17Text, {}},    {nullptr, atmMessages},   {applyNetzscanText, {}},
}};

// Hands out the file line by line; a line is everything up to its LF, which is dropped. A last
// line without LF still counts; past the end there are no more lines.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : rest_(bytes) {}

    bool atEnd() const { return rest_.empty(); }

    std::string_view next() {
        std::size_t lf = rest_.find('\n');
        std::string_view line = rest_.substr(0, lf);
        rest_.remove_prefix(lf == std::string_view::npos ? rest_.size() : lf + 1);
        return line;
    }

private:
    std::string_view rest_;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi: blanks, an optional sign, then digits up to the first other character; no digits
// count 0. A number too large for an int saturates instead of overflowing.
int parseCount(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    long long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + (line[i] - '0');
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    return int(negative ? -value : value);
}

// The text of a text line: without the opening character and the closing one, and without the
// CR before the LF when there is one, so that LF-only files read like CR LF files. Cut to what
// `languageLine` holds; a line too short for its framing gives an empty text.
void cutText(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view text = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string_view{};
    std::size_t length = std::min<std::size_t>(text.size(), LANGUAGE_TEXT_MAX);
    std::copy_n(text.begin(), length, languageLine);
    languageLine[length] = '\0';
}

} // namespace

void readLanguageSections(std::string_view bytes,
                          const std::function<void(int section, unsigned index)>& deliver) {
    LineReader reader(bytes);
    reader.next(); // the language line
    for (int section = 1; section <= LANGUAGE_SECTION_COUNT; ++section) {
        if (section > 1) reader.next(); // header line
        // Past the end every section is empty; the texts missing at the end of a section are not
        // invented either, so a cut-off file leaves the rest as it was.
        if (reader.atEnd()) return;
        int count = parseCount(reader.next());
        for (int k = 0; k < count; ++k) {
            if (reader.atEnd()) return;
            cutText(reader.next());
            deliver(section, unsigned(k));
        }
    }
}

bool isLanguageTableSection(int section) {
    return section >= 1 && section <= LANGUAGE_SECTION_COUNT &&
           languageSections[std::size_t(section - 1)].applyText == nullptr;
}

void deliverLanguageText(int section, unsigned index) {
    if (section < 1 || section > LANGUAGE_SECTION_COUNT) return;
    const LanguageSection& target = languageSections[std::size_t(section - 1)];
    if (target.applyText)
        target.applyText(index);
    else if (index < target.table.size())
        target.table[index] = languageLine;
}

void applyLanguageText(std::string_view bytes) {
    readLanguageSections(bytes, deliverLanguageText);
}

void loadLanguageFile() {
    // Anything but a readable regular file (a folder, a FIFO) counts as missing: the start must
    // neither wait nor fail on it. The CR of every line is the loader's to handle.
    std::string bytes;
    if (!platform::readRegularFile("language.txt", bytes)) {
        ShowMessage("language.txt not found !!!");
        return;
    }
    applyLanguageText(bytes);
}
