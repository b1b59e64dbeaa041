#include "core/config_text.h"

#include "core/device_image.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

namespace {

// --- writing ---

// The whole file is built in one string: a file is some 20 kB, most of it numbers, so the numbers
// are formatted in place rather than each in a string of its own.
class Lines {
public:
    // One reservation covers a whole file of the size given above, so appending seldom
    // reallocates.
    Lines() { out_.reserve(24 * 1024); }
    void text(const String& s) {
        const std::size_t from = out_.size();
        out_ += s;
        // Only the newly appended part is touched. A caption or description holding CR or LF would
        // otherwise become extra lines, and the reader would put every later value on the wrong
        // line.
        std::replace_if(
            out_.begin() + std::ptrdiff_t(from), out_.end(), [](char c) { return c == '\n' || c == '\r'; },
            ' ');
        out_ += '\n';
    }
    void number(long long value) {
        append(value);
        out_ += '\n';
    }
    // Values are widened to long long before formatting; dotted uses the same path with '.' as the
    // separator.
    template <class T> void list(const T* values, int count, char separator = ',') {
        numbers(count, separator, [values](int i) { return values[i]; });
    }
    // Column d of an [n][4] table.
    template <class T> void column(const T (*table)[DATA_SET_COUNT], int count, int d) {
        numbers(count, ',', [table, d](int i) { return table[i][d]; });
    }
    template <class T> void dotted(const T* octets) { list(octets, 4, '.'); }
    String& raw() { return out_; }

private:
    void append(long long value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out_.append(digits, std::size_t(end - digits));
    }
    // A line of `count` numbers, formatted straight into room made for the longest.
    template <class Value> void numbers(int count, char separator, Value value) {
        constexpr std::size_t widest = 21; // a separator and a 64-bit number with its sign
        const std::size_t from = out_.size();
        // The first number needs no separator, so the longest line fits. For count 3 this reserves
        // 64 bytes, and the worst line takes 20 + 21 + 21 + 1 = 63 of them.
        out_.resize(from + std::size_t(count) * widest + 1);
        char* p = out_.data() + from;
        for (int i = 0; i < count; ++i) {
            if (i) *p++ = separator;
            p = std::to_chars(p, p + widest, static_cast<long long>(value(i))).ptr;
        }
        *p++ = '\n';
        // Trims the unused room, so only the characters written reach the file.
        out_.resize(std::size_t(p - out_.data()));
    }
    String out_;
};

// --- reading ---

class LineSource {
public:
    explicit LineSource(std::istream& in) : in_(in) {}
    // The next line without its line end; false once the file has ended.
    bool next(String& line) {
        // Once getline has failed, ended_ keeps every later call false.
        if (ended_ || !std::getline(in_, line)) {
            ended_ = true;
            return false;
        }
        // Strips the CR of a CRLF line end, so files with either kind of line end read alike.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Counts only the lines actually delivered; readConfigText returns this count.
        ++count_;
        return true;
    }
    int count() const { return count_; }

private:
    std::istream& in_;
    bool ended_ = false;
    int count_ = 0;
};

// Up to `count` values: the first count - 1 each ended by `separator`, the last the rest of the
// line. A line with fewer separators gives fewer values. `each(index, value)` gets them in order.
template <class Each> void forEachValue(std::string_view line, char separator, int count, Each each) {
    // Example: "a,b,c,d" with count 3 gives "a", "b" and "c,d". "a" with count 3 gives only "a",
    // and an empty line gives one empty value.
    std::size_t start = 0;
    int i = 0;
    while (i + 1 < count) {
        const std::size_t end = line.find(separator, start);
        if (end == std::string_view::npos) break;
        each(i++, line.substr(start, end - start));
        start = end + 1;
    }
    // The last value is always passed on, so each call yields at least one value.
    each(i, line.substr(start));
}

class Reader {
public:
    explicit Reader(std::istream& in) : lines_(in) {}

    int linesRead() const { return lines_.count(); }

    bool line(String& text) { return lines_.next(text); }

