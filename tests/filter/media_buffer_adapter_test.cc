// MakeMediaBufferView: what the intake sees of an IMediaSample and the input connection.
#include "filter/media_buffer_adapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/stub_media_sample.h"
namespace quillfen {

namespace {

// A sample whose answers the test sets.
class FakeSample final : public qf_test::StubMediaSample {
 public:
  // These answers describe a sample that works: every call succeeds, both times are written, and
  // the data is null with length 0 until a test sets it.
  HRESULT timeResult = S_OK;
  bool writeStart = true;
  bool writeEnd = true;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  HRESULT pointerResult = S_OK;
  BYTE* data = nullptr;
  long length = 0;

  // A failing answer also nulls the out pointer, so a sample set to fail can still claim a length
  // with no bytes behind it.
  HRESULT STDMETHODCALLTYPE GetPointer(BYTE** ppBuffer) override {
    *ppBuffer = SUCCEEDED(pointerResult) ? data : nullptr;
    return pointerResult;
  }
  long STDMETHODCALLTYPE GetSize() override { return length; }
  // Each time is written only if its flag is set; otherwise the caller's variable keeps what it
  // held. The OtherFailure case depends on this to show that unwritten times come out as 0.
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* pStart, REFERENCE_TIME* pEnd) override {
    if (writeStart) *pStart = start;
    if (writeEnd) *pEnd = end;
    return timeResult;
  }
  long STDMETHODCALLTYPE GetActualDataLength() override { return length; }
};

// A connection type over `block`, which the test keeps alive.
AM_MEDIA_TYPE WaveType(std::vector<BYTE>& block, ULONG length,
                       GUID formatType = FORMAT_WaveFormatEx) {
  AM_MEDIA_TYPE type{};
  type.majortype = MEDIATYPE_Audio;
  type.subtype = MEDIASUBTYPE_PCM;
  type.formattype = formatType;
  type.cbFormat = length;
  // The null is set explicitly because data() of an empty vector need not be null. cbFormat keeps
  // the length asked for, so a type can claim 18 bytes and have no block.
  type.pbFormat = block.empty() ? nullptr : block.data();
  return type;
}

std::vector<BYTE> WaveBlock(WORD tag, WORD channels, DWORD rate, WORD align, WORD bits,
                            std::size_t offset = 0) {
  // The fourth field is the byte rate: 48000 * 4 = 192000 for 16-bit stereo. The final 0 is
  // cbSize, as no extra bytes follow.
  WAVEFORMATEX wave{tag, channels, rate, rate * align, align, bits, 0};
  // The filler lies only in front of the structure, which the copy below then overwrites to the
  // end. A read from the wrong place meets 0xEE instead of harmless zeros.
  std::vector<BYTE> block(offset + sizeof wave, 0xEE);
  std::memcpy(block.data() + offset, &wave, sizeof wave);
  return block;
}

// `result` and `writes` set what the sample does; the remaining fields are what the view must then
// hold.
struct TimeCase {
  const char* name;
  HRESULT result;
  bool writes;
  bool hasTimes;
  REFERENCE_TIME start, end;
};

class SampleTimes : public ::testing::TestWithParam<TimeCase> {};

TEST_P(SampleTimes, GetTimeAnswerDecidesWhetherTimesArePresent) {
  const TimeCase& c = GetParam();
  FakeSample sample;
  sample.timeResult = c.result;
  sample.writeStart = sample.writeEnd = c.writes;
  // In 100-ns units these are 1.5 s and 1.52 s. They are nonzero in every case, so a view that
  // shows 0 did not get them from the sample.
  sample.start = 15000000;
  sample.end = 15200000;
  std::vector<BYTE> block = WaveBlock(1, 2, 48000, 4, 16);
  const MediaBufferView view = MakeMediaBufferView(sample, WaveType(block, 18));
  EXPECT_EQ(view.hasTimes, c.hasTimes);
  EXPECT_EQ(view.start, c.start);
  EXPECT_EQ(view.end, c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SampleTimes,
    ::testing::Values(TimeCase{"Both", S_OK, true, true, 15000000, 15200000},
                      TimeCase{"NoStopTime", VFW_S_NO_STOP_TIME, true, true, 15000000, 15200000},
                      TimeCase{"NotSet", VFW_E_SAMPLE_TIME_NOT_SET, false, false, 0, 0},
                      // Any other answer counts as times present; nothing written reads as 0.
                      TimeCase{"OtherFailure", E_POINTER, false, true, 0, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SampleData, ViewsTheSampleBytesAndActualLength) {
  BYTE bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  FakeSample sample;
  sample.data = bytes;
  // Shorter than the ten-byte array, so the view's length can only have come from the sample.
  sample.length = 7;
  std::vector<BYTE> block = WaveBlock(1, 2, 48000, 4, 16);
  const MediaBufferView view = MakeMediaBufferView(sample, WaveType(block, 18));
  // The same address, not equal contents: the view points into the sample's buffer and holds no
  // copy.
  EXPECT_EQ(view.data, bytes);
  EXPECT_EQ(view.length, 7);
}

TEST(SampleData, NoPointerOrNegativeLengthMeansNoBytes) {
  BYTE bytes[8] = {};
  std::vector<BYTE> block = WaveBlock(1, 2, 48000, 4, 16);
  // Each sample has one usable half: this one a length without a pointer, the next a pointer with
  // a negative length. Either fault must clear both members of the view.
  FakeSample failing;
  failing.pointerResult = E_POINTER;
  failing.length = 8;
  FakeSample negative;
  negative.data = bytes;
  negative.length = -4;
  for (FakeSample* sample : {&failing, &negative}) {
    const MediaBufferView view = MakeMediaBufferView(*sample, WaveType(block, 18));
    EXPECT_EQ(view.data, nullptr);
    EXPECT_EQ(view.length, 0);
  }
}

TEST(ConnectionFormat, ReadsTheFiveCheckedFields) {
  // One channel of 8 bits would make an alignment of 1, so the 2 shows that the field is read from
  // the block and not worked out from the others.
  std::vector<BYTE> block = WaveBlock(1, 1, 44100, 2, 8);
  const PcmFormatFields f = ReadPcmFormatFields(WaveType(block, 18));
  EXPECT_EQ(f.wFormatTag, 1);
  EXPECT_EQ(f.nChannels, 1);
  EXPECT_EQ(f.nSamplesPerSec, 44100u);
  EXPECT_EQ(f.nBlockAlign, 2);
  EXPECT_EQ(f.wBitsPerSample, 8);
}

TEST(ConnectionFormat, ReadsABlockAtAnyAlignment) {
  // The one filler byte makes the storage 19 bytes and puts the structure at an odd address, where
  // its 2-byte and 4-byte fields are all misaligned.
  std::vector<BYTE> storage = WaveBlock(1, 2, 48000, 4, 16, 1);
  AM_MEDIA_TYPE type = WaveType(storage, 18);
  type.pbFormat = storage.data() + 1;
  EXPECT_TRUE(IsCapturedPcmFormat(ReadPcmFormatFields(type)));
}

TEST(ConnectionFormat, UnreadableBlocksGiveAFormatThatIsNotCaptured) {
  std::vector<BYTE> block = WaveBlock(1, 2, 48000, 4, 16);
  std::vector<BYTE> none;
  const AM_MEDIA_TYPE unreadable[] = {
      WaveType(block, 15),             // ends inside wBitsPerSample
      WaveType(block, 18, GUID_NULL),  // not a wave format block
      WaveType(none, 18),              // no block at all
  };
  for (const AM_MEDIA_TYPE& type : unreadable) {
    const PcmFormatFields f = ReadPcmFormatFields(type);
    EXPECT_FALSE(IsCapturedPcmFormat(f));
    // The 15-byte block does hold a complete rate (bytes 4 to 7), yet 0 is expected: a refused
    // block yields no partial fields.
    EXPECT_EQ(f.nSamplesPerSec, 0u);
  }
  // Sixteen bytes hold every checked field (cbSize is not read).
  EXPECT_TRUE(IsCapturedPcmFormat(ReadPcmFormatFields(WaveType(block, 16))));
}

}  // namespace

}  // namespace quillfen
