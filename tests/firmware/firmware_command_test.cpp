// The firmware command on a real package folder, told to a small front end
// that records what the command asks of it, in order.
#include "firmware/firmware_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "firmware/ledger.h"
#include "firmware/sha256.h"
#include "firmware/usb_bus.h"
#include "platform/platform.h"
#include "tests/support/expected_texts.h"
#include "tests/support/package.h"
#include "tests/support/test_support.h"
#include "tests/support/usb_tree.h"

namespace firmware {
namespace {

using testsupport::Package;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

bool Linux() { return platform::PathSeparator() == '/'; }

// The lines of the package's ledger that record how a build ended.
std::vector<LedgerEntry> Outcomes(const std::string& folder) {
  std::vector<LedgerEntry> outcomes;
  for (const LedgerEntry& entry : ReadLedgerEntries(folder))
    if (entry.result != LedgerResult::Started) outcomes.push_back(entry);
  return outcomes;
}

// Records every request as one line: "message: ...", "error: ...",
// "starting", "awaiting", "ended", "output: ...".
class RecordingFrontEnd : public FrontEnd {
 public:
  void ShowMessage(const std::string& text) override {
    Note("message: " + text);
    if (onShow) onShow();
  }
  void ShowError(const std::string& text) override {
    Note("error: " + text);
    if (onShow) onShow();
    if (throwErrors) throw std::runtime_error(text);
  }
  void ShowWarning(const std::string& text) override {
    Note("warning: " + text);
    if (onShow) onShow();
  }
  bool ConfirmReuse(const std::string& used) override {
    Note("question: " + used);
    return reuse;
  }
  void BuildStarting() override {
    Note("starting");
    if (onStarting) onStarting();
  }
  void BuildEnded() override { Note("ended"); }
  bool AwaitScript(std::function<void()> wait) override {
    Note("awaiting");
    if (throwWhileAwaiting) throw std::runtime_error("the wait could not begin");
    if (abandon) {
      testsupport::Thread(std::move(wait)).Detach();
      if (beforeAbandoning) beforeAbandoning();
      return false;
    }
    wait();
    return true;
  }
  void ScriptOutput(std::string_view line) override {
    Note("output: " + std::string(line));
    if (onOutput) onOutput(line);
  }

  std::vector<std::string> Events() {
    const std::lock_guard<platform::Mutex> hold(mutex_);
    return events_;
  }
  // The events without the script's lines.
  std::vector<std::string> Steps() {
    std::vector<std::string> steps;
    for (const auto& event : Events())
      if (event.rfind("output: ", 0) != 0) steps.push_back(event);
    return steps;
  }

  std::function<void()> onShow, onStarting, beforeAbandoning;
  std::function<void(std::string_view)> onOutput;
  bool throwErrors = false;
  bool throwWhileAwaiting = false;
  bool abandon = false;
  bool reuse = false;  // the answer to a question about a serial used before

 private:
  void Note(std::string event) {
    const std::lock_guard<platform::Mutex> hold(mutex_);
    events_.push_back(std::move(event));
  }
  platform::Mutex mutex_;
  std::vector<std::string> events_;
};

std::string Success(const Package& package) {
  return std::string("message: ") + testsupport::kSuccessStart + package.Path() +
         testsupport::kSuccessEnd;
}

class FirmwareCommandTest : public ::testing::Test {
 protected:
  bool PackageFree() const { return platform::PackageLock::TryAcquire(package.Path()).has_value(); }

  Package package;
  RecordingFrontEnd frontEnd;
  FirmwareCommand command{package.Path(), frontEnd};
};

TEST_F(FirmwareCommandTest, ABuildWritesTheHeaderStartsTheScriptAwaitsItAndReportsSuccess) {
  package.WithDriverFolder();
  package.WithScript();
  bool headerAtStart = false;
  frontEnd.onStarting = [&] { headerAtStart = package.HeaderExists(); };
  bool freeAtTheMessage = false;
  frontEnd.onShow = [&] { freeAtTheMessage = PackageFree(); };

  EXPECT_EQ(command.Run("0000000000000042"), Outcome::Built);
  EXPECT_EQ(frontEnd.Steps(),
            (std::vector<std::string>{"starting", "awaiting", "ended", Success(package)}));
  EXPECT_TRUE(headerAtStart) << "the header is written before the script starts";
  EXPECT_TRUE(freeAtTheMessage) << "the package is free before the message shows";
  // The header for this serial as reviewed: the lines that carry it, and
  // the SHA-256 of the whole file, worked out once with sha256sum.
  const std::string header = ReadFileBytes(package.HeaderPath());
  EXPECT_NE(header.find("\r\n#define USB_CFG_SERIAL_NUMBER     "
                        "'0','0','0','0','0','0','0','0','0','0','0','0','0','0','4','2'\r\n"
                        "#define USB_CFG_SERIAL_NUMBER_LEN 16\r\n"),
            std::string::npos);
  EXPECT_EQ(Sha256Hex(header), "dc4fff21a9dbbca358a785affff26f9e46b67506eab71e5b47d56ae208ed8030");
  EXPECT_EQ(package.RecordedArguments(), "[0000000000000042]\r\n");
}

TEST_F(FirmwareCommandTest, RefusedSerialsAreToldAndNothingIsWrittenOrStarted) {
  package.WithDriverFolder();
  package.WithScript();
  struct Case {
    const char* name;
    std::string serial;
    std::string message;  // its start
  } cases[] = {
      {"empty", "", testsupport::kTooFew},
      {"fifteen", std::string(15, 'A'), testsupport::kTooFew},
      {"seventeen", std::string(17, 'A'), testsupport::kTooMany},
      {"forty", std::string(40, 'A'), testsupport::kTooMany},
      {"percent", "ABCDEFG%12345678", "Die Seriennummer darf das Zeichen '%'"},
      {"quote", "ABCDEFG\"12345678", "Die Seriennummer darf das Zeichen '\"'"},
      {"fullwidth quote", "ABCDEFG＂12345678", "Die Seriennummer darf das Zeichen '＂'"},
      {"tab", "ABCDEFG\t12345678", "Die Seriennummer darf kein Steuerzeichen enthalten"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingFrontEnd told;
    FirmwareCommand refusing(package.Path(), told);
    EXPECT_EQ(refusing.Run(c.serial), Outcome::SerialRefused);
    const auto steps = told.Steps();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].rfind("message: " + c.message, 0), 0u) << steps[0];
    EXPECT_TRUE(PackageFree());
  }
  EXPECT_FALSE(package.HeaderExists());
  EXPECT_FALSE(package.ScriptRan());
}

TEST_F(FirmwareCommandTest, WithoutADriverFolderTheScriptStillRuns) {
  for (bool fileNamedUsbdrv : {false, true}) {
    SCOPED_TRACE(fileNamedUsbdrv);
    Package other;
    if (fileNamedUsbdrv) WriteFileBytes(other / "usbdrv", "a file");
    other.WithScript();
    RecordingFrontEnd told;
    FirmwareCommand building(other.Path(), told);
    EXPECT_EQ(building.Run("ABCDEFGH12345678"), Outcome::Built);
    EXPECT_EQ(told.Steps().back(), Success(other));
    EXPECT_EQ(other.RecordedArguments(), "[ABCDEFGH12345678]\r\n");
    if (fileNamedUsbdrv) {
      EXPECT_EQ(ReadFileBytes(other / "usbdrv"), "a file");
    }
  }
}

TEST_F(FirmwareCommandTest, WithoutTheScriptItSaysSoAfterWritingTheHeader) {
  package.WithDriverFolder();
  EXPECT_EQ(command.Run("ABCDEFGH12345678"), Outcome::ScriptMissing);
  EXPECT_EQ(frontEnd.Steps(),
            std::vector<std::string>{std::string("message: ") + testsupport::kMissingScript});
  EXPECT_TRUE(package.HeaderExists());
  EXPECT_TRUE(PackageFree());
}

TEST_F(FirmwareCommandTest, AHeaderThatCannotBeWrittenEndsTheRunBeforeTheScript) {
  package.WithDriverFolder();
  package.WithScript();
  testsupport::MakeFolder(package.HeaderPath());  // a folder where the header should be
  bool freeAtTheError = false;
  frontEnd.onShow = [&] { freeAtTheError = PackageFree(); };
  EXPECT_EQ(command.Run("ABCDEFGH12345678"), Outcome::HeaderNotWritten);
  const auto steps = frontEnd.Steps();
  ASSERT_EQ(steps.size(), 1u);
  const std::string start =
      "error: Datei \"" + package.HeaderPath() + "\" kann nicht erstellt werden. ";
  EXPECT_EQ(steps[0].rfind(start, 0), 0u) << steps[0];
  EXPECT_GT(steps[0].size(), start.size()) << "the system's cause follows";
  EXPECT_TRUE(freeAtTheError);
  EXPECT_FALSE(package.ScriptRan());
}

TEST_F(FirmwareCommandTest, AFailedBuildIsAnErrorWithItsStatusAndOnLinuxItsLines) {
  package.WithDriverFolder();
  WriteFileBytes(package / "CompileAs.bat",
                 ":; echo 'compiler: error in main.c'; exit 3 #\r\n"
                 "@echo off\r\n"
                 "echo compiler: error in main.c\r\n"
                 "exit /b 3\r\n");
  bool freeAtTheError = false;
  frontEnd.onShow = [&] { freeAtTheError = PackageFree(); };
  EXPECT_EQ(command.Run("ABCDEFGH12345678"), Outcome::Failed);
  const auto steps = frontEnd.Steps();
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[3].rfind(std::string("error: ") + testsupport::kBuildFailedStatus3, 0), 0u)
      << steps[3];
  EXPECT_TRUE(freeAtTheError);
  if (Linux()) {
    EXPECT_NE(steps[3].find("\r\ncompiler: error in main.c"), std::string::npos) << steps[3];
    const auto events = frontEnd.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "output: compiler: error in main.c"),
              events.end());
  }
}

