// What the Linux back end's files share: the writing and closing of
// descriptors, the refusal of what is no regular file, and the lock
// descriptors this process holds, which every process of a script inherits.
#pragma once

#include <string>
#include <string_view>

namespace platform::detail {

// Writes all bytes, retrying after interrupts; false when the write stops
// short.
bool WriteAll(int fd, std::string_view bytes);

void CloseQuietly(int fd);

// The cause for refusing an opened file as one to read or append to: a
// FIFO, a device or a folder is no file of the program's (-1); 0 for a
// regular file; errno where it cannot be told.
int NotARegularFile(int fd);

// The text of such a cause: "Sie ist keine gewöhnliche Datei" for -1, the
// system's text otherwise.
std::string CauseText(int cause);

// The most packages one process holds at once.
constexpr int kMostHeldPackages = 16;

// Notes a package lock's descriptor as held (or no longer held).
void NoteHeldLock(int fd, bool held);

// Copies the descriptors of the package locks held now into `into` (room
// for kMostHeldPackages) and returns their number.
int HeldLocks(int* into);

}  // namespace platform::detail
