/*
 * Turns the filter's settings into a checksummed byte record and back. A reader with only the
 * first 12 bytes can ask CheckSettingsHeader how many more to fetch, then hand the whole record to
 * DecodeSettingsRecord, which repeats that check, compares size and checksum, and only then looks
 * at the fields. Encoding and decoding apply the same tests to the mode, bit-rate index and zero
 * units.
 */
#include "filter/settings_record.h"

#include <utility>

#include "common/utf16_text.h"
#include "encoder/bitrate_tables.h"

namespace quillfen {

namespace {

constexpr std::uint8_t kTag[4] = {'Q', 'F', 'C', 'S'};
constexpr std::uint32_t kMaxPathUnits = 32767;
// After the header: mode, index, length, checksum.
constexpr std::uint32_t kFixedRestBytes = 16;

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t Get32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Bit by bit: a record is read once per graph load, so a table would buy nothing.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

bool ValidMode(std::int32_t mode) { return mode >= 0 && mode <= 2; }

}  // namespace

std::vector<std::uint8_t> EncodeSettingsRecord(const SavedSettings& settings) {
  std::u16string units;
  if (!ValidMode(settings.audioMode) || !IsValidBitrateIndex(settings.bitrateIndex) ||
      !ToUtf16(settings.file, &units) || units.size() > kMaxPathUnits ||
      units.find(u'\0') != std::u16string::npos) {
    return {};
  }
  std::vector<std::uint8_t> out(kTag, kTag + 4);
  Put32(out, kSettingsRecordVersion);
  // Cannot overflow, as the check above caps the path at 32767 units: at most 16 + 65534 = 65550.
  // A path of three units gives 16 + 6 = 22.
  Put32(out, kFixedRestBytes + 2 * static_cast<std::uint32_t>(units.size()));
  Put32(out, static_cast<std::uint32_t>(settings.audioMode));
  Put32(out, static_cast<std::uint32_t>(settings.bitrateIndex));
  Put32(out, static_cast<std::uint32_t>(units.size()));
  for (const char16_t unit : units) {
    out.push_back(static_cast<std::uint8_t>(unit));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  // The argument is computed before Put32 appends to `out`, so the checksum covers the tag through
  // the last path unit and not itself.
  Put32(out, Crc32(out));
  return out;
}

RecordCheck CheckSettingsHeader(std::span<const std::uint8_t, kSettingsHeaderBytes> header,
                                std::uint32_t* restBytes) {
  for (int i = 0; i < 4; ++i) {
    if (header[static_cast<std::size_t>(i)] != kTag[i]) return RecordCheck::kDamaged;
  }
  const std::uint32_t version = Get32(header, 4);
  if (version > kSettingsRecordVersion) return RecordCheck::kLaterVersion;
  if (version != kSettingsRecordVersion) return RecordCheck::kDamaged;
  const std::uint32_t rest = Get32(header, 8);
  // A path unit takes two bytes, so an odd count is damage. The upper bound limits what a caller
  // reads for a corrupt size.
  if (rest < kFixedRestBytes || rest > kFixedRestBytes + 2 * kMaxPathUnits || rest % 2 != 0) {
    return RecordCheck::kDamaged;
  }
  *restBytes = rest;
  return RecordCheck::kValid;
}

RecordCheck DecodeSettingsRecord(std::span<const std::uint8_t> record, SavedSettings* settings) {
  if (record.size() < kSettingsHeaderBytes) return RecordCheck::kDamaged;
  std::uint32_t rest = 0;
  const RecordCheck header = CheckSettingsHeader(record.first<kSettingsHeaderBytes>(), &rest);
  if (header != RecordCheck::kValid) return header;
  // `rest` is at least 16 here, so a record that passes has at least 28 bytes and the fixed
  // offsets read below are in range.
  if (record.size() != kSettingsHeaderBytes + rest) return RecordCheck::kDamaged;
  const std::size_t crcAt = record.size() - 4;
  if (Crc32(record.first(crcAt)) != Get32(record, crcAt)) return RecordCheck::kDamaged;

  const auto mode = static_cast<std::int32_t>(Get32(record, 12));
  const auto index = static_cast<std::int32_t>(Get32(record, 16));
  const std::uint32_t length = Get32(record, 20);
  // `length` is still unbounded here, so the sum is formed in 64 bits: in 32 bits a length of
  // 0x80000000 would wrap to 16 and match the size of an empty path.
  if (!ValidMode(mode) || !IsValidBitrateIndex(index) ||
      rest != kFixedRestBytes + 2 * static_cast<std::uint64_t>(length)) {
    return RecordCheck::kDamaged;
  }
  std::u16string units(length, u'\0');
  for (std::uint32_t i = 0; i < length; ++i) {
    const std::size_t at = 24 + 2 * static_cast<std::size_t>(i);
    units[i] = static_cast<char16_t>(record[at] | record[at + 1] << 8);
    if (units[i] == u'\0') return RecordCheck::kDamaged;
  }
  std::wstring file;
  if (!FromUtf16(units, &file)) return RecordCheck::kDamaged;
  *settings = SavedSettings{mode, index, std::move(file)};
  return RecordCheck::kValid;
}

}  // namespace quillfen
