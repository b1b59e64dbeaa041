// Baud rates without a B constant. The kernel's termios2 header clashes with the C library's
// <termios.h>, so this file includes only the former.
#include <asm/termbits.h>
#include <cstdint>
#include <sys/ioctl.h>

namespace platform {

bool setTermios2Baud(int fd, uint32_t baud) {
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    return ::ioctl(fd, TCSETS2, &t) == 0;
}

uint32_t getTermios2Baud(int fd) {
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0) return 0;
    return t.c_ospeed;
}

} // namespace platform
