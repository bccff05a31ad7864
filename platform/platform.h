// What the program asks of the operating system. One implementation per
// system (platform/linux, platform/windows), chosen by the build. Every path
// and text is UTF-8; failures are thrown as platform::Error whose what() is
// the German text the user sees.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The window that owns what the system shows while it starts a file: on
// Windows a HWND, elsewhere nothing. An opaque number to the rest of the
// program.
enum class OwnerWindow : std::uintptr_t { None = 0 };

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The separator between a folder and the name inside it.
char PathSeparator();

// Whether the system runs Windows batch files (cmd.exe); elsewhere a build
// script must be a shell script.
bool RunsBatchFiles();

// The folder of the running program's file, with its trailing separator.
// Throws Error when the system cannot tell the program's own path; the
// program never guesses another folder.
std::string ProgramFolder();

// The most UTF-16 code units that a package folder's full path (with its
// trailing separator) may have for its build script to be started in it
// (on Windows the script's full path must stay below MAX_PATH: the shell
// does not start a longer one, and cmd.exe cannot run in a current folder
// of MAX_PATH units or more); nullopt where the system sets no such limit.
std::optional<std::size_t> LongestScriptFolder();

// The first character of `path` that the system's command interpreter would
// read as its own when it starts a script in that folder (on Windows cmd.exe
// expands "%"); nullopt where the path reaches the script unchanged.
std::optional<char> CharacterTheShellWouldChange(const std::string& path);

// The arguments the program was started with, after its own name, in UTF-8
// (on Windows read from the system's wide-character command line).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The full path of an existing folder, with its trailing separator; nullopt
// when there is no such folder.
std::optional<std::string> FullFolderPath(const std::string& path);

enum class StandardStream { Output, Error };

// Writes UTF-8 text whose lines end in LF to standard output or error: a
// Windows console receives it as UTF-16, a file or pipe the bytes with the
// system's line ends. A Windows program without a console of its own writes
// to the console of the program that started it, if any. False when the
// stream is there but the text could not be written whole (a closed pipe,
// a full disk); a program without such a stream at all loses nothing.
bool WriteStandard(StandardStream stream, std::string_view text);

// Whether the program has the stream at all: false where it was closed
// before the program started (">&-"), or a Windows program has none.
bool HasStandardStream(StandardStream stream);

// Whether a terminal (a console) shows the stream to a user; false for a
// file, a pipe, or no stream at all (a program started from the desktop).
bool ShownInTerminal(StandardStream stream);

