// PcmSourceFilter: a host-side push source that delivers a block of PCM as buffers on its own
// streaming thread, then end of stream.
//
// One output pin, "Output", that offers exactly one media type (the configuration's) and
// accepts only that type. The streaming thread starts when the filter leaves the stopped
// state and begins delivering when the filter runs (or at once with deliverWhilePaused). It
// cuts the data into buffers of bufferBytes (the last one may be shorter), stamps each with
// the times of its bytes (from firstStart, by nAvgBytesPerSec) unless timeStamps is false,
// delivers it, and records the answer of every delivery; refusals do not stop it. After the
// last buffer it sends end of stream downstream and is done. Stop decommits the allocator,
// which ends a wait for a buffer, and joins the thread.
#ifndef QUILLFEN_TOOLS_GRAPH_PCM_SOURCE_FILTER_H_
#define QUILLFEN_TOOLS_GRAPH_PCM_SOURCE_FILTER_H_

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "dshow/base_filter.h"
#include "dshow/base_output_pin.h"
#include "dshow/crit_sec.h"
#include "dshow/media_type.h"
#include "platform/platform.h"

namespace quillfen {

// A PCM media type: MEDIATYPE_Audio, MEDIASUBTYPE_PCM, FORMAT_WaveFormatEx with `format` as
// an 18-byte format block (cbSize forced to 0), fixed-size samples of nBlockAlign bytes.
CMediaType PcmMediaType(const WAVEFORMATEX& format);
// The same with a format block of `formatBytes`: shorter than 18 cuts the structure (as some
// sources send a 16-byte PCMWAVEFORMAT), longer follows it with zero bytes and sets cbSize to
// the extra count.
CMediaType PcmMediaType(const WAVEFORMATEX& format, ULONG formatBytes);
// A WAVEFORMATEX for integer PCM with the derived block align and byte rate.
WAVEFORMATEX PcmWaveFormat(DWORD samplesPerSecond, WORD channels, WORD bitsPerSample);

struct PcmSourceConfig {
  CMediaType type;          // the one type offered; usually PcmMediaType(...)
  std::vector<BYTE> data;   // every byte to deliver
  long bufferBytes = 4096;  // length of each buffer (>= 1)
  long bufferCount = 4;     // buffers in the allocator the source asks for
  bool timeStamps = true;
  REFERENCE_TIME firstStart = 0;
  // Bytes per second for the time stamps; 0 takes nAvgBytesPerSec of a WAVEFORMATEX format
  // block (no time stamps when neither gives a rate).
  DWORD bytesPerSecond = 0;
  bool deliverWhilePaused = false;
  // Use an allocator of the source's own even when the downstream pin offers one, as many
  // capture sources do.
  bool ownAllocator = false;
  // When set, the streaming thread runs its whole loop inside this call (`stream` is the loop):
  // for tests that choose the stack the graph downstream runs on.
  std::function<void(const std::function<void()>& stream)> runStream;
};

class PcmSourceFilter final : public CBaseFilter {
 public:
  // A new source with one reference (held by the caller), or null with *phr set.
  static PcmSourceFilter* Create(PcmSourceConfig config, HRESULT* phr);
  ~PcmSourceFilter() override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;

  IPin* OutputPin();
  // Waits until the thread has delivered everything and sent end of stream. False on timeout.
  bool WaitUntilDone(DWORD milliseconds);
  // The answer of each delivery so far, in order.
  std::vector<HRESULT> DeliveryResults() const;
  // The samples handed downstream, in order (identities only, for allocator checks).
  std::vector<IMediaSample*> DeliveredSamples() const;

 private:
  class Pin;
  friend class Pin;
  PcmSourceFilter(PcmSourceConfig config, HRESULT* phr);

  HRESULT StartThread();  // filter lock held
  void StopThread();      // filter lock held, allocator decommitted
  static DWORD WINAPI ThreadMain(LPVOID self);
  void Stream();
  bool WaitForRun();  // false when stopping

  CCritSec lock_;
  PcmSourceConfig config_;
  Pin* pin_ = nullptr;
  HANDLE thread_ = nullptr;
  HANDLE runEvent_ = nullptr;   // manual reset: run (or stop) has come
  HANDLE doneEvent_ = nullptr;  // manual reset: everything delivered
  std::atomic<bool> stopping_{false};
  mutable std::mutex resultsLock_;
  std::vector<HRESULT> results_;
  std::vector<IMediaSample*> delivered_;
};

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_GRAPH_PCM_SOURCE_FILTER_H_
