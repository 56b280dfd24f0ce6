/*
 * Builds a capture graph around the filter under test and checks what came out of its far end. The
 * constructor creates the parts in stream order and records the outcome in built_, so a test must
 * look at Built() before it uses the graph. CountingSource makes the input, and CompareWithSource
 * later recomputes from that same configuration which buffers the grabber should hold, so the
 * caller keeps a copy before moving it into the chain.
 */
#include "tests/windows/quillfen_chain.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "tests/windows/counting_pcm.h"
#include "tests/windows/quillfen_filter_factory.h"

namespace quillfen {

namespace wine_test {

QuillfenChain::QuillfenChain(PcmSourceConfig source) {
  if (FAILED(built_ = graph_.Created())) return;
  source_ = PcmSourceFilter::Create(std::move(source), &built_);
  if (source_ == nullptr || FAILED(built_)) return;
  filter_ = CreateQuillfenFilter(&built_);
  if (!filter_) return;
  control_ = Query<IMediaEventSink>(filter_.Get(), IID_IMediaEventSink);
  clock_ = Query<IReferenceClock>(filter_.Get(), IID_IReferenceClock);
  // The two queries leave built_ at the success of the filter's creation, so a missing interface
  // has to be recorded by hand.
  if (!control_ || !clock_) {
    built_ = E_NOINTERFACE;
    return;
  }
  grabber_ = CreateSampleGrabber(&grabbed_, &built_);
  if (!grabber_) return;
  renderer_ = CreateNullRenderer(&built_);
  if (!renderer_) return;
  built_ = graph_.Chain({source_, filter_.Get(), grabber_.Get(), renderer_.Get()});
}

// The graph, the last member, goes first and takes the filters out of itself; the references
// held here go after it.
QuillfenChain::~QuillfenChain() {
  if (source_ != nullptr) source_->Release();
}

// Each of the two waits gets the full kCompletionMs, so a stalled graph can hold the caller for
// about twice that. E_ABORT means that the source did not finish.
HRESULT QuillfenChain::WaitUntilStreamed() {
  if (source_ == nullptr) return E_UNEXPECTED;
  if (!source_->WaitUntilDone(kCompletionMs)) return E_ABORT;
  return graph_.WaitForCompletion(kCompletionMs);
}

std::string QuillfenChain::Progress() const {
  std::ostringstream text;
  const std::vector<HRESULT> results =
      source_ != nullptr ? source_->DeliveryResults() : std::vector<HRESULT>{};
  text << "source delivered " << results.size() << " buffers";
  std::size_t refused = 0;
  for (HRESULT hr : results) {
    // The short circuit counts every answer other than S_OK, S_FALSE included, but prints only the
    // first; std::dec keeps the later counts decimal.
    if (hr != S_OK && refused++ == 0) text << ", first refusal 0x" << std::hex << hr << std::dec;
  }
  text << ", " << refused << " refused; grabber saw " << grabbed_.Buffers().size();
  return text.str();
}

PcmSourceConfig CountingSource(DWORD rate, double seconds, long bufferBytes) {
  PcmSourceConfig config;
  config.type = PcmMediaType(PcmWaveFormat(rate, 2, 16));
  // The cast drops a fraction of a sample frame; 2.0 seconds at 48000 Hz ask for 96000 frames.
  config.data = CountingPcm(static_cast<std::uint32_t>(seconds * rate));
  config.bufferBytes = bufferBytes;
  // A renderer completes its pause only once it holds a buffer, so the graph's Run waits for
  // the first one: a push source delivers from the pause on.
  config.deliverWhilePaused = true;
  return config;
}

std::string CompareWithSource(const std::vector<GrabbedBuffer>& grabbed,
                              const PcmSourceConfig& source) {
  const std::size_t size = source.data.size();
  const std::size_t step = static_cast<std::size_t>(source.bufferBytes);
  // Rounds up for a short last buffer, so bufferBytes must not be zero: 192000 bytes in steps of
  // 1001 make 192 buffers, the last of 809 bytes.
  const std::size_t expected = (size + step - 1) / step;
  std::ostringstream problem;
  if (grabbed.size() != expected) {
    problem << grabbed.size() << " buffers arrived, " << expected << " were sent";
    return problem.str();
  }
  const auto* format = reinterpret_cast<const WAVEFORMATEX*>(source.type.Format());
  const LONGLONG rate = format->nAvgBytesPerSec;
  for (std::size_t i = 0; i < expected; ++i) {
    const std::size_t offset = i * step;
    const std::size_t length = std::min(step, size - offset);
    const GrabbedBuffer& buffer = grabbed[i];
    // The length is compared first, so memcmp never reads past a buffer that arrived short.
    if (buffer.bytes.size() != length ||
        std::memcmp(buffer.bytes.data(), source.data.data() + offset, length) != 0) {
      problem << "buffer " << i << ": " << buffer.bytes.size() << " bytes, not the " << length
              << " sent";
      return problem.str();
    }
    if (buffer.hasTimes != source.timeStamps) {
      problem << "buffer " << i << (buffer.hasTimes ? " has" : " has no") << " times";
      return problem.str();
    }
    if (!source.timeStamps) continue;
    // Both times come from byte offsets, not from a running sum, so rounding does not build up and
    // each stop equals the next start. At 192000 bytes per second, offset 19200 gives 1000000
    // units of 100 ns, or 0.1 s.
    const REFERENCE_TIME start =
        source.firstStart + static_cast<LONGLONG>(offset) * 10000000 / rate;
    const REFERENCE_TIME stop =
        source.firstStart + static_cast<LONGLONG>(offset + length) * 10000000 / rate;
    if (buffer.start != start || buffer.stop != stop) {
      problem << "buffer " << i << ": times " << buffer.start << ".." << buffer.stop << ", sent "
              << start << ".." << stop;
      return problem.str();
    }
  }
  return {};
}

}  // namespace wine_test

}  // namespace quillfen
