// A fresh, empty working folder for one test (no "default.vkm", no "language.txt" unless the
// test puts them there): made and entered when constructed, left and removed when destroyed.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& prefix);
    ~WorkingFolder();
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_, path_;
};

// The device link's state as the process starts (a test program may run several tests in one
// process): the configuration record and the operation globals.
void resetLinkState();

} // namespace testsupport
