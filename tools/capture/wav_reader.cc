#include "tools/capture/wav_reader.h"

#include <cerrno>
#include <cstring>

#include "tools/capture/host_system.h"
#include "tools/capture/stream_fill.h"

namespace quillfen {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFFu;

// The subformat GUID of PCM in WAVE_FORMAT_EXTENSIBLE: 00000001-0000-0010-8000-00AA00389B71,
// as stored (the first three fields little-endian).
constexpr std::uint8_t kPcmSubformat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// WAVE_FORMAT_IEEE_FLOAT (3), as a tag and as the extensible subformat (same GUID pattern).
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint8_t kFloatSubformat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                              0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t Le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(Le32(p)) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}

bool ReadExactly(std::FILE* file, void* out, std::size_t n) {
  return std::fread(out, 1, n, file) == n;
}

bool SkipBytes(std::FILE* file, std::uint64_t count) {
  for (; count > 0; --count) {
    if (std::fgetc(file) == EOF) return false;
  }
  return true;
}

// "RIFF" or one of the names of its 64-bit form; `wide` tells which.
bool IsRiffWave(const std::uint8_t* header, bool& wide) {
  wide = std::memcmp(header, "RF64", 4) == 0 || std::memcmp(header, "BW64", 4) == 0;
  return (wide || std::memcmp(header, "RIFF", 4) == 0) && std::memcmp(header + 8, "WAVE", 4) == 0;
}

// The fields of a format chunk's first `size` bytes (at most 40 are looked at).
WavFormat ParseFormat(const std::uint8_t* fmt, std::size_t size) {
  WavFormat format;
  format.formatTag = Le16(fmt);
  format.channels = Le16(fmt + 2);
  format.sampleRate = Le32(fmt + 4);
  format.blockAlign = Le16(fmt + 12);
  format.bitsPerSample = Le16(fmt + 14);
  format.pcm = format.formatTag == kFormatPcm;
  format.floating = format.formatTag == kFormatFloat;
  if (format.formatTag == kFormatExtensible && size >= 40) {
    format.pcm = std::memcmp(fmt + 24, kPcmSubformat, sizeof kPcmSubformat) == 0;
    format.floating = std::memcmp(fmt + 24, kFloatSubformat, sizeof kFloatSubformat) == 0;
  }
  return format;
}

// Reads the body of a format chunk of `size` bytes from where `file` stands (its first 40 bytes
// at most) into `format`; `taken` is the bytes read. False, with `error` set, for a chunk
// shorter than the 16 bytes every format has, or one that cannot be read (`unreadable`).
bool ReadFormatChunk(std::FILE* file, std::uint32_t size, WavFormat& format, std::size_t& taken,
                     std::string& error, const char* unreadable) {
  if (size < 16) {
    error = "the format chunk is too short (" + std::to_string(size) + " bytes, 16 needed)";
    return false;
  }
  std::uint8_t fmt[40] = {};
  taken = size < sizeof fmt ? size : sizeof fmt;
  if (!ReadExactly(file, fmt, taken)) {
    error = unreadable;
    return false;
  }
  format = ParseFormat(fmt, taken);
  return true;
}

// The 64-bit data size of a "ds64" chunk's body (riff size, data size, sample count, ...);
// `taken` is the bytes read. 0 (unknown) for a body too short to hold it.
std::uint64_t ReadDs64DataSize(std::FILE* file, std::uint32_t size, std::size_t& taken) {
  std::uint8_t body[16] = {};
  taken = 0;
  if (size < sizeof body || !ReadExactly(file, body, sizeof body)) return 0;
  taken = sizeof body;
  return Le64(body + 8);
}

// True when the bytes of `file` from `at` to `end` are nothing but whole chunks: an identifier
// of printable characters and a size that the chunks fill exactly (a last pad byte may be
// missing). So an empty data chunk followed by a "LIST" is told from audio after a size of 0.
bool OnlyChunksFollow(std::FILE* file, std::int64_t at, std::int64_t end) {
  for (int chunks = 0; at < end && chunks < 1000; ++chunks) {
    std::uint8_t head[8];
    if (at + 8 > end || !SeekStream(file, at) || !ReadExactly(file, head, sizeof head)) {
      return false;
    }
    for (int i = 0; i < 4; ++i) {
      if (head[i] < 0x20 || head[i] > 0x7E) return false;
    }
    const std::uint32_t size = Le32(head + 4);
    at += 8 + static_cast<std::int64_t>(size);
    if (at == end) return true;
    at += size & 1;
  }
  return at == end;
}

}  // namespace