    // As forEachValue with ",", in one pass over the line: the cell maps alone are 2560 values.
    template <class Assign> void numbers(int count, Assign assign) {
        // At the end of the file nothing is assigned, so the targets keep their values.
        if (!lines_.next(line_)) return;
        const char* p = line_.data();
        const char* const end = p + line_.size();
        for (int i = 0;; ++i) {
            const char* stop = end;
            // Once count - 1 commas have been used, the rest of the line is one value. With count
            // 2, "5,6,7" gives 5 and then "6,7", which configNumber reads as 6 because it stops at
            // the first comma.
            if (i + 1 < count)
                if (const void* comma = std::memchr(p, ',', std::size_t(end - p)))
                    stop = static_cast<const char*>(comma);
            assign(i, configNumber(std::string_view(p, std::size_t(stop - p))));
            if (stop == end) return;
            p = stop + 1;
        }
    }
    void number(std::int32_t& member) {
        numbers(1, [&](int, std::int32_t v) { member = v; });
    }
    void byte(std::uint8_t& member) {
        // Keeps the low 8 bits only, so 300 becomes 44.
        numbers(1, [&](int, std::int32_t v) { member = std::uint8_t(v); });
    }
    void text(String& member) {
        // Reads into a temporary first, so the member is left alone when the file has ended.
        String t;
        if (lines_.next(t)) member = t;
    }
    // [n][4] table, column d.
    void column(std::int32_t (*table)[DATA_SET_COUNT], int count, int d) {
        numbers(count, [&](int i, std::int32_t v) { table[i][d] = v; });
    }
    // An address whose octets may be written with leading zeros: each of the four parts up to
    // a "." is a number.
    void looseAddress(std::int32_t* octets) {
        if (!lines_.next(line_)) return;
        forEachValue(line_, '.', 4, [&](int j, std::string_view part) { octets[j] = configNumber(part); });
    }
    // An address whose octets are at most three characters: a longer one is not taken.
    template <class Assign> void strictAddress(Assign assign) {
        if (!lines_.next(line_)) return;
        std::string_view rest(line_);
        for (int j = 0; j < 4; ++j) {
            const std::size_t end = rest.find('.');
            const std::string_view octet = rest.substr(0, end);
            // An octet of four or more characters leaves its target unchanged, so "0010.1.2.3"
            // keeps the old first octet. Anything after the fourth part is ignored.
            if (octet.size() < 4) assign(j, configNumber(octet));
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
    }

private:
    LineSource lines_;
    String line_; // the line being taken apart; its buffer serves every line
};

// The record's ports are big-endian.
int portOf(int offset) {
    // Example: the bytes 0x1F and 0x90 give 31 * 256 + 144 = 8080.
    return networkRecord[offset] * 256 + networkRecord[offset + 1];
}
void setPort(int offset, std::int32_t value) {
    // Keeps the low 16 bits: 70000 is 0x11170, which is stored as 0x11, 0x70 and reads back as
    // 4464.
    networkRecord[offset] = std::uint8_t(value >> 8);
    networkRecord[offset + 1] = std::uint8_t(value);
}

} // namespace

// Parses leading digits and clamps the result to the int32 range. An empty string, or text without
// a digit after optional whitespace and sign, gives 0. " 12abc" gives 12, "3000000000" gives
// INT32_MAX and "-3000000000" gives INT32_MIN.
std::int32_t configNumber(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    // Nearly every value is bare digits: a file holds thousands of them.
    if (text.empty() || unsigned(text[0] - '0') > 9) {
        while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i == text.size() || unsigned(text[i] - '0') > 9) return 0;
    }
    // The digits up to the first other character; beyond 64 bits the value is held anyway.
    std::uint64_t value = 0;
    // from_chars reports an overflow past 64 bits as an error; the maximum then stands in, so the
    // clamp below still applies.
    if (std::from_chars(text.data() + i, text.data() + text.size(), value).ec != std::errc())
        value = std::numeric_limits<std::uint64_t>::max();
    constexpr auto max = std::uint64_t(std::numeric_limits<std::int32_t>::max());
    // "-2147483648" gives 2147483648, which is above max, so it maps to INT32_MIN instead of
    // overflowing the negation.
    if (negative) return value > max ? std::numeric_limits<std::int32_t>::min() : -std::int32_t(value);
    return value > max ? std::numeric_limits<std::int32_t>::max() : std::int32_t(value);
}

