/*
 * Translates between DirectShow media types and the audio mode and bit-rate index that they stand
 * for. FileSinkKindOf picks a Layer II or a WAV check by subtype, and both reach the format block
 * through one size-checked accessor; SetFileSinkType goes the other way and allocates a new block.
 * A type built for modes 0 to 2 reads back as the same mode, but a WAV type carries no index and
 * gives 0.
 */
#include "filter/file_sink_type.h"

#include <cstring>

#include "encoder/bitrate_tables.h"

namespace quillfen {

namespace {

// The block as a WAVEFORMATEX, when the type carries one whole.
const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE& type) {
  // A bare 16-byte PCM header without cbSize is too short here. The result points into the type's
  // own block and lives no longer than it.
  if (type.formattype != FORMAT_WaveFormatEx || type.pbFormat == nullptr ||
      type.cbFormat < sizeof(WAVEFORMATEX)) {
    return nullptr;
  }
  return reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
}

bool LayerIIKind(const AM_MEDIA_TYPE& type, FileSinkKind* kind) {
  *kind = FileSinkKind{0, 0};
  // A length without a pointer still counts as a block, so such a type is refused below instead of
  // passing as one without a format.
  const bool hasBlock = type.cbFormat != 0 || type.pbFormat != nullptr;
  if (!hasBlock) return true;
  const WAVEFORMATEX* wave = WaveFormatOf(type);
  if (wave == nullptr || wave->wFormatTag != WAVE_FORMAT_MPEG || wave->nSamplesPerSec != 44100 ||
      wave->nChannels != 2) {
    return false;
  }
  // A block that ends before the MPEG fields names no layer or rate, so it is accepted with index
  // 0.
  if (type.cbFormat < sizeof(MPEG1WAVEFORMAT)) return true;
  MPEG1WAVEFORMAT mpeg;
  std::memcpy(&mpeg, type.pbFormat, sizeof mpeg);
  if (mpeg.fwHeadLayer != ACM_MPEG_LAYER2) return false;
  if (mpeg.dwHeadBitrate == 0) return true;
  for (int index = kFirstValidBitrateIndex; index <= kLastValidBitrateIndex; ++index) {
    // The table is in kbit/s and the header in bit/s: an entry of 192 matches 192000 and nothing
    // near it.
    if (static_cast<DWORD>(kLayer2BitrateKbps[index]) * 1000 == mpeg.dwHeadBitrate) {
      kind->bitrateIndex = index;
      return true;
    }
  }
  return false;
}

bool WavKind(const AM_MEDIA_TYPE& type, FileSinkKind* kind) {
  const WAVEFORMATEX* wave = WaveFormatOf(type);
  // Unlike Layer II, a missing block is refused, since only the sample rate tells mode 1 from mode
  // 2.
  if (wave == nullptr || wave->wFormatTag != WAVE_FORMAT_PCM || wave->nChannels != 2 ||
      wave->wBitsPerSample != 16) {
    return false;
  }
  if (wave->nSamplesPerSec == 48000) {
    *kind = FileSinkKind{1, 0};
  } else if (wave->nSamplesPerSec == 44100) {
    *kind = FileSinkKind{2, 0};
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool FileSinkKindOf(const AM_MEDIA_TYPE& type, FileSinkKind* kind) {
  if (type.majortype != MEDIATYPE_Stream) return false;
  if (type.subtype == MEDIASUBTYPE_MPEG1Audio) return LayerIIKind(type, kind);
  if (type.subtype == MEDIASUBTYPE_WAVE) return WavKind(type, kind);
  return false;
}

bool SetFileSinkType(std::int32_t audioMode, std::int32_t bitrateIndex, AM_MEDIA_TYPE* type) {
  *type = AM_MEDIA_TYPE{};
  type->majortype = MEDIATYPE_Stream;
  type->formattype = FORMAT_WaveFormatEx;
  const bool mpeg = audioMode == 0;
  type->subtype = mpeg ? MEDIASUBTYPE_MPEG1Audio : MEDIASUBTYPE_WAVE;
  const ULONG size = mpeg ? sizeof(MPEG1WAVEFORMAT) : sizeof(WAVEFORMATEX);
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(size));
  if (block == nullptr) {
    // Undoes the format type set above, so that the type does not announce a block it lacks.
    type->formattype = GUID_NULL;
    return false;
  }
  if (mpeg) {
    MPEG1WAVEFORMAT format{};
    const DWORD bitsPerSecond = IsValidBitrateIndex(bitrateIndex)
                                    ? static_cast<DWORD>(kLayer2BitrateKbps[bitrateIndex]) * 1000
                                    : 0;
    format.wfx.wFormatTag = WAVE_FORMAT_MPEG;
    format.wfx.nChannels = 2;
    format.wfx.nSamplesPerSec = 44100;
    format.wfx.nAvgBytesPerSec = bitsPerSecond / 8;
    format.wfx.nBlockAlign = 1;  // frames vary by one byte of padding
    // The bytes that follow the WAVEFORMATEX: 40 - 18 = 22.
    format.wfx.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
    format.fwHeadLayer = ACM_MPEG_LAYER2;
    format.dwHeadBitrate = bitsPerSecond;
    format.fwHeadMode = ACM_MPEG_STEREO;
    format.wHeadEmphasis = 1;  // none
    format.fwHeadFlags = ACM_MPEG_ID_MPEG1;
    std::memcpy(block, &format, sizeof format);
  } else {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = audioMode == 1 ? 48000 : 44100;
    // Two channels of two bytes each, so 48000 Hz gives 192000 bytes per second.
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = format.nSamplesPerSec * 4;
    format.wBitsPerSample = 16;
    std::memcpy(block, &format, sizeof format);
  }
  // Attached only once filled; from here the caller owns the block and frees it with
  // CoTaskMemFree.
  type->cbFormat = size;
  type->pbFormat = block;
  return true;
}

}  // namespace quillfen
