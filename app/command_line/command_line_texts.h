// Every German text of the command line. Named places are filled by Text:
// {program} with the program's name, {types} with the serial types' names
// and what they hold, {type_names} with their names alone, {lock} with the
// package's lock file, and the package's names as firmware::Message fills
// them ({script}, {shell_script}, {ledger}, ...). A change of wording
// belongs here.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "message/message.h"
#include "version.h"

namespace commandline {

// `text` with its named places filled: those of `fields`, then the names
// above.
std::string Text(std::string_view text, std::initializer_list<message::Field> fields = {});

// The usage's head. The options and the exit statuses follow it, each made
// from its table.
inline constexpr std::string_view kUsageHead =
    "Aufruf: {program} [--package ORDNER] [--key-value] [--reuse]\n"
    "            [--wait-for-board SEKUNDEN] --serial SERIENNUMMER | --random TYP\n"
    "        {program} [--package ORDNER] [--key-value] [--watch]\n"
    "            --bus | --record-bus\n"
    "        {program} [--package ORDNER]\n"
    "        {program} --help | /? | --version\n"
    "\n"
    "Erstellt die Firmware eines Firmwarepakets mit einer Seriennummer von 16\n"
    "Zeichen, ohne Fenster. Ohne --serial und --random öffnet sich das Fenster.\n"
    "Das Skript des Pakets ist {script}, unter Linux {shell_script}\n"
    "(oder {script}, wenn es ein Shell-Skript ist).\n";
inline constexpr std::string_view kUsageOutput =
    "Ausgabe: die Seriennummer, dann die Ausgabe des Skripts, dann die Meldung (bei\n"
    "Erfolg auf der Standardausgabe, sonst auf der Standardfehlerausgabe, jede Zeile\n"
    "nach \"{program}: \").\n";
inline constexpr std::string_view kUsageStatuses = "Rückgabewerte:\n";
inline constexpr std::string_view kUsageBusWell =
    "Bei --bus bedeutet 0: alle angeschlossenen Interfaces haben eine eigene\n"
    "Seriennummer, die {ledger} nennt (auch wenn keines angeschlossen ist).\n";

// What each option's line in the usage says; the usage wraps it.
inline constexpr std::string_view kSerialHelp = "die Seriennummer (16 Zeichen)";
inline constexpr std::string_view kRandomHelp =
    "eine neue zufällige Seriennummer dieses Typs: {types}; sie wird zuerst ausgegeben";
inline constexpr std::string_view kPackageHelp =
    "das Firmwarepaket in ORDNER statt im Ordner des Programms";
inline constexpr std::string_view kReuseHelp =
    "auch eine Seriennummer, die {ledger} schon nennt "
    "oder ein angeschlossenes Interface schon hat";
inline constexpr std::string_view kKeyValueHelp =
    "gibt auf der Standardausgabe nur Zeilen Schlüssel=Wert aus (bei einem Build serial=, "
    "firmware=, sha256=, location= und status=; zum Bus siehe das Handbuch); alles "
    "andere geht auf die Standardfehlerausgabe";
inline constexpr std::string_view kWaitForBoardHelp =
    "wartet nach dem Build bis zu SEKUNDEN darauf, dass das Interface mit der Seriennummer "
    "angeschlossen wird, und trägt es in {ledger} als am Bus bestätigt ein";
inline constexpr std::string_view kBusHelp =
    "listet die angeschlossenen Interfaces dieses Pakets mit ihren "
    "Seriennummern und meldet doppelte und solche, die "
    "{ledger} nicht nennt";
inline constexpr std::string_view kRecordBusHelp =
    "ebenso, und trägt jedes Interface in {ledger} ein: fehlende als am Bus gefunden, "
    "die übrigen als am Bus bestätigt";
inline constexpr std::string_view kWatchHelp =
    "mit --bus oder --record-bus: beobachtet den Bus bis Strg+C, eine Zeile je "
    "angeschlossenem und abgezogenem Interface";
inline constexpr std::string_view kHelpHelp = "zeigt diese Hilfe";
inline constexpr std::string_view kVersionHelp = "zeigt den Namen und die Version";
inline constexpr std::string_view kEndHelp = "beendet die Optionen";

// What each exit status means, in the usage.
inline constexpr std::string_view kBuiltHelp = "die Firmware wurde erstellt";
inline constexpr std::string_view kStartFailureHelp = "das Programm konnte nicht starten";
inline constexpr std::string_view kUsageHelp = "falscher Aufruf";
inline constexpr std::string_view kSerialRefusedHelp =
    "die Seriennummer wurde abgelehnt (Länge oder Zeichen)";
inline constexpr std::string_view kScriptMissingHelp = "das Skript fehlt im Paket";
inline constexpr std::string_view kPackageBusyHelp =
    "im Paket wird gerade eine andere Firmware erstellt";
inline constexpr std::string_view kHeaderNotWrittenHelp =
    "usbdrv/usbconfig.h konnte nicht geschrieben werden";
inline constexpr std::string_view kScriptNotStartedHelp =
    "das Skript konnte nicht gestartet werden";
inline constexpr std::string_view kBuildFailedHelp =
    "das Skript ist fehlgeschlagen (sein eigener Status steht in der Meldung)";
inline constexpr std::string_view kSerialUsedHelp =
    "die Seriennummer wurde schon vergeben (siehe {ledger}; --reuse)";
inline constexpr std::string_view kNotVerifiedHelp =
    "das Skript meldete Erfolg, aber {output} enthält keine neue Firmware mit ihr";
inline constexpr std::string_view kNotRecordedHelp =
    "die Seriennummer konnte nicht in {ledger} eingetragen werden";
inline constexpr std::string_view kLedgerBrokenHelp =
    "{ledger} kann nicht gelesen werden oder hat eine beschädigte Zeile";
inline constexpr std::string_view kScriptNotRunnableHelp =
    "{script} ist eine Windows-Batchdatei, und {shell_script} fehlt (Linux)";
inline constexpr std::string_view kNotLockedHelp =
    "die Sperrdatei {lock} kann nicht angelegt oder geöffnet werden";
inline constexpr std::string_view kOutputLostHelp =
    "die Firmware wurde erstellt (oder --help, --version, --bus angezeigt), die Ausgabe "
    "aber nicht vollständig geschrieben";
inline constexpr std::string_view kBusSharedHelp =
    "--bus: angeschlossene Interfaces teilen sich eine Seriennummer";
inline constexpr std::string_view kBusUnknownHelp =
    "--bus: eine Seriennummer am Bus fehlt in {ledger}";
inline constexpr std::string_view kBusUnreadableHelp =
    "--bus: der Bus, usbdrv/usbconfig.h oder die Seriennummer eines Interfaces "
    "kann nicht gelesen werden";
inline constexpr std::string_view kBoardNotSeenHelp =
    "--wait-for-board: die Firmware wurde erstellt, aber kein Interface mit ihrer "
    "Seriennummer wurde in der Zeit angeschlossen";

inline constexpr std::string_view kProgramName = FT_PROGRAM_NAME;

// The keys of the stable output form (--key-value), an interface as the
// exit statuses are: a key, once given, keeps its name and meaning.
inline constexpr std::string_view kKeySerial = "serial";
inline constexpr std::string_view kKeyFirmware = "firmware";
inline constexpr std::string_view kKeySha256 = "sha256";
inline constexpr std::string_view kKeyStatus = "status";
inline constexpr std::string_view kKeyLocation = "location";
// The look at the bus: the package's identity first, then one block per
// interface (or per plug and unplug when watching), each beginning with
// event=, then status=.
inline constexpr std::string_view kKeyDevice = "device";
inline constexpr std::string_view kKeyVendor = "vendor";
inline constexpr std::string_view kKeyIds = "ids";
inline constexpr std::string_view kKeyEvent = "event";
inline constexpr std::string_view kKeySerialProblem = "serial_problem";
inline constexpr std::string_view kKeyBcdDevice = "bcd_device";
inline constexpr std::string_view kKeyDeviceNumber = "device_number";
inline constexpr std::string_view kKeyVerdict = "verdict";
inline constexpr std::string_view kKeyRecorded = "recorded";
inline constexpr std::string_view kKeySeenBefore = "seen_before";
// The values of event=, verdict= and recorded=.
inline constexpr std::string_view kEventPresent = "present";
inline constexpr std::string_view kEventPlugged = "plugged";
inline constexpr std::string_view kEventUnplugged = "unplugged";
inline constexpr std::string_view kVerdictKnown = "known";
inline constexpr std::string_view kVerdictUnknown = "unknown";
inline constexpr std::string_view kVerdictShared = "shared";
inline constexpr std::string_view kVerdictUnreadable = "unreadable";
inline constexpr std::string_view kRecordedFound = "found";
inline constexpr std::string_view kRecordedConfirmed = "confirmed";

// Each followed by the hint kSeeHelp; {name} is the option or argument as
// given.
inline constexpr std::string_view kUnknownOption = "Unbekannte Option \"{name}\".";
inline constexpr std::string_view kTakesNoValue = "Die Option \"{name}\" nimmt keinen Wert.";
inline constexpr std::string_view kMissingValue = "Der Option \"{name}\" fehlt ihr Wert.";
inline constexpr std::string_view kEmptyFolder =
    "Die Option \"{name}\" braucht einen Ordner; ein leerer Name nennt keinen.";
inline constexpr std::string_view kTwoSerials =
    "Bitte nur eine Seriennummer angeben: --serial oder --random, jeweils einmal.";
inline constexpr std::string_view kTwoPackages = "Bitte nur ein Paket angeben (--package).";
inline constexpr std::string_view kUnknownType =
    "Unbekannter Typ \"{name}\" (möglich: {type_names}).";
inline constexpr std::string_view kReuseWithoutSerial =
    "Die Option \"--reuse\" gilt nur zusammen mit \"--serial\".";
inline constexpr std::string_view kBusWithBuild =
    "Die Optionen \"--bus\" und \"--record-bus\" gelten nicht zusammen mit \"--serial\", "
    "\"--random\", \"--reuse\" oder \"--wait-for-board\".";
inline constexpr std::string_view kWatchWithoutBus =
    "Die Option \"--watch\" gilt nur zusammen mit \"--bus\" oder \"--record-bus\".";
inline constexpr std::string_view kWaitWithoutBuild =
    "Die Option \"--wait-for-board\" gilt nur zusammen mit \"--serial\" oder \"--random\".";
inline constexpr std::string_view kBadSeconds =
    "Die Option \"{name}\" braucht eine Zahl von Sekunden von 1 bis 86400, nicht \"{value}\".";
inline constexpr std::string_view kUnexpectedArgument =
    "Unerwartetes Argument \"{name}\" nach \"--\": das Programm nimmt nur Optionen.";
inline constexpr std::string_view kKeyValueWithoutCommand =
    "Die Option \"--key-value\" gilt nur zusammen mit \"--serial\", \"--random\", \"--bus\" "
    "oder \"--record-bus\".";
inline constexpr std::string_view kSeeHelp = "Mehr mit --help.";
inline constexpr std::string_view kScriptLookedFor =
    "Gesucht wurde im Paket \"{folder}\": ohne --package im Ordner des Programms, oder im "
    "aktuellen Ordner, wenn der des Programms kein Paket ist. Ein Paket woanders nennt "
    "--package ORDNER.";
inline constexpr std::string_view kNoStandardOutput =
    "Schreibfehler: die Standardausgabe ist geschlossen oder nimmt nichts mehr an.";

// The listing of the bus: the heading ({ids} is VID:PID in hex), then
// each line the serial (or kBusNoSerial), the location and the words that
// apply.
inline constexpr std::string_view kBusHeading = "{device} von {vendor} ({ids}) am USB-Bus:";
inline constexpr std::string_view kBusNoSerial = "-";
inline constexpr std::string_view kBusWordKnown = "in der Liste";
inline constexpr std::string_view kBusWordUnknown = "nicht in der Liste";
inline constexpr std::string_view kBusWordRecorded = "jetzt eingetragen";
inline constexpr std::string_view kBusWordShared = "doppelt am Bus";
inline constexpr std::string_view kBusWordConfirmed = "jetzt bestätigt";
// A watch's lines: the start (on standard error), then each plug and unplug
// with the serial, the place and, for a plug, the words; a repeat follows
// its plug's line.
inline constexpr std::string_view kWatchStarted =
    "Der Bus wird beobachtet; Strg+C beendet die Beobachtung.";
inline constexpr std::string_view kWatchPlugged = "angeschlossen";
inline constexpr std::string_view kWatchUnplugged = "abgezogen";
inline constexpr std::string_view kWatchRepeat =
    "{serial} wurde schon am {date} am Bus bestätigt: dieselbe Firmware auf einem zweiten "
    "Board, oder dasselbe Board noch einmal.";
inline constexpr std::string_view kWatchWaitsForBuild =
    "Ein Build hält das Paket; die Interfaces werden danach eingetragen.";
// Waiting for the board after a build.
inline constexpr std::string_view kWaitingForBoard =
    "Bitte flashen Sie die Firmware und schließen Sie das Interface an: es wird bis zu {seconds} "
    "Sekunden auf die Seriennummer {serial} gewartet.";
inline constexpr std::string_view kBoardConfirmed =
    "Das Interface mit der Seriennummer {serial} ist angeschlossen ({location}) und wurde in die "
    "Liste der Seriennummern als am Bus bestätigt eingetragen.";
inline constexpr std::string_view kBoardNotSeenText =
    "In {seconds} Sekunden wurde kein Interface mit der Seriennummer {serial} angeschlossen. Die "
    "Firmware ist erstellt und eingetragen; bestätigen Sie das Interface später mit "
    "\"--record-bus\".";
// The verdicts, one sentence each; {count} is a number of interfaces.
inline constexpr std::string_view kBusNone = "Kein Interface dieses Pakets ist angeschlossen.";
inline constexpr std::string_view kBusAllWell =
    "Alle {count} Interfaces haben eine eigene Seriennummer, die in der Liste der Seriennummern "
    "steht.";
inline constexpr std::string_view kBusOneWell =
    "Das Interface hat eine Seriennummer, die in der Liste der Seriennummern steht.";
inline constexpr std::string_view kBusSharedFound =
    "{count} Interfaces haben dieselbe Seriennummer wie ein anderes angeschlossenes. "
    "{indistinguishable} Bitte geben Sie ihnen neue Seriennummern.";
// For one interface, and for {count} of them.
inline constexpr std::string_view kBusUnreadableOne =
    "Von einem Interface kann die Seriennummer nicht gelesen werden; es wurde nicht geprüft.";
inline constexpr std::string_view kBusUnreadableMany =
    "Von {count} Interfaces können die Seriennummern nicht gelesen werden; sie wurden nicht "
    "geprüft.";
inline constexpr std::string_view kBusUnknownOne =
    "Ein Interface hat eine Seriennummer, die nicht in der Liste der Seriennummern steht (mit "
    "--record-bus wird sie eingetragen).";
inline constexpr std::string_view kBusUnknownMany =
    "{count} Interfaces haben Seriennummern, die nicht in der Liste der Seriennummern stehen (mit "
    "--record-bus werden sie eingetragen).";
inline constexpr std::string_view kBusRecordedOne =
    "Eine Seriennummer wurde in die Liste der Seriennummern eingetragen.";
inline constexpr std::string_view kBusRecordedMany =
    "{count} Seriennummern wurden in die Liste der Seriennummern eingetragen.";

// Shown in a box when the program was started for a package without naming
// one (from the desktop's menu).
inline constexpr std::string_view kPackageNeeded =
    "Das Programm arbeitet auf einem Firmwarepaket: einem Ordner mit \"{script}\" (oder "
    "\"{shell_script}\") und dem Ordner \"usbdrv\". Bitte öffnen Sie den Paketordner mit diesem "
    "Programm, zum Beispiel im Dateimanager über \"Öffnen mit\", oder starten Sie es mit "
    "\"{program} --package ORDNER\" oder aus dem Paketordner heraus.";

}  // namespace commandline
