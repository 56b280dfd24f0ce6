// The filter's settings as plain values (IQuillfenCaptureSettings) and in a saved graph
// (IPersistStream, the settings record).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filter/settings_record.h"
#include "filter_test_support.h"
#include "memory_stream.h"

namespace quillfen {

namespace filter_test {
namespace {

// The record's checksum, computed here apart from the filter's: CRC-32 of IEEE 802.3.
std::uint32_t Crc32(const std::string& bytes) {
  // Starting from all ones and inverting at the end are both part of this CRC; leaving out either
  // gives another checksum.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    // Without the cast, a char above 0x7F could be sign-extended and disturb the upper 24 bits.
    crc ^= static_cast<std::uint8_t>(c);
    // Works from the lowest bit up, which is why the polynomial appears in its bit-reversed form.
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// Writes the lowest byte first over four existing bytes; the string must already reach at + 4. The
// value 0x00620000 is stored as 00 00 62 00.
void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// `bytes` with its checksum made right again, so that only the fields can be wrong.
std::string Resealed(std::string bytes) {
  // The checksum is the last four bytes and covers everything before them.
  Put32(bytes, bytes.size() - 4, Crc32(bytes.substr(0, bytes.size() - 4)));
  return bytes;
}

// An empty string means that the encoder refused the settings.
std::string Encode(const SavedSettings& settings) {
  const std::vector<std::uint8_t> record = EncodeSettingsRecord(settings);
  return std::string(record.begin(), record.end());
}

RecordCheck Decode(const std::string& bytes, SavedSettings* settings) {
  return DecodeSettingsRecord(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    bytes.size()),
      settings);
}

// Mixes Cyrillic, an umlaut and a character beyond the basic plane, which is one wchar_t or two
// depending on the platform.
const std::wstring kWideName = L"C:\\Aufnahmen\\Фильтр ü \U0001F3B5.wav";

TEST(SettingsRecord, LaysOutItsFieldsAndReadsThemBack) {
  const SavedSettings settings{1, 9, L"C:\\a.wav"};
  const std::string bytes = Encode(settings);
  // 24 bytes of fixed fields, eight 2-byte units of the name and the 4-byte checksum make 44.
  ASSERT_EQ(bytes.size(), 24u + 2 * 8 + 4);
  EXPECT_EQ(bytes.substr(0, 4), "QFCS");
  EXPECT_EQ(Le32(bytes, 4), 1u);
  // Counts the bytes after this field: 12 for mode, index and name length, 16 for the name, 4 for
  // the checksum, 32 in all.
  EXPECT_EQ(Le32(bytes, 8), 16u + 2 * 8);
  EXPECT_EQ(Le32(bytes, 12), 1u);
  EXPECT_EQ(Le32(bytes, 16), 9u);
  // The name's length is in 16-bit units, not bytes.
  EXPECT_EQ(Le32(bytes, 20), 8u);
  // The explicit 4 is needed because the text contains zero bytes.
  EXPECT_EQ(bytes.substr(24, 4), std::string("C\0:\0", 4));
  EXPECT_EQ(Le32(bytes, bytes.size() - 4), Crc32(bytes.substr(0, bytes.size() - 4)));
  SavedSettings read;
  EXPECT_EQ(Decode(bytes, &read), RecordCheck::kValid);
  EXPECT_EQ(read, settings);
}

TEST(SettingsRecord, RoundTripsEveryKindOfSetting) {
  // The longest name a record takes; one character more is refused in the next test.
  const std::wstring longest(32767, L'x');
  for (const SavedSettings& settings :
       {SavedSettings{0, 11, L""}, SavedSettings{2, 1, kWideName}, SavedSettings{1, 14, longest}}) {
    // Starts from values that no case uses, so that a field the decoder failed to set would show,
    // even where 0 or an empty name is expected.
    SavedSettings read{7, 7, L"?"};
    EXPECT_EQ(Decode(Encode(settings), &read), RecordCheck::kValid);
    EXPECT_EQ(read, settings);
  }
  // A character outside the basic plane is a surrogate pair on every build.
  EXPECT_EQ(Le32(Encode({0, 11, L"\U0001F3B5"}), 20), 2u);
}

TEST(SettingsRecord, KeepsNothingItCouldNotReadBack) {
  // One step outside each limit: modes run from 0 to 2, indexes from 1 to 14. The last name is
  // built with its length, as otherwise it would end at its zero.
  for (const SavedSettings& settings :
       {SavedSettings{3, 11, L""}, SavedSettings{-1, 11, L""}, SavedSettings{0, 0, L""},
        SavedSettings{0, 15, L""}, SavedSettings{0, 11, std::wstring(32768, L'x')},
        SavedSettings{0, 11, std::wstring(L"a\0b", 3)}}) {
    EXPECT_TRUE(Encode(settings).empty());
  }
}

TEST(SettingsRecord, RefusesEveryChangedByteAndEveryCut) {
  const std::string bytes = Encode({2, 5, L"C:\\b.mpa"});
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string changed = bytes;
      changed[i] = static_cast<char>(changed[i] ^ (1 << bit));
      SavedSettings read{7, 7, L"untouched"};
      const RecordCheck check = Decode(changed, &read);
      // Only a higher version number reads as a later version; everything else is damage.
      const bool later = i >= 4 && i < 8 && Le32(changed, 4) > 1;
      EXPECT_EQ(check, later ? RecordCheck::kLaterVersion : RecordCheck::kDamaged)
          << "byte " << i << " bit " << bit;
      EXPECT_EQ(read, (SavedSettings{7, 7, L"untouched"}));
    }
  }
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    SavedSettings read;
    EXPECT_EQ(Decode(bytes.substr(0, size), &read), RecordCheck::kDamaged) << size;
  }
  SavedSettings read;
  // Surplus bytes are refused as well: the record must fill the span exactly.
  EXPECT_EQ(Decode(bytes + "x", &read), RecordCheck::kDamaged);
}

