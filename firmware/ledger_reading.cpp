// The reading of a package's ledger as a spreadsheet reads it: one
// streaming pass over its bytes, each line split eight bytes at a time,
// each entry judged for the serials asked about (the line that makes a
// serial used is kept, nothing else).
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/firmware_texts.h"
#include "firmware/ledger.h"
#include "platform/platform.h"
#include "serial/case_fold.h"
#include "serial/utf16.h"

// The scan runs over every byte of a ledger of perhaps a million lines: its
// byte loops are made for speed where GCC makes the rest of a program small
// (the Windows program is built with -Os).
#if defined(__GNUC__) && !defined(__clang__)
#define FT_FOR_SPEED [[gnu::optimize("O2")]]
#else
#define FT_FOR_SPEED
#endif

namespace firmware {

namespace {

[[noreturn]] void Broken(const std::string& path, std::size_t line, std::string_view what) {
  throw LedgerError(Message(
      kLedgerBroken, {{"path", path}, {"line", std::to_string(line)}, {"problem", Message(what)}}));
}

std::optional<LedgerResult> ResultOf(std::string_view word) {
  // The words differ in length: one comparison a line.
  for (LedgerResult result :
       {LedgerResult::Started, LedgerResult::Built, LedgerResult::NoFirmware, LedgerResult::Failed,
        LedgerResult::FoundOnBus, LedgerResult::FailedWithFirmware}) {
    const std::string_view known = ResultWord(result);
    if (word.size() == known.size()) return word == known ? std::optional(result) : std::nullopt;
  }
  return std::nullopt;
}

// The first `wanted` byte from `from` on, eight bytes at a time (the C
// libraries of some systems search byte by byte, and this runs over the
// whole ledger); npos for none.
FT_FOR_SPEED std::size_t Find(std::string_view text, char wanted, std::size_t from = 0) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const std::uint64_t pattern = kOnes * static_cast<unsigned char>(wanted);
  std::size_t at = from;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    const std::uint64_t x = word ^ pattern;
    if (((x - kOnes) & ~x & kHighs) != 0) break;  // a zero byte: the wanted one
  }
  for (; at < text.size(); ++at)
    if (text[at] == wanted) return at;
  return std::string_view::npos;
}

// Eight bytes at a time: most of a ledger is ASCII, and this runs over all
// of it.
bool IsAscii(std::string_view text) {
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    if ((word & 0x8080808080808080ULL) != 0) return false;
  }
  for (; at < text.size(); ++at)
    if (static_cast<unsigned char>(text[at]) >= 0x80) return false;
  return true;
}

// The most fields a record's fast reading keeps; more are an error anyway.
constexpr std::size_t kMostFields = 6;

// Splits a line without quotes at its ";" in one pass of eight bytes at a
// time: false at once when it holds a quote (the careful reading takes it
// then). `count` is the number of fields, of which the first kMostFields
// are in `fields`; `ascii` tells whether every byte is ASCII, `nul` whether
// one is a NUL.
FT_FOR_SPEED bool SplitPlain(std::string_view line, std::string_view* fields, std::size_t& count,
                             bool& ascii, bool& nul) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  constexpr std::uint64_t kSemicolons = kOnes * ';';
  constexpr std::uint64_t kQuotes = kOnes * '"';
  const char* bytes = line.data();
  const std::size_t size = line.size();
  std::size_t start = 0;
  count = 0;
  std::uint64_t high = 0;
  std::uint64_t zeros = 0;
  auto field = [&](std::size_t end) {
    if (count < kMostFields) fields[count] = std::string_view(bytes + start, end - start);
    ++count;
    start = end + 1;
  };
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    high |= word;
    zeros |= (word - kOnes) & ~word & kHighs;
    const std::uint64_t quotes = word ^ kQuotes;
    if (((quotes - kOnes) & ~quotes & kHighs) != 0) return false;
    const std::uint64_t semicolons = word ^ kSemicolons;
    if (((semicolons - kOnes) & ~semicolons & kHighs) != 0) {
      for (std::size_t k = at; k < at + 8; ++k)
        if (bytes[k] == ';') field(k);
    }
  }
  for (; at < size; ++at) {
    const char c = bytes[at];
    if (c == '"') return false;
    if (c == ';') field(at);
    if (c == '\0') zeros = 1;
    high |= static_cast<unsigned char>(c);
  }
  field(size);
  ascii = (high & kHighs) == 0;
  nul = zeros != 0;
  return true;
}

}  // namespace

