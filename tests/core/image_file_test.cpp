// The device image file and the screen text's device code page.
#include "core/device_image.h"
#include "tests/support/files_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <sstream>

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// Each pair in the table is checked both ways: the PC byte must become the device byte, and the
// device byte must come back as a one-character caption of the PC byte.
TEST(ImageCodePage, MapsTheDevicesLettersBothWaysAndPassesTheRest) {
    struct {
        std::uint8_t pc, device;
    } table[] = {{0xB0, 128}, {0x80, 130}, {0xE4, 131}, {0xC4, 132}, {0xF6, 133},
                 {0xD6, 134}, {0xFC, 135}, {0xDC, 136}, {0xDF, 137}};
    for (const auto& e : table) {
        EXPECT_EQ(pcToDeviceByte(e.pc), e.device) << int(e.pc);
        EXPECT_EQ(deviceByteToCaption(e.device), String(1, char(e.pc))) << int(e.device);
    }
    // Every character a cell can be typed with comes back as the caption it was shown with.
    for (int c = 32; c <= 127; ++c) {
        // The caption expected for '&' is "&&", the doubled form a caption needs to show one
        // literal ampersand; every other printable character comes back as itself.
        const String caption = c == '&' ? "&&" : String(1, char(c));
        EXPECT_EQ(deviceByteToCaption(pcToDeviceByte(std::uint8_t(c))), caption) << c;
    }
    // Bytes the table does not name pass as they are.
    EXPECT_EQ(pcToDeviceByte(0x41), 0x41);
    EXPECT_EQ(pcToDeviceByte(0x81), 0x81);
    EXPECT_EQ(pcToDeviceByte(0xA7), 0xA7);
    EXPECT_EQ(deviceByteToCaption(129), "\x81");
    EXPECT_EQ(deviceByteToCaption(138), "\x8A");
    EXPECT_EQ(deviceByteToCaption(0xFF), "\xFF");
    // Device byte 0 gives an empty caption, not a one-character string.
    EXPECT_EQ(deviceByteToCaption(0), "");
}

// Each test gets its own temporary folder, named from the test run's random seed and the process
// id so concurrent runs do not share files. SetUp also resets the main globals, and TearDown
// removes the folder.
struct ImageFile : ::testing::Test {
    fs::path folder;
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("vkm-image-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  std::to_string(getpid()));
        fs::create_directories(folder);
        resetMainGlobals();
    }
    void TearDown() override { fs::remove_all(folder); }
    String path(const char* name) const { return (folder / name).string(); }
};

// A good file holds the device image followed by the setup block, and the two buffers take its
// bytes in that order.
TEST_F(ImageFile, OnlyAFileOfExactly16512BytesIsTaken) {
    ImageBuilder good;
    good.noise(3);
    good.write(folder / "good.bin");
    ASSERT_EQ(readImageFile(path("good.bin"), 0x00), ImageFileRead::Loaded);
    EXPECT_EQ(0, std::memcmp(deviceImage, good.bytes.data(), DEVICE_IMAGE_SIZE));
    EXPECT_EQ(0, std::memcmp(setupBlock, good.bytes.data() + DEVICE_IMAGE_SIZE, SETUP_BLOCK_SIZE));

    // These sizes fall on both sides of the exact size. Each wrong size must set the device image
    // to 0xFF and the first SETUP_BUFFER_CLEAR setup bytes to the given fill. The byte just past
    // that range, preset to 0x77, shows the clear stops there.
    for (std::size_t size : {0u, 1u, 16383u, 16384u, 16511u, 16513u, 32768u})
        for (std::uint8_t fill : {0x00, 0xFF}) {
            Bytes bytes(size, 0x5A);
            writeBytes(folder / "bad.bin", bytes);
            std::memset(setupBlock, 0x77, sizeof setupBlock);
            EXPECT_EQ(readImageFile(path("bad.bin"), fill), ImageFileRead::WrongSize) << size;
            EXPECT_TRUE(
                std::all_of(deviceImage, deviceImage + DEVICE_IMAGE_SIZE, [](auto b) { return b == 0xFF; }));
            EXPECT_TRUE(
                std::all_of(setupBlock, setupBlock + SETUP_BUFFER_CLEAR, [=](auto b) { return b == fill; }));
            EXPECT_EQ(setupBlock[SETUP_BUFFER_CLEAR], 0x77);
        }
}

TEST_F(ImageFile, WhatCannotBeOpenedAsAFileLeavesTheBuffersAlone) {
    fs::create_directories(folder / "dir.bin");
    ASSERT_EQ(mkfifo((folder / "fifo.bin").c_str(), 0600), 0);
    ImageBuilder().write(folder / "real.bin");
    fs::create_symlink(folder / "real.bin", folder / "link.bin");
    std::memset(deviceImage, 0x11, sizeof deviceImage);
    std::memset(setupBlock, 0x22, sizeof setupBlock);
    // A missing file, a directory, a FIFO and an empty name each give NotOpened and leave both
    // preset buffers as they were.
    for (const char* name : {"missing.bin", "dir.bin", "fifo.bin", ""}) {
        EXPECT_EQ(readImageFile(path(name), 0xFF), ImageFileRead::NotOpened) << name;
        EXPECT_EQ(deviceImage[100], 0x11);
        EXPECT_EQ(setupBlock[100], 0x22);
    }
    // A symbolic link to a valid file is followed and loads like the file itself.
    EXPECT_EQ(readImageFile(path("link.bin"), 0xFF), ImageFileRead::Loaded);
}

// Writing must zero the keep-alive and module-number bytes in the setup buffer itself as well as
// in the output. Every other byte of the written stream must match the noise the builder put in.
TEST_F(ImageFile, WritingClearsKeepAliveAndModuleNumberAndKeepsEveryOtherByte) {
    ImageBuilder original;
    original.noise(9);
    original.setup(SETUP_KEEP_ALIVE) = 15;
    original.setup(SETUP_MODULE_NUMBER) = 3;
    original.toBuffers();
    std::ostringstream out;
    ASSERT_TRUE(writeImageBytes(out));
    const std::string file = out.str();
    ASSERT_EQ(file.size(), std::size_t(IMAGE_FILE_SIZE));
    EXPECT_EQ(setupBlock[SETUP_KEEP_ALIVE], 0);
    EXPECT_EQ(setupBlock[SETUP_MODULE_NUMBER], 0);
    for (int k = 0; k < IMAGE_FILE_SIZE; ++k) {
        const bool cleared =
            k == DEVICE_IMAGE_SIZE + SETUP_KEEP_ALIVE || k == DEVICE_IMAGE_SIZE + SETUP_MODULE_NUMBER;
        EXPECT_EQ(std::uint8_t(file[std::size_t(k)]), cleared ? 0 : original.bytes[std::size_t(k)]) << k;
    }
}

} // namespace
