// The Windows back end's build script: opened by the shell in a console of
// its own for the window, or run by cmd.exe in the program's console for
// the command line; its process awaited.
#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/platform_texts.h"
#include "platform/windows/started_script.h"
#include "platform/windows/wide_text.h"

namespace platform {

void StartedScript::Delete::operator()(Native* native) const noexcept { delete native; }

ScriptOutcome StartedScript::Wait(const std::function<void(std::string_view)>& /*onOutput*/) {
  ScriptOutcome outcome;
  // Without a process (the shell handed the start to one running already)
  // there is nothing to wait for and nothing known to have failed.
  if (native_->process == nullptr) return outcome;
  ::WaitForSingleObject(native_->process, INFINITE);
  DWORD code = 0;
  if (::GetExitCodeProcess(native_->process, &code)) outcome.status = code;
  return outcome;
}

void StartedScript::Interrupt(bool /*force*/) {
  // The script's console is the user's to close.
}

namespace {

// A copy of one of the program's standard handles that a child inherits, or
// the handle itself where it cannot be copied (none at all, say).
HANDLE InheritableStandardHandle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  HANDLE copy = nullptr;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
      ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE,
                        DUPLICATE_SAME_ACCESS)) {
    return copy;
  }
  return handle;
}

// Starts the script with cmd.exe in the program's console, with its
// standard handles, as a prompt would: the command line sees its output
// and awaits its end.
// `output` names the program's handle that becomes the script's standard
// output.
StartedScript StartInThisConsole(const std::string& script, const std::wstring& file,
                                 const std::wstring& parameters, const std::wstring& folder,
                                 DWORD output) {
  wchar_t system[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    throw Error(CannotStartFileText(script, SystemErrorText(::GetLastError())));
  }
  const std::wstring interpreter = std::wstring(system, length) + L"\\cmd.exe";
  // cmd.exe takes what follows /c whole once it drops the outer quotes; the
  // serial holds none of the characters it would read as its own.
  std::wstring line = L"\"" + interpreter + L"\" /d /c \"\"" + file + L"\" " + parameters + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableStandardHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = InheritableStandardHandle(output);
  startup.hStdError = InheritableStandardHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started =
      ::CreateProcessW(interpreter.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  const DWORD cause = ::GetLastError();
  for (HANDLE copy : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (copy != ::GetStdHandle(STD_INPUT_HANDLE) && copy != ::GetStdHandle(STD_OUTPUT_HANDLE) &&
        copy != ::GetStdHandle(STD_ERROR_HANDLE) && copy != nullptr &&
        copy != INVALID_HANDLE_VALUE) {
      ::CloseHandle(copy);
    }
  }
  if (!started) throw Error(CannotStartFileText(script, SystemErrorText(cause)));
  ::CloseHandle(process.hThread);
  auto native = std::make_unique<StartedScript::Native>();
  native->process = process.hProcess;
  return StartedScript(native.release());
}

}  // namespace

StartedScript StartScript(const std::string& script, const std::string& argument, OwnerWindow owner,
                          ScriptConsole console) {
  const std::wstring file = Widen(script);
  // A script that cmd.exe could not read would only fail inside its console;
  // the user learns the cause from the system instead.
  const HANDLE readable = ::CreateFileW(file.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (readable == INVALID_HANDLE_VALUE) {
    throw Error(CannotStartFileText(script, SystemErrorText(::GetLastError())));
  }
  ::CloseHandle(readable);

  const std::wstring parameters = Widen(argument);
  // The script runs in its package folder, wherever the program was started.
  const std::wstring folder = file.substr(0, file.find_last_of(L"\\/") + 1);
  if (console != ScriptConsole::Own) {
    return StartInThisConsole(
        script, file, parameters, folder,
        console == ScriptConsole::SharedToError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  }
  SHELLEXECUTEINFOW start{};
  start.cbSize = sizeof start;
  start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  start.hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(owner));
  start.lpVerb = L"open";
  start.lpFile = file.c_str();
  start.lpParameters = parameters.c_str();
  start.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  start.nShow = SW_SHOW;
  ::SetLastError(ERROR_SUCCESS);
  if (!::ShellExecuteExW(&start)) {
    DWORD cause = ::GetLastError();
    const auto result = reinterpret_cast<INT_PTR>(start.hInstApp);
    if (cause == ERROR_SUCCESS) cause = static_cast<DWORD>(result);
    throw Error(CannotStartFileText(script, SystemErrorText(cause)));
  }
  auto native = std::make_unique<StartedScript::Native>();
  native->process = start.hProcess;
  return StartedScript(native.release());
}

}  // namespace platform
