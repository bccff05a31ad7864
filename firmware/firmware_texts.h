// Every German text of the firmware creation command, and the names it
// shows. The messages are put together from these pieces in
// firmware_creation.cpp; a change of wording belongs here.
#pragma once

#include <string_view>

namespace firmware {

inline constexpr std::string_view kScriptName = "CompileAs.bat";
inline constexpr std::string_view kOutputFolderName = "output";
inline constexpr std::string_view kDownloadAddress = "https://www.varelumendmx.de/firmware";

inline constexpr std::string_view kTooManyCharacters = "Sie haben zu viele Zeichen eingegeben!";
inline constexpr std::string_view kTooFewCharacters = "Sie haben zu wenig Zeichen eingegeben!";
inline constexpr std::string_view kBuildRunningHere =
    "Es wird gerade eine Firmware in diesem Ordner erstellt. Bitte warten Sie, bis sie fertig ist.";

// <kSuccessBefore><program folder><kOutputFolderName><kSuccessAfter>
inline constexpr std::string_view kSuccessBefore =
    "Ihre Firmware wurde erstellt und ist nun im Ordner \"";
inline constexpr std::string_view kSuccessAfter = "\" verfügbar.";

// <kMissingScriptBefore><kScriptName><kMissingScriptMiddle><kDownloadAddress><kMissingScriptAfter>
inline constexpr std::string_view kMissingScriptBefore = "Die Datei \"";
inline constexpr std::string_view kMissingScriptMiddle =
    "\" konnte nicht gefunden werden. Bitte laden Sie die Firmware neu von ";
inline constexpr std::string_view kMissingScriptAfter = " herunter.";

// The refusals of a serial; %02X is the character's code.
inline constexpr char kControlCharacterRefusal[] =
    "Die Seriennummer darf kein Steuerzeichen enthalten (Zeichencode 0x%02X).";
// <kCharacterRefusalBefore><the character><kCharacterRefusalAfter><kRefusedList>
inline constexpr std::string_view kCharacterRefusalBefore = "Die Seriennummer darf das Zeichen '";
inline constexpr std::string_view kCharacterRefusalAfter = "' nicht enthalten ";
// <kCharacterRefusalBefore><the character><kLookAlikeRefusalMiddle><what it becomes>
// <kLookAlikeRefusalAfter><kRefusedList>
inline constexpr std::string_view kLookAlikeRefusalMiddle =
    "' nicht enthalten, Windows kann es in '";
inline constexpr std::string_view kLookAlikeRefusalAfter = "' verwandeln ";
inline constexpr std::string_view kRefusedList =
    "(nicht erlaubt: \" % & < > ^ | !, ähnlich aussehende Zeichen und Steuerzeichen).";

// <kFolderRefusalBefore><folder><kFolderRefusalMiddle><character><kFolderRefusalAfter>
inline constexpr std::string_view kFolderRefusalBefore = "Der Ordner \"";
inline constexpr std::string_view kFolderRefusalMiddle = "\" enthält das Zeichen '";
inline constexpr std::string_view kFolderRefusalAfter =
    "', das die Eingabeaufforderung beim Start von \"CompileAs.bat\" verändern würde. Bitte "
    "legen Sie das Firmwarepaket in einen Ordner ohne dieses Zeichen.";

// <kBuildFailedBefore><kScriptName>"\" "<how it ended>; %lu is the status or
// the signal.
inline constexpr std::string_view kBuildFailedBefore =
    "Die Firmware konnte nicht erstellt werden: \"";
inline constexpr char kEndedWithStatus[] = "endete mit dem Status %lu.";
inline constexpr char kEndedWithStatusHex[] = "endete mit dem Status 0x%08lX.";
inline constexpr char kEndedBySignal[] = "wurde abgebrochen (Signal %lu).";
inline constexpr std::string_view kOutputHeading = "Die letzten Zeilen seiner Ausgabe:";

}  // namespace firmware
