// IReferenceClock and the handle types of its advises.
#ifndef QUILLFEN_PLATFORM_POSIX_REFERENCE_CLOCK_H_
#define QUILLFEN_PLATFORM_POSIX_REFERENCE_CLOCK_H_

#include "platform/posix/com.h"

// An event (one-shot advise) and a semaphore (periodic advise), passed as pointer-sized values.
using HEVENT = DWORD_PTR;
using HSEMAPHORE = DWORD_PTR;

inline constexpr IID IID_IReferenceClock{
    0x56A86897, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

struct IReferenceClock : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* pTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime,
                                               HEVENT hEvent, DWORD_PTR* pdwAdviseCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME startTime,
                                                   REFERENCE_TIME periodTime, HSEMAPHORE hSemaphore,
                                                   DWORD_PTR* pdwAdviseCookie) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR dwAdviseCookie) = 0;
};

#endif  // QUILLFEN_PLATFORM_POSIX_REFERENCE_CLOCK_H_
