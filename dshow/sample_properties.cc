/*
 * Copies timing and flags one property at a time, writing a cleared value where the source has
 * none, so that nothing set earlier on the target survives the call.
 */
#include "dshow/sample_properties.h"

namespace quillfen {

void CopySampleProperties(IMediaSample* source, IMediaSample* target) {
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  const HRESULT times = source->GetTime(&start, &stop);
  if (times == S_OK) {
    target->SetTime(&start, &stop);
  } else if (times == VFW_S_NO_STOP_TIME) {
    target->SetTime(&start, nullptr);
  } else {
    target->SetTime(nullptr, nullptr);
  }
  LONGLONG mediaStart = 0;
  LONGLONG mediaStop = 0;
  if (source->GetMediaTime(&mediaStart, &mediaStop) == S_OK) {
    target->SetMediaTime(&mediaStart, &mediaStop);
  } else {
    target->SetMediaTime(nullptr, nullptr);
  }
  // S_FALSE would pass a SUCCEEDED test; comparing with S_OK turns it into FALSE.
  target->SetSyncPoint(source->IsSyncPoint() == S_OK);
  target->SetPreroll(source->IsPreroll() == S_OK);
  target->SetDiscontinuity(source->IsDiscontinuity() == S_OK);
}

}  // namespace quillfen
