// Reads the payload of one Layer II frame back as a decoder would (allocation fields,
// selection codes, scale factors, sample codes, stuffing), with the allocation tables of
// layer2_tables.h rather than encoder/'s, and checks every field against the range the
// format allows.
#ifndef QUILLFEN_TESTS_ENCODER_FRAME_PAYLOAD_H_
#define QUILLFEN_TESTS_ENCODER_FRAME_PAYLOAD_H_

#include <string>

namespace quillfen {

namespace encoder_test {

struct FramePayload {
  std::string problem;  // empty when every field is sound
  int allocation[2][32] = {};
};

// `frame` is one whole frame, header included, of a 44.1 kHz stereo stream at `bitrateIndex`.
FramePayload ReadFramePayload(const std::string& frame, int bitrateIndex);

}  // namespace encoder_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_ENCODER_FRAME_PAYLOAD_H_
