// Media types and the wave format, with the GUIDs of the types the tree speaks.
#ifndef QUILLFEN_PLATFORM_POSIX_MEDIA_TYPES_H_
#define QUILLFEN_PLATFORM_POSIX_MEDIA_TYPES_H_

#include "platform/posix/com.h"

// A connection's media type. pbFormat holds cbFormat bytes from CoTaskMemAlloc; pUnk is unused
// by the tree but kept for layout.
struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;
  ULONG cbFormat;
  BYTE* pbFormat;
};

// Byte-packed as on Windows: 18 bytes, the last (cbSize) counting the extra bytes that follow.
#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes on every build");

#define WAVE_FORMAT_PCM 1

inline constexpr GUID MEDIATYPE_Audio{
    0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MEDIASUBTYPE_PCM{
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID FORMAT_WaveFormatEx{
    0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

#endif  // QUILLFEN_PLATFORM_POSIX_MEDIA_TYPES_H_