TEST_F(FirmwareCommandTest, AScriptThatFailsAfterWritingItsFirmwareLeavesItsSerialUsed) {
  if (!Linux()) GTEST_SKIP() << "the ends by signal are the Linux script's";
  const std::string write = std::string("d=.; ") + testsupport::kWriteFirmwareSh;
  struct {
    const char* name;
    std::string body;
    bool leavesFirmware;
  } cases[] = {
      {"exit 1", write + "exit 1\n", true},
      {"the shell ended by a signal", write + "kill -TERM $$\n", true},
      {"the shell killed", write + "kill -KILL $$\n", true},
      {"the process group killed", write + "kill -KILL 0\n", true},
      // The shell dies with its supervisor; what it wrote stays.
      {"the supervisor killed", write + "kill -KILL $PPID\n", true},
      {"a failure that left nothing", "exit 1\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Package built;
    built.WithDriverFolder();
    built.WithScript(c.body);
    RecordingFrontEnd told;
    FirmwareCommand failing(built.Path(), told);
    EXPECT_EQ(failing.Run("ABCDEFGH12345678"), Outcome::Failed);
    const auto steps = told.Steps();
    ASSERT_FALSE(steps.empty());
    const std::string leftBehind =
        "Im Ordner \"output\" liegt aber eine neue Firmware mit der Seriennummer "
        "ABCDEFGH12345678: \"" +
        built.Path() + "output/firmware.bin\". Die Seriennummer gilt daher als vergeben.";
    EXPECT_EQ(steps.back().find(leftBehind) != std::string::npos, c.leavesFirmware) << steps.back();
    const auto outcomes = Outcomes(built.Path());
    ASSERT_EQ(outcomes.size(), 1u);
    if (c.leavesFirmware) {
      EXPECT_EQ(outcomes[0].result, LedgerResult::FailedWithFirmware);
      EXPECT_EQ(outcomes[0].firmware, "output/firmware.bin");
      EXPECT_EQ(outcomes[0].sha256.size(), 64u);
    } else {
      EXPECT_EQ(outcomes[0].result, LedgerResult::Failed);
    }
    EXPECT_TRUE(platform::PackageLock::TryAcquire(built.Path()).has_value());
    // The next build of the serial is asked about only where a firmware
    // with it exists.
    built.WithScript();
    RecordingFrontEnd next;
    FirmwareCommand again(built.Path(), next);
    EXPECT_EQ(again.Run("ABCDEFGH12345678"),
              c.leavesFirmware ? Outcome::SerialUsed : Outcome::Built);
    EXPECT_EQ(next.Steps().front().rfind("question: ", 0) == 0, c.leavesFirmware);
  }
}

TEST_F(FirmwareCommandTest, AFrontEndClosedBeforeTheScriptFailsKeepsTheFirmwareItLeftUsed) {
  if (!Linux()) GTEST_SKIP() << "on Windows the script finishes in its own console";
  package.WithDriverFolder();
  // Writes its firmware, then waits; asked to end, it fails.
  package.WithScript(std::string("d=.; ") + testsupport::kWriteFirmwareSh +
                     "trap 'exit 1' TERM; echo $$ > started; "
                     "while [ ! -f go ]; do sleep 0.05; done\n");
  frontEnd.abandon = true;
  frontEnd.beforeAbandoning = [this] {
    for (int i = 0; i < 200 && !std::filesystem::exists(testsupport::FsPath(package / "started"));
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  };
  EXPECT_EQ(command.Run("ABCDEFGH12345678"), Outcome::Abandoned);
  const auto outcomes = Outcomes(package.Path());
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].result, LedgerResult::FailedWithFirmware);
  EXPECT_EQ(outcomes[0].firmware, "output/firmware.bin");
}

