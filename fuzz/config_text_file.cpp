// Fuzzes the configuration text reader: whatever the bytes, nothing is written outside the
// model, a file reads the same with LF and with CR LF line ends, and what the reader made of a
// file is written and read again without change.
//
// A run reads the input and its line-end variants, and writes one file and reads it back: the
// writer always makes a whole file of some 8 kB, so models are compared rather than files.
#include "core/config_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Globals {
    zrf model;
    std::uint8_t pos[7], dataOut[16], network[14], module, keepAlive, dhcp, gw[4];
    String imageLine;
    ScreenCaptions captions;

    bool operator==(const Globals&) const = default;
};

Globals saveGlobals() {
    Globals g{config, {}, {}, {}, moduleNumber, keepAliveMinutes, prefixDhcp, {}, {}, {}};
    std::memcpy(g.pos, posSettings, 7);
    std::memcpy(g.dataOut, dataOutputGroup, 16);
    std::memcpy(g.network, networkRecord, 14);
    std::memcpy(g.gw, gateway, 4);
    return g;
}

void restoreGlobals(const Globals& g) {
    config = g.model;
    std::memcpy(posSettings, g.pos, 7);
    std::memcpy(dataOutputGroup, g.dataOut, 16);
    std::memcpy(networkRecord, g.network, 14);
    std::memcpy(gateway, g.gw, 4);
    moduleNumber = g.module;
    keepAliveMinutes = g.keepAlive;
    prefixDhcp = g.dhcp;
}

// The model and the screen a text gives, from the start values.
Globals read(const std::string& text, const Globals& start) {
    restoreGlobals(start);
    String imageLine;
    ScreenCaptions captions;
    ConfigTextTarget target;
    target.imageLine = [&](const String& line) { imageLine = line; };
    target.caption = [&](int cell, const String& caption) {
        if (cell < 0 || cell >= CELL_COUNT) __builtin_trap();
        captions[std::size_t(cell)] = caption;
    };
    std::istringstream in(text);
    const int lines = readConfigText(in, target);
    if (lines < 0 || lines > CONFIG_LINE_COUNT) __builtin_trap();
    Globals g = saveGlobals();
    g.imageLine = std::move(imageLine);
    g.captions = std::move(captions);
    return g;
}

// The texts of a model that the file holds as lines of their own or within a line.
std::vector<String*> texts(Globals& g) {
    std::vector<String*> out{&g.imageLine, &g.model.posExtStartText, &g.model.posExtEndText};
    for (String& caption : g.captions) out.push_back(&caption);
    for (auto& descriptions : g.model.storeDescription)
        for (String& description : descriptions) out.push_back(&description);
    for (String& keyword : g.model.posExtKeyword) out.push_back(&keyword);
    return out;
}

std::string write(const Globals& g) {
    restoreGlobals(g);
    std::ostringstream out;
    writeConfigText(out, g.imageLine, g.captions);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Globals start = saveGlobals();
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Written and read again, the file gives the model it was written from; only a CR inside
    // a text becomes a blank, so that no text can split its line.
    const Globals first = read(bytes, start);
    Globals expected = first;
    for (String* text : texts(expected)) std::replace(text->begin(), text->end(), '\r', ' ');
    if (!(read(write(first), start) == expected)) __builtin_trap();

    // LF and CR LF line ends give the same model; the input itself is the LF file when it
    // holds no CR.
    std::string lf, crlf;
    lf.reserve(size);
    crlf.reserve(size + size / 8);
    for (char c : bytes) {
        if (c == '\r') continue;
        lf += c;
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const bool hasCr = lf.size() != bytes.size();
    if (crlf.size() != lf.size() || hasCr) {
        const Globals fromCrLf = read(crlf, start);
        if (hasCr ? !(read(lf, start) == fromCrLf) : !(first == fromCrLf)) __builtin_trap();
    }
    return 0;
}
