// What the command line's commands share: the texts with the program's
// names filled in, standard output and error as scripts read them (every
// error line after the program's name, a lost output remembered), and the
// stable key=value form.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/command_line/command_line.h"
#include "firmware/package.h"
#include "platform/platform.h"

namespace commandline {

// Whether a write to standard output or error has failed (a closed pipe):
// the build goes on and is recorded, and the exit status tells.
bool OutputLost();

void Write(platform::StandardStream stream, std::string_view text);
// The text as lines: its CR LF line breaks as LF, and one at its end.
void Print(platform::StandardStream stream, std::string_view text);
// An error on standard error, each of its lines after the program's name,
// as scripts and their logs expect.
void PrintError(std::string_view text);
// A usage error, with the pointer to --help.
void UsageError(const std::string& text);

// One line of the stable output form: key=value, a control character or a
// percent sign in the value written as %XX (its byte in hexadecimal), so
// that a value is one line and a Windows path keeps its backslashes.
std::string KeyValue(std::string_view key, std::string_view value);

// The exit status of a look at the bus that stopped short of its verdict.
int StoppedStatus(firmware::BusReport::Verdict verdict);

// While it lives, a request to end the program (Ctrl+C, SIGTERM, the
// console's closing) no longer ends it but ends the pauses of a watch.
class EndWatch {
 public:
  EndWatch();
  EndWatch(const EndWatch&) = delete;
  EndWatch& operator=(const EndWatch&) = delete;
  ~EndWatch();
  // Pauses between two looks at the bus; true once the program was asked
  // to end.
  bool Ended();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// The usage that --help prints, made from the table of options.
std::string UsageText();

// The commands that Execute runs for a package.
int Build(firmware::Package& package, const Request& request);
int LookAtBus(const firmware::Package& package, bool record, bool keyValue);
int WatchBus(const firmware::Package& package, bool record, bool keyValue);

}  // namespace commandline