TEST_F(FirmwareCommandTest, ALedgerOpenInASpreadsheetIsRefusedBeforeAnythingIsWritten) {
  const std::string heading =
      "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\n";
  const std::string advice =
      "; bitte schließen Sie sie dort zuerst, denn beim Speichern gingen alle inzwischen "
      "eingetragenen Zeilen verloren (ist sie nirgends mehr geöffnet, löschen Sie bitte \"";
  struct {
    const char* name;
    const char* ownerFile;
    std::string content;
    std::string owner;  // as the message names it; empty for none
  } cases[] = {
      {"LibreOffice", ".~lock.Seriennummern.csv#",
       "Anna Muster,werkbank-2,anna,04.01.2027 10:15,file:///home/anna/.config/libreoffice/4;",
       " (von Anna Muster auf werkbank-2)"},
      {"LibreOffice without a user's name, a comma escaped", ".~lock.Seriennummern.csv#",
       ",Halle\\,3,anna,04.01.2027 10:15,file:///home/anna/.config/libreoffice/4;",
       " (von anna auf Halle,3)"},
      {"Excel", "~$Seriennummern.csv", std::string("\x0cJ\xFCrgen Bauer") + std::string(150, ' '),
       " (von Jürgen Bauer)"},
      {"an owner file that names nobody", "~$Seriennummern.csv", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Package open;
    open.WithDriverFolder();
    open.WithScript();
    WriteFileBytes(LedgerPath(open.Path()), heading);
    WriteFileBytes(open / c.ownerFile, c.content);
    RecordingFrontEnd told;
    FirmwareCommand refused(open.Path(), told);
    EXPECT_EQ(refused.Run("ABCDEFGH12345678"), Outcome::NotRecorded);
    EXPECT_EQ(told.Steps(),
              (std::vector<std::string>{
                  "error: Die Liste der Seriennummern kann nicht ergänzt werden: sie ist gerade "
                  "in einer Tabellenkalkulation geöffnet" +
                  c.owner + advice + open.Path() + c.ownerFile +
                  "\"). Es wurde nichts geschrieben oder gestartet."}));
    EXPECT_EQ(ReadFileBytes(LedgerPath(open.Path())), heading);
    EXPECT_FALSE(open.HeaderExists());
    EXPECT_FALSE(open.ScriptRan());
    // Closed in the spreadsheet, the list takes the build.
    std::filesystem::remove(testsupport::FsPath(open / c.ownerFile));
    RecordingFrontEnd next;
    FirmwareCommand building(open.Path(), next);
    EXPECT_EQ(building.Run("ABCDEFGH12345678"), Outcome::Built);
  }
}

TEST_F(FirmwareCommandTest, WhileAnotherBuildHoldsThePackageNothingIsWrittenOrStarted) {
  package.WithDriverFolder();
  package.WithScript();
  {
    const auto other = platform::PackageLock::TryAcquire(package.Path());
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(command.Run("ABCDEFGH12345678"), Outcome::Busy);
    EXPECT_EQ(frontEnd.Steps(),
              std::vector<std::string>{std::string("message: ") + testsupport::kBuildRunningHere});
    EXPECT_FALSE(package.HeaderExists());
    EXPECT_FALSE(package.ScriptRan());
  }
  EXPECT_EQ(command.Run("ABCDEFGH12345678"), Outcome::Built);
}

TEST_F(FirmwareCommandTest, ThePackageIsHeldFromTheHeaderUntilTheScriptHasEnded) {
  package.WithDriverFolder();
  package.WithScript();
  bool heldAtStart = false;
  frontEnd.onStarting = [&] { heldAtStart = !PackageFree(); };
  Admission admission = command.Admit("ABCDEFGH12345678");
  ASSERT_TRUE(admission.run);
  EXPECT_FALSE(PackageFree()) << "held once admitted";
  auto written = std::move(*admission.run).WriteHeader();
  ASSERT_TRUE(written);
  EXPECT_FALSE(PackageFree());
  EXPECT_EQ(std::move(*written).Build(), Outcome::Built);
  EXPECT_TRUE(heldAtStart);
  EXPECT_TRUE(PackageFree());
}

TEST_F(FirmwareCommandTest, ARunThatGoesUnusedLetsThePackageGoAndOneRunIsAdmittedAtATime) {
  package.WithDriverFolder();
  package.WithScript();
  {
    Admission admission = command.Admit("ABCDEFGH12345678");
    ASSERT_TRUE(admission.run);
    EXPECT_THROW(command.Admit("ABCDEFGH12345679"), std::logic_error);
    EXPECT_FALSE(PackageFree()) << "the refused second Admit leaves the first run's lock";
    // Moved on, the run still holds the package; its header written, too.
    AdmittedRun moved = std::move(*admission.run);
    admission.run.reset();
    EXPECT_FALSE(PackageFree());
    auto written = std::move(moved).WriteHeader();
    ASSERT_TRUE(written);
    EXPECT_FALSE(PackageFree());
  }
  EXPECT_TRUE(PackageFree()) << "a run never built lets the package go";
  EXPECT_FALSE(package.ScriptRan());
  const std::string ledger = LedgerPath(package.Path());
  EXPECT_TRUE(!std::filesystem::exists(testsupport::FsPath(ledger)) ||
              ReadFileBytes(ledger).find("ABCDEFGH12345678") == std::string::npos)
      << "a run never built records nothing";
  EXPECT_EQ(command.Run("ABCDEFGH12345679"), Outcome::Built);
}

// Each misuse of a run is a logic error, never a read of freed or null
// memory (the sanitizer build runs these too).
TEST_F(FirmwareCommandTest, ARunUsedTwiceMovedFromOrOutlivingItsCommandIsALogicError) {
  package.WithDriverFolder();
  package.WithScript();
  {
    SCOPED_TRACE("used twice");
    Admission admission = command.Admit("ABCDEFGH12345678");
    ASSERT_TRUE(admission.run);
    AdmittedRun& run = *admission.run;
    auto written = std::move(run).WriteHeader();
    ASSERT_TRUE(written);
    EXPECT_THROW(run.Serial(), std::logic_error);
    EXPECT_THROW(std::move(run).WriteHeader(), std::logic_error);
    EXPECT_EQ(written->Serial(), "ABCDEFGH12345678");
    EXPECT_EQ(std::move(*written).Build(), Outcome::Built);
    EXPECT_THROW(std::move(*written).Build(), std::logic_error);
    EXPECT_THROW(written->Serial(), std::logic_error);
    EXPECT_THROW(written->Header(), std::logic_error);
    EXPECT_TRUE(PackageFree());
  }
  {
    SCOPED_TRACE("used after a move");
    Admission admission = command.Admit("ABCDEFGH12345679");
    ASSERT_TRUE(admission.run);
    AdmittedRun moved = std::move(*admission.run);
    EXPECT_THROW(admission.run->Serial(), std::logic_error);
    EXPECT_THROW(std::move(*admission.run).WriteHeader(), std::logic_error);
    auto written = std::move(moved).WriteHeader();
    ASSERT_TRUE(written);
    AdmittedRun::HeaderWritten building = std::move(*written);
    EXPECT_THROW(std::move(*written).Build(), std::logic_error);
    EXPECT_FALSE(PackageFree()) << "the misuse leaves the moved run's hold";
  }
  EXPECT_TRUE(PackageFree());
  {
    SCOPED_TRACE("outliving its command");
    std::optional<AdmittedRun> run;
    {
      RecordingFrontEnd told;
      FirmwareCommand shortLived(package.Path(), told);
      Admission admission = shortLived.Admit("ABCDEFGH1234567A");
      ASSERT_TRUE(admission.run);
      run = std::move(admission.run);
    }
    EXPECT_TRUE(PackageFree()) << "the package goes with its command";
    EXPECT_THROW(run->Serial(), std::logic_error);
    EXPECT_THROW(std::move(*run).WriteHeader(), std::logic_error);
    run.reset();  // and goes itself without touching the command
  }
}

TEST_F(FirmwareCommandTest, AnErrorThatTheFrontEndRaisesLeavesTheCommandReadyForTheNextRun) {
  package.WithDriverFolder();
  package.WithScript();
  testsupport::MakeFolder(package.HeaderPath());
  frontEnd.throwErrors = true;
  Admission admission = command.Admit("ABCDEFGH12345678");
  ASSERT_TRUE(admission.run);
  EXPECT_THROW(std::move(*admission.run).WriteHeader(), std::runtime_error);
  EXPECT_TRUE(PackageFree());
  admission.run.reset();
  std::filesystem::remove(testsupport::FsPath(package.HeaderPath()));
  EXPECT_EQ(command.Run("ABCDEFGH12345678"), Outcome::Built);
  EXPECT_EQ(package.RecordedArguments(), "[ABCDEFGH12345678]\r\n");
}

TEST_F(FirmwareCommandTest, AnExceptionOutOfTheWaitLeavesAStartedScriptsPackageHeld) {
  package.WithDriverFolder();
  package.WithWaitingScript();
  frontEnd.throwWhileAwaiting = true;
  EXPECT_THROW(command.Run("ABCDEFGH12345678"), std::runtime_error);
  ASSERT_TRUE(package.ScriptStarted());
  // The command lets its part of the lock go; the script's process holds
  // the package until it ends.
  EXPECT_FALSE(PackageFree()) << "no other build may start under a script that may still run";
  package.LetScriptEnd();
}

TEST_F(FirmwareCommandTest, AFrontEndClosedDuringTheBuildHoldsThePackageUntilTheScriptHasEnded) {
  package.WithDriverFolder();
  package.WithWaitingScript();
  frontEnd.abandon = true;
  frontEnd.beforeAbandoning = [this] {
    ASSERT_TRUE(package.ScriptStarted());
    // The script goes on in its own console, and may end once the front end
    // has gone; only the command's wait lets it finish before the command
    // returns.
    if (!Linux()) package.LetScriptEnd();
  };
  Admission admission = command.Admit("ABCDEFGH12345678");
  ASSERT_TRUE(admission.run);
  auto written = std::move(*admission.run).WriteHeader();
  ASSERT_TRUE(written);
  EXPECT_EQ(std::move(*written).Build(), Outcome::Abandoned);
  const bool endedByItself = package.ScriptEnded();
  EXPECT_TRUE(PackageFree()) << "free once the command has returned";
  EXPECT_EQ(frontEnd.Steps(), (std::vector<std::string>{"starting", "awaiting", "ended"}));
  if (Linux()) {
    // No console shows the script: it is ended with the program. Its
    // process, the one that would write "ended", is gone, so letting it go
    // now can no longer end it.
    EXPECT_FALSE(endedByItself);
    const std::string pid = std::to_string(std::stoi(ReadFileBytes(package / "started")));
    package.LetScriptEnd();
    EXPECT_FALSE(std::filesystem::exists("/proc/" + pid)) << "the script's process is gone";
    EXPECT_FALSE(package.ScriptEnded());
  } else {
    EXPECT_TRUE(endedByItself) << "the command waited for the script's end";
  }
  // The build was recorded before the package went: as failed where it was
  // ended, as built where it finished in its console.
  const auto lines = ReadLedgerEntries(package.Path());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].result, LedgerResult::Started);
  EXPECT_EQ(lines[1].result, Linux() ? LedgerResult::Failed : LedgerResult::Built);
}

