/*
 * Copies and frees media types whose format block is a CoTaskMemAlloc allocation and whose pUnk is
 * a counted reference. CopyMediaType and FreeMediaType handle the contents, while CreateMediaType
 * and DeleteMediaType add the structure around them. CMediaType builds on the first pair, so that
 * each object owns its own block. Its format setters go through ResetFormatBuffer, which keeps
 * pbFormat and cbFormat in step.
 */
#include "dshow/media_type.h"

#include <cstring>

namespace {

void ClearType(AM_MEDIA_TYPE& type) {
  // The size is that of the base structure, so a CMediaType passed in keeps its valid_.
  std::memset(&type, 0, sizeof type);
  type.bFixedSizeSamples = TRUE;
  type.lSampleSize = 1;
}

}  // namespace

void FreeMediaType(AM_MEDIA_TYPE& type) {
  if (type.cbFormat != 0 || type.pbFormat != nullptr) CoTaskMemFree(type.pbFormat);
  type.cbFormat = 0;
  type.pbFormat = nullptr;
  if (type.pUnk != nullptr) {
    type.pUnk->Release();
    type.pUnk = nullptr;
  }
}

void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return;
  FreeMediaType(*type);
  CoTaskMemFree(type);
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
  *target = *source;
  if (source->cbFormat != 0 && source->pbFormat != nullptr) {
    target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
    if (target->pbFormat == nullptr) {
      // The plain copy above brought over the source's pUnk without a reference. Clearing it,
      // along with the length, lets the target be freed later without releasing something it never
      // held.
      target->cbFormat = 0;
      target->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
  } else {
    // A length without a block, or a block without a length, becomes an empty format in the copy.
    target->cbFormat = 0;
    target->pbFormat = nullptr;
  }
  if (target->pUnk != nullptr) target->pUnk->AddRef();
  return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
  auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (type == nullptr) return nullptr;
  if (FAILED(CopyMediaType(type, source))) {
    // A failed copy holds neither block nor reference, so only the structure is left to free.
    CoTaskMemFree(type);
    return nullptr;
  }
  return type;
}

CMediaType::CMediaType() : AM_MEDIA_TYPE() { ClearType(*this); }

CMediaType::CMediaType(const AM_MEDIA_TYPE& type) : AM_MEDIA_TYPE() {
  ClearType(*this);
  Assign(type);
}

CMediaType::CMediaType(const CMediaType& type) : AM_MEDIA_TYPE() {
  ClearType(*this);
  Assign(type);
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& type) {
  // Assign frees the old block before it copies, so assigning a type to itself would read freed
  // memory.
  if (&type != this) Assign(type);
  return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& type) {
  if (&type != this) Assign(type);
  return *this;
}

CMediaType::~CMediaType() { FreeMediaType(*this); }

void CMediaType::Assign(const AM_MEDIA_TYPE& type) {
  FreeMediaType(*this);
  // After a failure the GUIDs and scalar fields are still the source's, only the block and pUnk
  // are missing. A later assignment that succeeds makes the type valid again.
  valid_ = SUCCEEDED(CopyMediaType(this, &type));
}

// Sample size, the compression flags and pUnk are left out of the comparison.
bool CMediaType::operator==(const CMediaType& other) const {
  return majortype == other.majortype && subtype == other.subtype &&
         formattype == other.formattype && cbFormat == other.cbFormat &&
         (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

void CMediaType::SetSampleSize(ULONG size) {
  if (size == 0) {
    bFixedSizeSamples = FALSE;
    lSampleSize = 0;
  } else {
    bFixedSizeSamples = TRUE;
    lSampleSize = size;
  }
}

// `format` must lie outside this type's present block, which AllocFormatBuffer frees before the
// bytes are copied.
bool CMediaType::SetFormat(const BYTE* format, ULONG length) {
  BYTE* block = AllocFormatBuffer(length);
  // Null is also the normal answer for length 0, which counts as success and leaves no block.
  if (block == nullptr && length != 0) return false;
  if (length != 0) std::memcpy(block, format, length);
  return true;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
  ResetFormatBuffer();
  if (length == 0) return nullptr;
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, length);
  pbFormat = block;
  cbFormat = length;
  return block;
}

void CMediaType::ResetFormatBuffer() {
  if (pbFormat != nullptr) CoTaskMemFree(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

bool CMediaType::IsPartiallySpecified() const {
  return majortype == GUID_NULL || subtype == GUID_NULL || formattype == GUID_NULL;
}

bool CMediaType::MatchesPartial(const CMediaType* partial) const {
  if (partial->majortype != GUID_NULL && majortype != partial->majortype) return false;
  if (partial->subtype != GUID_NULL && subtype != partial->subtype) return false;
  if (partial->formattype != GUID_NULL) {
    if (formattype != partial->formattype) return false;
    // A partial type without format bytes leaves them open. The lengths are compared first, so
    // memcmp runs only over blocks of equal size.
    if (partial->cbFormat != 0 && (cbFormat != partial->cbFormat ||
                                   std::memcmp(pbFormat, partial->pbFormat, cbFormat) != 0)) {
      return false;
    }
  }
  return true;
}
