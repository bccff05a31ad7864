// The texts the user reads, written out once for every test: the tests hold
// the program to these literals rather than to its own constants, so that a
// changed constant shows as a failure.
#pragma once

namespace testsupport {

inline constexpr char kTitle[] = "VARELUMEN DMX512 Interface Compiler";
inline constexpr wchar_t kTitleW[] = L"VARELUMEN DMX512 Interface Compiler";
inline constexpr char kFormCaption[] = "Firmwaretool";
inline constexpr char kTooFew[] = "Sie haben zu wenig Zeichen eingegeben!";
inline constexpr char kTooMany[] = "Sie haben zu viele Zeichen eingegeben!";
inline constexpr char kSuccessStart[] = "Ihre Firmware wurde erstellt und ist nun im Ordner \"";
inline constexpr char kSuccessEnd[] = "output\" verfügbar.";
inline constexpr char kMissingScript[] =
    "Die Datei \"CompileAs.bat\" konnte nicht gefunden werden. Bitte laden Sie die Firmware "
    "neu von https://www.varelumendmx.de/firmware herunter.";
inline constexpr char kBuildRunningHere[] =
    "Es wird gerade eine Firmware in diesem Ordner erstellt. Bitte warten Sie, bis sie fertig ist.";
inline constexpr char kBuildFailedStatus3[] =
    "Die Firmware konnte nicht erstellt werden: \"CompileAs.bat\" endete mit dem Status 3.";
// The question after the note that a serial was used before, on lines of
// its own below it.
inline constexpr char kReuseQuestion[] =
    "Möchten Sie trotzdem eine Firmware mit dieser Seriennummer erstellen?";
// A USB device's serial that Windows did not take for one.
inline constexpr char kSerialNotReadableByWindows[] = "Seriennummer für Windows nicht lesbar";

}  // namespace testsupport