TEST_F(FirmwareCommandTest, TheSerialIsRecordedAheadOfTheScriptAndItsOutcomeBeforeThePackageGoes) {
  package.WithDriverFolder();
  // The script copies the ledger as it finds it: another process's view.
  package.WithScript(
      std::string(":; d=$(dirname \"$0\"); cp \"$d/Seriennummern.csv\" \"$d/seen.csv\"; ") +
      testsupport::kWriteFirmwareSh + "exit 0 #\r\n@echo off\r\n" +
      "copy /y \"%~dp0Seriennummern.csv\" \"%~dp0seen.csv\" >nul\r\n" +
      testsupport::kWriteFirmwareCmd);
  std::vector<LedgerEntry> atTheMessage;
  frontEnd.onShow = [&] { atTheMessage = ReadLedgerEntries(package.Path()); };
  // Whoever takes the package the moment it is free finds the outcome in
  // (or, where the watcher comes late, after the command has returned).
  std::atomic<bool> ended{false};
  std::vector<LedgerEntry> whenFree;
  testsupport::Thread watcher([&] {
    // Only once the script runs, so as not to take the package first.
    while (!ended && !std::filesystem::exists(testsupport::FsPath(package / "seen.csv")))
      std::this_thread::yield();
    for (;;) {
      if (auto lock = platform::PackageLock::TryAcquire(package.Path())) {
        whenFree = ReadLedgerEntries(package.Path());
        return;
      }
      std::this_thread::yield();
    }
  });
  EXPECT_EQ(command.Run("ABCDEFGH12345678"), Outcome::Built);
  ended = true;
  watcher.Join();
  const auto seen = ParseLedgerEntries(ReadFileBytes(package / "seen.csv"), "seen.csv");
  ASSERT_EQ(seen.size(), 1u) << "written ahead and flushed before the script started";
  EXPECT_EQ(seen[0].serial, "ABCDEFGH12345678");
  EXPECT_EQ(seen[0].result, LedgerResult::Started);
  ASSERT_EQ(whenFree.size(), 2u);
  EXPECT_EQ(whenFree[1].result, LedgerResult::Built);
  EXPECT_EQ(atTheMessage.size(), 2u);
}

TEST_F(FirmwareCommandTest, AbandonedFromAnotherThreadTheScriptIsEndedAwaitedAndRecorded) {
  package.WithDriverFolder();
  package.WithWaitingScript();
  testsupport::Thread asking([this] {
    ASSERT_TRUE(package.ScriptStarted());
    if (!Linux()) package.LetScriptEnd();  // its console is the user's to close
    command.Abandon();
  });
  const Outcome outcome = command.Run("ABCDEFGH12345678");
  asking.Join();
  EXPECT_TRUE(PackageFree());
  const auto lines = ReadLedgerEntries(package.Path());
  ASSERT_EQ(lines.size(), 2u);
  // Broken off by the user, whatever the script returned: on Linux it is
  // ended before its firmware; on Windows it finishes in its console, and
  // the firmware it left keeps the serial used.
  EXPECT_EQ(outcome, Outcome::Failed);
  if (Linux()) {
    EXPECT_FALSE(package.ScriptEnded()) << "ended, not finished";
    EXPECT_EQ(lines[1].result, LedgerResult::Failed);
  } else {
    EXPECT_EQ(lines[1].result, LedgerResult::FailedWithFirmware);
    const auto steps = frontEnd.Steps();
    EXPECT_NE(steps.back().find("\"CompileAs.bat\" wurde abgebrochen (Status 0)."),
              std::string::npos)
        << steps.back();
  }
  // Once abandoned, no further build starts: the program is ending.
  package.ForgetArguments();
  EXPECT_EQ(command.Run("ABCDEFGH12345679"), Outcome::Abandoned);
  EXPECT_EQ(ReadLedgerEntries(package.Path()).size(), 2u);
}

