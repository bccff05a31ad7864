// The Windows back end's requests to end the program: a console's Ctrl+C,
// Ctrl+Break, its closing, logging off and shutting down, told to the
// program on the handler's thread; and the event by which the program's
// threads tell each other of such ends (the system's own).
#include <windows.h>

#include <functional>
#include <utility>

#include "platform/platform.h"

namespace platform {

namespace {

// What DeferEndRequests was given last: never destroyed, since the system
// may call the handler while the process ends.
std::function<void()>* endRequest = nullptr;
SRWLOCK endRequestLock = SRWLOCK_INIT;

// Tells the program, on the handler's thread, with what it gave last.
void TellEndRequest() {
  ::AcquireSRWLockShared(&endRequestLock);
  const std::function<void()> tell = *endRequest;
  ::ReleaseSRWLockShared(&endRequestLock);
  if (tell) tell();
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      // The script in this console receives the event itself; the program
      // goes on to await it and record its end.
      TellEndRequest();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Returning would end the process now. The main thread finishes what
      // it must and ends the process itself; the system ends it after its
      // timeout at the latest.
      TellEndRequest();
      ::Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void DeferEndRequests(std::function<void()> onRequest) {
  ::AcquireSRWLockExclusive(&endRequestLock);
  const bool first = endRequest == nullptr;
  if (first) {
    endRequest = new std::function<void()>(std::move(onRequest));
  } else {
    *endRequest = std::move(onRequest);
  }
  ::ReleaseSRWLockExclusive(&endRequestLock);
  // Harmless for a window program without a console: nothing calls it.
  if (first) ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void EndAsRequested() {
  // The exit status the program ends with says it; nothing to add.
}

struct Event::Native {
  HANDLE handle = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

Event::Event() : native_(std::make_unique<Native>()) {
  if (native_->handle == nullptr) throw Error(SystemErrorText(::GetLastError()));
}
Event::~Event() { ::CloseHandle(native_->handle); }

void Event::Set() { ::SetEvent(native_->handle); }

bool Event::WaitFor(std::chrono::milliseconds most) {
  return ::WaitForSingleObject(native_->handle, static_cast<DWORD>(most.count())) == WAIT_OBJECT_0;
}

void Event::Wait() { ::WaitForSingleObject(native_->handle, INFINITE); }

struct Mutex::Native {
  SRWLOCK lock = SRWLOCK_INIT;
};

Mutex::Mutex() : native_(std::make_unique<Native>()) {}
Mutex::~Mutex() = default;
void Mutex::lock() { ::AcquireSRWLockExclusive(&native_->lock); }
void Mutex::unlock() { ::ReleaseSRWLockExclusive(&native_->lock); }

}  // namespace platform