void writeConfigText(std::ostream& out, const String& imageLine, const ScreenCaptions& captions) {
    Lines w;
    w.text(imageLine);
    // A row's captions are joined by commas. On reading, the row's last caption takes the rest of
    // the line.
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        String line;
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            if (column) line += ',';
            line += captions[std::size_t(row * SCREEN_COLUMNS + column)];
        }
        w.text(line);
    }
    // Writes one line of CELL_COUNT values per data set.
    for (int d = 0; d < DATA_SET_COUNT; ++d) w.column(config.cellMap, CELL_COUNT, d);
    for (int d = 0; d < DATA_SET_COUNT; ++d) {
        w.column(config.storeEnabled, FIELD_COUNT, d);
        w.column(config.storePlaced, FIELD_COUNT, d);
        w.column(config.storeLength, FIELD_COUNT, d);
        w.column(config.storeOffset, DATA_FIELD_COUNT, d);
        w.column(config.storeConversion, DATA_FIELD_COUNT, d);
        w.column(config.storeVarType, FIELD_COUNT, d);
        w.column(config.storeColumn, FIELD_COUNT, d);
        w.column(config.storeRow, FIELD_COUNT, d);
        w.column(config.storeStartCell, FIELD_COUNT, d);
        for (int i = 0; i < DATA_FIELD_COUNT; ++i) w.text(config.storeDescription[i][d]);
    }
    w.number(config.autoDstOff);
    w.number(config.holdTimeData);
    w.number(config.holdTimeRelay);
    w.number(config.deviceHandshake);
    w.number(config.deviceDataFormat);
    w.number(config.deviceBaudIndex);
    w.dotted(config.deviceIp);
    w.number(config.devicePort);
    w.number(config.reservedA);
    w.number(config.reservedB);
    // Each posSettings byte goes on a line of its own.
    for (std::uint8_t value : posSettings) w.number(value);
    w.number(config.imageOutInterface);
    w.number(config.imageOutBaudChar);
    w.number(config.imageOutExtraA);
    w.number(config.imageOutExtraB);
    w.number(config.posExtLimit40);
    w.number(config.posExtStartLength);
    w.text(config.posExtStartText);
    w.number(config.posExtShowHeader);
    w.number(config.posExtEndLength);
    w.text(config.posExtEndText);
    w.list(config.posExtKeywordLength, POS_KEYWORD_COUNT);
    for (const String& keyword : config.posExtKeyword) w.text(keyword);
    w.list(config.posExtKeywordAction, POS_KEYWORD_COUNT);
    w.number(config.posExtBlankMax);
    w.number(config.posExtBlankMode);
    w.dotted(config.deviceNetmask);
    w.list(dataOutputGroup, 16);
    w.dotted(networkRecord + NET_SOURCE_IP);
    // Ports are written as one decimal number built from the record's two big-endian bytes.
    w.number(portOf(NET_SOURCE_PORT));
    w.number(networkRecord[NET_ROLE]);
    w.number(networkRecord[NET_TRANSPORT]);
    w.dotted(networkRecord + NET_TARGET_IP);
    w.number(portOf(NET_TARGET_PORT));
    w.number(moduleNumber);
    w.number(keepAliveMinutes);
    w.number(prefixDhcp);
    for (std::uint8_t octet : gateway) w.number(octet);
    // The stream state is not checked here; the caller decides whether the file is complete.
    out.write(w.raw().data(), std::streamsize(w.raw().size()));
}

