/*
 * Computes the tables, the transform and the signal-to-mask ratios with plain scalar loops, as the
 * yardstick for exact comparisons. ReferenceSetup must fill the tables first; ReferenceAnalyze
 * then takes 1152 samples as two overlapping blocks, runs ReferenceFft on each, predicts every
 * line from the two blocks before and turns the result into 32 ratios. What has to survive between
 * calls lives in ReferenceModel and in the caller's psy_samples. The order of additions and
 * products is part of the result: an algebraically equal rewrite can change the last bits.
 */
#include "tests/psycho/reference_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "psycho/psycho_tables.h"

namespace quillfen {

void ReferenceSetup(double samplingFrequencyHz, ReferenceTables& t) {
  static const double band_edge_hz[27] = {0,    100,  200,  300,  400,  510,   630,   770,   920,
                                          1080, 1270, 1480, 1720, 2000, 2320,  2700,  3150,  3700,
                                          4400, 5300, 6400, 7700, 9500, 12000, 15500, 25000, 30000};
  t = ReferenceTables{};
  t.absthr_table = 1;
  if (!LoadAbsthrTable(t.absthr, 1)) ADD_FAILURE() << "threshold-in-quiet table 1 refused";
  for (int i = 0; i < 1024; ++i) {
    t.window[i] = 0.5 * (1.0 - std::cos((i - 0.5) * 0.006135923151542559));
  }

  double line_bark[513];
  // 0.0009765625 is exactly 1/1024, so lines are 43.066 Hz apart at 44100 Hz.
  const double spacing = samplingFrequencyHz * 0.0009765625;
  for (int i = 0; i < 513; ++i) {
    const double f = i * spacing;
    int k = 1;
    while (!(f <= band_edge_hz[k])) ++k;
    line_bark[i] = (k - 1) + (f - band_edge_hz[k - 1]) / (band_edge_hz[k] - band_edge_hz[k - 1]);
  }

  t.partition[0] = 0;
  t.cbval[0] = line_bark[0];
  double lower = line_bark[0];
  int count = 1;
  for (int i = 1; i < 513; ++i) {
    if (line_bark[i] - lower > 0.33) {
      t.partition[i] = t.partition[i - 1] + 1;
      t.cbval[t.partition[i - 1]] /= count;
      t.numlines[t.partition[i - 1]] = count;
      t.cbval[t.partition[i]] = line_bark[i];
      lower = line_bark[i];
      count = 1;
    } else {
      t.partition[i] = t.partition[i - 1];
      t.cbval[t.partition[i]] += line_bark[i];
      ++count;
    }
  }
  // No later line closes the last partition, so it is finished here.
  t.numlines[t.partition[512]] = count;
  t.cbval[t.partition[512]] /= count;

  for (int i = 0; i < 63; ++i) {
    for (int j = 0; j < 63; ++j) {
      // Positive when the receiving partition i lies above the source partition j, the direction
      // in which the weights fall more slowly.
      const double x = 1.05 * (t.cbval[i] - t.cbval[j]);
      double tx = 0.0;
      if (0.5 <= x && x <= 2.5) tx = 8.0 * ((x - 0.5) * (x - 0.5) - 2.0 * (x - 0.5));
      const double y = x + 0.474;
      const double v = 15.811389 + 7.5 * y - 17.5 * std::sqrt(1.0 + y * y);
      // The cut looks at v alone, without tx. At x = 1.5, v is -8.11 and tx is -8, so the weight
      // is 10^(-1.611), about 0.0245.
      t.s[i][j] = (v <= -100.0) ? 0.0 : std::exp(0.2302585093 * (v + tx));
    }
  }
  for (int j = 0; j < 63; ++j) {
    t.tmn[j] = t.cbval[j] + 15.5;
    if (t.tmn[j] < 24.5) t.tmn[j] = 24.5;
    t.rnorm[j] = 0.0;
    for (int k = 0; k < 63; ++k) t.rnorm[j] += t.s[j][k];
  }
}

// Entries 0 to 9 serve n = 1024 (pi/512 up to pi) and entries 10 to 17 serve n = 256 (pi/128 up to
// pi). ReferenceFft never reads the last entry of either set, because its final stage needs no
// rotation.
void ReferenceRotation(double rot_cos[18], double rot_nsin[18]) {
  for (int k = 0; k < 10; ++k) {
    const double angle = 3.14159265358979 / std::pow(2.0, 9 - k);
    rot_cos[k] = std::cos(angle);
    rot_nsin[k] = -std::sin(angle);
  }
  for (int k = 0; k < 8; ++k) {
    const double angle = 3.14159265358979 / std::pow(2.0, 7 - k);
    rot_cos[10 + k] = std::cos(angle);
    rot_nsin[10 + k] = -std::sin(angle);
  }
}

// Works in place by decimation in frequency: the stages leave the lines in bit-reversed order and
// the closing loop sorts them. The floor affects energy, phi and phase_zero only; x_r and x_i keep
// the unfloored values.
void ReferenceFft(double* x_r, double* x_i, double* energy, double* phi, bool* phase_zero, int n) {
  double rot_cos[18];
  double rot_nsin[18];
  ReferenceRotation(rot_cos, rot_nsin);
  const int m = (n == 1024) ? 10 : 8;
  const int set = (n == 1024) ? 0 : 10;

  // Stage k splits groups of a points into halves of h. For n = 1024, h runs from 512 down to 2;
  // the stage with h = 1 is the separate loop below.
  for (int k = 0; k <= m - 2; ++k) {
    const int a = n >> k;
    const int h = a / 2;
    double wr = 1.0;
    double wi = 0.0;
    for (int j = 0; j < h; ++j) {
      for (int g = j; g < n; g += a) {
        const int p = g;
        const int q = g + h;
        const double d_re = x_r[p] - x_r[q];
        const double d_im = x_i[p] - x_i[q];
        x_r[p] = x_r[p] + x_r[q];
        x_i[p] = x_i[p] + x_i[q];
        x_r[q] = d_re * wr - d_im * wi;
        x_i[q] = d_re * wi + d_im * wr;
      }
      // The rotation is stepped by multiplication, so rounding errors build up with j. Calling cos
      // and sin for each j would give other bits.
      const double new_wr = wr * rot_cos[set + k] - wi * rot_nsin[set + k];
      const double new_wi = wi * rot_cos[set + k] + wr * rot_nsin[set + k];
      wr = new_wr;
      wi = new_wi;
    }
  }

  for (int i = 0; i < n / 2; ++i) {
    const int p = 2 * i;
    const int q = p + 1;
    const double sum_re = x_r[p] + x_r[q];
    const double sum_im = x_i[p] + x_i[q];
    const double dif_re = x_r[p] - x_r[q];
    const double dif_im = x_i[p] - x_i[q];
    x_r[p] = sum_re;
    x_i[p] = sum_im;
    x_r[q] = dif_re;
    x_i[q] = dif_im;
    const double e = x_r[p] * x_r[p] + x_i[p] * x_i[p];
    if (e <= 0.0005) {
      energy[p] = 0.0005;
      phi[p] = 0.0;
      phase_zero[p] = true;
    } else {
      energy[p] = e;
      phi[p] = std::atan2(x_i[p], x_r[p]);
      phase_zero[p] = false;
    }
    energy[q] = x_r[q] * x_r[q] + x_i[q] * x_i[q];
    phase_zero[q] = energy[q] == 0.0;
    phi[q] = phase_zero[q] ? 0.0 : std::atan2(x_i[q], x_r[q]);
  }

  int j = 0;
  // Stops at n - 2: the last index is its own mirror image, and advancing the counter from there
  // would bring k to 0 and loop forever.
  for (int i = 0; i <= n - 2; ++i) {
    // Swaps each pair once; all five arrays move together so that a line's values stay matched.
    if (i < j) {
      double tmp;
      tmp = x_r[i];
      x_r[i] = x_r[j];
      x_r[j] = tmp;
      tmp = x_i[i];
      x_i[i] = x_i[j];
      x_i[j] = tmp;
      tmp = energy[i];
      energy[i] = energy[j];
      energy[j] = tmp;
      tmp = phi[i];
      phi[i] = phi[j];
      phi[j] = tmp;
      const bool flag = phase_zero[i];
      phase_zero[i] = phase_zero[j];
      phase_zero[j] = flag;
    }
    // Adds one to j from the top bit down, clearing leading ones. For n = 1024, j goes 0, 512,
    // 256, 768.
    int k = n / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
}

// (1, 0) is the phasor of angle 0, so both prediction forms start from the same history.
ReferenceModel::ReferenceModel() {
  for (int ch = 0; ch < 2; ++ch) {
    for (int slot = 0; slot < 2; ++slot) {
      for (int w = 0; w < 513; ++w) ur[ch][slot][w] = 1.0;
    }
  }
}

// psy_samples must be kept per channel between calls, since it carries the overlap. Each form
// updates only its own phase history, so a model must stay with one form.
void ReferenceAnalyze(ReferenceModel& model, const ReferenceTables& t, const std::int16_t* samples,
                      std::int16_t* psy_samples, int channel, double ratios[32],
                      PredictionForm form) {
  static const double min_snr_db[27] = {20,  20,  20,  20,  20,  17,  15,  10,  7,
                                        4.4, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5,
                                        4.5, 4.5, 4.5, 4.5, 4.5, 4.5, 3.5, 3.5, 3.5};
  // Working arrays of one call, every element written before it is read.
  double wsamp_r[1024], wsamp_i[1024], energy[1024], phi[1024], c[513], fthr[513];
  bool phase_zero[1024];
  double grouped_e[63], grouped_c[63], ecb[63], cb[63], bc[63], nb[63];
  int next = 0;

  for (int block = 0; block < 2; ++block) {
    for (int j = 0; j < 1056; ++j) {
      // Each block keeps the newest 480 samples of the buffer and reads 576 new ones. The last 32
      // of the 1056 lie beyond the window and first count in the next block.
      if (j < 480) {
        psy_samples[j] = psy_samples[j + 576];
      } else {
        psy_samples[j] = samples[next++];
      }
      if (j < 1024) {
        wsamp_r[j] = t.window[j] * psy_samples[j];
        wsamp_i[j] = 0.0;
      }
    }

    ReferenceFft(wsamp_r, wsamp_i, energy, phi, phase_zero, 1024);

    // slot_prev2 equals slot_cur: the oldest block is overwritten by the current one, so each line
    // reads its history before storing. The slots are shared by both channels, which works because
    // two blocks per call bring them back to where they started.
    if (model.slot_cur == 0) {
      model.slot_cur = 1;
      model.slot_prev2 = 1;
    } else {
      model.slot_cur = 0;
      model.slot_prev2 = 0;
    }
    model.slot_prev = (model.slot_prev == 0) ? 1 : 0;

    double(*r)[513] = model.r[channel];
    for (int w = 0; w < 513 && form == PredictionForm::kAngles; ++w) {
      double(*phi_sav)[513] = model.phi_sav[channel];
      const double rp = 2.0 * r[model.slot_prev][w] - r[model.slot_prev2][w];
      const double pp = 2.0 * phi_sav[model.slot_prev][w] - phi_sav[model.slot_prev2][w];
      const double rc = std::sqrt(energy[w]);
      r[model.slot_cur][w] = rc;
      phi_sav[model.slot_cur][w] = phi[w];
      // By the triangle inequality the distance is at most d, so c runs from 0 (predicted exactly)
      // to about 1.
      const double d = rc + std::fabs(rp);
      if (d != 0.0) {
        const double a = rc * std::cos(phi[w]) - rp * std::cos(pp);
        const double s = rc * std::sin(phi[w]) - rp * std::sin(pp);
        c[w] = std::sqrt(a * a + s * s) / d;
      } else {
        c[w] = 0.0;
      }
    }
    for (int w = 0; w < 513 && form == PredictionForm::kPhasors; ++w) {
      double(*ur)[513] = model.ur[channel];
      double(*ui)[513] = model.ui[channel];
      const double rp = 2.0 * r[model.slot_prev][w] - r[model.slot_prev2][w];
      const double u1r = ur[model.slot_prev][w];
      const double u1i = ui[model.slot_prev][w];
      const double u2r = ur[model.slot_prev2][w];
      const double u2i = ui[model.slot_prev2][w];
      const double rc = std::sqrt(energy[w]);
      double a;
      double b;
      // A floored line has magnitude sqrt(0.0005) at angle 0; its raw parts would not match rc.
      if (phase_zero[w]) {
        a = rc;
        b = 0.0;
      } else {
        a = wsamp_r[w];
        b = wsamp_i[w];
      }
      r[model.slot_cur][w] = rc;
      if (rc == 0.0) {
        ur[model.slot_cur][w] = 1.0;
        ui[model.slot_cur][w] = 0.0;
      } else {
        ur[model.slot_cur][w] = a / rc;
        ui[model.slot_cur][w] = b / rc;
      }
      const double d = rc + std::fabs(rp);
      if (d != 0.0) {
        // Squares the newer phasor and multiplies by the conjugate of the older, which gives the
        // angle 2 * phi1 - phi2 without trigonometry: 90 and 30 degrees predict 150.
        const double s_r = u1r * u1r - u1i * u1i;
        const double s_i = (2.0 * u1r) * u1i;
        const double p_r = s_r * u2r + s_i * u2i;
        const double p_i = s_i * u2r - s_r * u2i;
        const double x = a - rp * p_r;
        const double y = b - rp * p_i;
        c[w] = std::sqrt(x * x + y * y) / d;
      } else {
        c[w] = 0.0;
      }
    }

    for (int k = 0; k < 63; ++k) {
      grouped_e[k] = 0.0;
      grouped_c[k] = 0.0;
    }
    for (int w = 0; w < 513; ++w) {
      grouped_e[t.partition[w]] += energy[w];
      grouped_c[t.partition[w]] += energy[w] * c[w];
    }

    for (int i = 0; i < 63; ++i) {
      ecb[i] = 0.0;
      cb[i] = 0.0;
      for (int j = 0; j < 63; ++j) {
        if (t.s[i][j] == 0.0) continue;
        ecb[i] += t.s[i][j] * grouped_e[j];
        cb[i] += t.s[i][j] * grouped_c[j];
      }
      cb[i] = (ecb[i] != 0.0) ? cb[i] / ecb[i] : 0.0;
    }

    for (int i = 0; i < 63; ++i) {
      // The limits keep tb between 0 and 1: 0.05 gives 1 (purely tmn) and 0.5 gives 0 (purely 5.5
      // dB).
      if (cb[i] < 0.05) {
        cb[i] = 0.05;
      } else if (cb[i] > 0.5) {
        cb[i] = 0.5;
      }
      const double tb = -0.434294482 * std::log(cb[i]) - 0.301029996;
      double q = tb * t.tmn[i] + 5.5 * (1.0 - tb);
      // cbval never exceeds about 24.54, so the rounded index is at most 25 and inside the table.
      // In partition 0 a q of 5.5 is raised to 20, so bc is 0.01.
      const int k = static_cast<int>(t.cbval[i] + 0.5);
      if (q < min_snr_db[k]) q = min_snr_db[k];
      bc[i] = std::exp(-0.2302585093 * q);
    }

    for (int i = 0; i < 63; ++i) {
      if (t.rnorm[i] != 0.0 && t.numlines[i] != 0) {
        // Dividing by the row sum removes the gain of the spreading, and dividing by the line
        // count gives a threshold per line.
        nb[i] = ecb[i] * bc[i] / (t.rnorm[i] * t.numlines[i]);
      } else {
        nb[i] = 0.0;
      }
    }

    for (int w = 0; w < 513; ++w) {
      fthr[w] = (nb[t.partition[w]] > t.absthr[w]) ? nb[t.partition[w]] : t.absthr[w];
    }

    for (int sb = 0; sb < 32; ++sb) {
      double e = 0.0;
      // Neighbouring subbands share their boundary line, so each covers 17 lines and the last ends
      // at 512.
      for (int w = 16 * sb; w <= 16 * sb + 16; ++w) e += energy[w];
      if (sb < 13) {
        // Below subband 13 the lowest threshold stands for all 17 lines. The start value also caps
        // th.
        double th = 60802371420160.0;
        for (int w = 16 * sb; w <= 16 * sb + 16; ++w) {
          if (fthr[w] < th) th = fthr[w];
        }
        model.snrtmp[block][sb] = 4.342944819 * std::log(e / (17.0 * th));
      } else {
        double th = 0.0;
        for (int w = 16 * sb; w <= 16 * sb + 16; ++w) th += fthr[w];
        model.snrtmp[block][sb] = 4.342944819 * std::log(e / th);
      }
    }
  }

  for (int w = 0; w < 513; ++w) {
    model.energy[w] = energy[w];
    model.phi[w] = phi[w];
    model.phase_zero[w] = phase_zero[w];
    model.re[w] = wsamp_r[w];
    model.im[w] = wsamp_i[w];
    model.c[w] = c[w];
    model.fthr[w] = fthr[w];
  }
  for (int i = 0; i < 63; ++i) {
    model.grouped_e[i] = grouped_e[i];
    model.grouped_c[i] = grouped_c[i];
    model.ecb[i] = ecb[i];
    model.cb[i] = cb[i];
    model.bc[i] = bc[i];
    model.nb[i] = nb[i];
  }

  for (int sb = 0; sb < 32; ++sb) {
    ratios[sb] =
        (model.snrtmp[0][sb] > model.snrtmp[1][sb]) ? model.snrtmp[0][sb] : model.snrtmp[1][sb];
  }
}

}  // namespace quillfen