TEST(SettingsRecord, ChecksEachFieldBesidesTheChecksum) {
  // Two name units make a 32-byte record, so a length of 3 runs into the checksum and a length of
  // 1 leaves a unit unaccounted for. The last patch zeroes the 'a' and keeps the 'b'.
  const std::string bytes = Encode({0, 11, L"ab"});
  struct Patch {
    const char* name;
    std::size_t at;
    std::uint32_t value;
  };
  for (const Patch& p : {Patch{"mode 3", 12, 3}, Patch{"index 0", 16, 0}, Patch{"index 15", 16, 15},
                         Patch{"length too long", 20, 3}, Patch{"length too short", 20, 1},
                         Patch{"a zero unit", 24, 0x00620000}}) {
    std::string changed = bytes;
    Put32(changed, p.at, p.value);
    SavedSettings read;
    // Resealing makes the checksum match, so the refusal has to come from the check of the field
    // itself.
    EXPECT_EQ(Decode(Resealed(changed), &read), RecordCheck::kDamaged) << p.name;
  }
}

// A filter's settings as one value, read through IQuillfenCaptureSettings.
SavedSettings SettingsOf(const FilterRef& filter) {
  IQuillfenCaptureSettings* settings =
      filter.Query<IQuillfenCaptureSettings>(IID_IQuillfenCaptureSettings);
  SavedSettings value;
  LONG mode = -1;
  LONG kbps = -1;
  LPWSTR file = nullptr;
  EXPECT_EQ(settings->GetAudioMode(&mode), S_OK);
  EXPECT_EQ(settings->GetBitrate(&kbps), S_OK);
  // Not compared with S_OK, because a filter without a file name answers S_FALSE and a null
  // string.
  EXPECT_TRUE(SUCCEEDED(settings->GetCaptureFile(&file)));
  settings->Release();
  value.audioMode = mode;
  value.bitrateIndex = kbps;  // in kbit/s here
  if (file != nullptr) value.file = file;
  // The caller owns the returned string, which has been copied by now; CoTaskMemFree accepts null.
  CoTaskMemFree(file);
  return value;
}