// Reads a ledger's bytes piece by piece as a spreadsheet reads them (RFC
// 4180 with ";"): a quoted field may hold ";", quotes doubled, and line
// breaks; CR LF, LF and a lone CR at the very end end a record. It keeps
// only the line being read; each entry that `sink` wants (Wants(serial))
// goes to it (Take(entry)).
template <typename Sink>
class LedgerScan {
 public:
  LedgerScan(std::string path, Sink& sink) : path_(std::move(path)), sink_(sink) {}

  void Feed(std::string_view piece) {
    if (first_) {
      first_ = false;
      if (piece.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        piece.remove_prefix(kByteOrderMark.size());
        markSeen_ = true;
      }
    }
    if (piece.empty()) return;
    any_ = true;
    last_ = piece.back();
    while (!piece.empty()) {
      const std::size_t end = Find(piece, '\n');
      if (end == std::string_view::npos) {
        carry_.append(piece);
        return;
      }
      if (carry_.empty()) {
        Line(piece.substr(0, end), true);
      } else {
        carry_.append(piece.substr(0, end));
        Line(carry_, true);
        carry_.clear();
      }
      piece.remove_prefix(end + 1);
    }
  }

  // The end of the bytes; what the file's end means for the next line.
  Ledger::Tail Finish() {
    if (!carry_.empty()) Line(carry_, false);
    carry_.clear();
    if (quoted_) Broken(path_, recordLine_, kLedgerOpenQuote);
    if (!fields_.empty()) EndRecord();
    if (!any_) return markSeen_ ? Ledger::Tail::NeedsHeading : Ledger::Tail::New;
    return last_ == '\n'   ? Ledger::Tail::Complete
           : last_ == '\r' ? Ledger::Tail::EndsInCarriageReturn
                           : Ledger::Tail::EndsWithoutLineEnd;
  }

 private:
  // One physical line, without its LF (`ended` false for the last one
  // when the file does not end in LF).
  void Line(std::string_view line, bool ended) {
    ++lineNumber_;
    if (!quoted_ && fields_.empty()) {
      // The common line: no quotes, one record.
      std::string_view plain = line;
      if (!plain.empty() && plain.back() == '\r') plain.remove_suffix(1);
      std::string_view fields[kMostFields];
      std::size_t count = 0;
      bool ascii = true;
      bool nul = false;
      if (SplitPlain(plain, fields, count, ascii, nul)) {
        if (nul) Broken(path_, lineNumber_, kLedgerNul);
        if (!ascii && serial::FirstInvalidUtf8(line) != std::string_view::npos)
          Broken(path_, lineNumber_, kLedgerNotUtf8);
        Record(fields, count, lineNumber_);
        return;
      }
    }
    if (!IsAscii(line) && serial::FirstInvalidUtf8(line) != std::string_view::npos)
      Broken(path_, lineNumber_, kLedgerNotUtf8);
    if (line.find('\0') != std::string_view::npos) Broken(path_, lineNumber_, kLedgerNul);
    if (fields_.empty()) {
      fields_.assign(1, std::string());
      recordLine_ = lineNumber_;
      fieldStart_ = true;
    }
    for (std::size_t at = 0; at < line.size();) {
      const char c = line[at++];
      if (quoted_) {
        if (c != '"') {
          fields_.back() += c;
        } else if (at < line.size() && line[at] == '"') {
          fields_.back() += '"';
          ++at;
        } else {
          quoted_ = false;
        }
      } else if (c == '"' && fieldStart_) {
        quoted_ = true;
      } else if (c == ';') {
        fields_.emplace_back();
        fieldStart_ = true;
        continue;
      } else if (c == '\r' && at == line.size()) {
        // The CR of a line end, or a lone one that ends the file.
      } else {
        fields_.back() += c;
      }
      fieldStart_ = false;
    }
    if (quoted_) {
      if (ended) fields_.back() += '\n';  // a line break inside quotes
      return;
    }
    if (ended) EndRecord();
  }