int readConfigText(std::istream& in, const ConfigTextTarget& target) {
    Reader r(in);
    String first;
    // An empty stream returns 0 without calling anything.
    if (!r.line(first)) return 0;
    // The image-line callback runs before any other line is read.
    if (target.imageLine) target.imageLine(first);

    for (int row = 0; row < SCREEN_ROWS; ++row) {
        String line;
        // A file that ends here leaves the remaining captions as they were.
        if (!r.line(line)) break;
        forEachValue(line, ',', SCREEN_COLUMNS, [&](int column, std::string_view caption) {
            if (target.caption) target.caption(row * SCREEN_COLUMNS + column, String(caption));
        });
    }
    for (int d = 0; d < DATA_SET_COUNT; ++d) r.column(config.cellMap, CELL_COUNT, d);
    for (int d = 0; d < DATA_SET_COUNT; ++d) {
        r.column(config.storeEnabled, FIELD_COUNT, d);
        r.column(config.storePlaced, FIELD_COUNT, d);
        r.column(config.storeLength, FIELD_COUNT, d);
        // Offset, conversion and the data fields' variable types come from the image file.
        r.numbers(DATA_FIELD_COUNT, [](int, std::int32_t) {});
        r.numbers(DATA_FIELD_COUNT, [](int, std::int32_t) {});
        r.numbers(FIELD_COUNT, [d](int i, std::int32_t v) {
            // Only the entries from DATA_FIELD_COUNT onward are taken from the text file.
            if (i >= DATA_FIELD_COUNT) config.storeVarType[i][d] = v;
        });
        r.column(config.storeColumn, FIELD_COUNT, d);
        r.column(config.storeRow, FIELD_COUNT, d);
        r.column(config.storeStartCell, FIELD_COUNT, d);
        for (int i = 0; i < DATA_FIELD_COUNT; ++i) r.text(config.storeDescription[i][d]);
    }
    r.number(config.autoDstOff);
    r.number(config.holdTimeData);
    r.number(config.holdTimeRelay);
    r.number(config.deviceHandshake);
    r.number(config.deviceDataFormat);
    r.number(config.deviceBaudIndex);
    // The device address accepts leading zeros; the netmask and the record addresses below go
    // through strictAddress instead.
    r.looseAddress(config.deviceIp);
    r.number(config.devicePort);
    r.number(config.reservedA);
    r.number(config.reservedB);
    for (std::uint8_t& value : posSettings) r.byte(value);
    r.number(config.imageOutInterface);
    r.number(config.imageOutBaudChar);
    r.number(config.imageOutExtraA);
    r.number(config.imageOutExtraB);
    r.number(config.posExtLimit40);
    r.number(config.posExtStartLength);
    r.text(config.posExtStartText);
    r.number(config.posExtShowHeader);
    r.number(config.posExtEndLength);
    r.text(config.posExtEndText);
    r.numbers(POS_KEYWORD_COUNT, [](int k, std::int32_t v) { config.posExtKeywordLength[k] = v; });
    for (String& keyword : config.posExtKeyword) r.text(keyword);
    r.numbers(POS_KEYWORD_COUNT, [](int k, std::int32_t v) { config.posExtKeywordAction[k] = v; });
    r.number(config.posExtBlankMax);
    r.number(config.posExtBlankMode);
    r.strictAddress([](int j, std::int32_t v) { config.deviceNetmask[j] = v; });
    r.numbers(16, [](int i, std::int32_t v) { dataOutputGroup[i] = std::uint8_t(v); });
    r.strictAddress([](int j, std::int32_t v) { networkRecord[NET_SOURCE_IP + j] = std::uint8_t(v); });
    r.numbers(1, [](int, std::int32_t v) { setPort(NET_SOURCE_PORT, v); });
    r.byte(networkRecord[NET_ROLE]);
    r.byte(networkRecord[NET_TRANSPORT]);
    r.strictAddress([](int j, std::int32_t v) { networkRecord[NET_TARGET_IP + j] = std::uint8_t(v); });
    r.numbers(1, [](int, std::int32_t v) { setPort(NET_TARGET_PORT, v); });
    r.byte(moduleNumber);
    r.byte(keepAliveMinutes);
    r.byte(prefixDhcp);
    for (std::uint8_t& octet : gateway) r.byte(octet);
    // The caller compares this count with CONFIG_LINE_COUNT to tell whether the file ended early.
    return r.linesRead();
}

// Keeps the trailing separator, so that folder + name joins directly. "C:\a\b.vkm" gives "C:\a\",
// and a bare name gives an empty folder.
String folderOf(const String& path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == String::npos ? String() : path.substr(0, separator + 1);
}

String nameOf(const String& path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == String::npos ? path : path.substr(separator + 1);
}

SaveNames saveNames(const String& chosenPath) {
    SaveNames names;
    names.folder = folderOf(chosenPath);
    const String base = nameOf(chosenPath);
    String textName, imageName;
    // A base without a three-letter extension gets both suffixes appended: "plan" gives plan.vkm
    // and plan.bin, and "ab.c" gives ab.c.vkm.
    if (base.size() <= 3 || base[base.size() - 4] != '.') {
        textName = base + ".vkm";
        imageName = base + ".bin";
    } else {
        // The stem keeps its dot, so "plan.txt" gives the text name plan.txt and the image name
        // plan.bin.
        const String stem = base.substr(0, base.size() - 3);
        String extension = base.substr(base.size() - 3);
        // Lowercasing is only for the comparison: "plan.BIN" gives plan.vkm, while a text name
        // that is kept keeps its own case.
        for (char& c : extension)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        // "plan.bin" must not give the text file the image file's name.
        textName = extension == "bin" ? stem + "vkm" : base;
        imageName = stem + "bin";
    }
    names.textPath = names.folder + textName;
    names.imagePath = names.folder + imageName;
    return names;
}

// Backslashes become slashes first. A path starting with "/" is returned unchanged, a drive-letter
// path keeps only its file name under folder, and any other path is joined to folder:
// "sub\img.bin" gives folder + "sub/img.bin".
String imagePathFor(const String& folder, const String& imageLine) {
    String name = imageLine;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (!name.empty() && name[0] == '/') return name;
    const bool driveLetter = name.size() >= 2 && name[1] == ':' &&
                             ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (driveLetter) return folder + nameOf(name.substr(2));
    return folder + name;
}
