#pragma once

// Configuration and image files built inside the tests: a fresh working folder for every test,
// the main unit's globals at their start values, device images assembled byte by byte, and the
// open and save commands driven through their menu items with the file dialog answered.

#include "tests/support/working_folder.h"

#include "app/program.h"
#include "core/config_text.h"
#include "core/device_image.h"
#include "core/main.h"
#include "platform/testing.h"
#include <optional>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// An image file's 16512 bytes.
struct ImageBuilder {
    Bytes bytes = Bytes(IMAGE_FILE_SIZE, 0);

    ImageBuilder();                     // no field in any data set, no data set present
    ImageBuilder& noise(unsigned seed); // every byte no decoder reads gets a value of its own
    std::uint8_t& image(int offset) { return bytes.at(std::size_t(offset)); }
    std::uint8_t& setup(int offset) { return bytes.at(std::size_t(DEVICE_IMAGE_SIZE + offset)); }
    ImageBuilder& present(std::initializer_list<int> flags); // data set flags 0..3
    ImageBuilder& entry(int d, int i, int length, int conversion, int offset, int typeCode, int row,
                        int column);
    void write(const std::filesystem::path& path) const;
    void toBuffers() const; // into deviceImage and setupBlock
};

Bytes readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const Bytes& bytes);
void writeText(const std::filesystem::path& path, const std::string& text);
std::vector<std::string> readLines(const std::filesystem::path& path); // split at LF

// The main unit's globals as the process starts them.
void resetMainGlobals();

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the windows; SetUp does it unless the test asked for a late start.
    void startProgram();
    bool startLate = false;

    std::filesystem::path folder;
    // A file of the test's folder as the program names it (Windows-1252), "" for the folder
    // itself with its trailing separator.
    String inFolder(const String& name) const;

    // The menu commands with their file dialog answered (or cancelled with an empty path).
    static void saveAs(const String& path);
    static void open(const String& path);
    static void importBin(const String& path);

    static platform::testing::DialogRecorder& recorder() {
        return platform::testing::DialogRecorder::instance();
    }

private:
    std::optional<WorkingFolder> workingFolder_;
    bool started_ = false;
};

} // namespace testsupport
