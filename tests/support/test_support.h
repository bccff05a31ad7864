// Helpers shared by the tests: a fresh temporary folder per test and byte-exact
// file access with UTF-8 paths.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The std::filesystem path of a UTF-8 path.
std::filesystem::path FsPath(const std::string& utf8);

// A new, empty folder below the system's temporary folder, removed with
// everything in it when the object goes. `name` may hold any characters the
// file system takes.
class TempFolder {
 public:
  explicit TempFolder(std::string_view name = "firmwaretool");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // UTF-8, with the trailing separator, as the program folder is given.
  const std::string& Path() const { return path_; }
  // Path() followed by a name inside it.
  std::string operator/(std::string_view name) const { return path_ + std::string(name); }

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view bytes);
void MakeFolder(const std::string& path);
// The names in a folder, sorted, in UTF-8: to see what a write left behind.
std::vector<std::string> NamesIn(const std::string& folder);

// Waits up to ten seconds for a file that another process writes; true once it exists.
bool WaitForFile(const std::string& path);

// A thread of a test's own, joined when it goes unless it was let go: a
// std::thread on Linux, the system's own on Windows, whose C++ library (the
// compiler's Win32 threads, as the program is built) has no std::thread.
class Thread {
 public:
  explicit Thread(std::function<void()> work);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();
  void Join();
  // Lets the thread run on by itself.
  void Detach();

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

}  // namespace testsupport
