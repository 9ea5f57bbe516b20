/*
 * Reads and writes a tty's speed as a plain number through termios2, leaving its other line
 * settings as they are.
 */
#include "platform/SerialCustomRate.h"

#include <sys/ioctl.h>
#include <asm/termbits.h>

namespace serial_detail
{
bool SetCustomBaudRate(int fd, DWORD rate)
{
    struct termios2 line{};
    if (ioctl(fd, TCGETS2, &line) != 0)
        return false;
    // Both directions' rate bits are cleared first, since BOTHER ORed onto an old constant would
    // mix the two.
    line.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    line.c_ospeed = rate;
    line.c_ispeed = rate;
    return ioctl(fd, TCSETS2, &line) == 0;
}

bool ReadExactBaudRate(int fd, DWORD& rate)
{
    struct termios2 line{};
    if (ioctl(fd, TCGETS2, &line) != 0)
        return false;
    rate = line.c_ospeed;
    return true;
}
} // namespace serial_detail
