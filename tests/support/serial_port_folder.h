#pragma once

// A port folder that puts pseudo-terminals at port numbers, for the tests of the serial unit.

#include <string>

namespace testsupport {

// A temporary port folder with COMn links, installed as the platform's folder, with /dev and
// /sys moved to empty folders so that the machine's own ports stay out of the list. Restores
// the defaults and rescans on destruction.
class PortFolder {
public:
    PortFolder();
    ~PortFolder();
    PortFolder(const PortFolder&) = delete;
    PortFolder& operator=(const PortFolder&) = delete;

    const std::string& path() const { return path_; }
    const std::string& devDir() const { return dev_; }
    const std::string& sysDir() const { return sys_; }
    // COMn -> target; replaces an existing link.
    void link(int number, const std::string& target);
    void unlink(int number);
    // Rescans the port list of the serial unit.
    void rescan();

private:
    std::string root_, path_, dev_, sys_;
};

} // namespace testsupport
