// The Linux platform layer: the header replaced whole, the awaited script
// and its outcome, the package lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace platform {
namespace {

using testsupport::ReadFileBytes;
using testsupport::TempFolder;
using testsupport::WaitForFile;
using testsupport::WriteFileBytes;

TEST(PlatformLinux, AWriteThatStopsShortIsAStreamWriteErrorAndTheOldFileSurvives) {
  TempFolder folder;
  const std::string file = folder / "usbconfig.h";
  WriteFileBytes(file, "the old header");
  // A file size limit makes the write stop short, for root as well. It runs
  // in a child with the signal the limit raises at its default, which ends
  // a process that does not see to it.
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limited{};
    ::getrlimit(RLIMIT_FSIZE, &limited);
    limited.rlim_cur = 1000;
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) ::_exit(3);
    try {
      WriteNewFile(file, std::string(5000, 'x'));
    } catch (const Error& error) {
      ::_exit(std::string(error.what()) == "Stream-Schreibfehler" ? 0 : 4);
    }
    ::_exit(5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "0: Stream-Schreibfehler, 4: another error, 5: none";
  EXPECT_EQ(ReadFileBytes(file), "the old header");
  EXPECT_EQ(testsupport::NamesIn(folder.Path()), std::vector<std::string>{"usbconfig.h"});
}

TEST(PlatformLinux, AReaderOfTheOldFileKeepsReadingItWholeWhileANewOneReplacesIt) {
  TempFolder folder;
  const std::string file = folder / "usbconfig.h";
  const std::string old(10000, 'o');
  WriteFileBytes(file, old);
  std::ifstream reader(file, std::ios::binary);
  char first[100];
  reader.read(first, sizeof first);
  WriteNewFile(file, "new");
  EXPECT_EQ(ReadFileBytes(file), "new");
  std::string rest((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::string(first, sizeof first) + rest, old);
  EXPECT_EQ(testsupport::NamesIn(folder.Path()), std::vector<std::string>{"usbconfig.h"});
}

TEST(PlatformLinux, AFailedReplacementLeavesTheOldEntryAndNoTemporaryFile) {
  TempFolder folder;
  const std::string target = folder / "usbconfig.h";
  testsupport::MakeFolder(target);
  WriteFileBytes(target + "/inside", "kept");
  EXPECT_THROW(WriteNewFile(target, "new"), Error);
  EXPECT_EQ(ReadFileBytes(target + "/inside"), "kept");
  EXPECT_EQ(testsupport::NamesIn(folder.Path()), std::vector<std::string>{"usbconfig.h"});
  // A folder that is gone cannot take the temporary file either.
  const std::string missing = folder / "usbdrv/usbconfig.h";
  try {
    WriteNewFile(missing, "new");
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Datei \"" + missing + "\" kann nicht erstellt werden. " + SystemErrorText(ENOENT));
  }
}

TEST(PlatformLinux, TheNewFileKeepsTheAccessRightsOfTheOldOne) {
  TempFolder folder;
  const std::string file = folder / "usbconfig.h";
  WriteFileBytes(file, "old");
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  WriteNewFile(file, "new");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0664u);
}

TEST(PlatformLinux, RootReplacingAUsersHeaderLeavesItTheUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TempFolder folder;
  const std::string file = folder / "usbconfig.h";
  WriteFileBytes(file, "old");
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  WriteNewFile(file, "new");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(ReadFileBytes(file), "new");
}

TEST(PlatformLinux, AHeaderWithoutAnyWritePermissionStaysAlsoForRoot) {
  TempFolder folder;
  const std::string file = folder / "usbconfig.h";
  WriteFileBytes(file, "the old header");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  std::string text = "no error";
  try {
    WriteNewFile(file, "the new header");
  } catch (const Error& error) {
    text = error.what();
  }
  EXPECT_EQ(text, "Datei \"" + file + "\" kann nicht erstellt werden. " + SystemErrorText(EACCES));
  EXPECT_EQ(ReadFileBytes(file), "the old header");
  EXPECT_EQ(testsupport::NamesIn(folder.Path()), std::vector<std::string>{"usbconfig.h"});
}

