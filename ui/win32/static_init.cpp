// The guard of function-local statics for the Windows program: the first
// call that reaches such a static initializes it, and any other thread that
// reaches it meanwhile waits until it is done (or, if the initializer threw,
// until the next thread may try). These use the system's slim lock and
// condition variable, which keeps the run-time's own guard and the threads
// emulation it waits with (about 1 KB) out of the one file that users are
// handed.
//
// The guard is the Itanium C++ ABI's 64-bit word: its first byte says the
// static is initialized (the compiler's inline check reads it), its second
// that a thread is initializing it.
#include <windows.h>

#include <cstdint>

namespace {

SRWLOCK guardLock = SRWLOCK_INIT;
CONDITION_VARIABLE guardDone = CONDITION_VARIABLE_INIT;

unsigned char* Bytes(std::int64_t* guard) { return reinterpret_cast<unsigned char*>(guard); }

}  // namespace

extern "C" int __cxa_guard_acquire(std::int64_t* guard) {
  unsigned char* bytes = Bytes(guard);
  if (__atomic_load_n(&bytes[0], __ATOMIC_ACQUIRE) != 0) return 0;
  ::AcquireSRWLockExclusive(&guardLock);
  while (bytes[0] == 0 && bytes[1] != 0) {
    ::SleepConditionVariableSRW(&guardDone, &guardLock, INFINITE, 0);
  }
  const bool initialize = bytes[0] == 0;
  if (initialize) bytes[1] = 1;
  ::ReleaseSRWLockExclusive(&guardLock);
  return initialize ? 1 : 0;
}

extern "C" void __cxa_guard_release(std::int64_t* guard) {
  unsigned char* bytes = Bytes(guard);
  ::AcquireSRWLockExclusive(&guardLock);
  __atomic_store_n(&bytes[0], 1, __ATOMIC_RELEASE);
  bytes[1] = 0;
  ::ReleaseSRWLockExclusive(&guardLock);
  ::WakeAllConditionVariable(&guardDone);
}

extern "C" void __cxa_guard_abort(std::int64_t* guard) {
  unsigned char* bytes = Bytes(guard);
  ::AcquireSRWLockExclusive(&guardLock);
  bytes[1] = 0;
  ::ReleaseSRWLockExclusive(&guardLock);
  ::WakeAllConditionVariable(&guardDone);
}
