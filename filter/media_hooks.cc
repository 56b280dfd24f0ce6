// CMpaCaptureFilter's media negotiation and streaming hooks, and its IQualityControl.
#include <string>

#include "dshow/trans_in_place_input_pin.h"
#include "dshow/trans_in_place_output_pin.h"
#include "filter/media_buffer_adapter.h"
#include "filter/mpa_capture_filter.h"
#include "filter/system_error_result.h"

const AMOVIESETUP_FILTER* CMpaCaptureFilter::GetSetupData() {
  // Registration goes through the module's exports, not IAMovieSetup on a filter object.
  return nullptr;
}

HRESULT CMpaCaptureFilter::CheckInputType(const CMediaType* mtIn) {
  if (mtIn == nullptr) return E_POINTER;
  if (*mtIn->FormatType() != FORMAT_WaveFormatEx) return E_INVALIDARG;
  // The intake reads a whole WAVEFORMATEX from the block.
  if (mtIn->FormatLength() < sizeof(WAVEFORMATEX) || mtIn->Format() == nullptr) {
    return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT CMpaCaptureFilter::CheckTransform(const CMediaType*, const CMediaType*) { return S_OK; }

HRESULT CMpaCaptureFilter::GetMediaType(int, CMediaType*) { return E_UNEXPECTED; }

HRESULT CMpaCaptureFilter::StartStreaming() {
  // The graph's capture first: when it cannot start, the Pause fails and nothing streams.
  if (const std::wstring file = CaptureFileName(); !file.empty()) {
    using Start = quillfen::CaptureFrontEnd::GraphStart;
    switch (frontEnd_.StartGraphCapture(file.c_str())) {
      case Start::kStarted:
        break;
      case Start::kBusy:
        return HRESULT_FROM_WIN32(ERROR_BUSY);
      case Start::kCreateFailed:
        return quillfen::SystemErrorResult(frontEnd_.status().Read().systemError);
    }
  }
  streamingEnded_.store(false);
  IQualityControl* sink = static_cast<IQualityControl*>(this);
  if (OutputPin() != nullptr) OutputPin()->SetSink(sink);
  if (InputPin() != nullptr) InputPin()->SetSink(sink);
  return S_OK;
}

HRESULT CMpaCaptureFilter::StopStreaming() {
  streamingEnded_.store(true);
  // Before the log closes, so that it tells the capture's stop.
  frontEnd_.StopGraphCapture();
  log_.Close("\n--- Close Log --- \n");
  return S_OK;
}

HRESULT CMpaCaptureFilter::Transform(IMediaSample* pSample) {
  if (pSample == nullptr || InputPin() == nullptr) return S_OK;
  // Connections change only while the filter is stopped, and this runs only while it streams,
  // so the connection type can be read in place.
  frontEnd_.Transform(quillfen::MakeMediaBufferView(*pSample, InputPin()->CurrentMediaType()));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::Notify(IBaseFilter*, Quality) {
  log_.Write("QualityControl notify\n");
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::SetSink(IQualityControl*) { return S_OK; }
