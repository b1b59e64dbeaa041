// Fuzzes the three image decoders with the program's windows: the image file a configuration
// names (of the right size or not), a bare image file, and the image the device sends back with
// its extended POS section. Whatever the bytes, no decoder reads or writes outside its buffers,
// and every index it leaves in the model or on the screen stays inside its table.
#include "app/program.h"
#include "core/device_image.h"
#include "core/main.h"
#include "platform/application.h"
#include "platform/testing.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The bytes the decoders look at, in the order the input fills them; the rest of the image
// stays 0.
struct Region {
    int from, to; // file offsets
};
constexpr Region regions[] = {
    {DEVICE_IMAGE_SIZE, IMAGE_FILE_SIZE}, // the setup block first: small inputs reach it
    {IMG_DATA_SET_PRESENT, IMG_CURRENCY_CODE + 3},
    {FIELD_TABLE_OFFSET, FIELD_TABLE_OFFSET + FIELD_TABLE_STRIDE* DATA_SET_COUNT},
    {EXTENDED_POS_OFFSET, EXTENDED_POS_OFFSET + EXTENDED_POS_SIZE},
};

struct Start {
    zrf model;
    std::string folder;
};

Start& start() {
    static Start s = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // A folder of its own for the image files, in memory where there is such a file system
        // (every input writes a file). The working folder stays (libFuzzer writes its findings
        // there).
        char inMemory[] = "/dev/shm/vkm-fuzz-image-XXXXXX";
        char onDisk[] = "/tmp/vkm-fuzz-image-XXXXXX";
        const char* folder = mkdtemp(inMemory);
        if (!folder) folder = mkdtemp(onDisk);
        if (!folder) std::abort();
        static const std::string made = folder;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        createApplicationObjects();
        Application->Initialize();
        platform::testing::DialogRecorder::instance().install();
        createProgramWindows();
        return Start{config, folder};
    }();
    return s;
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void checkModel() {
    for (const auto& cell : config.cellMap)
        for (std::int32_t n : cell) check(n >= 0 && n <= FIELD_COUNT);
    for (TPanel* cell : Form1->cells) check(cell->Tag >= 0 && cell->Tag <= FIELD_COUNT);
    check(Form1->SpeedButton1->Tag >= 0 && Form1->SpeedButton1->Tag < DATA_SET_COUNT);
    check(configName.size() <= 15);
    check(config.posExtStartLength >= 0 && config.posExtStartLength <= EXT_DEFINITION_WIDTH);
    check(config.posExtStartText.size() == std::size_t(config.posExtStartLength));
    check(config.posExtEndLength >= 0 && config.posExtEndLength <= EXT_DEFINITION_WIDTH);
    check(config.posExtEndText.size() == std::size_t(config.posExtEndLength));
    for (int k = 0; k < POS_KEYWORD_COUNT; ++k)
        check(config.posExtKeyword[k].size() == std::size_t(config.posExtKeywordLength[k]) &&
              config.posExtKeywordLength[k] <= EXT_KEYWORD_WIDTH);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Start& s = start();
    if (size == 0) return 0;
    const int mode = data[0] & 3;
    ++data, --size;

    // Every run starts from the model and the screen the program started with.
    config = s.model;
    platform::testing::DialogRecorder::instance().clear();
    Form1->SpeedButton1->Tag = 0;
    Form1->loadDataSetView();

    std::string file(IMAGE_FILE_SIZE, '\0');
    std::size_t used = 0;
    for (const Region& r : regions)
        for (int k = r.from; k < r.to && used < size; ++k) file[std::size_t(k)] = char(data[used++]);
    const std::string path = s.folder + "/image.bin";

    switch (mode) {
    case 0: // the image of a configuration
    case 3: // the same, as a file of the input's own size
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(mode == 0 ? file.data() : reinterpret_cast<const char*>(data),
                   std::streamsize(mode == 0 ? file.size() : size));
        chosenDirectory = s.folder + "/";
        config.imageFileName = "image.bin";
        Form1->loadImageFile();
        break;
    }
    case 1: // a bare image file
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(file.data(), std::streamsize(file.size()));
        platform::testing::DialogRecorder::instance().answerNextFileDialog(path);
        Form1->BINFile1Click(nullptr);
        break;
    default: // the end of a read-back
        std::memcpy(deviceImage, file.data(), DEVICE_IMAGE_SIZE);
        std::memcpy(setupBlock, file.data() + DEVICE_IMAGE_SIZE, SETUP_BLOCK_SIZE);
        Form1->unpackDeviceImage();
        Form1->unpackExtendedSection();
        break;
    }
    checkModel();
    return 0;
}
