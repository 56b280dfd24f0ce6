// RecordingSink: a renderer for the tests that records every buffer it receives (bytes, times,
// length, flags) or just counts them, and the stream notices that reach it.
//
// One input pin, "Input". It accepts every type unless `accept` says otherwise and offers
// `offered` (none by default). Allocator behaviour is configurable so that tests can meet the
// downstream pins of a real graph: offer an allocator of its own (the default), offer none
// (GetAllocator VFW_E_NO_ALLOCATOR, GetAllocatorRequirements E_NOTIMPL, as some renderers do),
// and refuse any allocator that is not its own (forcing an upstream in-place filter to copy;
// this needs offerAllocator).
// SendQuality sends a quality message upstream, as a renderer that runs late would.
#ifndef QUILLFEN_TESTS_SUPPORT_RECORDING_SINK_H_
#define QUILLFEN_TESTS_SUPPORT_RECORDING_SINK_H_

#include <functional>
#include <mutex>
#include <vector>

#include "dshow/base_filter.h"
#include "dshow/base_input_pin.h"
#include "dshow/crit_sec.h"
#include "dshow/media_type.h"
#include "platform/platform.h"

namespace quillfen {

namespace qf_test {

// One buffer as it arrived.
struct ReceivedSample {
  IMediaSample* identity = nullptr;  // no reference: compare only
  BYTE* pointer = nullptr;           // the buffer's memory, compare only
  std::vector<BYTE> data;            // GetActualDataLength bytes (empty when only counting)
  long length = 0;
  HRESULT timeResult = S_OK;  // GetTime's answer: S_OK, VFW_S_NO_STOP_TIME, or not set
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  bool syncPoint = false;
  bool discontinuity = false;
  bool preroll = false;
};

struct RecordingSinkConfig {
  bool recordData = true;      // false: keep only counts
  bool offerAllocator = true;  // false: VFW_E_NO_ALLOCATOR
  bool refuseForeignAllocator = false;
  // The connection's accepted types; null accepts every type.
  std::function<HRESULT(const CMediaType&)> accept;
  std::vector<CMediaType> offered;
  // Answer of Receive after recording (S_OK, or a refusal to test its way back upstream).
  HRESULT receiveAnswer = S_OK;
  // Hold each Receive until the sink stops, as a renderer waits for a presentation time.
  bool blockUntilStopped = false;
};

struct SegmentNotice {
  REFERENCE_TIME start;
  REFERENCE_TIME stop;
  double rate;
};

class RecordingSink final : public CBaseFilter {
 public:
  // A new sink with one reference (held by the caller), or null with *phr set.
  static RecordingSink* Create(RecordingSinkConfig config, HRESULT* phr);
  ~RecordingSink() override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  IPin* InputPin();

  // Sends `q` to the IQualityControl of the output pin this sink is connected to, as from
  // this filter. VFW_E_NOT_CONNECTED when unconnected, E_NOINTERFACE when the pin has none.
  HRESULT SendQuality(Quality q);

  // Waits for an end of stream. False on timeout.
  bool WaitForEndOfStream(DWORD milliseconds);
  // Waits until a Receive has arrived (and, with blockUntilStopped, is being held).
  bool WaitForReceive(DWORD milliseconds);

  std::vector<ReceivedSample> Samples() const;
  long SampleCount() const;
  long EndOfStreamCount() const;
  long BeginFlushCount() const;
  long EndFlushCount() const;
  std::vector<SegmentNotice> Segments() const;
  // The connection's media type (empty when unconnected).
  CMediaType ConnectionType() const;
  // Forgets what was recorded and resets the end-of-stream event.
  void Clear();

 private:
  class Pin;
  friend class Pin;
  RecordingSink(RecordingSinkConfig config, HRESULT* phr);
  void Record(IMediaSample* sample);  // on the streaming thread

  mutable CCritSec lock_;
  const RecordingSinkConfig config_;
  Pin* pin_ = nullptr;
  HANDLE eosEvent_ = nullptr;       // manual reset
  HANDLE receivedEvent_ = nullptr;  // manual reset: a Receive came
  HANDLE stoppedEvent_ = nullptr;   // manual reset: set while stopped
  mutable std::mutex recordLock_;
  std::vector<ReceivedSample> samples_;
  long sampleCount_ = 0;
  long eosCount_ = 0;
  long beginFlushCount_ = 0;
  long endFlushCount_ = 0;
  std::vector<SegmentNotice> segments_;
};

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_RECORDING_SINK_H_