// Sets or clears a file's or folder's immutable flag; false where the file
// system or the caller cannot.
bool SetImmutable(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

// Makes a file or folder unchangeable for as long as it lives. Root ignores
// access rights, so for root the entry is made immutable (which binds root as
// well); anyone else gets it without write permission.
class Unchangeable {
 public:
  explicit Unchangeable(const std::string& path) : path_(path) {
    if (::geteuid() == 0) {
      immutable_ = SetImmutable(path, true);
      expected_ = EPERM;
    } else {
      struct stat info {};
      mode_ = ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
      held_ = ::chmod(path.c_str(), mode_ & ~0222) == 0;
      expected_ = EACCES;
    }
  }
  ~Unchangeable() {
    if (immutable_) SetImmutable(path_, false);
    if (held_) ::chmod(path_.c_str(), mode_);
  }
  Unchangeable(const Unchangeable&) = delete;
  Unchangeable& operator=(const Unchangeable&) = delete;

  bool Holds() const { return immutable_ || held_; }
  // The cause the system gives for a change it refuses.
  int ExpectedError() const { return expected_; }

 private:
  std::string path_;
  bool immutable_ = false;
  bool held_ = false;
  mode_t mode_ = 0;
  int expected_ = 0;
};

struct UnchangeableCase {
  const char* name;
  const char* locked;  // "" for the folder itself, else a name inside it
};

void PrintTo(const UnchangeableCase& c, std::ostream* out) { *out << c.name; }

class PlatformLinuxUnchangeable : public testing::TestWithParam<UnchangeableCase> {};

TEST_P(PlatformLinuxUnchangeable, TheOldHeaderStaysWholeAndTheCauseIsNamed) {
  TempFolder folder;
  const std::string file = folder / "usbconfig.h";
  WriteFileBytes(file, "the old header");
  const Unchangeable lock(folder / GetParam().locked);
  if (!lock.Holds()) GTEST_SKIP() << "this file system cannot make an entry unchangeable";
  std::string text = "no error";
  try {
    WriteNewFile(file, "the new header");
  } catch (const Error& error) {
    text = error.what();
  }
  EXPECT_EQ(text, "Datei \"" + file + "\" kann nicht erstellt werden. " +
                      SystemErrorText(static_cast<unsigned long>(lock.ExpectedError())));
  EXPECT_EQ(ReadFileBytes(file), "the old header");
  EXPECT_EQ(testsupport::NamesIn(folder.Path()), std::vector<std::string>{"usbconfig.h"});
}

INSTANTIATE_TEST_SUITE_P(Entries, PlatformLinuxUnchangeable,
                         testing::Values(UnchangeableCase{"FolderNotWritable", ""},
                                         UnchangeableCase{"HeaderReadOnly", "usbconfig.h"}),
                         [](const testing::TestParamInfo<UnchangeableCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PlatformLinux, SystemErrorTextIsTheSystemsDescriptionTrimmed) {
  const std::string text = SystemErrorText(ENOENT);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_NE(text.back(), '\n');
}

TEST(PlatformLinux, StartsTheScriptInASessionOfItsOwnWithTheSerialAsItsOneArgument) {
  TempFolder folder("script folder & co");
  const std::string script = folder / "CompileAs.bat";
  const std::string record = folder / "args.txt";
  // Records its arguments, its session, its standard input and its folder.
  WriteFileBytes(script,
                 "dir=$(dirname \"$0\")\n"
                 "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done;\n"
                 "  read -r stat < /proc/$$/stat; echo \"$stat\"; readlink /proc/$$/fd/0; pwd;\n"
                 "  grep SigIgn /proc/$$/status;\n"
                 "} > \"$dir/args.txt\"\n");
  const std::string serial = "AB 'C' $HOME;*?x";
  StartedScript started = StartScript(script, serial, OwnerWindow::None);
  const ScriptOutcome outcome = started.Wait();
  EXPECT_EQ(outcome.end, ScriptOutcome::End::Exited);
  EXPECT_EQ(outcome.status, 0u);
  // Awaited and reaped: no child is left behind.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);

  std::istringstream lines(ReadFileBytes(record));
  std::string count, argument, stat, input, cwd, ignored;
  std::getline(lines, count);
  std::getline(lines, argument);
  std::getline(lines, stat);
  std::getline(lines, input);
  std::getline(lines, cwd);
  std::getline(lines, ignored);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, "[" + serial + "]");
  // Field 6 of /proc/PID/stat is the session: another one than ours.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  std::vector<std::string> rest;
  while (fields >> field) rest.push_back(field);
  ASSERT_GE(rest.size(), 4u);
  EXPECT_NE(std::stol(rest[3]), static_cast<long>(::getsid(0)));
  EXPECT_EQ(input, "/dev/null");
  EXPECT_EQ(cwd + "/", folder.Path()) << "the script starts in its package folder";
  // The signals a shell expects at their defaults: SIGPIPE (13), SIGXFSZ (25).
  ASSERT_EQ(ignored.rfind("SigIgn:", 0), 0u) << ignored;
  const unsigned long long mask = std::stoull(ignored.substr(7), nullptr, 16);
  EXPECT_EQ(mask & (1ULL << (SIGPIPE - 1)), 0u);
  EXPECT_EQ(mask & (1ULL << (SIGXFSZ - 1)), 0u);
}

TEST(PlatformLinux, TheOutcomeTellsTheStatusOrTheSignalAndKeepsTheOutputsEnd) {
  struct {
    const char* body;
    ScriptOutcome::End end;
    unsigned long status;
    const char* outputEnd;
  } cases[] = {
      {"echo first; echo 'compiler: error' >&2; exit 3\n", ScriptOutcome::End::Exited, 3,
       "first\ncompiler: error\n"},
      {"echo done\n", ScriptOutcome::End::Exited, 0, "done\n"},
      {"kill -9 $$\n", ScriptOutcome::End::Killed, 9, ""},
      // Far more output than is kept: its end survives.
      {"i=0; while [ $i -lt 3000 ]; do echo \"line $i\"; i=$((i+1)); done; exit 1\n",
       ScriptOutcome::End::Exited, 1, "line 2998\nline 2999\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    TempFolder folder;
    WriteFileBytes(folder / "CompileAs.bat", c.body);
    const ScriptOutcome outcome =
        StartScript(folder / "CompileAs.bat", "X", OwnerWindow::None).Wait();
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.status, c.status);
    const std::string end = c.outputEnd;
    ASSERT_GE(outcome.outputTail.size(), end.size());
    EXPECT_EQ(outcome.outputTail.substr(outcome.outputTail.size() - end.size()), end);
    EXPECT_LE(outcome.outputTail.size(), 16u * 1024u);
  }
}

// Polls `done` every 20 ms for up to ten seconds.
bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    ::usleep(20 * 1000);
  }
  return done();
}

