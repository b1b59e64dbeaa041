/*
 * Builds device image files byte by byte and provides raw file helpers for the file tests.
 * ImageBuilder keeps the whole image file in one vector. It can write that vector to disk, or copy
 * it into deviceImage and setupBlock, where the first DEVICE_IMAGE_SIZE bytes are the image and
 * the rest is the setup block. resetMainGlobals restores every global these tests touch, including
 * the nonzero start values. FilesTest uses a fresh folder for each test and may postpone window
 * creation so that files can be placed first. Its menu helpers queue the file dialog's answer
 * before clicking the menu item.
 */
#include "tests/support/files_fixture.h"

#include "dialogs/felder.h"
#include "dialogs/ip.h"
#include "dialogs/pos.h"

#include <cstring>
#include <fstream>
#include <random>

namespace testsupport {

ImageBuilder::ImageBuilder() {
    // Every other byte stays 0 from the member initializer.
    for (int d = 0; d < DATA_SET_COUNT; ++d)
        for (int i = 0; i < DATA_FIELD_COUNT; ++i)
            image(fieldEntryOffset(d, i) + ENTRY_TYPE_CODE) = TYPE_CODE_NONE;
}

// The same seed always gives the same bytes. The fill skips each range a decoder reads: 4 bytes
// from IMG_DATA_SET_PRESENT, IMG_NETMASK_MARK up to IMG_NETMASK + 4, IMG_VARIANT up to
// IMG_CURRENCY_CODE + 3, every field entry except its bytes 6 and 7, the extended block, and setup
// bytes SETUP_AUTO_DST_OFF up to SETUP_DEVICE_PORT + 2.
ImageBuilder& ImageBuilder::noise(unsigned seed) {
    std::mt19937 random(seed);
    auto fill = [&](int from, int to) {
        for (int k = from; k < to; ++k) bytes[std::size_t(k)] = std::uint8_t(random());
    };
    fill(0, IMG_DATA_SET_PRESENT);
    fill(IMG_DATA_SET_PRESENT + 4, IMG_NETMASK_MARK);
    fill(IMG_NETMASK + 4, IMG_VARIANT);
    fill(IMG_CURRENCY_CODE + 3, FIELD_TABLE_OFFSET);
    for (int d = 0; d < DATA_SET_COUNT; ++d) {
        for (int i = 0; i < DATA_FIELD_COUNT; ++i) {
            const int e = fieldEntryOffset(d, i);
            bytes[std::size_t(e + 6)] = std::uint8_t(random());
            bytes[std::size_t(e + 7)] = std::uint8_t(random());
        }
        // The bytes between the last field entry of data set d and the start of the next data
        // set's table.
        fill(fieldEntryOffset(d, DATA_FIELD_COUNT), FIELD_TABLE_OFFSET + FIELD_TABLE_STRIDE * (d + 1));
    }
    fill(FIELD_TABLE_OFFSET + FIELD_TABLE_STRIDE * DATA_SET_COUNT, EXTENDED_POS_OFFSET);
    fill(EXTENDED_POS_OFFSET + EXTENDED_POS_SIZE, DEVICE_IMAGE_SIZE);
    fill(DEVICE_IMAGE_SIZE, DEVICE_IMAGE_SIZE + SETUP_AUTO_DST_OFF);
    fill(DEVICE_IMAGE_SIZE + SETUP_DEVICE_PORT + 2, IMAGE_FILE_SIZE);
    return *this;
}

ImageBuilder& ImageBuilder::present(std::initializer_list<int> flags) {
    int d = 0;
    // Flag k goes to IMG_DATA_SET_PRESENT + k. If fewer flags are given, the later ones keep their
    // values.
    for (int flag : flags) image(IMG_DATA_SET_PRESENT + d++) = std::uint8_t(flag);
    return *this;
}

ImageBuilder& ImageBuilder::entry(int d, int i, int length, int conversion, int offset, int typeCode, int row,
                                  int column) {
    const int e = fieldEntryOffset(d, i);
    image(e + ENTRY_LENGTH) = std::uint8_t(length);
    image(e + ENTRY_CONVERSION) = std::uint8_t(conversion);
    image(e + ENTRY_OFFSET) = std::uint8_t(offset);
    image(e + ENTRY_TYPE_CODE) = std::uint8_t(typeCode);
    image(e + ENTRY_ROW) = std::uint8_t(row);
    image(e + ENTRY_COLUMN) = std::uint8_t(column);
    return *this;
}

void ImageBuilder::write(const std::filesystem::path& path) const {
    writeBytes(path, bytes);
}

void ImageBuilder::toBuffers() const {
    // The vector is always IMAGE_FILE_SIZE bytes, so both copies read inside it.
    std::memcpy(deviceImage, bytes.data(), DEVICE_IMAGE_SIZE);
    std::memcpy(setupBlock, bytes.data() + DEVICE_IMAGE_SIZE, SETUP_BLOCK_SIZE);
}

Bytes readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Splits at LF only, so a CR stays at the end of its line. A final empty piece after the last LF
// is dropped: "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> readLines(const std::filesystem::path& path) {
    const Bytes bytes = readBytes(path);
    std::vector<std::string> lines;
    std::string line;
    for (std::uint8_t b : bytes) {
        if (b == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += char(b);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Resets more globals than EditorTest::SetUp does, including the POS, IP and network state.
// Several of them start nonzero.
void resetMainGlobals() {
    config = zrf{};
    cursorCell = NO_CELL;
    cursorColumn = cursorRow = 0;
    dragging = 0;
    imageLoaded = 0;
    const std::uint8_t pos[7] = {1, 0, 1, 1, 0, 0, 0};
    std::memcpy(posSettings, pos, sizeof pos);
    std::memset(dataOutputGroup, 0, sizeof dataOutputGroup);
    dataOutputGroup[dataOutBaudIndex] = 8;
    configName = "default.bin";
    autoLoadPending = 0;
    atmVariant = 0;
    std::memcpy(currencyCode, "EUR", 3);
    std::memset(atmPositions, 30, sizeof atmPositions);
    std::memset(deviceImage, 0, sizeof deviceImage);
    std::memset(setupBlock, 0, sizeof setupBlock);
    std::memset(screenText, 0, sizeof screenText);
    std::memset(devicePortDigits, 0, sizeof devicePortDigits);
    std::memset(networkRecord, 0, sizeof networkRecord);
    moduleNumber = keepAliveMinutes = prefixDhcp = 0;
    std::memset(gateway, 0, sizeof gateway);
    chosenDirectory.clear();
    imageSavePath.clear();
    for (auto& m : mainMessages) m.clear();
    for (auto& m : posMessages) m.clear();
    for (auto& m : ipMessages) m.clear();
    editedField = 0;
    maxFieldLength = 0;
}

void FilesTest::SetUp() {
    workingFolder_.emplace("vkm-files-");
    folder = workingFolder_->path();
    resetMainGlobals();
    recorder().clear();
    // A test that sets startLate can put files into the folder before the windows read it, and
    // then calls startProgram itself.
    if (!startLate) {
        startProgram();
        // Without "language.txt" the start says so; the tests look at what comes after.
        recorder().messages.clear();
    }
}

void FilesTest::startProgram() {
    createProgramWindows();
    started_ = true;
}

void FilesTest::TearDown() {
    // Forms exist only if startProgram ran.
    if (started_) Application->destroyForms();
    workingFolder_.reset();
}

String FilesTest::inFolder(const String& name) const {
    // The name is joined with "/" whatever the platform's separator is.
    return platform::ansiPath(folder.string()) + "/" + name;
}

void FilesTest::saveAs(const String& path) {
    // The answer is queued first because the click is what shows the dialog.
    if (path.empty())
        recorder().cancelNextFileDialog();
    else
        recorder().answerNextFileDialog(path);
    Form1->Speichernunter1->Click();
}

void FilesTest::open(const String& path) {
    if (path.empty())
        recorder().cancelNextFileDialog();
    else
        recorder().answerNextFileDialog(path);
    Form1->oeffnen1->Click();
}

void FilesTest::importBin(const String& path) {
    if (path.empty())
        recorder().cancelNextFileDialog();
    else
        recorder().answerNextFileDialog(path);
    Form1->BINFile1->Click();
}

} // namespace testsupport
