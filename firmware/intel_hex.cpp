// The decoding of an Intel HEX file into the memory it describes, with the
// reason of the first line that cannot be read.
#include "firmware/intel_hex.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "message/message.h"

namespace firmware {

namespace {

// A line that cannot be read: {line} its number, {reason} why.
constexpr std::string_view kLineFault = "Zeile {line}: {reason}";
constexpr std::string_view kNotARecord = "kein Datensatz";
constexpr std::string_view kWrongLength = "Länge stimmt nicht";
constexpr std::string_view kWrongChecksum = "Prüfsumme falsch";
constexpr std::string_view kUnknownType = "unbekannter Satztyp ";
constexpr std::string_view kNoEndRecord = "kein Endesatz";

enum RecordType : std::uint8_t {
  kData = 0x00,
  kEndOfFile = 0x01,
  kSegmentBase = 0x02,
  kSegmentStart = 0x03,
  kLinearBase = 0x04,
  kLinearStart = 0x05,
};

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
constexpr std::uint32_t kSegmentSize = 0x10000;

// The record's fields; `data` is the bytes between the address and the
// checksum.
struct Record {
  std::uint16_t address;
  std::uint8_t type;
  std::string data;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The record a line holds, or the reason it holds none.
std::variant<Record, std::string> ReadRecord(std::string_view line) {
  if (line.empty() || line.front() != ':') return std::string(kNotARecord);
  const std::string_view digits = line.substr(1);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return HexValue(c) >= 0; })) {
    return std::string(kNotARecord);
  }
  if (digits.size() % 2 != 0) return std::string(kWrongLength);
  std::string bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    bytes += static_cast<char>(HexValue(digits[i]) * 16 + HexValue(digits[i + 1]));
  }
  // count, two address bytes, type, checksum
  constexpr std::size_t kFrame = 5;
  const auto byte = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() < kFrame || byte(0) + kFrame != bytes.size()) return std::string(kWrongLength);
  unsigned sum = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) sum += byte(i);
  if (sum % 256 != 0) return std::string(kWrongChecksum);

  Record record{static_cast<std::uint16_t>(byte(1) << 8 | byte(2)), byte(3),
                bytes.substr(4, byte(0))};
  std::size_t expectedSize = record.data.size();
  switch (record.type) {
    case kData:
      break;
    case kEndOfFile:
      expectedSize = 0;
      break;
    case kSegmentBase:
    case kLinearBase:
      expectedSize = 2;
      break;
    case kSegmentStart:
    case kLinearStart:
      expectedSize = 4;
      break;
    default: {
      constexpr std::string_view kDigits = "0123456789ABCDEF";
      return std::string(kUnknownType) + kDigits[record.type >> 4] + kDigits[record.type & 0xF];
    }
  }
  if (record.data.size() != expectedSize) return std::string(kWrongLength);
  return record;
}

// The bytes placed so far, in the order of their records; the runs are made
// once at the end, so that the cost stays linear in the file's size (with
// a sort of the records) whatever the order of their addresses.
class Memory {
 public:
  // Writes `bytes` from `address` on, over whatever was there; past the top
  // of the address space they go on at 0.
  void Place(std::uint32_t address, std::string_view bytes) {
    if (bytes.empty()) return;
    const std::uint64_t room = kAddressSpace - address;
    if (bytes.size() > room) {
      Place(address, bytes.substr(0, static_cast<std::size_t>(room)));
      Place(0, bytes.substr(static_cast<std::size_t>(room)));
      return;
    }
    pieces_.push_back({address, std::string(bytes)});
  }

  HexImage Image() && {
    // The runs: the union of the pieces' ranges, pieces that meet joined.
    std::vector<std::size_t> byAddress(pieces_.size());
    for (std::size_t i = 0; i < byAddress.size(); ++i) byAddress[i] = i;
    std::sort(byAddress.begin(), byAddress.end(), [this](std::size_t a, std::size_t b) {
      return pieces_[a].address < pieces_[b].address;
    });
    HexImage image;
    std::uint64_t runEnd = 0;
    for (const std::size_t i : byAddress) {
      const Piece& piece = pieces_[i];
      const std::uint64_t end = piece.address + std::uint64_t{piece.bytes.size()};
      if (image.runs.empty() || piece.address > runEnd) {
        image.runs.emplace_back(piece.address, std::string());
        runEnd = end;
      } else {
        runEnd = std::max(runEnd, end);
      }
      image.runs.back().second.resize(static_cast<std::size_t>(runEnd - image.runs.back().first));
    }
    // The bytes in the order of their records: a byte written twice keeps
    // the later value.
    for (const Piece& piece : pieces_) {
      auto run = std::upper_bound(
          image.runs.begin(), image.runs.end(), piece.address,
          [](std::uint32_t address, const auto& candidate) { return address < candidate.first; });
      --run;
      run->second.replace(piece.address - run->first, piece.bytes.size(), piece.bytes);
    }
    return image;
  }

 private:
  struct Piece {
    std::uint32_t address;
    std::string bytes;
  };
  std::vector<Piece> pieces_;
};

}  // namespace

std::variant<HexImage, std::string> DecodeIntelHex(std::string_view text) {
  Memory memory;
  std::uint32_t base = 0;
  bool segmented = false;  // the base came from an extended segment address
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t lineEnd = text.find('\n');
    std::string_view line = text.substr(0, lineEnd);
    text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;

    auto read = ReadRecord(line);
    if (const auto* fault = std::get_if<std::string>(&read)) {
      return message::Fill(kLineFault, {{"line", std::to_string(lineNumber)}, {"reason", *fault}});
    }
    const Record& record = std::get<Record>(read);
    const auto value = [&record] {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(record.data[0]) << 8 |
                                        static_cast<unsigned char>(record.data[1]));
    };
    switch (record.type) {
      case kData: {
        const std::string_view data = record.data;
        if (segmented && record.address + data.size() > kSegmentSize) {
          const std::size_t upTo = kSegmentSize - record.address;
          memory.Place(base + record.address, data.substr(0, upTo));
          memory.Place(base, data.substr(upTo));
        } else {
          memory.Place(base + record.address, data);
        }
        break;
      }
      case kEndOfFile:
        return std::move(memory).Image();
      case kSegmentBase:
        base = value() * 16;
        segmented = true;
        break;
      case kLinearBase:
        base = value() << 16;
        segmented = false;
        break;
      default:  // start addresses: nothing to place
        break;
    }
  }
  return std::string(kNoEndRecord);
}

bool ImageHolds(const HexImage& image, std::string_view needle) {
  if (needle.empty()) return false;
  return std::any_of(image.runs.begin(), image.runs.end(), [needle](const auto& run) {
    return run.second.find(needle) != std::string::npos;
  });
}

}  // namespace firmware
