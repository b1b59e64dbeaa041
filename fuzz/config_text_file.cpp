// Fuzzes the configuration text reader: whatever the bytes, nothing is written outside the
// model, a file reads the same with LF and with CR LF line ends, and what the reader made of a
// file is written and read again without change.
#include "core/config_text.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

namespace {

struct Globals {
    zrf model;
    std::uint8_t pos[7], dataOut[16], network[14], module, keepAlive, dhcp, gw[4];
};

Globals saveGlobals() {
    Globals g{config, {}, {}, {}, moduleNumber, keepAliveMinutes, prefixDhcp, {}};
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

// The model a text gives, from the start values, written out again.
std::string readAndWrite(const std::string& text, const Globals& start) {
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
    std::ostringstream out;
    writeConfigText(out, imageLine, captions);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Globals start = saveGlobals();
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string once = readAndWrite(bytes, start);
    if (readAndWrite(once, start) != once) __builtin_trap();

    std::string lf, crlf;
    for (char c : bytes) {
        if (c == '\r') continue;
        lf += c;
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    if (readAndWrite(lf, start) != readAndWrite(crlf, start)) __builtin_trap();
    return 0;
}
