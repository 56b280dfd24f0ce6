// CMediaSample: one buffer of a CMemAllocator with the properties that travel with it.
//
// The sample's count starts at 0 in the allocator's free list; GetBuffer hands it out with one
// reference, and the Release that brings the count back to 0 returns it to the allocator
// instead of deleting it. The allocator creates and deletes samples.
#ifndef QUILLFEN_DSHOW_MEDIA_SAMPLE_H_
#define QUILLFEN_DSHOW_MEDIA_SAMPLE_H_

#include "dshow/media_type.h"
#include "dshow/object_count.h"
#include "platform/platform.h"

class CMemAllocator;

class CMediaSample final : public CBaseObject, public IMediaSample2 {
 public:
  // `buffer` holds `size` bytes and belongs to `allocator`, which outlives the sample.
  CMediaSample(CMemAllocator* allocator, BYTE* buffer, long size);
  ~CMediaSample() override;

  // IUnknown: IMediaSample2, IMediaSample and IUnknown; the count as above.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IMediaSample.
  HRESULT STDMETHODCALLTYPE GetPointer(BYTE** ppBuffer) override;
  long STDMETHODCALLTYPE GetSize() override;
  // S_OK with both times; VFW_S_NO_STOP_TIME with the start only (end = start + 1);
  // VFW_E_SAMPLE_TIME_NOT_SET without times (outputs untouched).
  HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
  // Null start clears both times; null end sets the start only.
  HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
  HRESULT STDMETHODCALLTYPE IsSyncPoint() override;
  HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL bIsSyncPoint) override;
  HRESULT STDMETHODCALLTYPE IsPreroll() override;
  HRESULT STDMETHODCALLTYPE SetPreroll(BOOL bIsPreroll) override;
  long STDMETHODCALLTYPE GetActualDataLength() override;
  // VFW_E_BUFFER_OVERFLOW above the size, E_INVALIDARG below 0.
  HRESULT STDMETHODCALLTYPE SetActualDataLength(long length) override;
  // S_OK with a CoTaskMemAlloc copy when the sample carries a new type, else S_FALSE and null.
  HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
  // Null clears the type.
  HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
  HRESULT STDMETHODCALLTYPE IsDiscontinuity() override;
  HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL bDiscontinuity) override;
  HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;
  HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;

  // IMediaSample2. GetProperties fills the first cbProperties bytes of an
  // AM_SAMPLE2_PROPERTIES (the type is the sample's own, not a copy); SetProperties takes
  // cbData bytes of one: flags, length, times, stream id and type (pbBuffer and cbBuffer must
  // be the sample's). E_INVALIDARG for a size beyond the structure or below cbData's.
  HRESULT STDMETHODCALLTYPE GetProperties(DWORD cbProperties, BYTE* pbProperties) override;
  HRESULT STDMETHODCALLTYPE SetProperties(DWORD cbProperties, const BYTE* pbProperties) override;

 private:
  friend class CMemAllocator;
  // Called by the allocator as it hands the sample out: no times, flags or type, the whole
  // buffer as data, one reference.
  void PrepareForUse();

  CMemAllocator* const allocator_;
  BYTE* const buffer_;
  const long size_;
  volatile LONG references_ = 0;

  long actualLength_ = 0;
  bool hasStart_ = false;
  bool hasStop_ = false;
  REFERENCE_TIME start_ = 0;
  REFERENCE_TIME stop_ = 0;
  bool hasMediaTime_ = false;
  LONGLONG mediaStart_ = 0;
  LONGLONG mediaStop_ = 0;
  bool syncPoint_ = false;
  bool preroll_ = false;
  bool discontinuity_ = false;
  AM_MEDIA_TYPE* mediaType_ = nullptr;
  DWORD streamId_ = AM_STREAM_MEDIA;
  DWORD typeSpecificFlags_ = 0;
};

#endif  // QUILLFEN_DSHOW_MEDIA_SAMPLE_H_
