// IQualityControl and the quality message.
#ifndef QUILLFEN_PLATFORM_POSIX_QUALITY_CONTROL_H_
#define QUILLFEN_PLATFORM_POSIX_QUALITY_CONTROL_H_

#include "platform/posix/com.h"
#include "platform/posix/filter_interfaces.h"

// Declares the message by which a DirectShow renderer reports that samples arrive too slowly or
// too fast, and the interface that carries it upstream or to a chosen sink.
enum QualityMessageType { Famine = 0, Flood = 1 };

struct Quality {
  QualityMessageType Type;
  // 1000 keeps the current rate; 800 asks for four fifths of it.
  long Proportion;  // rate wanted, in thousandths of the current one
  REFERENCE_TIME Late;
  REFERENCE_TIME TimeStamp;
};

inline constexpr IID IID_IQualityControl{
    0x56A868A5, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

struct IQualityControl : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* pSelf, Quality q) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSink(IQualityControl* piqc) = 0;
};

#endif  // QUILLFEN_PLATFORM_POSIX_QUALITY_CONTROL_H_
