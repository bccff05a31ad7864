// Every German text of the firmware creation command, and the names it
// shows. The messages are put together from these pieces in
// firmware_creation.cpp; a change of wording belongs here.
#pragma once

#include <string_view>

namespace firmware {

inline constexpr std::string_view kScriptName = "CompileAs.bat";
// The shell script that a system without cmd.exe runs in its place.
inline constexpr std::string_view kShellScriptName = "CompileAs.sh";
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

// <kFolderRefusalBefore><folder><kFolderRefusalMiddle><character>
// <kFolderRefusalScript><kScriptName><kFolderRefusalAfter>
inline constexpr std::string_view kFolderRefusalBefore = "Der Ordner \"";
inline constexpr std::string_view kFolderRefusalMiddle = "\" enthält das Zeichen '";
inline constexpr std::string_view kFolderRefusalScript =
    "', das die Eingabeaufforderung beim Start von \"";
inline constexpr std::string_view kFolderRefusalAfter =
    "\" verändern würde. Bitte legen Sie das Firmwarepaket in einen Ordner ohne dieses Zeichen.";

// <kBuildFailedBefore><kScriptName>"\" "<how it ended>; %lu is the status or
// the signal.
inline constexpr std::string_view kBuildFailedBefore =
    "Die Firmware konnte nicht erstellt werden: \"";
inline constexpr char kEndedWithStatus[] = "endete mit dem Status %lu.";
inline constexpr char kEndedWithStatusHex[] = "endete mit dem Status 0x%08lX.";
inline constexpr char kEndedBySignal[] = "wurde abgebrochen (Signal %lu).";
inline constexpr std::string_view kOutputHeading = "Die letzten Zeilen seiner Ausgabe:";

// For a package whose only script is a Windows batch file, where batch
// files do not run: <kBatchFileOnlyBefore><kScriptName><kBatchFileOnlyMiddle>
// <kShellScriptName><kBatchFileOnlyOutput><kOutputFolderName><kBatchFileOnlyAfter>
inline constexpr std::string_view kBatchFileOnlyBefore = "Die Datei \"";
inline constexpr std::string_view kBatchFileOnlyMiddle =
    "\" in diesem Paket ist eine Windows-Batchdatei und kann unter Linux nicht ausgeführt "
    "werden. Unter Linux braucht das Paket daneben ein Shell-Skript \"";
inline constexpr std::string_view kBatchFileOnlyOutput =
    "\", das die Seriennummer als erstes Argument ($1) erhält und die Firmware in den Ordner \"";
inline constexpr std::string_view kBatchFileOnlyAfter =
    "\" schreibt. Es wurde nichts geschrieben oder gestartet.";

// The ledger of serials beside the build script.
inline constexpr std::string_view kLedgerName = "Seriennummern.csv";
inline constexpr std::string_view kLedgerHeading =
    "Seriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis";
// The heading of the ledgers written before each build's start was
// recorded: four fields, each line a firmware built.
inline constexpr std::string_view kLedgerOldHeading =
    "Seriennummer;Erstellt (UTC);Firmware;SHA-256";
// The fifth field: what the line records of a build.
inline constexpr std::string_view kResultStarted = "gestartet";
inline constexpr std::string_view kResultBuilt = "erstellt";
inline constexpr std::string_view kResultNoFirmware = "ohne Firmware";
inline constexpr std::string_view kResultFailed = "fehlgeschlagen";
inline constexpr std::string_view kResultFoundOnBus = "am Bus gefunden";
// <kLedgerBroken><path><kLedgerBrokenLine><line number>: <what is wrong><kLedgerBrokenAfter>
inline constexpr std::string_view kLedgerBroken = "Die Liste der Seriennummern \"";
inline constexpr std::string_view kLedgerBrokenLine = "\" ist in Zeile ";
inline constexpr std::string_view kLedgerBrokenAfter =
    ". Bitte berichtigen Sie die Datei; es wurde nichts geschrieben oder gestartet.";
inline constexpr std::string_view kLedgerNoHeading =
    "damit beginnt keine Liste (erwartet: Seriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis)";
inline constexpr std::string_view kLedgerFieldCount = "sie hat nicht vier oder fünf Felder";
inline constexpr std::string_view kLedgerOpenQuote = "ein Anführungszeichen wird nicht geschlossen";
inline constexpr std::string_view kLedgerUnknownResult =
    "ihr Ergebnis ist nicht \"gestartet\", \"erstellt\", \"ohne Firmware\", "
    "\"fehlgeschlagen\" oder \"am Bus gefunden\"";
inline constexpr std::string_view kLedgerNotUtf8 =
    "sie ist nicht in UTF-8 gespeichert (in einer Tabellenkalkulation: Speichern unter "
    "\"CSV UTF-8\")";
inline constexpr std::string_view kLedgerNoSerial = "sie nennt keine Seriennummer";

// <kSerialUsedBefore><serial><kSerialUsedMiddle><date><kSerialUsedAfter>, then
// kReuseQuestion in the window or kReuseRefused on the command line.
inline constexpr std::string_view kSerialUsedBefore = "Die Seriennummer \"";
inline constexpr std::string_view kSerialUsedMiddle = "\" wurde am ";
// Instead of kSerialUsedAfter, for a build whose end was never recorded.
inline constexpr std::string_view kSerialStartedAfter =
    " für eine Firmware verwendet; ob sie erstellt wurde, ist nicht eingetragen (das Programm "
    "wurde während der Erstellung beendet). Zwei Geräte mit derselben Seriennummer können an "
    "einem USB-Bus nicht auseinandergehalten werden.";
inline constexpr std::string_view kSerialUsedAfter =
    " schon für eine Firmware vergeben. Zwei Geräte mit derselben Seriennummer können an einem "
    "USB-Bus nicht auseinandergehalten werden.";
inline constexpr std::string_view kReuseQuestion =
    "Möchten Sie trotzdem eine Firmware mit dieser Seriennummer erstellen?";
inline constexpr std::string_view kReuseRefused =
    "Es wurde nichts geschrieben oder gestartet (mit --reuse wird sie trotzdem verwendet).";

// <kNotRecordedBefore><serial><kNotRecordedMiddle><the system's text><kNotRecordedAfter>
inline constexpr std::string_view kNotRecordedBefore =
    "Die Firmware wurde erstellt, aber die Seriennummer \"";
inline constexpr std::string_view kNotRecordedMiddle =
    "\" konnte nicht in die Liste der Seriennummern eingetragen werden: ";
inline constexpr std::string_view kNotRecordedAfter =
    ". Bitte tragen Sie sie von Hand ein, damit sie nicht noch einmal vergeben wird.";
// Before the script starts: <kNotRecordedAheadBefore><serial><kNotRecordedMiddle>
// <the system's text><kNotRecordedAheadAfter>
inline constexpr std::string_view kNotRecordedAheadBefore = "Die Seriennummer \"";
inline constexpr std::string_view kNotRecordedAheadAfter =
    ". Die Firmware wurde nicht erstellt; das Skript wurde nicht gestartet.";
// <kLedgerNotWritableBefore><the system's text><kLedgerNotWritableAfter>
inline constexpr std::string_view kLedgerNotWritableBefore =
    "Die Liste der Seriennummern kann nicht ergänzt werden: ";
inline constexpr std::string_view kLedgerNotWritableAfter =
    ". Es wurde nichts geschrieben oder gestartet.";

// For a serial that is not UTF-8 (a command line in another encoding).
inline constexpr std::string_view kSerialNotUtf8 =
    "Die Seriennummer ist kein gültiger UTF-8-Text. Es wurde nichts geschrieben oder gestartet.";

// <kFolderTooLongBefore><folder><kFolderTooLongMiddle><most characters>
// <kFolderTooLongAfter>
inline constexpr std::string_view kFolderTooLongBefore = "Der Pfad des Ordners \"";
inline constexpr std::string_view kFolderTooLongMiddle =
    "\" ist zu lang, um darin ein Skript zu starten (höchstens ";
inline constexpr std::string_view kFolderTooLongAfter =
    " Zeichen). Bitte legen Sie das Firmwarepaket in einen Ordner mit kürzerem Pfad.";

// "\""<the script's name, kScriptName or kShellScriptName><kNotVerifiedBefore>
// <package folder><kOutputFolderName><kNotVerifiedMiddle><serial><kNotVerifiedAfter>
inline constexpr std::string_view kNotVerifiedBefore = "\" hat Erfolg gemeldet, aber der Ordner \"";
inline constexpr std::string_view kNotVerifiedMiddle =
    "\" enthält keine neue Firmware mit der Seriennummer \"";
// After kNotVerifiedAfter, for fresh files that were too large to be a
// firmware of this device: <kTooLargeBefore>"<path>", "<path>"<kTooLargeAfter>
inline constexpr std::string_view kTooLargeBefore = " Nicht geprüft, da größer als 4 MiB: ";
inline constexpr std::string_view kTooLargeAfter = ".";
// Then, for fresh Intel HEX files that could not be read:
// <kUnreadableHexBefore><path>: <reason>; <path>: <reason><kUnreadableHexAfter>
inline constexpr std::string_view kUnreadableHexBefore = " Als Intel-HEX nicht lesbar: ";
inline constexpr std::string_view kUnreadableHexAfter = ".";
inline constexpr std::string_view kNotVerifiedAfter =
    "\". Bitte prüfen Sie die Ausgabe des Skripts. Die Seriennummer wurde in die Liste der "
    "Seriennummern eingetragen, da sie schon auf einem Gerät sein kann.";

// The identity of the package's interfaces in its configuration header:
// <kIdentityLine><path><kIdentityLineMiddle><line number>": "<what is wrong>".",
// or <kIdentityLine><path><kIdentityMissing><name><kIdentityMissingAfter>.
inline constexpr std::string_view kIdentityLine = "In \"";
inline constexpr std::string_view kIdentityLineMiddle = "\" ist Zeile ";
inline constexpr std::string_view kIdentityUnreadable = " nicht lesbar: ";
inline constexpr std::string_view kIdentityNotTwoBytes = " ist nicht zwei Bytes wie 0xC0, 0x16";
inline constexpr std::string_view kIdentityNotCharacters =
    " ist keine Liste von Zeichen wie 'A', 'b' oder Zahlen wie 0x00E4";
inline constexpr std::string_view kIdentityTwice = " ist mehr als einmal definiert";
inline constexpr std::string_view kIdentityMissing = "\" fehlt ";
inline constexpr std::string_view kIdentityMissingAfter =
    ", woran die Interfaces dieses Pakets am USB-Bus zu erkennen sind.";
// Names the template in errors, where the package has no header yet.
inline constexpr std::string_view kTemplateName = "usbconfig.h (Vorlage des Programms)";

// Instead of kSerialUsedMiddle…kSerialUsedAfter, for a serial that an
// interface plugged in now has: <kSerialUsedBefore><serial><kSerialPluggedMiddle>
// <location><kSerialPluggedAfter>, then kReuseQuestion or kReuseRefused.
inline constexpr std::string_view kSerialPluggedMiddle =
    "\" hat schon ein Interface, das gerade am USB-Bus angeschlossen ist (";
inline constexpr std::string_view kSerialPluggedAfter =
    "). Zwei Geräte mit derselben Seriennummer können an einem USB-Bus nicht "
    "auseinandergehalten werden.";

}  // namespace firmware
