#pragma once
// Baud rates that have no termios constant (14400, ...) go through the kernel's termios2
// interface, whose header cannot share a source file with <termios.h>.

#include "platform/Types.h"

namespace serial_detail
{
// Sets input and output rate of the tty to the rate; false with errno set when refused (also
// where the interface is missing, as under some emulators).
bool SetCustomBaudRate(int fd, DWORD rate);
// The exact output rate of the tty; false with errno set when it cannot be read this way.
bool ReadExactBaudRate(int fd, DWORD& rate);
} // namespace serial_detail