TEST(PlatformLinux, TheScriptHasEndedOnlyOnceEveryProcessItStartedHasEnded) {
  struct {
    const char* name;
    std::string body;
    ScriptOutcome::End end;
    unsigned long status;
  } cases[] = {
      // A process left behind in the script's group, one that keeps only
      // what it inherited (its own session, output elsewhere), and one
      // that outlives the supervisor: each writes after the shell has gone.
      {"left in the group", "(sleep 0.5; echo late > late.txt; echo late) & echo started; exit 0\n",
       ScriptOutcome::End::Exited, 0},
      {"in a session of its own",
       "setsid sh -c 'sleep 0.5; echo late > late.txt' >/dev/null 2>&1 & echo started\n",
       ScriptOutcome::End::Exited, 0},
      {"outliving the supervisor",
       "(sleep 0.5; echo late > late.txt) & echo started; kill -KILL $PPID\n",
       ScriptOutcome::End::Killed, SIGKILL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteFileBytes(folder / "CompileAs.bat", c.body);
    auto lock = PackageLock::TryAcquire(folder.Path());
    ASSERT_TRUE(lock.has_value());
    const ScriptOutcome outcome =
        StartScript(folder / "CompileAs.bat", "X", OwnerWindow::None).Wait();
    EXPECT_EQ(outcome.end, c.end);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.outputTail.rfind("started\n", 0), 0u) << outcome.outputTail;
    EXPECT_EQ(ReadFileBytes(folder / "late.txt"), "late\n") << "awaited to its last process";
    lock.reset();
    EXPECT_TRUE(PackageLock::TryAcquire(folder.Path()).has_value());
  }
}

