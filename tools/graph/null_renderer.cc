/*
 * Accepts every media type, discards the data and reports EC_COMPLETE when a stream has ended and
 * the filter is running. Those two conditions can arise in either order, so both the pin's end of
 * stream and the filter's Run ask CompletionDue, under completionLock_. A flush or a new
 * activation clears the flags for the next stream.
 */
#include "tools/graph/null_renderer.h"

#include <new>

#include "dshow/base_input_pin.h"
#include "tools/graph/graph_classes.h"

namespace quillfen {

class NullRenderer::Pin final : public CBaseInputPin {
 public:
  Pin(NullRenderer* renderer, HRESULT* phr)
      : CBaseInputPin("null renderer pin", renderer, &renderer->lock_, phr, L"Input"),
        renderer_(renderer) {}

  HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
  // Receive is CBaseInputPin's, its checks and nothing more: the buffer goes back to its
  // allocator when the caller releases it.
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }

  HRESULT STDMETHODCALLTYPE EndOfStream() override {
    const HRESULT hr = CheckStreaming();
    // S_FALSE is passed back too, and the end of stream is then not recorded.
    if (hr != S_OK) return hr;
    renderer_->EndOfStreamReached();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE BeginFlush() override {
    renderer_->ForgetEndOfStream();
    return CBaseInputPin::BeginFlush();
  }
  // Leaving the stopped state starts a stream; an end of stream that slipped in after the last
  // stop belongs to none.
  HRESULT Active() override {
    renderer_->ForgetEndOfStream();
    return CBaseInputPin::Active();
  }

 private:
  NullRenderer* const renderer_;
};

CUnknown* NullRenderer::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
  auto* renderer = new (std::nothrow) NullRenderer(outer, phr);
  if (renderer == nullptr) *phr = E_OUTOFMEMORY;
  return renderer;
}

NullRenderer::NullRenderer(LPUNKNOWN outer, HRESULT* phr)
    : CBaseFilter("null renderer", outer, &lock_, kClsidNullRenderer) {
  pin_ = new (std::nothrow) Pin(this, phr);
  if (pin_ == nullptr) *phr = E_OUTOFMEMORY;
}

NullRenderer::~NullRenderer() { delete pin_; }

CBasePin* NullRenderer::GetPin(int n) { return n == 0 ? pin_ : nullptr; }

HRESULT STDMETHODCALLTYPE NullRenderer::Run(REFERENCE_TIME tStart) {
  // The base class goes first because CompletionDue needs State() to be running already.
  const HRESULT hr = CBaseFilter::Run(tStart);
  if (FAILED(hr)) return hr;
  bool due = false;
  {
    std::lock_guard<std::mutex> guard(completionLock_);
    due = CompletionDue();
  }
  // Sent after the lock is released, so the event's receiver never runs under completionLock_.
  if (due) NotifyEvent(EC_COMPLETE, S_OK, 0);
  return hr;
}

void NullRenderer::EndOfStreamReached() {
  bool due = false;
  {
    std::lock_guard<std::mutex> guard(completionLock_);
    endOfStream_ = true;
    due = CompletionDue();
  }
  if (due) NotifyEvent(EC_COMPLETE, S_OK, 0);
}

void NullRenderer::ForgetEndOfStream() {
  std::lock_guard<std::mutex> guard(completionLock_);
  endOfStream_ = false;
  completeSent_ = false;
}

// The caller must hold completionLock_, since a true answer also claims the event. An end of
// stream while paused gives false; the next Run gives true and sets completeSent_, and a further
// Run gives false.
bool NullRenderer::CompletionDue() {
  if (!endOfStream_ || completeSent_ || State() != State_Running) return false;
  completeSent_ = true;
  return true;
}

}  // namespace quillfen
