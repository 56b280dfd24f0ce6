/*
 * Turns each buffer that arrives at the input pin into one delivered by the output pin, and ties
 * the start and stop of that work to the filter's state. The input pin calls Receive with the
 * receive lock held; Receive gets an output buffer, lets Transform fill it, then delivers it,
 * drops it or ends the stream. Pause and Stop take the filter lock first and the receive lock
 * inside it, and new code must keep that order. sampleSkipped_ carries a drop from one Receive to
 * the next output buffer.
 */
#include "dshow/transform_filter.h"

#include "dshow/sample_properties.h"
#include "dshow/transform_input_pin.h"
#include "dshow/transform_output_pin.h"

// The base constructor runs before filterLock_ is constructed, so it may keep this address but
// must not lock it.
CTransformFilter::CTransformFilter(const char* objectName, LPUNKNOWN outer, REFCLSID clsid)
    : CBaseFilter(objectName, outer, &filterLock_, clsid) {}

CTransformFilter::~CTransformFilter() {
  delete input_;
  delete output_;
}

int CTransformFilter::GetPinCount() { return 2; }

CBasePin* CTransformFilter::GetPin(int n) {
  if (n < 0 || n > 1) return nullptr;
  {
    CAutoLock lock(&filterLock_);
    // Testing input_ alone is enough because MakePins stores both pins or neither. After a failure
    // both stay null, so the next call tries again.
    if (input_ == nullptr && !CreatePins()) return nullptr;
  }
  if (n == 0) return input_;
  return output_;
}

bool CTransformFilter::CreatePins() {
  return MakePins<CTransformInputPin, CTransformOutputPin>(this, "transform input pin",
                                                           "transform output pin");
}

HRESULT STDMETHODCALLTYPE CTransformFilter::Pause() {
  if (InsideReceive()) return VFW_E_WRONG_STATE;
  bool sendEndOfStream = false;
  HRESULT hr = S_OK;
  {
    CAutoLock lock(&filterLock_);
    if (IsStopped()) {
      GetPin(0);  // the pins exist from here on
      const bool inputConnected = input_ != nullptr && input_->IsConnected();
      const bool outputConnected = output_ != nullptr && output_->IsConnected();
      if (!inputConnected) {
        // Nothing will ever arrive: tell downstream once, so that it can complete.
        sendEndOfStream = outputConnected;
        SetState(State_Paused);
      } else if (!outputConnected) {
        SetState(State_Paused);
      } else {
        {
          // StartStreaming finishes before CBaseFilter::Pause activates the pins, so whatever it
          // sets up exists before streaming begins. The receive lock is released again before
          // activation.
          CAutoLock receive(&receiveLock_);
          sampleSkipped_ = false;
          hr = StartStreaming();
        }
        // When StartStreaming fails, StopStreaming is not called, so an override must undo its own
        // partial work before it returns the failure.
        if (SUCCEEDED(hr)) {
          hr = CBaseFilter::Pause();
          if (FAILED(hr)) {
            // A pin could not be activated: leave nothing half started.
            CBaseFilter::Stop();
            CAutoLock receive(&receiveLock_);
            StopStreaming();
          }
        }
      }
    } else {
      hr = CBaseFilter::Pause();
    }
  }
  if (sendEndOfStream) output_->DeliverEndOfStream();
  return hr;
}

HRESULT STDMETHODCALLTYPE CTransformFilter::Stop() {
  if (InsideReceive()) return VFW_E_WRONG_STATE;
  CAutoLock lock(&filterLock_);
  // A repeated Stop ends here, so StopStreaming is not run a second time for one start.
  if (IsStopped()) return S_OK;
  const bool bothConnected =
      input_ != nullptr && input_->IsConnected() && output_ != nullptr && output_->IsConnected();
  if (!bothConnected) {
    SetState(State_Stopped);
    return S_OK;
  }
  // Decommitting first releases a streaming thread that waits for a buffer; the receive lock
  // then waits for a Receive still inside the filter.
  input_->Inactive();
  output_->Inactive();
  SetState(State_Stopped);  // a Receive arriving from now on is refused at once
  CAutoLock receive(&receiveLock_);
  return StopStreaming();
}

