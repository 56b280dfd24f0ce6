/*
 * Supplies the property page's wide text and its two choice lists. The lists are static tables, so
 * the spans handed out stay valid after the call. The status functions read only the status passed
 * in and share no state, so they can be called in any order. The audio mode decides what a unit
 * is, and with it both the time and the amount shown.
 */
#include "filter/page_text.h"

#include <cstdio>

#include "encoder/bitrate_tables.h"

namespace quillfen {

namespace {

// ASCII text as wide text.
std::wstring Widen(const char* text) {
  std::wstring wide;
  // Casts char by char without decoding, so only ASCII comes out right.
  for (const char* at = text; *at != '\0'; ++at) wide.push_back(static_cast<wchar_t>(*at));
  return wide;
}

}  // namespace

std::span<const wchar_t* const> PageModeNames() {
  static const wchar_t* const names[] = {
      L"MPEG-1 Layer II (44.1 kHz)",
      L"WAV, 48 kHz as it comes",
      L"WAV, converted to 44.1 kHz",
  };
  return names;
}

std::span<const LONG> PageBitrates() {
  // Table index 0 is left out: list position 0 is bit-rate index 1.
  static const LONG rates[] = {
      kLayer2BitrateKbps[1],  kLayer2BitrateKbps[2],  kLayer2BitrateKbps[3],
      kLayer2BitrateKbps[4],  kLayer2BitrateKbps[5],  kLayer2BitrateKbps[6],
      kLayer2BitrateKbps[7],  kLayer2BitrateKbps[8],  kLayer2BitrateKbps[9],
      kLayer2BitrateKbps[10], kLayer2BitrateKbps[11], kLayer2BitrateKbps[12],
      kLayer2BitrateKbps[13], kLayer2BitrateKbps[14],
  };
  return rates;
}

std::wstring PageStateText(const QuillfenCaptureStatus& status) {
  const char* state = "Unknown";
  switch (status.state) {
    case QUILLFEN_CAPTURE_IDLE:
      // Returns early because no capture has an origin to name yet.
      return L"Idle";
    case QUILLFEN_CAPTURE_CAPTURING:
      state = "Capturing";
      break;
    case QUILLFEN_CAPTURE_FINISHED:
      state = "Finished";
      break;
    case QUILLFEN_CAPTURE_CREATE_FAILED:
      state = "Could not create the file";
      break;
    case QUILLFEN_CAPTURE_WRITE_FAILED:
      state = "Write failed";
      break;
    case QUILLFEN_CAPTURE_SIZE_LIMIT_REACHED:
      state = "Size limit reached";
      break;
  }
  return Widen(state) + (status.origin == QUILLFEN_ORIGIN_GRAPH ? L" (graph)" : L" (host)");
}

std::wstring PageCapturedTimeText(const QuillfenCaptureStatus& status) {
  // Tenths of a second, truncated: the time never runs ahead of the audio written.
  const long long units = status.units > 0 ? status.units : 0;
  // Multiplies before dividing to keep the fraction: 38 frames give 437760 / 44100 = 9 tenths,
  // shown as "0:00.9".
  const long long tenths =
      status.audioMode == QUILLFEN_MODE_MPEG
          ? units * 1152 * 10 / 44100
          : units * 10 / (status.audioMode == QUILLFEN_MODE_WAV48 ? 48000 : 44100);
  const long long seconds = tenths / 10;
  char text[48];
  // 3725 seconds take this branch and start "1:02:05".
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60, tenths % 10);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", seconds / 60, seconds % 60, tenths % 10);
  }
  return Widen(text);
}

std::wstring PageAmountText(const QuillfenCaptureStatus& status) {
  char size[32];
  const double bytes = static_cast<double>(status.bytes);
  // Compares the exact count, so 1023 stays in bytes and 1024 becomes "1.0 KiB".
  if (status.bytes < 1024) {
    std::snprintf(size, sizeof size, "%lld bytes", static_cast<long long>(status.bytes));
  } else if (status.bytes < 1024 * 1024) {
    std::snprintf(size, sizeof size, "%.1f KiB", bytes / 1024.0);
  } else {
    std::snprintf(size, sizeof size, "%.1f MiB", bytes / (1024.0 * 1024.0));
  }
  char text[96];
  std::snprintf(text, sizeof text, "%lld %s, %s", static_cast<long long>(status.units),
                status.audioMode == QUILLFEN_MODE_MPEG ? "frames" : "sample pairs", size);
  return Widen(text);
}

}  // namespace quillfen
