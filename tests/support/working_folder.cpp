/*
 * Creates a temporary folder with a random suffix and enters it, then on destruction returns to
 * the previous directory and removes the folder. resetLinkState puts the main unit's globals back
 * to their start values between tests in one process.
 */
#include "tests/support/working_folder.h"

#include "core/model.h"

#include <random>

namespace testsupport {

WorkingFolder::WorkingFolder(const std::string& prefix) : previous_(std::filesystem::current_path()) {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
}

WorkingFolder::~WorkingFolder() {
    std::error_code ignored;
    // Errors are ignored so that the destructor never throws. The folder is left before it is
    // removed.
    std::filesystem::current_path(previous_, ignored);
    // A test may have made the folder read-only.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void resetLinkState() {
    // The configuration record is value-initialised.
    config = zrf{};
    useSerialLink = 1;
    deviceJob = 0;
    replyThreshold = 0;
    monitorRowBytes = 0;
    imageLoaded = 0;
    atmVariant = 0;
    firmwarePages = 0;
}

} // namespace testsupport
