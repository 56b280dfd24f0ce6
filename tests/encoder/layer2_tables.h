// The Layer II allocation tables as the tests expect them, written out from the standard's
// Tables B.2a to B.2c independently of encoder/'s tables: per table the subband ranges with
// their allocation-field width and the steps of each index, and the one mapping from steps to
// code width, grouping and quantization class that all three tables share.
#ifndef QUILLFEN_TESTS_ENCODER_LAYER2_TABLES_H_
#define QUILLFEN_TESTS_ENCODER_LAYER2_TABLES_H_

#include <vector>

namespace quillfen {

namespace encoder_test {

struct StepCoding {
  int steps;
  int bits;      // code width
  int grouping;  // 1: one codeword for three samples, 3: one code per sample
  int quantClass;
};

struct SubbandRange {
  int first, last, fieldWidth;
  std::vector<int> steps;  // of allocation indexes 1 upward
};

// The ranges of table 0 (B.2a), 1 (B.2b) or 2 (B.2c).
std::vector<SubbandRange> RangesOf(int table);

// The coding of a quantizer with `steps` steps (3 to 65535).
StepCoding CodingOf(int steps);

// The table a 44.1 kHz stereo stream uses at a bit-rate index of 1 to 14: 2 for 1 to 6, 0 for
// 7 to 9, 1 for 10 to 14.
int TableForBitrateIndex(int bitrateIndex);

}  // namespace encoder_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_ENCODER_LAYER2_TABLES_H_
