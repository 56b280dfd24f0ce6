// CMediaType: ownership of the format block, equality and partial matching.
#include "dshow/media_type.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/graph/pcm_source_filter.h"

namespace quillfen {

namespace {

// Checks that media types own separate copies of their format block, and how a full type compares
// with one that leaves fields open. Equality covers the bytes of the block, so changing one byte
// in a copy breaks it. The table then matches partial types against one 48 kHz PCM type, and the
// last test covers a block that differs.
TEST(MediaTypeTest, CopiesOwnTheirFormatBlock) {
  CMediaType original = PcmMediaType(PcmWaveFormat(48000, 2, 16));
  CMediaType copy = original;
  ASSERT_NE(copy.Format(), original.Format());
  EXPECT_TRUE(copy == original);
  copy.Format()[4] ^= 1;  // a byte of nSamplesPerSec
  EXPECT_FALSE(copy == original);

  AM_MEDIA_TYPE* raw = CreateMediaType(&original);
  ASSERT_NE(raw, nullptr);
  EXPECT_NE(raw->pbFormat, original.Format());
  EXPECT_TRUE(CMediaType(*raw) == original);
  DeleteMediaType(raw);
  DeleteMediaType(nullptr);

  CMediaType empty;
  empty = original;
  empty.ResetFormatBuffer();
  EXPECT_EQ(empty.FormatLength(), 0u);
  EXPECT_EQ(empty.Format(), nullptr);
  EXPECT_FALSE(empty == original);
}

struct PartialCase {
  std::string name;
  const GUID* major;
  const GUID* sub;
  const GUID* format;
  bool formatBlock;  // the partial type carries the 48 kHz block
  bool matches;
};

class PartialMatchTest : public ::testing::TestWithParam<PartialCase> {};

TEST_P(PartialMatchTest, AgainstA48kHzPcmType) {
  const PartialCase& c = GetParam();
  const CMediaType full = PcmMediaType(PcmWaveFormat(48000, 2, 16));
  // Starting from the full type keeps its block, and the setters below then replace only the three
  // GUIDs.
  CMediaType partial = c.formatBlock ? full : CMediaType();
  partial.SetType(c.major);
  partial.SetSubtype(c.sub);
  partial.SetFormatType(c.format);
  // Every row leaves at least one GUID open, so the second operand is false throughout and
  // IsPartiallySpecified has to hold.
  EXPECT_TRUE(partial.IsPartiallySpecified() ||
              (*c.major != GUID_NULL && *c.sub != GUID_NULL && *c.format != GUID_NULL));
  // A GUID_NULL field matches anything, while a field that is set must be equal. A format type
  // given without a block matches on the GUID alone.
  EXPECT_EQ(full.MatchesPartial(&partial), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartialMatchTest,
    ::testing::ValuesIn(std::vector<PartialCase>{
        {"AllOpen", &GUID_NULL, &GUID_NULL, &GUID_NULL, false, true},
        {"MajorOnly", &MEDIATYPE_Audio, &GUID_NULL, &GUID_NULL, false, true},
        {"OtherMajor", &MEDIASUBTYPE_PCM, &GUID_NULL, &GUID_NULL, false, false},
        {"MajorAndSub", &MEDIATYPE_Audio, &MEDIASUBTYPE_PCM, &GUID_NULL, false, true},
        {"OtherSub", &MEDIATYPE_Audio, &MEDIATYPE_Audio, &GUID_NULL, false, false},
        {"FormatTypeWithoutBlock", &GUID_NULL, &GUID_NULL, &FORMAT_WaveFormatEx, false, true},
        {"FormatTypeWithSameBlock", &GUID_NULL, &GUID_NULL, &FORMAT_WaveFormatEx, true, true},
        {"OtherFormatType", &GUID_NULL, &GUID_NULL, &MEDIATYPE_Audio, false, false},
    }),
    [](const ::testing::TestParamInfo<PartialCase>& param) { return param.param.name; });

TEST(MediaTypeTest, PartialWithADifferentBlockDoesNotMatch) {
  const CMediaType full = PcmMediaType(PcmWaveFormat(48000, 2, 16));
  CMediaType partial = PcmMediaType(PcmWaveFormat(44100, 2, 16));
  // Opening the subtype makes this a partial type. The sample rate in its block, 44100 against
  // 48000, still has to prevent the match.
  partial.SetSubtype(&GUID_NULL);
  EXPECT_FALSE(full.MatchesPartial(&partial));
}

}  // namespace

}  // namespace quillfen
