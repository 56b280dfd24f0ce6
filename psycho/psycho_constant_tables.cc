// Constant data of the psychoacoustic model: critical bands, minimum signal-to-noise ratios and
// the threshold in quiet. Nothing here is computed; psycho_tables.cc derives the rest.
#include "psycho/psycho_constant_tables.h"

namespace quillfen {

// Critical-band edges in Hz, the lower edge of bark k at index k (bark 0 starts at 0 Hz). From
// the critical-band rate scale used by psychoacoustic model 2 of ISO/IEC 11172-3; the last two
// edges lie above 22050 Hz and only close the final band.
const double kBandEdgeHz[kBandEdgeCount] = {
    0.0,    100.0,  200.0,  300.0,  400.0,  510.0,   630.0,   770.0,   920.0,
    1080.0, 1270.0, 1480.0, 1720.0, 2000.0, 2320.0,  2700.0,  3150.0,  3700.0,
    4400.0, 5300.0, 6400.0, 7700.0, 9500.0, 12000.0, 15500.0, 25000.0, 30000.0,
};

// Lowest required signal-to-noise ratio in dB, indexed by the bark value of a partition rounded
// to the nearest integer (0 to 26). Entry 9 is 4.4, not 4.5: the value the model has always used.
const double kMinSnrDb[kMinSnrCount] = {
    20.0, 20.0, 20.0, 20.0, 20.0, 17.0, 15.0, 10.0, 7.0, 4.4, 4.5, 4.5, 4.5, 4.5,
    4.5,  4.5,  4.5,  4.5,  4.5,  4.5,  4.5,  4.5,  4.5, 4.5, 3.5, 3.5, 3.5,
};

// Threshold in quiet, table 1: the absolute threshold of hearing at 44100 Hz for lines 0 to 512 of
// the 1024-point spectrum (line spacing 44100 / 1024 Hz), as an energy in the units of
// FftEnergyPhase's output, for psychoacoustic model 2 of ISO/IEC 11172-3. The curve is smooth
// enough above line 47 to be held in runs of equal values: one value per line up to line 47,
// then per pair, per four and per eight lines, then two long runs to the top line.
namespace {

const double kAbsthr1Single[48] = {
    488357088.0, 5898447.0, 1131716.5, 466377.53, 265911.78, 180192.88, 135125.59, 108078.07,
    90518.55,    78295.64,  69141.3,   62335.81,  56981.98,  52569.95,  49061.14,  45997.86,
    43524.88,    41279.8,   39331.23,  37647.63,  36119.16,  34732.62,  33399.32,  32265.44,
    31170.05,    30111.86,  29156.65,  28231.74,  27336.16,  26469.0,   25629.35,  24816.33,
    24029.1,     23266.85,  22476.96,  21713.89,  20976.72,  20264.58,  19531.59,  18781.82,
    18102.46,    17367.51,  16700.81,  16022.77,  15336.9,   14680.39,  14051.98,  13419.54,
};
const double kAbsthr1Pairs[24] = {
    12238.76, 11136.21, 10109.68, 9177.78, 8331.78, 7598.67, 6962.06, 6408.22,
    5953.02,  5581.33,  5293.44,  5078.52, 4928.76, 4861.13, 4849.95, 4917.42,
    5043.56,  5232.84,  5504.75,  5844.37, 6262.35, 6756.75, 7323.82, 7975.13,
};
const double kAbsthr1Fours[24] = {
    9500.31,  11239.26, 13174.6,  15126.47, 17011.3,  18738.62, 20264.58, 21614.12,
    22789.65, 23808.8,  24816.33, 25807.0,  26837.22, 27972.91, 29223.86, 30671.68,
    32265.44, 34098.68, 36119.16, 38524.55, 41279.8,  44436.27, 48054.89, 52328.41,
};
const double kAbsthr1Eights[22] = {
    62912.59,     77756.66,     98568.38,      128451.02,     172877.14,   240291.06,
    346527.44,    517294.19,    806747.31,     1308391.13,    2227088.75,  3969516.0,
    7442819.5,    14714232.0,   30742394.0,    68349824.0,    161338400.0, 407134048.0,
    1100874368.0, 3196962048.0, 10016993280.0, 34020253696.0,
};
const double kAbsthr1Top2[2] = {124950298624.0, 60776765194240.0};

}  // namespace

const AbsthrRuns kAbsthrTable1Runs[kAbsthrTable1RunGroups] = {
    {0, 1, 48, kAbsthr1Single},      // lines 0 to 47
    {48, 2, 24, kAbsthr1Pairs},      // lines 48 to 95
    {96, 4, 24, kAbsthr1Fours},      // lines 96 to 191
    {192, 8, 22, kAbsthr1Eights},    // lines 192 to 367
    {368, 96, 1, kAbsthr1Top2},      // lines 368 to 463
    {464, 49, 1, kAbsthr1Top2 + 1},  // lines 464 to 512
};

}  // namespace quillfen