TEST_F(FirmwareCommandTest, TheLedgerIsFirstReadOnlyUnderTheLock) {
  package.WithDriverFolder();
  package.WithScript();
  // While another build holds the package, its ledger may be half written:
  // a build read before the lock would judge it (here: a broken line).
  WriteFileBytes(LedgerPath(package.Path()),
                 "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\nA;B\r\n");
  {
    auto held = platform::PackageLock::TryAcquire(package.Path());
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(command.Run("ABCDEFGH12345678"), Outcome::Busy);
    // The holder's build records the serial meanwhile, and lets go.
    WriteFileBytes(LedgerPath(package.Path()),
                   "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\n"
                   "ABCDEFGH12345678;2026-12-24T09:30:00Z;;;gestartet\r\n"
                   "ABCDEFGH12345678;2026-12-24T09:31:00Z;output/a.bin;ff;erstellt\r\n");
  }
  RecordingFrontEnd told;
  FirmwareCommand next(package.Path(), told);
  EXPECT_EQ(next.Run("ABCDEFGH12345678"), Outcome::SerialUsed);
  ASSERT_FALSE(told.Steps().empty());
  EXPECT_EQ(told.Steps()[0].rfind("question: ", 0), 0u) << told.Steps()[0];
  EXPECT_FALSE(package.ScriptRan());
}

TEST_F(FirmwareCommandTest, TheLedgerIsReadAgainUnderTheLockAfterTheQuestion) {
  const std::string heading =
      "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\n";
  const std::string used = "ABCDEFGH12345678;2026-01-01T00:00:00Z;;;erstellt\r\n";
  struct {
    const char* name;
    std::string meanwhile;  // added while the question is open
    Outcome outcome;
  } cases[] = {
      // Appended after a line left without its end by someone else: the
      // new line must still start a line of its own.
      {"a line without its end", "ZZZZZZZZZZZZZZZZ;2026-12-24T00:00:00Z;;;erstellt",
       Outcome::Built},
      {"a broken line", "A;B\r\n", Outcome::LedgerBroken},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Package other;
    other.WithDriverFolder();
    other.WithScript();
    WriteFileBytes(LedgerPath(other.Path()), heading + used);
    struct Asking : RecordingFrontEnd {
      std::function<void()> onQuestion;
      bool ConfirmReuse(const std::string& text) override {
        onQuestion();
        return RecordingFrontEnd::ConfirmReuse(text);
      }
    } told;
    told.reuse = true;
    told.onQuestion = [&] { platform::AppendToFile(LedgerPath(other.Path()), c.meanwhile); };
    FirmwareCommand judging(other.Path(), told);
    EXPECT_EQ(judging.Run("abcdefgh12345678"), c.outcome);
    if (c.outcome == Outcome::Built) {
      const auto lines = ReadLedgerEntries(other.Path());
      ASSERT_EQ(lines.size(), 4u);
      EXPECT_EQ(lines[1].serial, "ZZZZZZZZZZZZZZZZ");
      EXPECT_EQ(lines[3].serial, "abcdefgh12345678");
    } else {
      EXPECT_FALSE(other.HeaderExists());
      EXPECT_FALSE(other.ScriptRan());
    }
  }
}

TEST_F(FirmwareCommandTest, ALedgerThatCannotTakeALineIsRefusedBeforeAnythingIsWritten) {
  package.WithDriverFolder();
  package.WithScript();
  const std::string ledger = LedgerPath(package.Path());
  WriteFileBytes(ledger, "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\n");
  // No write permission at all (on Windows: read-only), refused for root too.
  std::filesystem::permissions(testsupport::FsPath(ledger),
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
  EXPECT_EQ(command.Run("ABCDEFGH12345678"), Outcome::NotRecorded);
  std::filesystem::permissions(testsupport::FsPath(ledger), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  const auto steps = frontEnd.Steps();
  ASSERT_EQ(steps.size(), 1u);
  const std::string start =
      "error: Die Liste der Seriennummern kann nicht ergänzt werden: Datei \"" + ledger +
      "\" kann nicht geschrieben werden. ";
  const std::string end = ". Es wurde nichts geschrieben oder gestartet.";
  EXPECT_EQ(steps[0].rfind(start, 0), 0u) << steps[0];
  EXPECT_EQ(steps[0].substr(steps[0].size() - end.size()), end) << steps[0];
  EXPECT_FALSE(package.HeaderExists());
  EXPECT_FALSE(package.ScriptRan());
  EXPECT_TRUE(PackageFree());
}

TEST_F(FirmwareCommandTest, ALedgerThatCannotTakeTheLineAheadStartsNothing) {
  package.WithDriverFolder();
  package.WithScript();
  // The ledger goes between the judgement and the line written ahead: a
  // folder takes its place while the header is written.
  Admission admission = command.Admit("ABCDEFGH12345678");
  ASSERT_TRUE(admission.run);
  auto written = std::move(*admission.run).WriteHeader();
  ASSERT_TRUE(written);
  testsupport::MakeFolder(LedgerPath(package.Path()));
  EXPECT_EQ(std::move(*written).Build(), Outcome::NotRecorded);
  const auto steps = frontEnd.Steps();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].rfind("error: Die Seriennummer \"ABCDEFGH12345678\" konnte nicht in die "
                           "Liste der Seriennummern eingetragen werden: ",
                           0),
            0u)
      << steps[0];
  EXPECT_NE(steps[0].find("das Skript wurde nicht gestartet."), std::string::npos);
  EXPECT_FALSE(package.ScriptRan());
  EXPECT_TRUE(PackageFree());
}

TEST_F(FirmwareCommandTest, TheScriptsLinesArriveWhileItStillRuns) {
  if (!Linux()) GTEST_SKIP() << "on Windows the script writes into a console of its own";
  package.WithDriverFolder();
  WriteFileBytes(package / "CompileAs.bat",
                 std::string("d=$(dirname \"$0\"); echo eins; printf 'zwei\\r\\n'; sleep 1; ") +
                     testsupport::kWriteFirmwareSh + "touch \"$d/ended\"; printf 'drei'\n");
  std::vector<bool> endedAtLine;
  frontEnd.onOutput = [&](std::string_view) {
    endedAtLine.push_back(std::filesystem::exists(testsupport::FsPath(package / "ended")));
  };
  EXPECT_EQ(command.Run("ABCDEFGH12345678"), Outcome::Built);
  std::vector<std::string> lines;
  for (const auto& event : frontEnd.Events())
    if (event.rfind("output: ", 0) == 0) lines.push_back(event.substr(8));
  EXPECT_EQ(lines, (std::vector<std::string>{"eins", "zwei", "drei"}));
  EXPECT_EQ(endedAtLine, (std::vector<bool>{false, false, true}));
}