// A mutual exclusion between threads, for std::lock_guard: the system's
// own where it has one (a slim reader/writer lock on Windows), so that the
// Windows program carries no emulation of POSIX threads.
class Mutex {
 public:
  Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  ~Mutex();
  void lock();
  void unlock();

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

// A signal from one thread to others that something has happened, once:
// set once, it stays set. The system's own event where it has one, so that
// the Windows program carries no emulation of condition variables.
class Event {
 public:
  Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event();
  void Set();
  // Whether it is set, waiting at most `most` for it.
  bool WaitFor(std::chrono::milliseconds most);
  void Wait();

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

// From now on a request to end the program that comes from outside it
// (Linux: SIGTERM, SIGHUP, SIGINT; a Windows console's Ctrl+C, Ctrl+Break,
// or its closing, logging off, shutting down) no longer ends it at once:
// `onRequest` is called, on a thread of its own, and the program goes on
// until it ends itself. A closed pipe on standard output no longer ends
// the program either (Linux: SIGPIPE is ignored); writes report it. On
// Windows the closing of the console waits on that thread until the
// program has ended (the system allows a few seconds). Call early; a later
// call replaces `onRequest`, and an empty one calls nothing (before what it
// referred to goes away).
void DeferEndRequests(std::function<void()> onRequest);

// Once the program has done what it must after a request to end it: ends
// it as that request would have (Linux: the signal's default action, so
// that the parent shell sees it); returns at once when none came, and on
// Windows, where the exit status says it.
void EndAsRequested();

// True only for an existing folder; a file of that name is no folder.
bool FolderExists(const std::string& path);

// True only for an existing file; a folder of that name is no file.
bool FileExists(const std::string& path);

// Replaces the file with the bytes as a whole: they are written to a new
// temporary file beside it, flushed, and renamed over it, so a reader sees
// either the old file or the new one, complete. On any failure the old file
// stays as it was and no temporary file remains. An existing file that the
// program may not write is refused like one that cannot be created.
// Throws Error(CannotCreateFileText(path, cause)) when the file cannot be
// created or replaced, and Error(kStreamWriteError) when the write stops short.
void WriteNewFile(const std::string& path, std::string_view bytes);

// The bytes of a file, or nullopt when there is no file of that name (also
// where a folder on its way is missing, or is a file).
// Throws Error(CannotReadFileText(path, cause)) when it cannot be read, and
// at once, without reading, when it is no regular file on a disk (a FIFO,
// a device such as /dev/zero or NUL, a folder).
std::optional<std::string> ReadWholeFile(const std::string& path);

// Reads the file piece by piece (at most 1 MiB at a time), handing each
// piece to `onPiece` as it comes, so that memory stays the same whatever
// the file's size: the bytes from `from` on, at most `most` of them. The
// file's size when it was opened (nothing is read when it is not beyond
// `from`), or nullopt when there is no file of that name. Refuses and
// throws as ReadWholeFile does.
// `onPiece` is called with `context` and the piece.
std::optional<std::uint64_t> ReadFileInPieces(const std::string& path,
                                              void (*onPiece)(void* context, std::string_view),
                                              void* context, std::uint64_t from = 0,
                                              std::uint64_t most = UINT64_MAX);

// Appends the bytes to the file, which is made when missing, and flushes
// them to the disk; what was in the file stays as it was. Throws
// Error(CannotWriteFileText(path, cause)) when the bytes cannot be added
// whole, or when the file is refused as CheckAppendable refuses it.
void AppendToFile(const std::string& path, std::string_view bytes);

// Checks, without changing anything, that bytes could be appended to the
// file now: nothing when it could, or when there is no such file yet.
// Throws Error(CannotWriteFileText(path, cause)) for a file that is no
// regular file on a disk, that has no write permission at all (refused for
// root too, as Windows refuses a read-only file), or that cannot be opened
// for appending (held open without sharing, say).
void CheckAppendable(const std::string& path);

// One entry of a folder.
struct FolderEntry {
  std::string name;
  bool isFile = false;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since 1970-01-01 UTC
  // The same time as finely as the file system keeps it: nanoseconds
  // since 1970-01-01 UTC.
  std::int64_t modifiedNanoseconds = 0;
};

// The entries of a folder (without "." and ".."); empty when it cannot be
// read or is no folder.
std::vector<FolderEntry> ListFolder(const std::string& folder);

// The time now, in seconds since 1970-01-01 UTC.
std::int64_t UtcNow();

// How a build script ended.
struct ScriptOutcome {
  enum class End { Exited, Killed };
  End end = End::Exited;
  // The exit status, or the number of the signal that ended it.
  unsigned long status = 0;
  // The last lines the script wrote, where the system shows the script no
  // console of its own (Linux); empty elsewhere.
  std::string outputTail;
};

// A build script started as a process of its own, in the folder it lies in.
// It never outlives the program in a package that nobody holds: on Linux
// the script's process group is ended when the program ends (or drops it
// unawaited), however it ends, and every process of the script inherits
// the package's lock, so that one which left the group holds the package
// until it ends; on Windows the script goes on in its own console and
// holds the package until it ends (see PackageLock::ShareWith).
class StartedScript {
 public:
  struct Native;
  friend class PackageLock;
  // Takes the system's part over; moved, never copied.
  explicit StartedScript(Native* native) : native_(native) {}

  // Blocks until the script has ended: on Linux until every process it
  // started has ended too (those left in its process group, and those that
  // kept what they inherited), whatever ended first, the shell or its
  // supervisor. May be called from another thread than the one that
  // started it, once. Where the output is captured, `onOutput` gets it
  // piece by piece as it arrives.
  ScriptOutcome Wait(const std::function<void(std::string_view)>& onOutput = {});

  // The program is closing while the script runs. On Linux, where the script
  // has no console the user could see or close, its process group is asked
  // to end (SIGTERM), or made to (SIGKILL) when `force`; on Windows nothing
  // happens: the script goes on in its own console, where the user ends it.
  // May be called while another thread waits in Wait.
  void Interrupt(bool force);

