#include "tools/capture/wav_reader.h"

#include <cerrno>
#include <cstring>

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

bool ReadExactly(std::FILE* file, void* out, std::size_t n) {
  return std::fread(out, 1, n, file) == n;
}

bool Seek(std::FILE* file, std::int64_t offset) {
  return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
}

std::int64_t FileSize(std::FILE* file) {
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file);
  std::fseek(file, here, SEEK_SET);
  return size;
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

}  // namespace

bool WavReader::Open(std::FILE* file, std::string& error) {
  file_ = file;
  const std::int64_t fileSize = FileSize(file);
  if (fileSize < 0) {
    error = "cannot read the input as a seekable file";
    return false;
  }
  std::uint8_t riff[12];
  if (!ReadExactly(file, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    error = "not a WAV file (no RIFF/WAVE header)";
    return false;
  }

  bool haveFormat = false;
  bool haveData = false;
  std::int64_t dataStart = 0;
  std::uint32_t dataSize = 0;
  std::int64_t at = 12;
  // The RIFF size is not trusted: writers that stream often leave it wrong. The chunk list
  // runs to the end of the file.
  while (at + 8 <= fileSize && !(haveFormat && haveData)) {
    std::uint8_t head[8];
    if (!Seek(file, at) || !ReadExactly(file, head, sizeof head)) break;
    const std::uint32_t size = Le32(head + 4);
    const std::int64_t body = at + 8;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      if (size < 16) {
        error = "the format chunk is too short (" + std::to_string(size) + " bytes, 16 needed)";
        return false;
      }
      if (body + size > fileSize) {
        error = "the format chunk is cut short (the file ends inside it)";
        return false;
      }
      std::uint8_t fmt[40] = {};
      const std::size_t take = size < sizeof fmt ? size : sizeof fmt;
      if (!ReadExactly(file, fmt, take)) {
        error = "the format chunk cannot be read";
        return false;
      }
      format_ = ParseFormat(fmt, take);
      haveFormat = true;
    } else if (std::memcmp(head, "data", 4) == 0) {
      haveData = true;
      dataStart = body;
      dataSize = size;
      if (size == kUnknownSize || body + size > fileSize) break;  // it runs to the end
    }
    at = body + size + (size & 1);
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
  declaredBytes_ = dataSize;
  std::uint64_t present = static_cast<std::uint64_t>(fileSize - dataStart);
  std::uint64_t bytes = dataSize;
  if (dataSize == kUnknownSize || bytes > present) {
    truncated_ = true;
    bytes = present;
  }
  dataBytes_ = bytes - bytes % format_.blockAlign;
  remaining_ = dataBytes_;
  if (!Seek(file, dataStart)) {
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
  if (!ReadExactly(file, riff + prefixBytes, sizeof riff - prefixBytes) ||
      std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
    error = "not a WAV stream (no RIFF/WAVE header)";
    return false;
  }
  bool haveFormat = false;
  while (true) {
    std::uint8_t head[8];
    if (!ReadExactly(file, head, sizeof head)) {
      error = haveFormat ? "not a usable WAV stream (no data chunk)"
                         : "not a usable WAV stream (no format chunk)";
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
      declaredBytes_ = size;
      lengthKnown_ = size != 0 && size != kUnknownSize;
      dataBytes_ = lengthKnown_ ? size - size % format_.blockAlign : 0;
      remaining_ = lengthKnown_ ? dataBytes_ : UINT64_MAX;
      return true;
    }
    const std::uint64_t padded = static_cast<std::uint64_t>(size) + (size & 1);
    if (std::memcmp(head, "fmt ", 4) == 0) {
      if (size < 16) {
        error = "the format chunk is too short (" + std::to_string(size) + " bytes, 16 needed)";
        return false;
      }
      std::uint8_t fmt[40] = {};
      const std::size_t take = size < sizeof fmt ? size : sizeof fmt;
      if (!ReadExactly(file, fmt, take)) {
        error = "the format chunk is cut short (the stream ends inside it)";
        return false;
      }
      format_ = ParseFormat(fmt, take);
      haveFormat = true;
      for (std::uint64_t skip = padded - take; skip > 0; --skip) {
        if (std::fgetc(file) == EOF) {
          error = "the format chunk is cut short (the stream ends inside it)";
          return false;
        }
      }
      continue;
    }
    for (std::uint64_t skip = padded; skip > 0; --skip) {
      if (std::fgetc(file) == EOF) {
        error = haveFormat ? "not a usable WAV stream (no data chunk)"
                           : "not a usable WAV stream (no format chunk)";
        return false;
      }
    }
  }
}

std::size_t WavReader::Read(std::uint8_t* out, std::size_t maxBytes) {
  if (streamed_) {
    std::uint64_t want = maxBytes < remaining_ ? maxBytes : remaining_;
    want -= want % format_.blockAlign;
    if (want == 0) return 0;
    const StreamFill fill =
        FillFromStream(file_, out, static_cast<std::size_t>(want), interrupted_);
    if (fill.failed) {
      readError_ = true;
      errorCode_ = fill.errorCode;
    }
    const bool ended = fill.ended;
    const std::size_t filled = fill.filled;
    dropped_ = filled % format_.blockAlign;
    const std::size_t whole = filled - dropped_;
    if (ended) {
      if (lengthKnown_ && !(interrupted_ != nullptr && *interrupted_ != 0)) endedEarly_ = true;
      remaining_ = 0;
    } else if (remaining_ != UINT64_MAX) {
      remaining_ -= whole;
    }
    return whole;
  }
  std::uint64_t want = maxBytes < remaining_ ? maxBytes : remaining_;
  want -= want % format_.blockAlign;
  if (want == 0) return 0;
  const std::size_t got = std::fread(out, 1, static_cast<std::size_t>(want), file_);
  const std::size_t whole = got - got % format_.blockAlign;
  // A short read (the file shrank under us) ends the data; a partial frame is dropped.
  if (got != want && std::ferror(file_)) {
    readError_ = true;
    errorCode_ = errno;
  }
  remaining_ = got == want ? remaining_ - whole : 0;
  return whole;
}

}  // namespace quillfen