// The bytes of an ASCII serial as its USB string descriptor carries them.
std::string Utf16Le(std::string_view ascii) {
  std::string bytes;
  for (char c : ascii) bytes += std::string{c, '\0'};
  return bytes;
}

// One Intel HEX record with its checksum.
std::string Record(unsigned address, unsigned type, std::string_view data) {
  char text[16];
  std::string line = ":";
  unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
  std::snprintf(text, sizeof text, "%02X%04X%02X", static_cast<unsigned>(data.size()), address,
                type);
  line += text;
  for (char c : data) {
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned char>(c));
    line += text;
    sum += static_cast<unsigned char>(c);
  }
  std::snprintf(text, sizeof text, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
  return line + text;
}

// A small firmware image: some code, then the serial's descriptor across
// two records.
std::string HexHolding(std::string_view serial) {
  const std::string descriptor = std::string("\x22\x03", 2) + Utf16Le(serial);
  return Record(0x0000, 0, std::string_view("\x0C\x94\x34\x00\xFF\xCF", 6)) +
         Record(0x0006, 0, descriptor.substr(0, 16)) + Record(0x0016, 0, descriptor.substr(16)) +
         Record(0, 1, "");
}

// A build script for both shells that copies prepared.hex beside it into
// output/fw.hex (when there is one) and succeeds.
const char kCopyingScript[] =
    ":; d=$(dirname \"$0\"); mkdir -p \"$d/output\"; [ ! -e \"$d/prepared.hex\" ] || cp "
    "\"$d/prepared.hex\" \"$d/output/fw.hex\"; exit 0 #\r\n"
    "@echo off\r\n"
    "if not exist \"%~dp0output\" mkdir \"%~dp0output\"\r\n"
    "if exist \"%~dp0prepared.hex\" copy /y \"%~dp0prepared.hex\" \"%~dp0output\\fw.hex\" >nul\r\n";

TEST_F(FirmwareCommandTest, TheBuiltFirmwareIsFoundAndRecordedWithItsChecksum) {
  package.WithDriverFolder();
  package.WithScript(kCopyingScript);
  const std::string serial = "ABCDEFGH12345678";
  WriteFileBytes(package / "prepared.hex", HexHolding(serial));
  const std::string before = IsoUtc(platform::UtcNow());
  EXPECT_EQ(command.Run(serial), Outcome::Built);
  const std::string after = IsoUtc(platform::UtcNow());
  EXPECT_EQ(frontEnd.Steps().back(), Success(package));
  const auto entries = Outcomes(package.Path());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].serial, serial);
  EXPECT_GE(entries[0].created, before);
  EXPECT_LE(entries[0].created, after);
  EXPECT_EQ(entries[0].firmware, std::string("output") + platform::PathSeparator() + "fw.hex");
  // The SHA-256 of HexHolding(serial), worked out once with sha256sum.
  EXPECT_EQ(entries[0].sha256, "c8f1ec841fbcc7f0f674ebbb3d7763e11d1991df943bb6662c7fd988e23a0290");
  EXPECT_EQ(ReadFileBytes(LedgerPath(package.Path())).rfind("\xEF\xBB\xBFSeriennummer;", 0), 0u);
}

TEST_F(FirmwareCommandTest, WithoutANewFirmwareHoldingTheSerialItWarnsAndStillRecordsTheSerial) {
  const std::string serial = "ABCDEFGH12345678";
  std::string broken = HexHolding(serial);
  broken[broken.find("\r\n") - 1] ^= 1;  // the first record's checksum
  const std::string unreadable = std::string(" Als Intel-HEX nicht lesbar: output") +
                                 platform::PathSeparator() + "fw.hex: Zeile 1: Prüfsumme falsch.";
  struct {
    const char* name;
    std::string prepared;  // what the script copies into output, "" for nothing
    std::string old;       // a firmware left in output from before the start
    std::string named;     // what the warning adds about the files it could not read
  } cases[] = {
      {"no output", "", "", ""},
      {"an old firmware from before", "", HexHolding(serial), ""},
      {"another serial", HexHolding("ZYXWVUTS87654321"), "", ""},
      {"a broken checksum: named with the decoder's reason", broken, "", unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Package other;
    other.WithDriverFolder();
    other.WithScript(kCopyingScript);
    if (!c.prepared.empty()) WriteFileBytes(other / "prepared.hex", c.prepared);
    if (!c.old.empty()) {
      testsupport::MakeFolder(other / "output");
      WriteFileBytes(other / "output/old.hex", c.old);
      std::filesystem::last_write_time(
          testsupport::FsPath(other / "output/old.hex"),
          std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    RecordingFrontEnd told;
    FirmwareCommand building(other.Path(), told);
    EXPECT_EQ(building.Run(serial), Outcome::NotVerified);
    const auto steps = told.Steps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "warning: \"CompileAs.bat\" hat Erfolg gemeldet, aber der Ordner \"" +
                                other.Path() +
                                "output\" enthält keine neue Firmware mit der Seriennummer "
                                "\"ABCDEFGH12345678\". Bitte prüfen Sie die Ausgabe des Skripts. "
                                "Die Seriennummer wurde in die Liste der Seriennummern "
                                "eingetragen, da sie schon auf einem Gerät sein kann." +
                                c.named);
    const auto entries = Outcomes(other.Path());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].serial, serial);
    EXPECT_EQ(entries[0].firmware, "");
    EXPECT_EQ(entries[0].sha256, "");
  }
}

TEST_F(FirmwareCommandTest, AFreshFileTooLargeToBeAFirmwareIsNamedInTheWarning) {
  package.WithDriverFolder();
  package.WithScript(kCopyingScript);
  const std::string serial = "ABCDEFGH12345678";
  // 5 MiB of a HEX file that holds the serial at its start.
  std::string large = HexHolding(serial);
  large.insert(0, std::string(5 * 1024 * 1024, '\n'));
  WriteFileBytes(package / "prepared.hex", large);
  EXPECT_EQ(command.Run(serial), Outcome::NotVerified);
  const auto steps = frontEnd.Steps();
  ASSERT_FALSE(steps.empty());
  const std::string named = std::string("Nicht geprüft, da größer als 4 MiB: \"output") +
                            platform::PathSeparator() + "fw.hex\".";
  EXPECT_EQ(steps.back().substr(steps.back().size() - named.size()), named) << steps.back();
}