TEST(PlatformLinux, ThePackageStaysHeldWhileAProcessOfTheScriptOutlivesTheProgram) {
  TempFolder folder;
  // One process leaves the script's group, which the supervisor ends with
  // the program; another stays in it and must be ended.
  WriteFileBytes(
      folder / "CompileAs.bat",
      "setsid sh -c 'i=0; while [ ! -e go ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); "
      "done; echo late > late.txt' >/dev/null 2>&1 &\n"
      "sleep 60 & echo $! > grandchild; echo started > started; wait\n");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t program = ::fork();
  if (program == 0) {
    // The program: takes the package, starts the script and dies.
    auto lock = PackageLock::TryAcquire(folder.Path());
    if (!lock) ::_exit(3);
    StartedScript started = StartScript(folder / "CompileAs.bat", "X", OwnerWindow::None);
    while (!std::filesystem::exists(folder / "started")) ::usleep(10 * 1000);
    (void)!::write(ready[1], "r", 1);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  int status = 0;
  ::waitpid(program, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const pid_t grandchild = std::stoi(ReadFileBytes(folder / "grandchild"));
  EXPECT_TRUE(Eventually([&] { return ::kill(grandchild, 0) != 0; }))
      << "the supervisor ends the script's group when the program dies";
  EXPECT_FALSE(PackageLock::TryAcquire(folder.Path()).has_value())
      << "held by the process that left the group";
  WriteFileBytes(folder / "go", "");
  EXPECT_TRUE(Eventually([&] { return std::filesystem::exists(folder / "late.txt"); }));
  EXPECT_TRUE(Eventually([&] { return PackageLock::TryAcquire(folder.Path()).has_value(); }))
      << "free once its last process has ended";
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(PlatformLinux, AScriptThatCannotBeReadIsNotStartedAndTheCauseIsNamed) {
  TempFolder folder;
  // A socket is a file that nobody can open for reading, root included.
  const std::string script = folder / "CompileAs.bat";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(script.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, script.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_TRUE(FileExists(script));
  try {
    StartScript(script, "X", OwnerWindow::None);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Datei \"" + script + "\" kann nicht gestartet werden. " + SystemErrorText(ENXIO));
  }
  ::close(listener);
}

TEST(PlatformLinux, APackageIsHeldByOneLockAtATime) {
  TempFolder folder;
  {
    auto lock = PackageLock::TryAcquire(folder.Path());
    ASSERT_TRUE(lock.has_value());
    EXPECT_FALSE(PackageLock::TryAcquire(folder.Path()).has_value());
    // Another process finds it held as well.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(PackageLock::TryAcquire(folder.Path()) ? 0 : 7);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 7);
  }
  EXPECT_TRUE(PackageLock::TryAcquire(folder.Path()).has_value()) << "released when dropped";

  // The lock file stays: deleting it would let two instances lock two files.
  EXPECT_EQ(testsupport::NamesIn(folder.Path()), (std::vector<std::string>{"Firmwaretool.lock"}));
}

TEST(PlatformLinux, APackageFolderThatCanBeEnteredButNotReadIsHeldAsWell) {
  // Two processes of a user whom the folder's mode binds (root reads any
  // folder, so root runs them as nobody).
  TempFolder folder;
  WriteFileBytes(folder / "CompileAs.bat", "exit 0\n");
  testsupport::MakeFolder(folder / "usbdrv");
  const bool root = ::geteuid() == 0;
  if (root) {
    for (const std::string& path : {folder.Path(), folder / "CompileAs.bat", folder / "usbdrv"})
      ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0311), 0);
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  auto asUser = [root] {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(9);
  };
  const pid_t holder = ::fork();
  if (holder == 0) {
    asUser();
    const auto lock = PackageLock::TryAcquire(folder.Path());
    const char held = lock ? 'y' : 'n';
    (void)!::write(ready[1], &held, 1);
    char go;
    (void)!::read(done[0], &go, 1);
    ::_exit(0);
  }
  char held = '?';
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');
  const pid_t other = ::fork();
  if (other == 0) {
    asUser();
    ::_exit(PackageLock::TryAcquire(folder.Path()) ? 0 : 7);
  }
  int status = 0;
  ::waitpid(other, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 7) << "the second process found the package free";
  (void)!::write(done[1], "g", 1);
  ::waitpid(holder, &status, 0);
  ::chmod(folder.Path().c_str(), 0755);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST(PlatformLinux, PathsReachTheScriptUnchanged) {
  EXPECT_FALSE(CharacterTheShellWouldChange("/home/x%OS%y/50%x/").has_value());
}

}  // namespace
}  // namespace platform
