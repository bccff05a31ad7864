// The POSIX platform layer: short writes and the detached start of the script.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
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

TEST(PlatformPosix, AWriteThatStopsShortIsAStreamWriteError) {
  TempFolder folder;
  const std::string file = folder / "usbconfig.h";
  ASSERT_EQ(::symlink("/dev/full", file.c_str()), 0);
  try {
    WriteNewFile(file, std::string(5000, 'x'));
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Stream-Schreibfehler");
  }
}

TEST(PlatformPosix, SystemErrorTextIsTheSystemsDescriptionTrimmed) {
  const std::string text = SystemErrorText(ENOENT);
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_NE(text.back(), '\n');
}

TEST(PlatformPosix, StartsTheScriptDetachedWithTheSerialAsItsOneArgument) {
  TempFolder folder("script folder & co");
  const std::string script = folder / "CompileAs.bat";
  const std::string record = folder / "args.txt";
  // Records its arguments, its session and whether it may outlive the caller.
  WriteFileBytes(script,
                 "#!/bin/sh\n"
                 "dir=$(dirname \"$0\")\n"
                 "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done;\n"
                 "  read -r stat < /proc/$$/stat; echo \"$stat\"; pwd; } > \"$dir/args.tmp\"\n"
                 "mv \"$dir/args.tmp\" \"$dir/args.txt\"\n");
  const std::string serial = "AB 'C' $HOME;*?x";
  StartScript(script, serial, nullptr);

  // Nothing is left to reap: the start leaves no child behind.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  ASSERT_TRUE(WaitForFile(record));
  std::istringstream lines(ReadFileBytes(record));
  std::string count, argument, stat, cwd;
  std::getline(lines, count);
  std::getline(lines, argument);
  std::getline(lines, stat);
  std::getline(lines, cwd);
  EXPECT_EQ(count, "1");
  EXPECT_EQ(argument, "[" + serial + "]");
  // Field 6 of /proc/PID/stat is the session: another one than ours.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  std::vector<std::string> rest;
  while (fields >> field) rest.push_back(field);
  ASSERT_GE(rest.size(), 4u);
  EXPECT_NE(std::stol(rest[3]), static_cast<long>(::getsid(0)));
  EXPECT_EQ(cwd, std::filesystem::current_path().string())
      << "the script starts in our current folder";
}

}  // namespace
}  // namespace platform