 private:
  // Each system defines Native and how it goes, so that this class needs
  // no special members of its own.
  struct Delete {
    void operator()(Native* native) const noexcept;
  };
  std::unique_ptr<Native, Delete> native_;
};

// Where a started script writes.
enum class ScriptConsole {
  // Windows: a console window of its own, opened by the shell; Linux: its
  // output is captured.
  Own,
  // Windows: the program's own console and standard handles, for the
  // command line; Linux: captured as well.
  Shared,
  // As Shared, but the script writes to the program's standard error (on
  // Windows its standard output is that handle), so that standard output
  // holds the program's own lines alone.
  SharedToError,
};

// Starts the build script with `argument` as its single parameter. On
// Windows through the shell's "open" verb with `owner` as owner, shown (or,
// for ScriptConsole::Shared and SharedToError, by cmd.exe in the program's console); on Linux
// as /bin/sh <script> <argument> in a new session, standard input from
// /dev/null, its output captured for ScriptOutcome (for the command line
// in a process group of its own, and, where the program has the terminal's
// foreground, with the terminal as its standard input and the foreground
// until it has ended). Throws
// Error(CannotStartFileText(script, cause)) when the script cannot be read
// or started.
StartedScript StartScript(const std::string& script, const std::string& argument, OwnerWindow owner,
                          ScriptConsole console = ScriptConsole::Own);

// Holds the firmware package in `folder` for one build, across every
// instance of the program, every user and every machine that reaches the
// folder: while it is held, no other instance may write the package's
// header, start its script or write its ledger. Its object is the file
// Firmwaretool.lock in the package, made when missing and never deleted
// (deleting it would let two instances lock two different files); on
// Windows a named mutex keyed on the folder's identity holds it on one
// machine as well. The script holds it too (see ShareWith); the system
// releases it when the program and the script's processes have ended in
// any way.
class PackageLock {
 public:
  struct Native;
  // The lock, or nullopt when another build holds it now. Throws
  // Error(CannotCreateFileText(lock file, cause)) where the lock file can
  // neither be made, opened nor locked for any other reason (on Windows
  // too: its mutex alone would keep no other machine out).
  static std::optional<PackageLock> TryAcquire(const std::string& folder);
  // Takes the system's part over; moved, never copied.
  explicit PackageLock(Native* native) : native_(native) {}

  // Should this program end while the script runs (killed, crashed), the
  // package stays held until the script has ended: on Windows the script's
  // process holds the lock too; on Linux every process of the script
  // inherits it at its start, so nothing more is needed.
  void ShareWith(const StartedScript& script);

 private:
  // As for StartedScript: each system defines Native and how it goes.
  struct Delete {
    void operator()(Native* native) const noexcept;
  };
  std::unique_ptr<Native, Delete> native_;
};

// One USB device plugged in now, as the system reports it; every text in
// UTF-8.
struct UsbDevice {
  // The device's own name strings: nullopt where the system does not report
  // such a string at all (Windows reports the product's name, the
  // bus-reported device description, but not the manufacturer's); empty
  // where the device has none or it cannot be read.
  std::optional<std::string> manufacturer;
  std::optional<std::string> product;
  // The serial as the device reports it; nullopt when none can be read, and
  // then serialProblem says why in German (the device has none, its
  // attribute cannot be read, Windows did not take it for a serial).
  std::optional<std::string> serial;
  std::string serialProblem;
  // Where it is plugged in, in the system's terms: "Bus 1, Port 1.4" on
  // Linux, the device manager's location ("Port_#0002.Hub_#0001") on
  // Windows.
  std::string location;
  // What the device reports of itself where the system gives it: its
  // bcdDevice (the firmware's own version number), and the number the bus
  // gave it when it was plugged in (Linux: a new one with every plug).
  std::optional<std::uint16_t> release;
  std::optional<unsigned> number;
  bool operator==(const UsbDevice&) const = default;
};

// Where PresentUsbDevices looks by default: on Linux the sysfs folder of the
// USB devices, bus/usb/devices/ below $SYSFS_PATH where that is set (as
// libsysfs reads it) or else below /sys; on Windows nothing (the device
// manager is asked).
std::string UsbDevicesSource();

// The devices with this vendor and product ID plugged in now, in the order
// of their location. On Linux read from the sysfs tree at `source` (a
// folder with its separator, holding one folder or link per device with
// idVendor, idProduct, manufacturer, product, serial, busnum and devpath),
// without root; on Windows from the present devices of the ID pair, through
// SetupAPI, which is loaded only on this call, and `source` is ignored.
// A device whose attribute cannot be read is reported with what could be.
// Throws Error(UsbBusUnreadableText(cause)) when the devices cannot be
// listed at all.
std::vector<UsbDevice> PresentUsbDevices(std::uint16_t vendorId, std::uint16_t productId,
                                         const std::string& source);

// The system's description of an error code (errno, or a Win32 error code),
// without trailing blanks, control characters or full stops.
std::string SystemErrorText(unsigned long code);

// A reading of the system's high-resolution clock.
std::uint64_t HighResolutionClock();

// 64 bits from the operating system's random source (0 if it has none).
std::uint64_t SystemRandom64();

}  // namespace platform
