#include "tests/support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/platform.h"

namespace testsupport {

namespace fs = std::filesystem;

fs::path FsPath(const std::string& utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

namespace {

std::string ToUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace

TempFolder::TempFolder(std::string_view name) {
  static std::atomic<unsigned> counter{0};
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string unique = std::string(name) + "-" + std::to_string(device() % 1000000) + "-" +
                               std::to_string(counter++);
    const fs::path candidate = fs::temp_directory_path() / FsPath(unique);
    if (fs::create_directory(candidate)) {
      path_ = ToUtf8(candidate) + platform::PathSeparator();
      return;
    }
  }
  throw std::runtime_error("no temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(FsPath(path_), ignored);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void MakeFolder(const std::string& path) { fs::create_directories(FsPath(path)); }

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(FsPath(folder))) {
    names.push_back(ToUtf8(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 400; ++i) {
    if (fs::exists(FsPath(path))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

#ifdef _WIN32

struct Thread::Native {
  HANDLE handle = nullptr;
};

namespace {

DWORD WINAPI RunWork(void* work) {
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
  (*owned)();
  return 0;
}

}  // namespace

Thread::Thread(std::function<void()> work) : native_(std::make_unique<Native>()) {
  auto* owned = new std::function<void()>(std::move(work));
  native_->handle = ::CreateThread(nullptr, 0, &RunWork, owned, 0, nullptr);
  if (native_->handle == nullptr) {
    delete owned;
    throw std::runtime_error("cannot start a thread");
  }
}

void Thread::Join() {
  if (native_->handle == nullptr) return;
  ::WaitForSingleObject(native_->handle, INFINITE);
  ::CloseHandle(native_->handle);
  native_->handle = nullptr;
}

void Thread::Detach() {
  if (native_->handle == nullptr) return;
  ::CloseHandle(native_->handle);
  native_->handle = nullptr;
}

#else

struct Thread::Native {
  std::thread thread;
};

Thread::Thread(std::function<void()> work) : native_(std::make_unique<Native>()) {
  native_->thread = std::thread(std::move(work));
}

void Thread::Join() {
  if (native_->thread.joinable()) native_->thread.join();
}

void Thread::Detach() {
  if (native_->thread.joinable()) native_->thread.detach();
}

#endif

Thread::~Thread() { Join(); }

}  // namespace testsupport
