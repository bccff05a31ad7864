// The command line's entry: the package a request names, and the command
// it runs (the help, the version, a build or the look at the bus).
#include "app/command_line/command_line.h"

#include <optional>
#include <string>

#include "app/command_line/command_line_texts.h"
#include "app/command_line/console.h"
#include "firmware/package.h"
#include "platform/platform.h"
#include "version.h"

namespace commandline {

std::optional<firmware::Package> PackageOf(const Request& request, std::string& refusal) {
  if (request.package.empty()) return firmware::Package();
  return firmware::Package::Named(request.package, refusal);
}

int ReportUsageError(const std::string& text) {
  UsageError(text);
  return kUsage;
}

std::string PackageNeededText() { return Text(kPackageNeeded); }

int Execute(const Request& request) {
  using platform::StandardStream;
  if (request.action == Request::Action::Help || request.action == Request::Action::Version) {
    // Their text is all they do: without standard output they have failed.
    if (!platform::HasStandardStream(StandardStream::Output)) {
      PrintError(Text(kNoStandardOutput));
      return kOutputLost;
    }
    if (request.action == Request::Action::Help) {
      Write(StandardStream::Output, UsageText());
    } else {
      Print(StandardStream::Output, FT_TITLE_TEXT " " FT_FILE_VERSION_TEXT);
    }
    if (OutputLost()) PrintError(Text(kNoStandardOutput));
    return OutputLost() ? kOutputLost : kBuilt;
  }
  std::string refusal;
  std::optional<firmware::Package> package = PackageOf(request, refusal);
  if (!package) return ReportUsageError(refusal);
  if (request.action == Request::Action::Bus) {
    return request.watch ? WatchBus(*package, request.record, request.keyValue)
                         : LookAtBus(*package, request.record, request.keyValue);
  }
  return Build(*package, request);
}

}  // namespace commandline
