// What a filter needs to keep its settings in a saved graph and to name its file and its
// property pages: IStream (with ISequentialStream) and IPersistStream, IFileSinkFilter with the
// media types of the files it writes, and ISpecifyPropertyPages.
#ifndef QUILLFEN_PLATFORM_POSIX_PERSIST_INTERFACES_H_
#define QUILLFEN_PLATFORM_POSIX_PERSIST_INTERFACES_H_

#include "platform/posix/com.h"
#include "platform/posix/filter_interfaces.h"
#include "platform/posix/graph_interfaces.h"
#include "platform/posix/media_types.h"
#include "platform/posix/registry.h"

// One 64-bit number seen whole or as halves; the halves line up with QuadPart on a little-endian
// machine. HighPart carries the sign: -1 is LowPart 0xFFFFFFFF with HighPart -1.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
// The unsigned form, for sizes and absolute positions: 5 GiB is HighPart 1 and LowPart 0x40000000.
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};

// Storage and stream results (winerror.h).
#define STG_E_INVALIDFUNCTION QF_HRESULT(0x80030001)
#define STG_E_INVALIDPOINTER QF_HRESULT(0x80030009)
#define STG_E_READFAULT QF_HRESULT(0x8003001E)
#define STG_E_MEDIUMFULL QF_HRESULT(0x80030070)

// The graph's file results (vfwmsgs.h).
#define VFW_E_INVALID_FILE_FORMAT QF_HRESULT(0x8004022F)
#define VFW_E_INVALID_FILE_VERSION QF_HRESULT(0x80040244)

// Origins for IStream::Seek: the start, the current position or the end of the stream.
enum STREAM_SEEK : DWORD { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };
// STATFLAG_NONAME asks Stat to leave out the name, which spares the caller an allocation to free.
enum STATFLAG : DWORD { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1 };

struct STATSTG {
  // Allocated by Stat when the name is asked for; the caller frees it with CoTaskMemFree.
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

inline constexpr IID IID_ISequentialStream{
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
inline constexpr IID IID_IStream{
    0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPersistStream{
    0x00000109, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IFileSinkFilter{
    0xA2104830, 0x7C70, 0x11CF, {0x8B, 0xCE, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6}};
inline constexpr IID IID_ISpecifyPropertyPages{
    0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

struct ISequentialStream : public IUnknown {
  // May succeed with fewer than cb bytes at the end of the stream, so a reader that needs them all
  // must check *pcbRead.
  virtual HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};

struct IStream : public ISequentialStream {
  // A move of 0 from STREAM_SEEK_CUR changes nothing and reports the present position.
  virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                                         ULARGE_INTEGER* plibNewPosition) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) = 0;
  // Copies from this stream's current position to that of pstm and advances both.
  virtual HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb,
                                           ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb,
                                               DWORD dwLockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb,
                                                 DWORD dwLockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
  // The clone shares the stream's bytes but has a seek position of its own.
  virtual HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) = 0;
};

// Load must consume exactly what Save wrote, because other objects' data may follow in the same
// stream. The class id from IPersist is stored by the caller, not by Save.
struct IPersistStream : public IPersist {
  // S_OK means there are unsaved changes and S_FALSE none, so SUCCEEDED cannot tell them apart.
  virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
  virtual HRESULT STDMETHODCALLTYPE Load(IStream* pStm) = 0;
  // fClearDirty is FALSE when a copy is saved and the object must still count as changed.
  virtual HRESULT STDMETHODCALLTYPE Save(IStream* pStm, BOOL fClearDirty) = 0;
  // An upper bound in bytes: the caller may reserve this much before Save, so an answer that is
  // too small can make saving fail.
  virtual HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* pcbSize) = 0;
};

// The files a sink writes, as media types: a stream of MEDIASUBTYPE_WAVE or of an MPEG-1 audio
// elementary stream.
inline constexpr GUID MEDIATYPE_Stream{
    0xE436EB83, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID MEDIASUBTYPE_MPEG1Audio{
    0xE436EB87, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID MEDIASUBTYPE_WAVE{
    0xE436EB8B, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// The wave format of an MPEG-1 audio stream: 40 bytes, byte-packed as on Windows.
#define WAVE_FORMAT_MPEG 0x0050
// A value for fwHeadLayer; ACM_MPEG_STEREO goes into fwHeadMode and ACM_MPEG_ID_MPEG1 into
// fwHeadFlags.
#define ACM_MPEG_LAYER2 0x0002
#define ACM_MPEG_STEREO 0x0001
#define ACM_MPEG_ID_MPEG1 0x0010
#pragma pack(push, 1)
// The 18 bytes of wfx are followed by 22 of MPEG fields, so wfx.cbSize is 22 for this format.
struct MPEG1WAVEFORMAT {
  WAVEFORMATEX wfx;
  WORD fwHeadLayer;
  // In bits per second, unlike wfx.nAvgBytesPerSec.
  DWORD dwHeadBitrate;
  WORD fwHeadMode;
  WORD fwHeadModeExt;
  WORD wHeadEmphasis;
  WORD fwHeadFlags;
  // The low and high halves of one time stamp.
  DWORD dwPTSLow;
  DWORD dwPTSHigh;
};
#pragma pack(pop)
static_assert(sizeof(MPEG1WAVEFORMAT) == 40, "MPEG1WAVEFORMAT is 40 bytes on every build");

struct IFileSinkFilter : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetFileName(LPCOLESTR pszFileName,
                                                const AM_MEDIA_TYPE* pmt) = 0;
  // Hands out copies: the caller frees the name with CoTaskMemFree, and the format block of the
  // media type as well.
  virtual HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) = 0;
};

// A counted array of GUIDs whose memory (pElems, from CoTaskMemAlloc) the receiver frees.
struct CAUUID {
  // Counts GUIDs, not bytes: two pages need an allocation of 32 bytes.
  ULONG cElems;
  GUID* pElems;
};

struct ISpecifyPropertyPages : public IUnknown {
  // Each GUID is the class id of one property page; the implementer allocates the array and the
  // caller frees it.
  virtual HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pPages) = 0;
};

#endif  // QUILLFEN_PLATFORM_POSIX_PERSIST_INTERFACES_H_
