/*
 * Sets any baud rate through the termios2 ioctls: clears the standard rate codes for input and
 * output, selects BOTHER with the numeric rate, then reads back to confirm the output speed.
 */
#include "platform/linux/LinuxSerialSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace Platform {

bool setSerialSpeed(int fd, int baudRate) {
    if (baudRate <= 0)
        return false;
    struct termios2 line {};
    if (ioctl(fd, TCGETS2, &line) != 0)
        return false;
    line.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    line.c_ispeed = static_cast<speed_t>(baudRate);
    line.c_ospeed = static_cast<speed_t>(baudRate);
    if (ioctl(fd, TCSETS2, &line) != 0)
        return false;
    struct termios2 check {};
    return ioctl(fd, TCGETS2, &check) == 0 && check.c_ospeed == speed_t(baudRate);
}

} // namespace Platform
