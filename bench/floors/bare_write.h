// The floor of the firmware command: the header's bytes written as the
// program writes a file, and nothing else.
#pragma once

#include <string>
#include <string_view>

namespace floors {

// Writes the bytes to a temporary file in the folder of `path`, flushes it to
// the disk, and renames it over `path`. Returns false when any step fails.
bool BareWrite(const std::string& path, std::string_view bytes);

}  // namespace floors