TEST(CaptureSettings, SetsWhatTheControlChannelSetsAndRefusesWhatNoCaptureTakes) {
  FilterRef filter;
  IQuillfenCaptureSettings* settings =
      filter.Query<IQuillfenCaptureSettings>(IID_IQuillfenCaptureSettings);
  EXPECT_EQ(SettingsOf(filter), (SavedSettings{0, 224, L""}));  // a new filter's
  // A non-null start value, so the null seen afterwards must have been written by the call.
  LPWSTR file = reinterpret_cast<LPWSTR>(1);
  EXPECT_EQ(settings->GetCaptureFile(&file), S_FALSE);
  EXPECT_EQ(file, nullptr);

  EXPECT_EQ(settings->SetAudioMode(2), S_OK);
  EXPECT_EQ(settings->SetBitrate(128), S_OK);
  EXPECT_EQ(settings->SetCaptureFile(kWideName.c_str()), S_OK);
  EXPECT_EQ(filter->FrontEnd().audioMode(), 2);
  // The front end keeps the rate as an index: 128 kbit/s is number 8.
  EXPECT_EQ(filter->FrontEnd().outputBitrate(), 8);
  EXPECT_EQ(SettingsOf(filter), (SavedSettings{2, 128, kWideName}));

  for (LONG mode : {-1, 3, 100}) EXPECT_EQ(settings->SetAudioMode(mode), E_INVALIDARG) << mode;
  // Includes the neighbours of valid rates (31, 33, 225), so a rate is not rounded to the nearest
  // one.
  for (LONG kbps : {0, 1, 31, 33, 225, 400, -224}) {
    EXPECT_EQ(settings->SetBitrate(kbps), E_INVALIDARG) << kbps;
  }
  const std::wstring tooLong(32768, L'x');
  EXPECT_EQ(settings->SetCaptureFile(tooLong.c_str()),
            HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
  // None of the refused calls changed a setting.
  EXPECT_EQ(SettingsOf(filter), (SavedSettings{2, 128, kWideName}));

  // The control channel's values as the settings read them.
  filter.Command(ControlCommand::kSetAudioMode, 7);  // WAV at 44.1 kHz
  // The control channel stores an index without a rate, which the settings then report as 0
  // kbit/s.
  filter.Command(ControlCommand::kSetBitrate, 0, 15);
  EXPECT_EQ(SettingsOf(filter), (SavedSettings{2, 0, kWideName}));

  EXPECT_EQ(settings->SetCaptureFile(nullptr), S_OK);
  EXPECT_EQ(SettingsOf(filter).file, L"");
  EXPECT_EQ(settings->GetAudioMode(nullptr), E_POINTER);
  EXPECT_EQ(settings->GetBitrate(nullptr), E_POINTER);
  EXPECT_EQ(settings->GetCaptureFile(nullptr), E_POINTER);
  settings->Release();
}

class PersistStreamTest : public ::testing::Test {
 protected:
  // The fixture owns the reference, so callers must not release it. TearDown runs after the locals
  // of the test body are gone, and so these references outlast the FilterRef they came from.
  IPersistStream* Persist(const FilterRef& filter) {
    persist_.push_back(filter.Query<IPersistStream>(IID_IPersistStream));
    return persist_.back();
  }
  void TearDown() override {
    for (IPersistStream* p : persist_) p->Release();
  }

  std::vector<IPersistStream*> persist_;
};

TEST_F(PersistStreamTest, ASavedGraphBringsTheSettingsBack) {
  FilterRef saved;
  IPersistStream* out = Persist(saved);
  CLSID clsid{};
  EXPECT_EQ(out->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_QuillfenFilter);
  EXPECT_EQ(out->IsDirty(), S_FALSE);  // as constructed
  IQuillfenCaptureSettings* settings =
      saved.Query<IQuillfenCaptureSettings>(IID_IQuillfenCaptureSettings);
  ASSERT_EQ(settings->SetCaptureFile(kWideName.c_str()), S_OK);
  settings->Release();
  saved.Command(ControlCommand::kSetAudioMode, 1);
  saved.Command(ControlCommand::kSetBitrate, 0, 4);
  EXPECT_EQ(out->IsDirty(), S_OK);

  // Other filters' records around it, as in a graph's stream.
  MemoryStream stream("before");
  // Moves past the six bytes of "before"; a new stream starts at 0, and the save would overwrite
  // them.
  ASSERT_EQ(stream.Seek(LARGE_INTEGER{.QuadPart = 6}, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(out->Save(&stream, FALSE), S_OK);
  // Saving with FALSE leaves the settings marked as changed; only the save with TRUE below clears
  // the mark.
  EXPECT_EQ(out->IsDirty(), S_OK);
  EXPECT_EQ(out->Save(&stream, TRUE), S_OK);  // a second copy, and now clean
  EXPECT_EQ(out->IsDirty(), S_FALSE);
  ULARGE_INTEGER most{};
  EXPECT_EQ(out->GetSizeMax(&most), S_OK);
  // The two copies are equally long, so half of what follows the prefix is one record.
  const std::size_t recordBytes = (stream.bytes().size() - 6) / 2;
  EXPECT_GE(most.QuadPart, recordBytes);
  // The bound is for the longest possible name, 65562 bytes, and not for the name now set.
  EXPECT_EQ(most.QuadPart, 24u + 2 * 32767 + 4);

  FilterRef loaded;
  IPersistStream* in = Persist(loaded);
  ASSERT_EQ(stream.Seek(LARGE_INTEGER{.QuadPart = 6}, STREAM_SEEK_SET, nullptr), S_OK);
  // Marks the filter as changed, so that the S_FALSE after Load shows that loading clears the
  // mark.
  loaded.Command(ControlCommand::kSetAudioMode, 0);
  EXPECT_EQ(in->IsDirty(), S_OK);
  EXPECT_EQ(in->Load(&stream), S_OK);
  EXPECT_EQ(stream.position(), 6 + recordBytes);  // the next record starts here
  EXPECT_EQ(in->IsDirty(), S_FALSE);
  // Index 4 comes back as 64 kbit/s.
  EXPECT_EQ(SettingsOf(loaded), (SavedSettings{1, 64, kWideName}));
  EXPECT_EQ(in->Load(&stream), S_OK);  // the second copy
  EXPECT_EQ(stream.position(), stream.bytes().size());
}

TEST_F(PersistStreamTest, ALaterOrDamagedRecordChangesNothing) {
  FilterRef source;
  MemoryStream good;
  ASSERT_EQ(Persist(source)->Save(&good, TRUE), S_OK);
  const std::string record = good.bytes();

  std::string later = record;
  // Offsets within the record: version at 4, size at 8, mode at 12. Only the version and mode
  // patches are resealed below; the oversized and flipped records keep their old checksum.
  Put32(later, 4, 2);
  std::string badMode = record;
  Put32(badMode, 12, 9);
  std::string oversized = record;
  Put32(oversized, 8, 0x7FFFFFF0);
  std::string flipped = record;
  flipped[13] ^= 1;
  struct Case {
    const char* name;
    std::string bytes;
    HRESULT expected;
  };
  const Case cases[] = {
      {"later version", Resealed(later), VFW_E_INVALID_FILE_VERSION},
      {"mode out of range", Resealed(badMode), VFW_E_INVALID_FILE_FORMAT},
      {"a size beyond any record", oversized, VFW_E_INVALID_FILE_FORMAT},
      {"a changed bit", flipped, VFW_E_INVALID_FILE_FORMAT},
      {"cut short", record.substr(0, record.size() - 1), VFW_E_INVALID_FILE_FORMAT},
      {"only a header", record.substr(0, 12), VFW_E_INVALID_FILE_FORMAT},
      {"empty", "", VFW_E_INVALID_FILE_FORMAT},
      {"another filter's record", "RIFF\x04\0\0\0WAVEfmt ", VFW_E_INVALID_FILE_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterRef filter;
    IPersistStream* persist = Persist(filter);
    IQuillfenCaptureSettings* settings =
        filter.Query<IQuillfenCaptureSettings>(IID_IQuillfenCaptureSettings);
    // Every value differs from a new filter's, so a failed load that reset the settings would be
    // noticed as well as one that changed them.
    settings->SetAudioMode(2);
    settings->SetBitrate(320);
    settings->SetCaptureFile(L"keep.wav");
    settings->Release();
    // With two bytes in front, going back to the record's start means position 2, which a plain
    // rewind to 0 would miss.
    MemoryStream stream("xy" + c.bytes);
    stream.Seek(LARGE_INTEGER{.QuadPart = 2}, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(persist->Load(&stream), c.expected);
    EXPECT_EQ(stream.position(), 2u);  // put back for whoever reads next
    EXPECT_EQ(SettingsOf(filter), (SavedSettings{2, 320, L"keep.wav"}));
    // The changes made above are still unsaved, and a failed load must not hide that.
    EXPECT_EQ(persist->IsDirty(), S_OK);
  }
  // A stream that cannot go back is left where the refusal found it.
  FilterRef filter;
  MemoryStream forward(Resealed(later));
  forward.RefuseSeeking();
  // The failed seek does not replace the reason for the refusal.
  EXPECT_EQ(Persist(filter)->Load(&forward), VFW_E_INVALID_FILE_VERSION);
  EXPECT_EQ(SettingsOf(filter), (SavedSettings{0, 224, L""}));
}

TEST_F(PersistStreamTest, SaveTellsWhatItCouldNotWrite) {
  FilterRef filter;
  IPersistStream* persist = Persist(filter);
  filter.Command(ControlCommand::kSetAudioMode, 1);
  MemoryStream full;
  // Even a record with an empty name takes 24 + 4 = 28 bytes, so 20 cannot hold it.
  full.LimitTo(20);
  EXPECT_EQ(persist->Save(&full, TRUE), STG_E_MEDIUMFULL);
  EXPECT_EQ(persist->IsDirty(), S_OK);  // not saved, so still changed

  filter.Command(ControlCommand::kSetBitrate, 0, 0);  // an index no capture takes
  MemoryStream stream;
  // The settings cannot be encoded, and the refusal comes before anything reaches the stream.
  EXPECT_EQ(persist->Save(&stream, TRUE), E_UNEXPECTED);
  EXPECT_TRUE(stream.bytes().empty());
  EXPECT_EQ(persist->Save(nullptr, TRUE), E_POINTER);
  EXPECT_EQ(persist->Load(nullptr), E_POINTER);
  EXPECT_EQ(persist->GetSizeMax(nullptr), E_POINTER);
}

}  // namespace
}  // namespace filter_test

}  // namespace quillfen
