// NullRenderer: the renderer that the system module (tools/graph) serves on Linux for the
// system's null renderer class (kClsidNullRenderer): it takes any stream and discards it.
//
// One input pin, "Input", that accepts every media type and offers none. Receive makes the
// checks of any input pin (VFW_E_WRONG_STATE while stopped, S_FALSE while flushing, ...) and
// then lets the buffer go at once: nothing is kept, copied or counted, and no Receive waits for
// a presentation time. It never blocks (ReceiveCanBlock S_FALSE). At the end of the stream it
// tells its graph EC_COMPLETE (S_OK, 0), as a renderer does: once the filter runs (at once when
// the end arrives while running, else at the next Run), once per stream; a flush, and the pause
// that follows a stop, start a new stream.
#ifndef QUILLFEN_TOOLS_GRAPH_NULL_RENDERER_H_
#define QUILLFEN_TOOLS_GRAPH_NULL_RENDERER_H_

#include <mutex>

#include "dshow/base_filter.h"
#include "dshow/crit_sec.h"
#include "platform/platform.h"

namespace quillfen {

class NullRenderer final : public CBaseFilter {
 public:
  // A new renderer (count 0), as the module's class factory makes its objects; null with *phr
  // E_OUTOFMEMORY when there is no memory for it.
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr);
  ~NullRenderer() override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;

  // CBaseFilter::Run, then the EC_COMPLETE of an end of stream that came while paused.
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME tStart) override;

 private:
  class Pin;
  NullRenderer(LPUNKNOWN outer, HRESULT* phr);

  // The end of the stream has come (streaming thread).
  void EndOfStreamReached();
  // A new stream: leaving the stopped state, or a flush.
  void ForgetEndOfStream();
  // True once when EC_COMPLETE is due now; completionLock_ held.
  bool CompletionDue();

  CCritSec lock_;
  Pin* pin_ = nullptr;
  std::mutex completionLock_;
  bool endOfStream_ = false;  // this stream has ended
  bool completeSent_ = false;
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_GRAPH_NULL_RENDERER_H_
