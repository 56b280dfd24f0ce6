// The record in which the filter keeps its settings in a saved graph (its IPersistStream): the
// capture mode, the Layer II bit-rate index and the file the graph captures into.
//
// Layout, little-endian, version 1 (kSettingsHeaderBytes, then the rest):
//   0   4  tag "QFCS"
//   4   4  version: 1
//   8   4  bytes that follow, up to and with the checksum: 16 + 2 x the path's units
//   12  4  AudioMode: 0 MPEG, 1 WAV 48 kHz, 2 WAV 44.1 kHz
//   16  4  bit-rate index, 1 to 14
//   20  4  the path's length in UTF-16 units, 0 (no file) to kQuillfenMaxFileNameUnits
//   24  2n the path, UTF-16LE, no terminating zero and no zero unit within
//   24+2n 4  CRC-32 (IEEE 802.3, reflected, as zip uses it) of every byte before it
// A reader of this version refuses a later one whole, as it cannot know what the new fields
// mean; the sizes let a graph's loader see where the record ends.
#ifndef QUILLFEN_FILTER_SETTINGS_RECORD_H_
#define QUILLFEN_FILTER_SETTINGS_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillfen {

inline constexpr std::uint32_t kSettingsRecordVersion = 1;
inline constexpr std::size_t kSettingsHeaderBytes = 12;
// The longest record: a path of kQuillfenMaxFileNameUnits.
inline constexpr std::size_t kSettingsRecordMaxBytes = kSettingsHeaderBytes + 16 + 2 * 32767;

struct SavedSettings {
  std::int32_t audioMode = 0;      // 0, 1 or 2
  std::int32_t bitrateIndex = 11;  // 1 to 14
  std::wstring file;               // empty: none
  bool operator==(const SavedSettings&) const = default;
};

enum class RecordCheck {
  kValid,
  kDamaged,       // not such a record, cut short, or a field out of its range
  kLaterVersion,  // written by a later version of the filter
};

// The record of `settings`; empty when they cannot be kept: a mode or index out of range, a
// path longer than kQuillfenMaxFileNameUnits, with a zero unit or without a UTF-16 form.
std::vector<std::uint8_t> EncodeSettingsRecord(const SavedSettings& settings);

// Checks the first kSettingsHeaderBytes of a record (tag, version, size) and gives in
// *restBytes the bytes that follow it (within what version 1 allows).
RecordCheck CheckSettingsHeader(std::span<const std::uint8_t, kSettingsHeaderBytes> header,
                                std::uint32_t* restBytes);

// Decodes a whole record, header included, checking every field; *settings is written only
// when it is kValid.
RecordCheck DecodeSettingsRecord(std::span<const std::uint8_t> record, SavedSettings* settings);

}  // namespace quillfen

#endif  // QUILLFEN_FILTER_SETTINGS_RECORD_H_