bool WavReader::Open(std::FILE* file, std::string& error) {
  file_ = file;
  const std::int64_t fileSize = StreamSize(file);
  if (fileSize < 0) {
    error = "cannot read the input as a seekable file";
    return false;
  }
  std::uint8_t riff[12];
  bool wide = false;
  if (!ReadExactly(file, riff, sizeof riff) || !IsRiffWave(riff, wide)) {
    error = "not a WAV file (no RIFF/WAVE header)";
    return false;
  }

  bool haveFormat = false;
  bool haveData = false;
  std::int64_t dataStart = 0;
  std::uint32_t dataSize = 0;
  std::uint64_t wideDataSize = 0;  // from "ds64"; 0 when none was given
  std::int64_t at = 12;
  // The RIFF size is not trusted: writers that stream often leave it wrong. The chunk list
  // runs to the end of the file.
  while (at + 8 <= fileSize && !(haveFormat && haveData)) {
    std::uint8_t head[8];
    if (!SeekStream(file, at) || !ReadExactly(file, head, sizeof head)) break;
    std::uint64_t size = Le32(head + 4);
    const std::int64_t body = at + 8;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      if (size >= 16 && body + static_cast<std::int64_t>(size) > fileSize) {
        error = "the format chunk is cut short (the file ends inside it)";
        return false;
      }
      std::size_t taken = 0;
      if (!ReadFormatChunk(file, static_cast<std::uint32_t>(size), format_, taken, error,
                           "the format chunk cannot be read")) {
        return false;
      }
      haveFormat = true;
    } else if (wide && std::memcmp(head, "ds64", 4) == 0) {
      std::size_t taken = 0;
      wideDataSize = ReadDs64DataSize(file, static_cast<std::uint32_t>(size), taken);
    } else if (std::memcmp(head, "data", 4) == 0) {
      haveData = true;
      dataStart = body;
      dataSize = static_cast<std::uint32_t>(size);
      if (wide && dataSize == kUnknownSize && wideDataSize != 0) size = wideDataSize;
      if (dataSize == kUnknownSize && size == kUnknownSize) break;  // it runs to the end
      // RF64's size is 64 bits wide: compared with what the file holds, never summed with
      // where the data starts (a size near 2^64 would overflow the sum).
      if (size > static_cast<std::uint64_t>(fileSize - body)) break;
    }
    at = body + static_cast<std::int64_t>(size + (size & 1));
  }
  if (!haveFormat) {
    error = "not a usable WAV file (no format chunk)";
    return false;
  }
  if (!haveData) {
    error = "not a usable WAV file (no data chunk)";
    return false;
  }
  if (format_.blockAlign == 0) {
    error = "the format chunk gives a block size of 0";
    return false;
  }
  const auto present = static_cast<std::uint64_t>(fileSize - dataStart);
  if (wide && dataSize == kUnknownSize) {
    lengthKnown_ = wideDataSize != 0;
    declaredBytes_ = wideDataSize;
  } else {
    lengthKnown_ = dataSize != kUnknownSize &&
                   !(dataSize == 0 && !OnlyChunksFollow(file, dataStart, fileSize));
    declaredBytes_ = dataSize;
  }
  if (!lengthKnown_) declaredBytes_ = 0;
  presentBytes_ = lengthKnown_ && declaredBytes_ < present ? declaredBytes_ : present;
  endedEarly_ = lengthKnown_ && presentBytes_ < declaredBytes_;
  dataBytes_ = presentBytes_ - presentBytes_ % format_.blockAlign;
  remaining_ = dataBytes_;
  if (!SeekStream(file, dataStart)) {
    error = "cannot seek to the sample data";
    return false;
  }
  return true;
}