HRESULT STDMETHODCALLTYPE CTransformFilter::Run(REFERENCE_TIME tStart) {
  if (InsideReceive()) return VFW_E_WRONG_STATE;
  return CBaseFilter::Run(tStart);
}

// Receive treats this default as a failure and aborts the stream, so a filter that keeps the
// copying Receive has to override it.
HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*) { return E_UNEXPECTED; }

HRESULT CTransformFilter::StartStreaming() { return S_OK; }

HRESULT CTransformFilter::StopStreaming() { return S_OK; }

HRESULT CTransformFilter::AlterQuality(Quality) { return S_FALSE; }

HRESULT CTransformFilter::SetMediaType(PIN_DIRECTION, const CMediaType*) { return S_OK; }

HRESULT CTransformFilter::CheckConnect(PIN_DIRECTION, IPin*) { return S_OK; }

HRESULT CTransformFilter::BreakConnect(PIN_DIRECTION) { return S_OK; }

HRESULT CTransformFilter::CompleteConnect(PIN_DIRECTION, IPin*) { return S_OK; }

IMediaSample* CTransformFilter::InitializeOutputSample(IMediaSample* source, HRESULT* phr) {
  IMediaSample* out = nullptr;
  *phr = output_->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
  if (FAILED(*phr)) return nullptr;
  // The copy comes before the discontinuity mark; in the other order the source's own flag could
  // overwrite the mark.
  quillfen::CopySampleProperties(source, out);
  // A sample dropped before this one leaves a gap downstream.
  if (sampleSkipped_) out->SetDiscontinuity(TRUE);
  // Cleared once a buffer is in hand, even if Transform then drops it, because Receive sets it
  // again. With samples 2 and 3 dropped, 3 clears the flag and its drop restores it, so 4 goes out
  // marked.
  sampleSkipped_ = false;
  *phr = S_OK;
  return out;
}

HRESULT CTransformFilter::Receive(IMediaSample* pSample) {
  HRESULT hr = S_OK;
  IMediaSample* out = InitializeOutputSample(pSample, &hr);
  if (out == nullptr) return hr;
  hr = Transform(pSample, out);
  // Overrides must answer exactly S_OK or S_FALSE, since another success code would take the abort
  // branch. A failure from Deliver is returned upstream without an abort.
  if (hr == S_OK) {
    hr = output_->Deliver(out);
  } else if (hr == S_FALSE) {
    sampleSkipped_ = true;
    hr = S_OK;
  } else {
    AbortStream(hr);
  }
  // Releases the reference from InitializeOutputSample on all three branches; a downstream filter
  // that keeps the buffer holds its own.
  out->Release();
  return hr;
}

void CTransformFilter::AbortStream(HRESULT hr) {
  NotifyEvent(EC_ERRORABORT, static_cast<LONG_PTR>(hr), 0);
  if (output_ != nullptr) output_->DeliverEndOfStream();
  if (input_ != nullptr) input_->SetRunTimeError();
}

HRESULT CTransformFilter::EndOfStream() {
  if (output_ == nullptr || !output_->IsConnected()) return S_OK;
  return output_->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush() {
  if (output_ == nullptr || !output_->IsConnected()) return S_OK;
  return output_->DeliverBeginFlush();
}

HRESULT CTransformFilter::EndFlush() {
  if (output_ == nullptr || !output_->IsConnected()) return S_OK;
  return output_->DeliverEndFlush();
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
  if (output_ == nullptr || !output_->IsConnected()) return S_OK;
  return output_->DeliverNewSegment(tStart, tStop, dRate);
}
