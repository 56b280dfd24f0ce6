// The media types of the files the filter writes, as IFileSinkFilter names them: a major type
// of MEDIATYPE_Stream and
//   MEDIASUBTYPE_MPEG1Audio: the Layer II stream (AudioMode 0). Its format block, when there is
//       one, is FORMAT_WaveFormatEx: WAVE_FORMAT_MPEG, 44100 Hz, 2 channels, and when it is a
//       whole MPEG1WAVEFORMAT, layer 2 with dwHeadBitrate one of the Layer II rates (in bit/s),
//       which then sets the bit rate too, or 0, which keeps it;
//   MEDIASUBTYPE_WAVE: a WAV file, its FORMAT_WaveFormatEx block telling which: 16-bit stereo
//       PCM (WAVE_FORMAT_PCM) at 48000 Hz (AudioMode 1) or 44100 Hz (AudioMode 2).
#ifndef QUILLFEN_FILTER_FILE_SINK_TYPE_H_
#define QUILLFEN_FILTER_FILE_SINK_TYPE_H_

#include <cstdint>

#include "platform/platform.h"

namespace quillfen {

struct FileSinkKind {
  std::int32_t audioMode = 0;
  std::int32_t bitrateIndex = 0;  // the index a Layer II type's format names; 0: none
};

// The kind `type` names; false when it names none of the three (or its format block
// contradicts it).
bool FileSinkKindOf(const AM_MEDIA_TYPE& type, FileSinkKind* kind);

// Fills `type` (whose earlier contents are not freed) with the type of the file `audioMode`
// writes at `bitrateIndex` (an index outside 1 to 14 gives dwHeadBitrate 0), its format block
// from CoTaskMemAlloc. False when that memory cannot be had: then `type` has no format block.
bool SetFileSinkType(std::int32_t audioMode, std::int32_t bitrateIndex, AM_MEDIA_TYPE* type);

}  // namespace quillfen

#endif  // QUILLFEN_FILTER_FILE_SINK_TYPE_H_
