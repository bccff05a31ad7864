// The system's part of a started script on Windows, which the package lock
// needs too: the script's process, which it hands the lock's guard.
#pragma once

#include <windows.h>

#include "platform/platform.h"

namespace platform {

struct StartedScript::Native {
  HANDLE process = nullptr;
  ~Native() {
    if (process != nullptr) ::CloseHandle(process);
  }
};

}  // namespace platform