  void EndRecord() {
    views_.assign(fields_.begin(), fields_.end());
    Record(views_.data(), views_.size(), recordLine_);
    fields_.clear();
  }

  // A record's fields: the first min(count, kMostFields) of them.
  void Record(const std::string_view* fields, std::size_t count, std::size_t number) {
    if (!headingSeen_) {
      headingSeen_ = true;
      if (!SameFields(fields, count, Heading()) && !SameFields(fields, count, OldHeading()))
        Broken(path_, number, kLedgerNoHeading);
      return;
    }
    if (count == 1 && fields[0].empty()) return;
    if (count != 4 && count != 5) Broken(path_, number, kLedgerFieldCount);
    LedgerResult result = LedgerResult::Built;
    if (count == 5) {
      const auto known = ResultOf(fields[4]);
      if (!known) Broken(path_, number, kLedgerUnknownResult);
      result = *known;
    }
    std::string_view serial = fields[0];
    if (!serial.empty() && serial.front() == '\'') serial.remove_prefix(1);
    if (serial.empty()) Broken(path_, number, kLedgerNoSerial);
    if (!sink_.Wants(serial)) return;
    sink_.Take({std::string(serial), std::string(fields[1]), std::string(fields[2]),
                std::string(fields[3]), result});
  }

  static bool SameFields(const std::string_view* fields, std::size_t count,
                         const std::vector<std::string>& names) {
    return count <= kMostFields && std::equal(fields, fields + count, names.begin(), names.end());
  }
  static std::vector<std::string> Split(std::string_view heading) {
    std::vector<std::string> names;
    for (;;) {
      const std::size_t semicolon = heading.find(';');
      names.emplace_back(heading.substr(0, semicolon));
      if (semicolon == std::string_view::npos) return names;
      heading.remove_prefix(semicolon + 1);
    }
  }
  static const std::vector<std::string>& Heading() {
    static const std::vector<std::string> names = Split(kLedgerHeading);
    return names;
  }
  static const std::vector<std::string>& OldHeading() {
    static const std::vector<std::string> names = Split(kLedgerOldHeading);
    return names;
  }

  std::string path_;
  Sink& sink_;
  bool first_ = true;
  bool markSeen_ = false;
  bool any_ = false;
  char last_ = 0;
  std::string carry_;  // a line that goes on in the next piece
  std::size_t lineNumber_ = 0;
  bool headingSeen_ = false;
  // A record with quotes, read field by field, perhaps over several lines.
  std::vector<std::string> fields_;
  std::vector<std::string_view> views_;
  std::size_t recordLine_ = 0;
  bool quoted_ = false;
  bool fieldStart_ = true;
};

namespace {

// Judges one serial over the entries that name it, in their order.
class SerialUsage {
 public:
  explicit SerialUsage(std::string_view serial) : wanted_(serial::FoldedCase(serial)) {}
  // Whether a ledger's serial is the wanted one without regard to case.
  bool Wants(std::string_view serial) const { return serial::IsFolded(serial, wanted_); }
  void Take(LedgerEntry&& entry) {
    switch (entry.result) {
      case LedgerResult::Started:
        if (open_) used_ = std::move(open_);  // a build before it never ended
        open_ = std::move(entry);
        break;
      case LedgerResult::Failed:
        open_.reset();
        break;
      case LedgerResult::Built:
      case LedgerResult::NoFirmware:
      case LedgerResult::FailedWithFirmware:
      case LedgerResult::FoundOnBus:
        used_ = std::move(entry);
        open_.reset();
        break;
    }
  }
  std::optional<LedgerEntry> Used() { return open_ ? std::move(open_) : std::move(used_); }

