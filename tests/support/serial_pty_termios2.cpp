// The kernel's termios2 cannot share a file with <termios.h>.
#include <asm/termbits.h>
#include <stdexcept>
#include <sys/ioctl.h>

namespace testsupport {

unsigned ptyBaudRate(int fd) {
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0) throw std::runtime_error("TCGETS2 failed");
    return t.c_ospeed;
}

} // namespace testsupport
