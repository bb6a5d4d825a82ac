// Runs Layout commands through "LW Command Interface" (looked up once per process).
#pragma once

namespace hkit {

// Runs one command text; 2 when the host has no command interface.
int SendCommand(const char* command);

// Runs `command` with arguments formatted by `format` (printf conventions), joined as
// "command args"; each text is cut at 511 characters. A null format runs the command
// text unchanged.
int SendCommand(const char* command, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace hkit
