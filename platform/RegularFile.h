// Opening a file that is read from outside input (a name in a scene, a picture to
// convert): only a regular file is taken. A FIFO would block the opening or the first
// read until a writer comes, and a device may never end, so the open itself must not wait.
#pragma once
#include <string>

namespace platform {

// A read-only descriptor (close-on-exec) of `path`, or -1 when it cannot be opened or is
// not a regular file (a FIFO, a device, a directory, a socket). Never blocks on a FIFO.
// The caller closes it.
int openRegularFile(const std::string& path);

// Whether `path` names a regular file that this process can open for reading; opened
// and closed at once, without blocking.
bool isReadableRegularFile(const std::string& path);

}  // namespace platform
