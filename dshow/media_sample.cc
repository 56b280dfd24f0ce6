/*
 * Carries the lengths, times, flags and optional media type of one allocator buffer through a
 * stream. Each use begins when the allocator calls PrepareForUse and ends when the last Release
 * passes the sample back through ReleaseBuffer. In between, the single getters and setters and the
 * bulk GetProperties and SetProperties work on the same fields, so a change made one way shows in
 * the other. Whether a time is set is told by hasStart_, hasStop_ and hasMediaTime_ alone; the
 * time values themselves may be left over from an earlier use.
 */
#include "dshow/media_sample.h"

#include <cstddef>
#include <cstring>

#include "dshow/mem_allocator.h"
#include "dshow/unknown.h"

CMediaSample::CMediaSample(CMemAllocator* allocator, BYTE* buffer, long size)
    : CBaseObject("media sample"), allocator_(allocator), buffer_(buffer), size_(size) {}

CMediaSample::~CMediaSample() { DeleteMediaType(mediaType_); }

HRESULT STDMETHODCALLTYPE CMediaSample::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  // All three ids yield the same IMediaSample2 pointer, which keeps COM's identity rule that
  // IUnknown compares equal however it was asked for.
  if (riid == IID_IMediaSample2 || riid == IID_IMediaSample || riid == IID_IUnknown) {
    return GetInterface(static_cast<IMediaSample2*>(this), ppv);
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CMediaSample::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG STDMETHODCALLTYPE CMediaSample::Release() {
  // The new count is kept in a local because the sample may be gone after ReleaseBuffer: if the
  // allocator is decommitted and this was the last sample out, it deletes its samples there.
  const LONG count = InterlockedDecrement(&references_);
  if (count == 0) allocator_->ReleaseBuffer(this);  // may delete this sample
  return static_cast<ULONG>(count);
}

// Runs under the allocator's lock after the sample has left the free list. No one else holds the
// sample then, so the count can be set with a plain store.
void CMediaSample::PrepareForUse() {
  actualLength_ = size_;
  hasStart_ = hasStop_ = false;
  hasMediaTime_ = false;
  syncPoint_ = preroll_ = discontinuity_ = false;
  // A type set during the previous use is still here, since Release doesn't free it; without this
  // the next user would see a type change that isn't theirs.
  DeleteMediaType(mediaType_);
  mediaType_ = nullptr;
  streamId_ = AM_STREAM_MEDIA;
  typeSpecificFlags_ = 0;
  references_ = 1;
}

HRESULT STDMETHODCALLTYPE CMediaSample::GetPointer(BYTE** ppBuffer) {
  if (ppBuffer == nullptr) return E_POINTER;
  *ppBuffer = buffer_;
  return S_OK;
}

long STDMETHODCALLTYPE CMediaSample::GetSize() { return size_; }

HRESULT STDMETHODCALLTYPE CMediaSample::GetTime(REFERENCE_TIME* pTimeStart,
                                                REFERENCE_TIME* pTimeEnd) {
  // The unset case is answered before the pointers are looked at, so a caller that passes null
  // still gets VFW_E_SAMPLE_TIME_NOT_SET when there is no start.
  if (!hasStart_) return VFW_E_SAMPLE_TIME_NOT_SET;
  if (pTimeStart == nullptr || pTimeEnd == nullptr) return E_POINTER;
  *pTimeStart = start_;
  // A start of 500 without a stop is reported as 500 to 501.
  if (!hasStop_) {
    *pTimeEnd = start_ + 1;
    return VFW_S_NO_STOP_TIME;
  }
  *pTimeEnd = stop_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::SetTime(REFERENCE_TIME* pTimeStart,
                                                REFERENCE_TIME* pTimeEnd) {
  if (pTimeStart == nullptr) {
    // A stop without a start is refused, and the times already set stay as they were.
    if (pTimeEnd != nullptr) return E_POINTER;
    hasStart_ = hasStop_ = false;
    return S_OK;
  }
  hasStart_ = true;
  start_ = *pTimeStart;
  hasStop_ = pTimeEnd != nullptr;
  if (hasStop_) stop_ = *pTimeEnd;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::IsSyncPoint() { return syncPoint_ ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE CMediaSample::SetSyncPoint(BOOL bIsSyncPoint) {
  syncPoint_ = bIsSyncPoint != FALSE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::IsPreroll() { return preroll_ ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE CMediaSample::SetPreroll(BOOL bIsPreroll) {
  preroll_ = bIsPreroll != FALSE;
  return S_OK;
}

long STDMETHODCALLTYPE CMediaSample::GetActualDataLength() { return actualLength_; }

HRESULT STDMETHODCALLTYPE CMediaSample::SetActualDataLength(long length) {
  if (length < 0) return E_INVALIDARG;
  // The limit is the buffer's size without the allocator's prefix; a length equal to size_ is
  // accepted, and so is 0.
  if (length > size_) return VFW_E_BUFFER_OVERFLOW;
  actualLength_ = length;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
  if (ppMediaType == nullptr) return E_POINTER;
  *ppMediaType = nullptr;
  if (mediaType_ == nullptr) return S_FALSE;
  *ppMediaType = CreateMediaType(mediaType_);
  return *ppMediaType != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType) {
  DeleteMediaType(mediaType_);
  mediaType_ = nullptr;
  if (pMediaType == nullptr) return S_OK;
  mediaType_ = CreateMediaType(pMediaType);
  return mediaType_ != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE CMediaSample::IsDiscontinuity() {
  return discontinuity_ ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CMediaSample::SetDiscontinuity(BOOL bDiscontinuity) {
  discontinuity_ = bDiscontinuity != FALSE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
  if (!hasMediaTime_) return VFW_E_MEDIA_TIME_NOT_SET;
  if (pTimeStart == nullptr || pTimeEnd == nullptr) return E_POINTER;
  *pTimeStart = mediaStart_;
  *pTimeEnd = mediaStop_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMediaSample::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
  if (pTimeStart == nullptr) {
    if (pTimeEnd != nullptr) return E_POINTER;
    hasMediaTime_ = false;
    return S_OK;
  }
  // Media times come only as a pair, so a start alone is an error here, unlike in SetTime.
  if (pTimeEnd == nullptr) return E_POINTER;
  hasMediaTime_ = true;
  mediaStart_ = *pTimeStart;
  mediaStop_ = *pTimeEnd;
  return S_OK;
}

// Builds the whole structure locally and copies out its first cbProperties bytes, so a caller with
// a shorter buffer gets just the leading fields. The buffer pointer, like the type, is lent and
// not copied.
HRESULT STDMETHODCALLTYPE CMediaSample::GetProperties(DWORD cbProperties, BYTE* pbProperties) {
  if (cbProperties == 0) return S_OK;
  if (pbProperties == nullptr) return E_POINTER;
  if (cbProperties > sizeof(AM_SAMPLE2_PROPERTIES)) return E_INVALIDARG;
  AM_SAMPLE2_PROPERTIES props{};
  // Set to the size asked for, so that the same bytes can be handed to SetProperties and pass its
  // cbData check.
  props.cbData = cbProperties;
  props.dwTypeSpecificFlags = typeSpecificFlags_;
  props.dwSampleFlags =
      (syncPoint_ ? AM_SAMPLE_SPLICEPOINT : 0) | (preroll_ ? AM_SAMPLE_PREROLL : 0) |
      (discontinuity_ ? AM_SAMPLE_DATADISCONTINUITY : 0) |
      (mediaType_ != nullptr ? AM_SAMPLE_TYPECHANGED : 0) | (hasStart_ ? AM_SAMPLE_TIMEVALID : 0) |
      (hasStop_ ? AM_SAMPLE_STOPVALID : 0);
  props.lActual = static_cast<LONG>(actualLength_);
  // The times are copied even when unset; AM_SAMPLE_TIMEVALID and AM_SAMPLE_STOPVALID in
  // dwSampleFlags tell whether they count.
  props.tStart = start_;
  props.tStop = stop_;
  props.dwStreamId = streamId_;
  props.pMediaType = mediaType_;
  props.pbBuffer = buffer_;
  props.cbBuffer = static_cast<LONG>(size_);
  std::memcpy(pbProperties, &props, cbProperties);
  return S_OK;
}

// Takes a leading part of the structure. The checks on size, buffer and length all come before the
// first change to the sample, so a call refused by them leaves it as it was.
HRESULT STDMETHODCALLTYPE CMediaSample::SetProperties(DWORD cbProperties,
                                                      const BYTE* pbProperties) {
  if (cbProperties == 0) return S_OK;
  if (pbProperties == nullptr) return E_POINTER;
  if (cbProperties > sizeof(AM_SAMPLE2_PROPERTIES)) return E_INVALIDARG;
  AM_SAMPLE2_PROPERTIES props{};
  std::memcpy(&props, pbProperties, cbProperties);
  // cbData may be larger than cbProperties but not smaller: 48 with 32 bytes passed is accepted
  // and 32 are read, while 32 with 48 passed is refused.
  if (props.cbData < cbProperties) return E_INVALIDARG;
  // Only whole fields that were passed are taken.
  const auto passed = [cbProperties](std::size_t fieldEnd) { return cbProperties >= fieldEnd; };
  if (passed(offsetof(AM_SAMPLE2_PROPERTIES, pbBuffer) + sizeof(BYTE*)) &&
      props.pbBuffer != nullptr && props.pbBuffer != buffer_) {
    return E_INVALIDARG;
  }
  // Both bounds give VFW_E_BUFFER_OVERFLOW here, whereas SetActualDataLength answers a negative
  // length with E_INVALIDARG.
  if (passed(offsetof(AM_SAMPLE2_PROPERTIES, lActual) + sizeof(LONG)) &&
      (props.lActual < 0 || props.lActual > size_)) {
    return VFW_E_BUFFER_OVERFLOW;
  }
  // Comes before the plain stores because it is the one step left that can fail; on failure the
  // flags, length, times and stream id are still the old ones.
  if (passed(offsetof(AM_SAMPLE2_PROPERTIES, pMediaType) + sizeof(AM_MEDIA_TYPE*)) &&
      (props.dwSampleFlags & AM_SAMPLE_TYPECHANGED) != 0) {
    const HRESULT hr = SetMediaType(props.pMediaType);
    if (FAILED(hr)) return hr;
  }
  if (passed(offsetof(AM_SAMPLE2_PROPERTIES, dwTypeSpecificFlags) + sizeof(DWORD))) {
    typeSpecificFlags_ = props.dwTypeSpecificFlags;
  }
  if (passed(offsetof(AM_SAMPLE2_PROPERTIES, dwSampleFlags) + sizeof(DWORD))) {
    syncPoint_ = (props.dwSampleFlags & AM_SAMPLE_SPLICEPOINT) != 0;
    preroll_ = (props.dwSampleFlags & AM_SAMPLE_PREROLL) != 0;
    discontinuity_ = (props.dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) != 0;
  }
  // lActual ends at byte 16, so a call with cbProperties 16 sets the flags and the length but
  // leaves the times, which end at byte 32, and the stream id alone.
  if (passed(offsetof(AM_SAMPLE2_PROPERTIES, lActual) + sizeof(LONG))) {
    actualLength_ = props.lActual;
  }
  // tStart lies before tStop, so this one test covers both. The time flags are taken only together
  // with the values; a shorter call leaves hasStart_ and hasStop_ unchanged.
  if (passed(offsetof(AM_SAMPLE2_PROPERTIES, tStop) + sizeof(REFERENCE_TIME))) {
    hasStart_ = (props.dwSampleFlags & AM_SAMPLE_TIMEVALID) != 0;
    // A stop flag without a start flag is dropped, which keeps the rule that hasStop_ implies
    // hasStart_.
    hasStop_ = hasStart_ && (props.dwSampleFlags & AM_SAMPLE_STOPVALID) != 0;
    start_ = props.tStart;
    stop_ = props.tStop;
  }
  if (passed(offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId) + sizeof(DWORD))) {
    streamId_ = props.dwStreamId;
  }
  return S_OK;
}
