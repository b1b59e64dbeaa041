/*
 * Sets up a throwaway port tree under /tmp with ports, dev and sys folders, points the platform's
 * device roots and port folder at it, and rescans. The serial unit then sees only the COMn links
 * the test makes. Destruction removes the tree, restores the defaults and rescans again.
 */
#include "tests/support/serial_port_folder.h"

#include "platform/serial_ports_linux.h"
#include "serial/Serial.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

PortFolder::PortFolder() {
    char pattern[] = "/tmp/vkm-ports-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the created folder's name.
    if (!::mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    path_ = root_ + "/ports";
    dev_ = root_ + "/dev";
    sys_ = root_ + "/sys";
    std::filesystem::create_directories(path_);
    std::filesystem::create_directories(dev_);
    std::filesystem::create_directories(sys_);
    platform::setDeviceRoots(dev_, sys_);
    platform::setPortFolder(path_);
    rescan();
}

PortFolder::~PortFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    platform::setDeviceRoots("", "");
    platform::setPortFolder("");
    // Rescans only while COMManager is non-null.
    if (COMManager) COMManager->rescanPorts();
}

void PortFolder::link(int number, const std::string& target) {
    std::string name = path_ + "/COM" + std::to_string(number);
    std::error_code ignored;
    // create_symlink fails on an existing name, so any earlier link is removed first.
    std::filesystem::remove(name, ignored);
    std::filesystem::create_symlink(target, name);
}

void PortFolder::unlink(int number) {
    std::error_code ignored;
    std::filesystem::remove(path_ + "/COM" + std::to_string(number), ignored);
}

void PortFolder::rescan() {
    if (COMManager) COMManager->rescanPorts();
}

} // namespace testsupport