TEST_F(FirmwareCommandTest, ASerialBuiltBeforeIsAskedAboutAndNeinLeavesEverythingAsItWas) {
  package.WithDriverFolder();
  package.WithScript();
  ASSERT_EQ(command.Run("ABCDEFGH12345678"), Outcome::Built);
  const std::string ledger = ReadFileBytes(LedgerPath(package.Path()));
  const std::string date = GermanDate(Outcomes(package.Path())[0].created);
  for (const char* again : {"ABCDEFGH12345678", "abcdefgh12345678"}) {
    SCOPED_TRACE(again);
    WriteFileBytes(package.HeaderPath(), "the header as it was");
    package.ForgetArguments();
    RecordingFrontEnd told;
    FirmwareCommand asking(package.Path(), told);
    EXPECT_EQ(asking.Run(again), Outcome::SerialUsed);
    EXPECT_EQ(told.Steps(),
              std::vector<std::string>{std::string("question: Die Seriennummer \"") + again +
                                       "\" wurde am " + date +
                                       " schon für eine Firmware vergeben. Zwei Geräte mit "
                                       "derselben Seriennummer können an einem USB-Bus nicht "
                                       "auseinandergehalten werden."});
    EXPECT_EQ(ReadFileBytes(package.HeaderPath()), "the header as it was");
    EXPECT_EQ(ReadFileBytes(LedgerPath(package.Path())), ledger);
    EXPECT_FALSE(package.ScriptRan());
    EXPECT_TRUE(PackageFree());
  }
  // Ja builds it again, and the ledger says so twice.
  RecordingFrontEnd yes;
  yes.reuse = true;
  FirmwareCommand reusing(package.Path(), yes);
  EXPECT_EQ(reusing.Run("abcdefgh12345678"), Outcome::Built);
  EXPECT_EQ(Outcomes(package.Path()).size(), 2u);
}

TEST_F(FirmwareCommandTest, ADrawnSerialThatTheLedgerHoldsAsUsedIsDrawnAgainUnderTheLock) {
  package.WithDriverFolder();
  package.WithScript();
  const std::string heading =
      "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis\r\n";
  const std::string zeros(16, '0');
  struct {
    const char* name;
    std::string lines;
    std::string built;  // the serial the script gets
  } cases[] = {
      {"built", zeros + ";t;;;gestartet\r\n" + zeros + ";t;;;erstellt\r\n", std::string(16, '1')},
      {"started, its end never recorded", zeros + ";t;;;gestartet\r\n", std::string(16, '1')},
      {"only failed: free", zeros + ";t;;;gestartet\r\n" + zeros + ";t;;;fehlgeschlagen\r\n",
       zeros},
      {"new", "", zeros},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Package other;
    other.WithDriverFolder();
    other.WithScript();
    WriteFileBytes(LedgerPath(other.Path()), heading + c.lines);
    RecordingFrontEnd told;
    FirmwareCommand drawing(other.Path(), told);
    int draws = 0;
    Admission admission = drawing.Admit(zeros, [&draws] {
      ++draws;
      return std::string(16, static_cast<char>('0' + draws));
    });
    ASSERT_TRUE(admission.run);
    EXPECT_EQ(admission.run->Serial(), c.built);
    auto written = std::move(*admission.run).WriteHeader();
    ASSERT_TRUE(written);
    EXPECT_EQ(written->Serial(), c.built);
    EXPECT_EQ(std::move(*written).Build(), Outcome::Built);
    EXPECT_EQ(other.RecordedArguments(), "[" + c.built + "]\r\n");
    for (const auto& step : told.Steps()) EXPECT_NE(step.rfind("question: ", 0), 0u) << step;
  }
}

TEST_F(FirmwareCommandTest, ASerialThatAnInterfacePluggedInHasIsAskedAboutOrDrawnAgain) {
  if (!Linux()) GTEST_SKIP() << "the bus is made up of files on Linux only";
  package.WithDriverFolder();
  package.WithScript();
  const std::string plugged = "ABCDEFGH12345678";
  testsupport::UsbTree tree;
  tree.Add({.place = "1-2.4", .serial = plugged});
  // Another maker's device on the same IDs does not count.
  tree.Add({.place = "1-3",
            .manufacturer = "www.fischl.de",
            .product = "USBasp",
            .serial = "ZZZZZZZZZZZZZZZZ"});
  const testsupport::UsbTree::Plugged onTheBus(tree);
  StartSettings settings;
  {
    SCOPED_TRACE("typed, and Nein");
    RecordingFrontEnd told;
    FirmwareCommand asking(package.Path(), told, settings);
    EXPECT_EQ(asking.Run("abcdefgh12345678"), Outcome::SerialUsed);
    EXPECT_EQ(told.Steps(), std::vector<std::string>{
                                "question: Die Seriennummer \"abcdefgh12345678\" hat schon ein "
                                "Interface, das gerade am USB-Bus angeschlossen ist (Bus 1, Port "
                                "2.4). Zwei Geräte mit derselben Seriennummer können an einem "
                                "USB-Bus nicht auseinandergehalten werden."});
    EXPECT_FALSE(package.HeaderExists());
    EXPECT_FALSE(package.ScriptRan());
    EXPECT_FALSE(platform::FileExists(LedgerPath(package.Path())));
  }
  {
    SCOPED_TRACE("drawn: never offered");
    RecordingFrontEnd told;
    FirmwareCommand drawing(package.Path(), told, settings);
    const std::string next = "NEXTNEXTNEXTNEXT";
    EXPECT_EQ(drawing.Run(plugged, [&next] { return next; }), Outcome::Built);
    EXPECT_EQ(package.RecordedArguments(), "[" + next + "]\r\n");
    for (const auto& step : told.Steps()) EXPECT_NE(step.rfind("question: ", 0), 0u) << step;
  }
  {
    SCOPED_TRACE("the other maker's serial is free");
    package.ForgetArguments();
    RecordingFrontEnd told;
    FirmwareCommand building(package.Path(), told, settings);
    EXPECT_EQ(building.Run("ZZZZZZZZZZZZZZZZ"), Outcome::Built);
  }
}

TEST_F(FirmwareCommandTest, AnInterfaceOfTheHeadersIdentityIsOursAsForTheLookAtTheBus) {
  if (!Linux()) GTEST_SKIP() << "the bus is made up of files on Linux only";
  package.WithDriverFolder();
  package.WithScript();
  // The header on disk comes from the package's author and names the
  // interface otherwise than the template does.
  WriteFileBytes(package.HeaderPath(),
                 "#define USB_CFG_VENDOR_ID 0xC0, 0x16\r\n#define USB_CFG_DEVICE_ID 0xDC, 0x05\r\n"
                 "#define USB_CFG_VENDOR_NAME 'a', 'b'\r\n"
                 "#define USB_CFG_DEVICE_NAME 'D', 'M', 'X'\r\n");
  testsupport::UsbTree tree;
  tree.Add({.place = "1-2", .manufacturer = "ab", .product = "DMX", .serial = "ABCDEFGH12345678"});
  tree.Add({.place = "1-3", .serial = "TEMPLATETEMPLATE"});
  tree.Add(
      {.place = "1-4", .manufacturer = "ab", .product = "USBasp", .serial = "OTHEROTHEROTHER1"});
  const testsupport::UsbTree::Plugged onTheBus(tree);
  StartSettings settings;
  for (const char* serial : {"ABCDEFGH12345678", "TEMPLATETEMPLATE"}) {
    SCOPED_TRACE(serial);
    RecordingFrontEnd told;
    FirmwareCommand asking(package.Path(), told, settings);
    EXPECT_EQ(asking.Run(serial), Outcome::SerialUsed);
    ASSERT_EQ(told.Steps().size(), 1u);
    EXPECT_EQ(told.Steps()[0].rfind("question: ", 0), 0u) << told.Steps()[0];
  }
  const BusReport report = LookAtBus(package.Path(), tree.Source(), false);
  ASSERT_EQ(report.interfaces.size(), 2u) << "the same two interfaces for the look at the bus";
  EXPECT_EQ(report.interfaces[0].device.serial, "ABCDEFGH12345678");
  EXPECT_EQ(report.interfaces[1].device.serial, "TEMPLATETEMPLATE");
  // A device whose product string differs is another maker's.
  RecordingFrontEnd told;
  FirmwareCommand building(package.Path(), told, settings);
  EXPECT_EQ(building.Run("OTHEROTHEROTHER1"), Outcome::Built);
}

