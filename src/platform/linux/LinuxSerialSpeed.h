#pragma once

namespace Platform {

// Sets any baud rate (31,250 for MIDI among them) on an open terminal, through termios2 and
// BOTHER. Lives in a file of its own because the kernel's termios2 header clashes with
// <termios.h>. Call it after tcsetattr, which resets the rate. False when the terminal refused
// the rate or reads back another one.
bool setSerialSpeed(int fd, int baudRate);

} // namespace Platform
