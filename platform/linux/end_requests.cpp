// The Linux back end's requests to end the program: SIGTERM, SIGHUP and
// SIGINT noted by a signal handler and told to the program on a thread of
// its own, and the end by the signal once the program has finished; and the
// event by which the program's threads tell each other of such ends.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/platform.h"

namespace platform {

namespace {

// The requests to end the program, once DeferEndRequests has run: the
// signal handler notes the first and wakes the thread that tells the
// program.
std::atomic<int> endRequest{0};
int endRequestPipe[2] = {-1, -1};
std::mutex endRequestMutex;
std::function<void()> onEndRequest;

void NoteEndRequest(int signal) {
  const int saved = errno;
  int none = 0;
  endRequest.compare_exchange_strong(none, signal);
  const char byte = static_cast<char>(signal);
  (void)!::write(endRequestPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void DeferEndRequests(std::function<void()> onRequest) {
  const std::lock_guard<std::mutex> hold(endRequestMutex);
  onEndRequest = std::move(onRequest);
  if (endRequestPipe[0] >= 0) return;
  if (::pipe2(endRequestPipe, O_CLOEXEC) != 0) return;
  // A reader that went away is reported by the write, not by SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  std::thread([] {
    char byte;
    for (;;) {
      const ssize_t got = ::read(endRequestPipe[0], &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      std::function<void()> tell;
      {
        const std::lock_guard<std::mutex> hold(endRequestMutex);
        tell = onEndRequest;
      }
      if (tell) tell();
    }
  }).detach();
  struct sigaction note {};
  note.sa_handler = &NoteEndRequest;
  note.sa_flags = SA_RESTART;
  ::sigemptyset(&note.sa_mask);
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &note, nullptr);
}

void EndAsRequested() {
  const int signal = endRequest.load();
  if (signal == 0) return;
  ::signal(signal, SIG_DFL);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

struct Event::Native {
  std::mutex mutex;
  std::condition_variable changed;
  bool set = false;
};

Event::Event() : native_(std::make_unique<Native>()) {}
Event::~Event() = default;

void Event::Set() {
  {
    const std::lock_guard<std::mutex> hold(native_->mutex);
    native_->set = true;
  }
  native_->changed.notify_all();
}

bool Event::WaitFor(std::chrono::milliseconds most) {
  std::unique_lock<std::mutex> hold(native_->mutex);
  return native_->changed.wait_for(hold, most, [this] { return native_->set; });
}

void Event::Wait() {
  std::unique_lock<std::mutex> hold(native_->mutex);
  native_->changed.wait(hold, [this] { return native_->set; });
}

struct Mutex::Native {
  std::mutex mutex;
};

Mutex::Mutex() : native_(std::make_unique<Native>()) {}
Mutex::~Mutex() = default;
void Mutex::lock() { native_->mutex.lock(); }
void Mutex::unlock() { native_->mutex.unlock(); }

}  // namespace platform
