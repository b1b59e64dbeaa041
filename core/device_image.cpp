// The device code page of the screen text and the device image file.
#include "core/device_image.h"

#include "core/file_io.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace {

// The device's own bytes for the letters and signs its font has beyond ASCII.
struct CodePageEntry {
    std::uint8_t pc;     // Windows-1252
    std::uint8_t device; // screen byte
};
constexpr CodePageEntry codePage[] = {
    {0xB0, 128}, // °
    {0x80, 130}, // €
    {0xE4, 131}, // ä
    {0xC4, 132}, // Ä
    {0xF6, 133}, // ö
    {0xD6, 134}, // Ö
    {0xFC, 135}, // ü
    {0xDC, 136}, // Ü
    {0xDF, 137}, // ß
};

} // namespace

std::uint8_t pcToDeviceByte(std::uint8_t pc) {
    for (const auto& entry : codePage)
        if (entry.pc == pc) return entry.device;
    return pc;
}

String deviceByteToCaption(std::uint8_t device) {
    for (const auto& entry : codePage)
        if (entry.device == device) return String(1, char(entry.pc));
    if (device == '&') return "&&";
    if (device == 0) return String();
    return String(1, char(device));
}

ImageFileRead readImageFile(const String& path, std::uint8_t setupFill) {
    std::ifstream in;
    openForReading(in, path);
    if (!in.is_open()) return ImageFileRead::NotOpened;

    std::memset(deviceImage, 0xFF, DEVICE_IMAGE_SIZE);
    std::memset(setupBlock, setupFill, SETUP_BUFFER_CLEAR);

    in.seekg(0, std::ios::end);
    const auto size = static_cast<long long>(in.tellg());
    if (size != IMAGE_FILE_SIZE) return ImageFileRead::WrongSize;

    in.seekg(0, std::ios::beg);
    char bytes[IMAGE_FILE_SIZE];
    in.read(bytes, IMAGE_FILE_SIZE);
    // The file may have changed since its size was taken: take nothing from a short read.
    if (in.gcount() != IMAGE_FILE_SIZE) return ImageFileRead::WrongSize;
    std::memcpy(deviceImage, bytes, DEVICE_IMAGE_SIZE);
    std::memcpy(setupBlock, bytes + DEVICE_IMAGE_SIZE, SETUP_BLOCK_SIZE);
    return ImageFileRead::Loaded;
}

bool writeImageBytes(std::ostream& out) {
    out.write(reinterpret_cast<const char*>(deviceImage), DEVICE_IMAGE_SIZE);
    setupBlock[SETUP_KEEP_ALIVE] = 0;
    setupBlock[SETUP_MODULE_NUMBER] = 0;
    out.write(reinterpret_cast<const char*>(setupBlock), SETUP_BLOCK_SIZE);
    return out.good();
}
