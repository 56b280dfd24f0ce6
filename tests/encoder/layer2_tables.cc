/*
 * Looks up, from constant step lists, how the samples of a subband are coded. A bit-rate index
 * gives a table number, the table gives its subband ranges, and a step count from a range gives
 * code width and grouping. Position i in a step list belongs to allocation index i + 1, as index 0
 * means no samples.
 */
#include "tests/encoder/layer2_tables.h"

#include <map>

namespace quillfen {

namespace encoder_test {

namespace {

const std::vector<int> kLow = {3,    7,    15,   31,   63,    127,   255,  511,
                               1023, 2047, 4095, 8191, 16383, 32767, 65535};
const std::vector<int> kMid = {3,   5,   7,    9,    15,   31,   63,   127,
                               255, 511, 1023, 2047, 4095, 8191, 65535};
const std::vector<int> kHigh = {3, 5, 7, 9, 15, 31, 65535};
const std::vector<int> kTop = {3, 5, 65535};
const std::vector<int> kLowRateLow = {3,   5,    9,    15,   31,   63,    127,  255,
                                      511, 1023, 2047, 4095, 8191, 16383, 32767};
const std::vector<int> kLowRateHigh = {3, 5, 9, 15, 31, 63, 127};

}  // namespace

std::vector<SubbandRange> RangesOf(int table) {
  switch (table) {
    case 0:
      return {{0, 2, 4, kLow}, {3, 10, 4, kMid}, {11, 22, 3, kHigh}, {23, 26, 2, kTop}};
    case 1:
      return {{0, 2, 4, kLow}, {3, 10, 4, kMid}, {11, 22, 3, kHigh}, {23, 29, 2, kTop}};
    // Table 2, and any number other than 0 and 1, lands here: 8 subbands, against 27 in table 0
    // and 30 in table 1.
    default:
      return {{0, 1, 4, kLowRateLow}, {2, 7, 3, kLowRateHigh}};
  }
}

StepCoding CodingOf(int steps) {
  // Grouping saves bits where three samples pack well: 9 steps give 729 combinations, which take
  // 10 bits instead of 3 x 4.
  static const std::map<int, StepCoding> kClasses = {
      {3, {3, 5, 1, 0}},           {5, {5, 7, 1, 1}},           {7, {7, 3, 3, 2}},
      {9, {9, 10, 1, 3}},          {15, {15, 4, 3, 4}},         {31, {31, 5, 3, 5}},
      {63, {63, 6, 3, 6}},         {127, {127, 7, 3, 7}},       {255, {255, 8, 3, 8}},
      {511, {511, 9, 3, 9}},       {1023, {1023, 10, 3, 10}},   {2047, {2047, 11, 3, 11}},
      {4095, {4095, 12, 3, 12}},   {8191, {8191, 13, 3, 13}},   {16383, {16383, 14, 3, 14}},
      {32767, {32767, 15, 3, 15}}, {65535, {65535, 16, 3, 16}},
  };
  // A step count that is not in the map throws std::out_of_range.
  return kClasses.at(steps);
}

int TableForBitrateIndex(int bitrateIndex) {
  if (bitrateIndex <= 6) return 2;
  if (bitrateIndex <= 9) return 0;
  return 1;
}

}  // namespace encoder_test

}  // namespace quillfen