TEST_F(FirmwareCommandTest, ALedgerWithABrokenLineStopsTheRunBeforeAnythingIsWritten) {
  package.WithDriverFolder();
  package.WithScript();
  WriteFileBytes(LedgerPath(package.Path()),
                 "\xEF\xBB\xBFSeriennummer;Erstellt (UTC);Firmware;SHA-256\r\nA;B;C\r\n");
  EXPECT_EQ(command.Run("ABCDEFGH12345678"), Outcome::LedgerBroken);
  const auto steps = frontEnd.Steps();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].rfind("error: Die Liste der Seriennummern \"" + LedgerPath(package.Path()) +
                               "\" ist in Zeile 2: ",
                           0),
            0u)
      << steps[0];
  EXPECT_FALSE(package.HeaderExists());
  EXPECT_FALSE(package.ScriptRan());
  EXPECT_TRUE(PackageFree());
}

TEST_F(FirmwareCommandTest, ALedgerThatCannotTakeTheSerialSaysTheFirmwareWasBuiltButNotRecorded) {
  package.WithDriverFolder();
  // The build leaves a folder where the ledger should be.
  package.WithScript(std::string(":; d=$(dirname \"$0\"); ") + testsupport::kWriteFirmwareSh +
                     "rm \"$d/Seriennummern.csv\"; mkdir \"$d/Seriennummern.csv\"; exit 0 "
                     "#\r\n@echo off\r\n" +
                     testsupport::kWriteFirmwareCmd + "del /f /q \"%~dp0Seriennummern.csv\"\r\n" +
                     "mkdir \"%~dp0Seriennummern.csv\"\r\n");
  EXPECT_EQ(command.Run("ABCDEFGH12345678"), Outcome::NotRecorded);
  const auto steps = frontEnd.Steps();
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back().rfind("error: Die Firmware wurde erstellt, aber die Seriennummer "
                               "\"ABCDEFGH12345678\" konnte nicht in die Liste der "
                               "Seriennummern eingetragen werden: ",
                               0),
            0u)
      << steps.back();
  EXPECT_NE(steps.back().find(LedgerPath(package.Path())), std::string::npos);
  EXPECT_TRUE(PackageFree());
}

TEST_F(FirmwareCommandTest, WhereBatchFilesDoNotRunAShellScriptBesideThemRunsInstead) {
  package.WithDriverFolder();
  const std::string batch = "@echo off\r\necho [%*]> \"%~dp0args.txt\"\r\n";
  package.WithScript(batch);
  if (!Linux()) {
    // cmd.exe runs the batch file; a shell script beside it plays no part.
    WriteFileBytes(package / "CompileAs.sh", "exit 7\n");
    EXPECT_NE(command.Run("ABCDEFGH12345678"), Outcome::ScriptNotRunnable);
    EXPECT_EQ(package.RecordedArguments(), "[ABCDEFGH12345678]\r\n");
    return;
  }
  EXPECT_EQ(command.Run("ABCDEFGH12345678"), Outcome::ScriptNotRunnable);
  const auto steps = frontEnd.Steps();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].rfind("message: Die Datei \"CompileAs.bat\" in diesem Paket ist eine "
                           "Windows-Batchdatei",
                           0),
            0u)
      << steps[0];
  EXPECT_NE(steps[0].find("\"CompileAs.sh\""), std::string::npos);
  EXPECT_FALSE(package.HeaderExists()) << "no header for a script that cannot run";
  EXPECT_FALSE(package.ScriptRan());

  // With CompileAs.sh beside it, that runs, in the package folder, and a
  // failure names it.
  WriteFileBytes(package / "CompileAs.sh", std::string("d=.; ") + testsupport::kWriteFirmwareSh +
                                               "printf '[%s]\\r\\n' \"$1\" > args.txt\n");
  RecordingFrontEnd told;
  FirmwareCommand running(package.Path(), told);
  EXPECT_EQ(running.Run("ABCDEFGH12345678"), Outcome::Built);
  EXPECT_EQ(package.RecordedArguments(), "[ABCDEFGH12345678]\r\n");
  EXPECT_EQ(ReadFileBytes(package / "CompileAs.bat"), batch);
  std::filesystem::remove_all(testsupport::FsPath(package / "output"));
  WriteFileBytes(package / "CompileAs.sh", "exit 3\n");
  RecordingFrontEnd failing;
  failing.reuse = true;
  FirmwareCommand failed(package.Path(), failing);
  EXPECT_EQ(failed.Run("ABCDEFGH12345678"), Outcome::Failed);
  EXPECT_EQ(failing.Steps().back(),
            "error: Die Firmware konnte nicht erstellt werden: "
            "\"CompileAs.sh\" endete mit dem Status 3.");
  // So does the warning about a success without the firmware.
  std::filesystem::remove_all(testsupport::FsPath(package / "output"));
  WriteFileBytes(package / "CompileAs.sh", "exit 0\n");
  RecordingFrontEnd claiming;
  claiming.reuse = true;
  FirmwareCommand unverified(package.Path(), claiming);
  EXPECT_EQ(unverified.Run("ABCDEFGH12345678"), Outcome::NotVerified);
  EXPECT_EQ(claiming.Steps().back().rfind("warning: \"CompileAs.sh\" hat Erfolg gemeldet, ", 0), 0u)
      << claiming.Steps().back();
}

TEST(LineSplitter, SplitsAtLineFeedsAcrossPiecesAndKeepsTheLastPartialLine) {
  std::vector<std::string> lines;
  LineSplitter splitter([&](std::string_view line) { lines.emplace_back(line); });
  splitter.Add("ein");
  splitter.Add("s\r\nzw");
  splitter.Add("ei\n\ndrei");
  EXPECT_EQ(lines, (std::vector<std::string>{"eins", "zwei", ""}));
  splitter.Finish();
  EXPECT_EQ(lines.back(), "drei");
  splitter.Finish();
  EXPECT_EQ(lines.size(), 4u);
}

}  // namespace
}  // namespace firmware