bool WavReader::OpenStream(std::FILE* file, const std::uint8_t* prefix, std::size_t prefixBytes,
                           std::string& error, const volatile std::sig_atomic_t* interrupted) {
  file_ = file;
  streamed_ = true;
  interrupted_ = interrupted;
  std::uint8_t riff[12] = {};
  if (prefixBytes > sizeof riff) prefixBytes = sizeof riff;
  std::memcpy(riff, prefix, prefixBytes);
  bool wide = false;
  if (!ReadExactly(file, riff + prefixBytes, sizeof riff - prefixBytes) ||
      !IsRiffWave(riff, wide)) {
    error = "not a WAV stream (no RIFF/WAVE header)";
    return false;
  }
  bool haveFormat = false;
  std::uint64_t wideDataSize = 0;
  const char* noData = "not a usable WAV stream (no data chunk)";
  const char* noFormat = "not a usable WAV stream (no format chunk)";
  while (true) {
    std::uint8_t head[8];
    if (!ReadExactly(file, head, sizeof head)) {
      error = haveFormat ? noData : noFormat;
      return false;
    }
    const std::uint32_t size = Le32(head + 4);
    if (std::memcmp(head, "data", 4) == 0) {
      if (!haveFormat) {
        error =
            "the WAV stream's data chunk comes before its format chunk (a stream cannot "
            "be read back; save it to a file first)";
        return false;
      }
      if (format_.blockAlign == 0) {
        error = "the format chunk gives a block size of 0";
        return false;
      }
      // A writer that streams cannot know the size: it leaves 0 or 0xFFFFFFFF (and RF64's
      // 64-bit size 0).
      std::uint64_t declared = size;
      if (wide && size == kUnknownSize) declared = wideDataSize;
      lengthKnown_ = declared != 0 && declared != kUnknownSize;
      declaredBytes_ = lengthKnown_ ? declared : 0;
      dataBytes_ = declaredBytes_ - declaredBytes_ % format_.blockAlign;
      remaining_ = lengthKnown_ ? declaredBytes_ : UINT64_MAX;
      return true;
    }
    const std::uint64_t padded = static_cast<std::uint64_t>(size) + (size & 1);
    std::size_t taken = 0;
    const char* endsInside = haveFormat ? noData : noFormat;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      if (!ReadFormatChunk(file, size, format_, taken, error,
                           "the format chunk is cut short (the stream ends inside it)")) {
        return false;
      }
      haveFormat = true;
      endsInside = "the format chunk is cut short (the stream ends inside it)";
    } else if (wide && std::memcmp(head, "ds64", 4) == 0) {
      wideDataSize = ReadDs64DataSize(file, size, taken);
    }
    if (!SkipBytes(file, padded - taken)) {
      error = endsInside;
      return false;
    }
  }
}

std::size_t WavReader::Read(std::uint8_t* out, std::size_t maxBytes) {
  return streamed_ ? ReadFromStream(out, maxBytes) : ReadFromFile(out, maxBytes);
}

std::size_t WavReader::ReadFromFile(std::uint8_t* out, std::size_t maxBytes) {
  std::uint64_t want = maxBytes < remaining_ ? maxBytes : remaining_;
  want -= want % format_.blockAlign;
  if (want == 0) {
    // The end of the data: a last, incomplete frame is all that is left of it.
    if (!readError_) dropped_ = static_cast<std::size_t>(presentBytes_ - dataBytes_);
    return 0;
  }
  errno = 0;
  const std::size_t got = std::fread(out, 1, static_cast<std::size_t>(want), file_);
  const std::size_t whole = got - got % format_.blockAlign;
  if (got != want) {
    // The file shrank under us, or a read failed: the data ends here.
    if (std::ferror(file_)) {
      readError_ = true;
      errorCode_ = errno;
    }
    dataBytes_ = dataBytes_ - remaining_ + whole;
    presentBytes_ = dataBytes_ + (got - whole);
    endedEarly_ = true;
    dropped_ = got - whole;
    remaining_ = 0;
    return whole;
  }
  remaining_ -= whole;
  return whole;
}

std::size_t WavReader::ReadFromStream(std::uint8_t* out, std::size_t maxBytes) {
  std::uint64_t want = maxBytes < remaining_ ? maxBytes : remaining_;
  want -= want % format_.blockAlign;
  if (want == 0 && remaining_ > 0 && remaining_ < format_.blockAlign) {
    // A declared length that ends inside a frame: that part is read, and dropped.
    std::uint8_t part[64];
    const std::size_t partBytes = static_cast<std::size_t>(remaining_);
    const StreamFill fill = FillFromStream(
        file_, part, partBytes < sizeof part ? partBytes : sizeof part, interrupted_);
    presentBytes_ += fill.filled;
    remaining_ = 0;
    if (!Interrupted()) {
      dropped_ = fill.filled;
      endedEarly_ = presentBytes_ < declaredBytes_;
    }
    return 0;
  }
  if (want == 0) return 0;
  const StreamFill fill = FillFromStream(file_, out, static_cast<std::size_t>(want), interrupted_);
  if (fill.failed) {
    readError_ = true;
    errorCode_ = fill.errorCode;
  }
  presentBytes_ += fill.filled;
  const std::size_t part = fill.filled % format_.blockAlign;
  const std::size_t whole = fill.filled - part;
  if (fill.ended) {
    if (!Interrupted()) {
      dropped_ = part;
      endedEarly_ = lengthKnown_ && presentBytes_ < declaredBytes_;
    }
    remaining_ = 0;
  } else if (remaining_ != UINT64_MAX) {
    remaining_ -= whole;
  }
  return whole;
}

}  // namespace quillfen
