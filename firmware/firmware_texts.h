// Every German text of the firmware creation command, and the names it
// shows. Each message is one text with named places, {serial} or {path},
// which Message fills; the package's fixed names ({script}, {output},
// {ledger}, ...) it fills by itself. A change of wording belongs here.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "message/message.h"

namespace firmware {

inline constexpr std::string_view kScriptName = "CompileAs.bat";
// The shell script that a system without cmd.exe runs in its place.
inline constexpr std::string_view kShellScriptName = "CompileAs.sh";
inline constexpr std::string_view kOutputFolderName = "output";
inline constexpr std::string_view kDownloadAddress = "https://www.varelumendmx.de/firmware";
// The ledger of serials beside the build script.
inline constexpr std::string_view kLedgerName = "Seriennummern.csv";
// The mark that tells a spreadsheet that the ledger is UTF-8.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
inline constexpr std::string_view kLedgerHeading =
    "Seriennummer;Erstellt (UTC);Firmware;SHA-256;Ergebnis";
// The heading of the ledgers written before each build's start was
// recorded: four fields, each line a firmware built.
inline constexpr std::string_view kLedgerOldHeading =
    "Seriennummer;Erstellt (UTC);Firmware;SHA-256";
// Why a serial may be on one device only; {indistinguishable} in a message.
inline constexpr std::string_view kIndistinguishable =
    "Zwei Geräte mit derselben Seriennummer können an einem USB-Bus nicht "
    "auseinandergehalten werden.";
// The characters a serial may not hold; {refused} in a message.
inline constexpr std::string_view kRefusedList =
    "(nicht erlaubt: \" % & < > ^ | !, ähnlich aussehende Zeichen und Steuerzeichen)";

// `text` with the named places of `fields` filled, and those of the names
// above: {script}, {shell_script}, {output}, {address}, {ledger},
// {heading}, {indistinguishable}, {refused}.
std::string Message(std::string_view text, std::span<const message::Field> fields);
inline std::string Message(std::string_view text,
                           std::initializer_list<message::Field> fields = {}) {
  return Message(text, std::span<const message::Field>(fields.begin(), fields.size()));
}

// Appends one "." to a non-empty text whose last character's code is above
// that of "." (letters, digits, ":", "?", anything beyond ASCII), as every
// error is shown, in a box or on standard error. For a text of several
// paragraphs (CR LF CR LF between them) the rule applies to the first:
// what follows is shown as written.
std::string ApplyFullStopRule(std::string text);

inline constexpr std::string_view kTooManyCharacters = "Sie haben zu viele Zeichen eingegeben!";
inline constexpr std::string_view kTooFewCharacters = "Sie haben zu wenig Zeichen eingegeben!";
inline constexpr std::string_view kBuildRunningHere =
    "Es wird gerade eine Firmware in diesem Ordner erstellt. Bitte warten Sie, bis sie fertig ist.";

// A package folder that a user named, as given, or in full when it is no
// package.
inline constexpr std::string_view kNoFolder = "Der Ordner \"{folder}\" existiert nicht.";
inline constexpr std::string_view kNoScriptIn =
    "Im Ordner \"{folder}\" liegt weder {script} noch {shell_script}: er ist kein Firmwarepaket.";

// {folder} is the package folder, with its separator.
inline constexpr std::string_view kSuccess =
    "Ihre Firmware wurde erstellt und ist nun im Ordner \"{folder}{output}\" verfügbar.";
inline constexpr std::string_view kMissingScript =
    "Die Datei \"{script}\" konnte nicht gefunden werden. Bitte laden Sie die Firmware neu von "
    "{address} herunter.";

// The refusals of a serial. {code} is the character's code in two hex
// digits; {character} the character as typed, {becomes} what Windows may
// make of it.
inline constexpr std::string_view kControlCharacterRefusal =
    "Die Seriennummer darf kein Steuerzeichen enthalten (Zeichencode 0x{code}).";
inline constexpr std::string_view kCharacterRefusal =
    "Die Seriennummer darf das Zeichen '{character}' nicht enthalten {refused}.";
inline constexpr std::string_view kLookAlikeRefusal =
    "Die Seriennummer darf das Zeichen '{character}' nicht enthalten, Windows kann es in "
    "'{becomes}' verwandeln {refused}.";
// For a serial that is not UTF-8 (a command line in another encoding).
inline constexpr std::string_view kSerialNotUtf8 =
    "Die Seriennummer ist kein gültiger UTF-8-Text. Es wurde nichts geschrieben oder gestartet.";

// The refusals of a package folder; {most} is the most characters a folder
// of a script may have.
inline constexpr std::string_view kFolderRefusal =
    "Der Ordner \"{folder}\" enthält das Zeichen '{character}', das die Eingabeaufforderung "
    "beim Start von \"{script}\" verändern würde. Bitte legen Sie das Firmwarepaket in einen "
    "Ordner ohne dieses Zeichen.";
inline constexpr std::string_view kFolderTooLong =
    "Der Pfad des Ordners \"{folder}\" ist zu lang, um darin ein Skript zu starten (höchstens "
    "{most} Zeichen). Bitte legen Sie das Firmwarepaket in einen Ordner mit kürzerem Pfad.";

// A failed build: {how} is one of the three ends below, with the status
// or the signal as {status}; the last lines of the output follow, after
// kOutputHeading.
inline constexpr std::string_view kBuildFailed =
    "Die Firmware konnte nicht erstellt werden: \"{script}\" {how}";
inline constexpr std::string_view kEndedWithStatus = "endete mit dem Status {status}.";
inline constexpr std::string_view kEndedBySignal = "wurde abgebrochen (Signal {status}).";
// The user broke the build off (Ctrl+C, Ctrl+Break, the console closed),
// and the script then ended with a status of its own, whatever it was.
inline constexpr std::string_view kBrokenOff = "wurde abgebrochen (Status {status}).";
// Said after {how} when the failed script left a firmware with the serial;
// {firmware} is its path relative to the package folder.
inline constexpr std::string_view kFirmwareLeftBehind =
    "Im Ordner \"{output}\" liegt aber eine neue Firmware mit der Seriennummer {serial}: "
    "\"{folder}{firmware}\". Die Seriennummer gilt daher als vergeben.";
inline constexpr std::string_view kOutputHeading = "Die letzten Zeilen seiner Ausgabe:";

// For a package whose only script is a Windows batch file, where batch
// files do not run.
inline constexpr std::string_view kBatchFileOnly =
    "Die Datei \"{script}\" in diesem Paket ist eine Windows-Batchdatei und kann unter Linux "
    "nicht ausgeführt werden. Unter Linux braucht das Paket daneben ein Shell-Skript "
    "\"{shell_script}\", das die Seriennummer als erstes Argument ($1) erhält und die Firmware "
    "in den Ordner \"{output}\" schreibt. Es wurde nichts geschrieben oder gestartet.";

// The fifth field of the ledger: what the line records of a build.
inline constexpr std::string_view kResultStarted = "gestartet";
inline constexpr std::string_view kResultBuilt = "erstellt";
inline constexpr std::string_view kResultNoFirmware = "ohne Firmware";
inline constexpr std::string_view kResultFailed = "fehlgeschlagen";
inline constexpr std::string_view kResultFoundOnBus = "am Bus gefunden";
inline constexpr std::string_view kResultConfirmed = "am Bus bestätigt";
// The script failed, but output/ holds a new firmware with the serial: it
// may be on a board already, so the serial counts as used.
inline constexpr std::string_view kResultFailedWithFirmware = "fehlgeschlagen, Firmware vorhanden";
// A ledger line that cannot be read: {problem} is one of the kLedger…
// problems below.
inline constexpr std::string_view kLedgerBroken =
    "Die Liste der Seriennummern \"{path}\" ist in Zeile {line}: {problem}. Bitte berichtigen "
    "Sie die Datei; es wurde nichts geschrieben oder gestartet.";
inline constexpr std::string_view kLedgerNoHeading =
    "damit beginnt keine Liste (erwartet: {heading})";
inline constexpr std::string_view kLedgerFieldCount = "sie hat nicht vier oder fünf Felder";
inline constexpr std::string_view kLedgerOpenQuote = "ein Anführungszeichen wird nicht geschlossen";
inline constexpr std::string_view kLedgerUnknownResult =
    "ihr Ergebnis ist nicht \"gestartet\", \"erstellt\", \"ohne Firmware\", "
    "\"fehlgeschlagen\", \"fehlgeschlagen, Firmware vorhanden\", \"am Bus gefunden\" oder "
    "\"am Bus bestätigt\"";
inline constexpr std::string_view kLedgerNotUtf8 =
    "sie ist nicht in UTF-8 gespeichert (in einer Tabellenkalkulation: Speichern unter "
    "\"CSV UTF-8\")";
// A NUL byte, which a spreadsheet cuts a field at and no serial holds.
inline constexpr std::string_view kLedgerNul = "sie enthält ein Nullzeichen (NUL)";
inline constexpr std::string_view kLedgerNoSerial = "sie nennt keine Seriennummer";

// A serial the ledger holds ({date} as GermanDate writes it), one whose
// build's end was never recorded, and one that an interface plugged in now
// has ({location}); then kReuseQuestion in the window or kReuseRefused on
// the command line.
inline constexpr std::string_view kSerialUsed =
    "Die Seriennummer \"{serial}\" wurde am {date} schon für eine Firmware vergeben. "
    "{indistinguishable}";
inline constexpr std::string_view kSerialStarted =
    "Die Seriennummer \"{serial}\" wurde am {date} für eine Firmware verwendet; ob sie erstellt "
    "wurde, ist nicht eingetragen (das Programm wurde während der Erstellung beendet). "
    "{indistinguishable}";
inline constexpr std::string_view kSerialPlugged =
    "Die Seriennummer \"{serial}\" hat schon ein Interface, das gerade am USB-Bus angeschlossen "
    "ist ({location}). {indistinguishable}";
inline constexpr std::string_view kReuseQuestion =
    "Möchten Sie trotzdem eine Firmware mit dieser Seriennummer erstellen?";
inline constexpr std::string_view kReuseRefused =
    "Es wurde nichts geschrieben oder gestartet (mit --reuse wird sie trotzdem verwendet).";

// The ledger could not take the serial: after the build, before the script
// starts, and when it is checked to take a line. {cause} is the system's
// text.
inline constexpr std::string_view kNotRecorded =
    "Die Firmware wurde erstellt, aber die Seriennummer \"{serial}\" konnte nicht in die Liste "
    "der Seriennummern eingetragen werden: {cause}. Bitte tragen Sie sie von Hand ein, damit sie "
    "nicht noch einmal vergeben wird.";
inline constexpr std::string_view kNotRecordedAhead =
    "Die Seriennummer \"{serial}\" konnte nicht in die Liste der Seriennummern eingetragen "
    "werden: {cause}. Die Firmware wurde nicht erstellt; das Skript wurde nicht gestartet.";
// The ledger open in a spreadsheet, as the cause in kLedgerNotWritable:
// {owner} is kLedgerOwner where the owner file names the user, else empty;
// {lock} the owner file's path.
inline constexpr std::string_view kLedgerOpenElsewhere =
    "sie ist gerade in einer Tabellenkalkulation geöffnet{owner}; bitte schließen Sie sie dort "
    "zuerst, denn beim Speichern gingen alle inzwischen eingetragenen Zeilen verloren (ist sie "
    "nirgends mehr geöffnet, löschen Sie bitte \"{lock}\")";
inline constexpr std::string_view kLedgerOwner = " (von {user})";
inline constexpr std::string_view kLedgerOwnerOnHost = " (von {user} auf {host})";
inline constexpr std::string_view kLedgerNotWritable =
    "Die Liste der Seriennummern kann nicht ergänzt werden: {cause}. Es wurde nichts geschrieben "
    "oder gestartet.";
// An interface's serial found on the bus that the ledger could not take.
inline constexpr std::string_view kFoundNotRecorded =
    "Die Seriennummer \"{serial}\" konnte nicht in die Liste der Seriennummern eingetragen "
    "werden: {cause}.";

// The script ({script} here is the one that ran) reported success, yet
// output/ holds no new firmware with the serial; {skipped} is empty, or
// kTooLarge and kUnreadableHex with their files.
inline constexpr std::string_view kNotVerified =
    "\"{script}\" hat Erfolg gemeldet, aber der Ordner \"{folder}{output}\" enthält keine neue "
    "Firmware mit der Seriennummer \"{serial}\". Bitte prüfen Sie die Ausgabe des Skripts. Die "
    "Seriennummer wurde in die Liste der Seriennummern eingetragen, da sie schon auf einem Gerät "
    "sein kann.{skipped}";
// {files}: "<path>", "<path>" for files too large to be a firmware of this
// device; <path>: <reason>; <path>: <reason> for unreadable Intel HEX files.
inline constexpr std::string_view kTooLarge = " Nicht geprüft, da größer als 4 MiB: {files}.";
inline constexpr std::string_view kUnreadableHex = " Als Intel-HEX nicht lesbar: {files}.";

// The identity of the package's interfaces in its configuration header:
// {name} is the definition, {problem} one of the kIdentity… problems.
inline constexpr std::string_view kIdentityUnreadable =
    "In \"{path}\" ist Zeile {line} nicht lesbar: {name} {problem}.";
inline constexpr std::string_view kIdentityNotTwoBytes = "ist nicht zwei Bytes wie 0xC0, 0x16";
inline constexpr std::string_view kIdentityNotCharacters =
    "ist keine Liste von Zeichen wie 'A', 'b' oder Zahlen wie 0x00E4";
inline constexpr std::string_view kIdentityTwice = "ist mehr als einmal definiert";
inline constexpr std::string_view kIdentityMissing =
    "In \"{path}\" fehlt {name}, woran die Interfaces dieses Pakets am USB-Bus zu erkennen sind.";
// Names the template in errors, where the package has no header yet.
inline constexpr std::string_view kTemplateName = "usbconfig.h (Vorlage des Programms)";

}  // namespace firmware
