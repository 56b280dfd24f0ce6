// Buffers: IMediaSample(2), IMemAllocator, IMemInputPin and the allocator's properties.
#ifndef QUILLFEN_PLATFORM_POSIX_MEMORY_INTERFACES_H_
#define QUILLFEN_PLATFORM_POSIX_MEMORY_INTERFACES_H_

#include "platform/posix/com.h"
#include "platform/posix/media_types.h"

// Describes an allocator's pool, both as asked for and as granted in IMemAllocator::SetProperties.
struct ALLOCATOR_PROPERTIES {
  long cBuffers;
  // Usable bytes in one buffer, not counting the prefix.
  long cbBuffer;
  long cbAlign;
  // Bytes reserved in front of the address that GetPointer answers.
  long cbPrefix;
};

// Flags of IMemAllocator::GetBuffer.
#define AM_GBF_PREVFRAMESKIPPED 1
#define AM_GBF_NOTASYNCPOINT 2
// GetBuffer fails at once instead of blocking when no buffer is free.
#define AM_GBF_NOWAIT 4

inline constexpr IID IID_IMediaSample{
    0x56A8689A, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMemAllocator{
    0x56A8689C, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMemInputPin{
    0x56A8689D, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// The order of the methods fixes the vtable, so inserting or moving one breaks binary callers. A
// sample is reference-counted, and its last Release gives the buffer back to its allocator.
struct IMediaSample : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetPointer(BYTE** ppBuffer) = 0;
  // Answers the buffer's capacity directly, not an HRESULT; the valid bytes in it are
  // GetActualDataLength.
  virtual long STDMETHODCALLTYPE GetSize() = 0;
  // Times count units of 100 ns, so 10 ms of audio spans 100000.
  virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* pTimeStart,
                                            REFERENCE_TIME* pTimeEnd) = 0;
  // Null pointers mark the sample as having no times.
  virtual HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* pTimeStart,
                                            REFERENCE_TIME* pTimeEnd) = 0;
  // Answers S_OK for yes and S_FALSE for no. Both are success codes, so compare with S_OK rather
  // than use SUCCEEDED; the same holds for IsPreroll and IsDiscontinuity.
  virtual HRESULT STDMETHODCALLTYPE IsSyncPoint() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL bIsSyncPoint) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsPreroll() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPreroll(BOOL bIsPreroll) = 0;
  virtual long STDMETHODCALLTYPE GetActualDataLength() = 0;
  // The length must not exceed GetSize.
  virtual HRESULT STDMETHODCALLTYPE SetActualDataLength(long length) = 0;
  // Answers S_FALSE and a null type when the format has not changed; otherwise the caller owns the
  // returned copy and must free it.
  virtual HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** ppMediaType) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* pMediaType) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsDiscontinuity() = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL bDiscontinuity) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) = 0;
};

// IMediaSample2: the sample's properties in one block, and the stream it belongs to.
enum tagAM_SAMPLE_PROPERTY_FLAGS {
  AM_SAMPLE_SPLICEPOINT = 0x1,
  AM_SAMPLE_PREROLL = 0x2,
  AM_SAMPLE_DATADISCONTINUITY = 0x4,
  AM_SAMPLE_TYPECHANGED = 0x8,
  // The start and stop times have separate bits: a sample with both carries 0x10 | 0x100 = 0x110.
  AM_SAMPLE_TIMEVALID = 0x10,
  AM_SAMPLE_TIMEDISCONTINUITY = 0x40,
  AM_SAMPLE_FLUSH_ON_PAUSE = 0x80,
  AM_SAMPLE_STOPVALID = 0x100,
  AM_SAMPLE_ENDOFSTREAM = 0x200,
  // This and the next are values for dwStreamId, not bits for dwSampleFlags.
  AM_STREAM_MEDIA = 0,
  AM_STREAM_CONTROL = 1
};

struct AM_SAMPLE2_PROPERTIES {
  DWORD cbData;  // bytes of this structure the caller passes or wants
  DWORD dwTypeSpecificFlags;
  DWORD dwSampleFlags;
  LONG lActual;
  REFERENCE_TIME tStart;
  REFERENCE_TIME tStop;
  DWORD dwStreamId;  // AM_STREAM_MEDIA for media data, else a control stream
  AM_MEDIA_TYPE* pMediaType;
  BYTE* pbBuffer;
  LONG cbBuffer;
};

inline constexpr IID IID_IMediaSample2{
    0x36B73884, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};

struct IMediaSample2 : public IMediaSample {
  // cbProperties may cover just the front of AM_SAMPLE2_PROPERTIES: 12 bytes reach through
  // dwSampleFlags, the third DWORD. The order of the fields is therefore part of the contract.
  virtual HRESULT STDMETHODCALLTYPE GetProperties(DWORD cbProperties, BYTE* pbProperties) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProperties(DWORD cbProperties, const BYTE* pbProperties) = 0;
};

struct IMemAllocator : public IUnknown {
  // The grant in pActual may differ from the request, so callers must size their work by pActual.
  virtual HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                                  ALLOCATOR_PROPERTIES* pActual) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* pProps) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
  // Also releases threads blocked in GetBuffer, whose calls then fail; buffers still held
  // elsewhere come back when their samples are released.
  virtual HRESULT STDMETHODCALLTYPE Decommit() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                                              REFERENCE_TIME* pEndTime, DWORD dwFlags) = 0;
  // Called by a sample on its last Release; users of a sample call Release, not this.
  virtual HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* pBuffer) = 0;
};

struct IMemInputPin : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** ppAllocator) = 0;
  // With bReadOnly set, the receiver must not change the samples in place.
  virtual HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) = 0;
  // The caller keeps its own reference, so a receiver that holds the sample after returning must
  // AddRef it.
  virtual HRESULT STDMETHODCALLTYPE Receive(IMediaSample* pSample) = 0;
  virtual HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** pSamples, long nSamples,
                                                    long* nSamplesProcessed) = 0;
  // S_FALSE promises that Receive does not block; S_OK means it might.
  virtual HRESULT STDMETHODCALLTYPE ReceiveCanBlock() = 0;
};

#endif  // QUILLFEN_PLATFORM_POSIX_MEMORY_INTERFACES_H_