 private:
  std::u16string wanted_;
  std::optional<LedgerEntry> used_;
  // The start of this serial's last build whose end is not recorded yet.
  std::optional<LedgerEntry> open_;
};

// Judges several serials in the one pass.
class SerialUsages {
 public:
  explicit SerialUsages(const std::vector<std::string>& serials) {
    judges_.reserve(serials.size());
    for (const std::string& serial : serials) judges_.emplace_back(serial);
  }
  bool Wants(std::string_view serial) const {
    return std::any_of(judges_.begin(), judges_.end(),
                       [serial](const SerialUsage& judge) { return judge.Wants(serial); });
  }
  void Take(LedgerEntry&& entry) {
    for (SerialUsage& judge : judges_) {
      if (judge.Wants(entry.serial)) judge.Take(LedgerEntry(entry));
    }
  }
  std::vector<std::optional<LedgerEntry>> Used() {
    std::vector<std::optional<LedgerEntry>> used;
    used.reserve(judges_.size());
    for (SerialUsage& judge : judges_) used.push_back(judge.Used());
    return used;
  }

 private:
  std::vector<SerialUsage> judges_;
};

// Every entry, in their order.
struct AllEntries {
  bool Wants(std::string_view /*serial*/) const { return true; }
  void Take(LedgerEntry&& entry) { entries.push_back(std::move(entry)); }
  std::vector<LedgerEntry> entries;
};

// Runs a scan for the sink over the ledger at `path`, read from the file or,
// where given, from `text`; what the ledger's end means for the next line.
template <typename Sink>
auto Scan(const std::string& path, Sink& sink, const std::string_view* text = nullptr) {
  LedgerScan<Sink> scan(path, sink);
  if (text != nullptr) {
    scan.Feed(*text);
  } else {
    auto feed = [](void* to, std::string_view piece) {
      static_cast<LedgerScan<Sink>*>(to)->Feed(piece);
    };
    try {
      platform::ReadFileInPieces(path, feed, &scan);
    } catch (const platform::Error& error) {
      throw LedgerError(error.what());
    }
  }
  return scan.Finish();
}

}  // namespace

Ledger Ledger::Read(const std::string& packageFolder, std::string_view serial) {
  return Read(packageFolder, std::vector<std::string>{std::string(serial)});
}

Ledger Ledger::Read(const std::string& packageFolder, const std::vector<std::string>& serials) {
  Ledger ledger;
  ledger.path_ = LedgerPath(packageFolder);
  SerialUsages judges(serials);
  ledger.tail_ = Scan(ledger.path_, judges);
  ledger.used_ = judges.Used();
  return ledger;
}

Ledger Ledger::Parse(std::string_view text, std::string path, std::string_view serial) {
  Ledger ledger;
  ledger.path_ = std::move(path);
  // One sink type for every judgement keeps one scanner in the program.
  SerialUsages judges({std::string(serial)});
  ledger.tail_ = Scan(ledger.path_, judges, &text);
  ledger.used_ = judges.Used();
  return ledger;
}

std::vector<LedgerEntry> ReadLedgerEntries(const std::string& packageFolder) {
  AllEntries all;
  Scan(LedgerPath(packageFolder), all);
  return std::move(all.entries);
}

std::vector<LedgerEntry> ParseLedgerEntries(std::string_view text, const std::string& path) {
  AllEntries all;
  Scan(path, all, &text);
  return std::move(all.entries);
}

}  // namespace firmware
