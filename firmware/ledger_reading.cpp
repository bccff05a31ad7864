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
        LedgerResult::FoundOnBus, LedgerResult::FailedWithFirmware, LedgerResult::Confirmed}) {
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

// Splits a ledger's bytes, fed piece by piece, into records as a
// spreadsheet reads them (RFC 4180 with ";"): a quoted field may hold ";",
// quotes doubled, and line breaks; CR LF, LF and a lone CR at the very end
// end a record. It keeps only the line being read, and hands each record to
// Derived::Record(fields, count, line number). A copy goes on from where
// the original was: Finish on a copy tells what the bytes so far hold,
// while the original can still be fed what is appended later.
template <typename Derived>
class RecordReader {
 public:
  explicit RecordReader(std::string path) : path_(std::move(path)) {}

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

 protected:
  const std::string& Path() const { return path_; }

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
        static_cast<Derived*>(this)->Record(fields, count, lineNumber_);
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
    std::vector<std::string_view> views(fields_.begin(), fields_.end());
    static_cast<Derived*>(this)->Record(views.data(), views.size(), recordLine_);
    fields_.clear();
  }

  std::string path_;
  bool first_ = true;
  bool markSeen_ = false;
  bool any_ = false;
  char last_ = 0;
  std::string carry_;  // a line that goes on in the next piece
  std::size_t lineNumber_ = 0;
  // A record with quotes, read field by field, perhaps over several lines.
  std::vector<std::string> fields_;
  std::size_t recordLine_ = 0;
  bool quoted_ = false;
  bool fieldStart_ = true;
};

// Reads a ledger's records as entries: the heading first, then one entry a
// record; each entry that `sink` wants (Wants(serial)) goes to it
// (Take(entry)).
template <typename Sink>
class LedgerScan : public RecordReader<LedgerScan<Sink>> {
 public:
  LedgerScan(std::string path, Sink& sink)
      : RecordReader<LedgerScan>(std::move(path)), sink_(sink) {}
  // A copy of `other` at the same point that hands its entries to `sink`.
  LedgerScan(const LedgerScan& other, Sink& sink)
      : RecordReader<LedgerScan>(other), sink_(sink), headingSeen_(other.headingSeen_) {}

  // A record's fields: the first min(count, kMostFields) of them.
  void Record(const std::string_view* fields, std::size_t count, std::size_t number) {
    const std::string& path = this->Path();
    if (!headingSeen_) {
      headingSeen_ = true;
      if (!SameFields(fields, count, Heading()) && !SameFields(fields, count, OldHeading()))
        Broken(path, number, kLedgerNoHeading);
      return;
    }
    if (count == 1 && fields[0].empty()) return;
    if (count != 4 && count != 5) Broken(path, number, kLedgerFieldCount);
    LedgerResult result = LedgerResult::Built;
    if (count == 5) {
      const auto known = ResultOf(fields[4]);
      if (!known) Broken(path, number, kLedgerUnknownResult);
      result = *known;
    }
    std::string_view serial = fields[0];
    if (!serial.empty() && serial.front() == '\'') serial.remove_prefix(1);
    if (serial.empty()) Broken(path, number, kLedgerNoSerial);
    if (!sink_.Wants(serial)) return;
    sink_.Take({std::string(serial), std::string(fields[1]), std::string(fields[2]),
                std::string(fields[3]), result});
  }

 private:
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

