// The filter's connection rule as the platform's graph manager meets it: a type is taken on a
// FORMAT_WaveFormatEx block of at least 18 bytes, whatever its major type and subtype, and
// refused otherwise, leaving both pins unconnected.
#include <gtest/gtest.h>

#include "tests/windows/quillfen_chain.h"
#include "tests/windows/wine_graph.h"

namespace quillfen {

namespace wine_test {

namespace {

struct FormatCase {
  const char* name;
  ULONG formatBytes;
  const GUID* formatType;
  bool accepted;
};

std::string PrintCase(const testing::TestParamInfo<FormatCase>& info) { return info.param.name; }

class ConnectionFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(ConnectionFormatTest, InputTakesWaveFormatExOfAtLeast18Bytes) {
  const FormatCase& c = GetParam();
  PcmSourceConfig source = CountingSource(48000, 0.1, 4800);
  source.type = PcmMediaType(PcmWaveFormat(48000, 2, 16), c.formatBytes);
  source.type.SetFormatType(c.formatType);
  const PcmSourceConfig sent = source;
  QuillfenChain chain(std::move(source));

  ComRef<IPin> input = FirstPin(chain.Filter(), PINDIR_INPUT);
  ASSERT_TRUE(input);
  ComRef<IPin> peer;
  if (!c.accepted) {
    EXPECT_TRUE(FAILED(chain.Built())) << std::hex << chain.Built();
    EXPECT_EQ(input->ConnectedTo(peer.Out()), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(FirstPin(chain.Source(), PINDIR_OUTPUT)->ConnectedTo(peer.Out()),
              VFW_E_NOT_CONNECTED);
    return;
  }
  ASSERT_EQ(chain.Built(), S_OK);
  ASSERT_EQ(input->ConnectedTo(peer.Out()), S_OK);
  // The accepted type streams through to the renderer.
  ASSERT_EQ(chain.Graph().SetSyncSource(nullptr), S_OK);
  ASSERT_EQ(chain.Graph().Run(), S_OK);
  ASSERT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
  EXPECT_EQ(CompareWithSource(chain.Grabbed().Buffers(), sent), "");
}

INSTANTIATE_TEST_SUITE_P(
    WineGraph, ConnectionFormatTest,
    testing::Values(FormatCase{"PcmWaveFormat16Bytes", 16, &FORMAT_WaveFormatEx, false},
                    FormatCase{"WaveFormatEx18Bytes", 18, &FORMAT_WaveFormatEx, true},
                    FormatCase{"WaveFormatExWithExtra", 40, &FORMAT_WaveFormatEx, true},
                    FormatCase{"NotWaveFormatEx", 18, &FORMAT_None, false}),
    PrintCase);

}  // namespace

}  // namespace wine_test

}  // namespace quillfen
