// CMediaType: an AM_MEDIA_TYPE that owns its format block, and the helpers for the raw
// structures that cross interfaces.
//
// AM_MEDIA_TYPE's format block comes from CoTaskMemAlloc; whoever holds a raw structure frees
// it with FreeMediaType (the block) or DeleteMediaType (block and structure).
#ifndef QUILLFEN_DSHOW_MEDIA_TYPE_H_
#define QUILLFEN_DSHOW_MEDIA_TYPE_H_

#include "platform/platform.h"

// Frees the format block of `type` (and releases pUnk) and clears both fields.
void FreeMediaType(AM_MEDIA_TYPE& type);
// Frees the format block and the structure itself (from CoTaskMemAlloc). Null is allowed.
void DeleteMediaType(AM_MEDIA_TYPE* type);
// Deep copy into an uninitialised `target`. E_OUTOFMEMORY (target's block then empty) when the
// format block cannot be allocated.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
// A CoTaskMemAlloc copy of `source`, or null when memory runs out.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);

class CMediaType : public AM_MEDIA_TYPE {
 public:
  // Every GUID null, no format block, fixed-size samples of size 1.
  CMediaType();
  CMediaType(const AM_MEDIA_TYPE& type);  // deep copy; NOLINT: converts on purpose
  CMediaType(const CMediaType& type);
  CMediaType& operator=(const AM_MEDIA_TYPE& type);
  CMediaType& operator=(const CMediaType& type);
  ~CMediaType();

  // Same major type, subtype, format type and format bytes.
  bool operator==(const CMediaType& other) const;
  bool operator!=(const CMediaType& other) const { return !(*this == other); }

  // False when the copy of a format block failed for lack of memory.
  bool IsValid() const { return valid_; }

  const GUID* Type() const { return &majortype; }
  void SetType(const GUID* type) { majortype = *type; }
  const GUID* Subtype() const { return &subtype; }
  void SetSubtype(const GUID* type) { subtype = *type; }
  const GUID* FormatType() const { return &formattype; }
  void SetFormatType(const GUID* type) { formattype = *type; }
  void SetSampleSize(ULONG size);
  void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }

  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  // Replaces the format block with a copy of `length` bytes at `format`. False when memory
  // runs out (the type then has no block).
  bool SetFormat(const BYTE* format, ULONG length);
  // Replaces the format block with `length` zero bytes; returns it, or null.
  BYTE* AllocFormatBuffer(ULONG length);
  void ResetFormatBuffer();

  // A type with a null major type, subtype or format type leaves that part open.
  bool IsPartiallySpecified() const;
  // True when every part that `partial` specifies is the same here.
  bool MatchesPartial(const CMediaType* partial) const;

 private:
  void Assign(const AM_MEDIA_TYPE& type);
  bool valid_ = true;
};

#endif  // QUILLFEN_DSHOW_MEDIA_TYPE_H_