  Sink& sink_;
  bool headingSeen_ = false;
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
        if (!seen_ && entry.result == LedgerResult::FoundOnBus) seen_ = entry;
        used_ = std::move(entry);
        open_.reset();
        break;
      case LedgerResult::Confirmed:
        // A plug of a serial already counted as used keeps the line that
        // made it so (its build); one the ledger lacked is used from now.
        if (!seen_) seen_ = entry;
        if (!used_ && !open_) used_ = std::move(entry);
        break;
    }
  }
  std::optional<LedgerEntry> Used() { return open_ ? std::move(open_) : std::move(used_); }
  std::optional<LedgerEntry> Seen() { return std::move(seen_); }

 private:
  std::u16string wanted_;
  std::optional<LedgerEntry> used_;
  std::optional<LedgerEntry> seen_;  // the first time on the bus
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
  std::vector<std::optional<LedgerEntry>> Seen() {
    std::vector<std::optional<LedgerEntry>> seen;
    seen.reserve(judges_.size());
    for (SerialUsage& judge : judges_) seen.push_back(judge.Seen());
    return seen;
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

// How far a ledger has been read, so that a later look reads only what
// was appended since: the scan at the end of the bytes read, and the first
// and the last bytes read, which tell whether the file is still the one
// that was read.
struct Ledger::Reading {
  Reading(const std::string& path, const std::vector<std::string>& serials)
      : judges(serials), scan(path, judges) {}
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;

  static constexpr std::size_t kKept = 4096;

  // Feeds the scan the bytes that follow those read.
  void Take(std::string_view piece) {
    scan.Feed(piece);
    read += piece.size();
    if (first.size() < kKept) first.append(piece.substr(0, kKept - first.size()));
    if (piece.size() >= kKept) {
      last.assign(piece.substr(piece.size() - kKept));
    } else {
      last.append(piece);
      if (last.size() > kKept) last.erase(0, last.size() - kKept);
    }
  }

  SerialUsages judges;
  LedgerScan<SerialUsages> scan;
  std::uint64_t read = 0;
  std::string first;
  std::string last;
};

Ledger::Ledger() = default;
Ledger::~Ledger() = default;
Ledger::Ledger(Ledger&&) noexcept = default;
Ledger& Ledger::operator=(Ledger&&) noexcept = default;

Ledger Ledger::Read(const std::string& packageFolder, std::string_view serial) {
  return Read(packageFolder, std::vector<std::string>{std::string(serial)});
}

Ledger Ledger::Read(const std::string& packageFolder, const std::vector<std::string>& serials) {
  Ledger ledger;
  ledger.path_ = LedgerPath(packageFolder);
  ledger.serials_ = serials;
  ledger.ReadWhole();
  return ledger;
}

void Ledger::ReadWhole() {
  reading_ = std::make_unique<Reading>(path_, serials_);
  auto take = [](void* to, std::string_view piece) { static_cast<Reading*>(to)->Take(piece); };
  try {
    platform::ReadFileInPieces(path_, take, reading_.get());
  } catch (const platform::Error& error) {
    throw LedgerError(error.what());
  }
  Judge();
}

void Ledger::Judge() {
  // The end of the bytes read judged on copies: the reading itself stays
  // where it is, ready for what is appended.
  SerialUsages judges = reading_->judges;
  LedgerScan<SerialUsages> scan(reading_->scan, judges);
  tail_ = scan.Finish();
  used_ = judges.Used();
  seen_ = judges.Seen();
}

void Ledger::Update() {
  if (!reading_) return;
  Reading& reading = *reading_;
  constexpr std::size_t kKept = Reading::kKept;
  // A small file is read again whole; so is one whose first bytes, or the
  // last bytes read, are no longer what they were: it was shortened or
  // written anew (a spreadsheet saving it), not appended to.
  bool appended = reading.read > 2 * kKept;
  try {
    if (appended) {
      std::string first;
      auto keep = [](void* to, std::string_view piece) { *static_cast<std::string*>(to) += piece; };
      appended =
          platform::ReadFileInPieces(path_, keep, &first, 0, kKept) && first == reading.first;
    }
    if (appended) {
      // The last bytes read, compared, then what follows them, fed.
      struct Follow {
        Reading& reading;
        std::string_view expected;
        std::size_t compared = 0;
        bool same = true;
      } follow{reading, reading.last};
      auto take = [](void* to, std::string_view piece) {
        auto& f = *static_cast<Follow*>(to);
        if (!f.same) return;
        const std::size_t n = std::min(piece.size(), f.expected.size() - f.compared);
        if (piece.substr(0, n) != f.expected.substr(f.compared, n)) {
          f.same = false;
          return;
        }
        f.compared += n;
        piece.remove_prefix(n);
        if (!piece.empty()) f.reading.Take(piece);
      };
      const auto size =
          platform::ReadFileInPieces(path_, take, &follow, reading.read - reading.last.size());
      appended =
          size && *size >= reading.read && follow.same && follow.compared == follow.expected.size();
    }
  } catch (const platform::Error& error) {
    throw LedgerError(error.what());
  }
  if (appended) {
    Judge();
  } else {
    ReadWhole();
  }
}

Ledger Ledger::Parse(std::string_view text, std::string path, std::string_view serial) {
  Ledger ledger;
  ledger.path_ = std::move(path);
  // One sink type for every judgement keeps one scanner in the program.
  SerialUsages judges({std::string(serial)});
  ledger.tail_ = Scan(ledger.path_, judges, &text);
  ledger.used_ = judges.Used();
  ledger.seen_ = judges.Seen();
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
