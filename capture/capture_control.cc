// The control channel: Notify commands 1 (start/stop), 2 (bit rate) and 3 (AudioMode).
#include "capture/capture_front_end.h"

namespace quillfen {

namespace {

// Holds a critical section for one scope.
class SectionLock {
 public:
  explicit SectionLock(CRITICAL_SECTION* section) : section_(section) {
    EnterCriticalSection(section_);
  }
  ~SectionLock() { LeaveCriticalSection(section_); }
  SectionLock(const SectionLock&) = delete;
  SectionLock& operator=(const SectionLock&) = delete;

 private:
  CRITICAL_SECTION* section_;
};

// How long a stop waits after lowering the flag before it finishes the file.
constexpr DWORD kStopGraceMilliseconds = 2000;

}  // namespace

HRESULT CaptureFrontEnd::Notify(long eventCode, LONG_PTR eventParam1, LONG_PTR eventParam2) {
  SectionLock control(&controlLock_);
  switch (eventCode) {
    case 1:
      if (captureFlag() != 1) {
        return StartCapture(reinterpret_cast<char*>(eventParam1),
                            reinterpret_cast<std::int64_t*>(eventParam2));
      }
      return StopCapture();
    case 2: {
      OutputBitrate_ = static_cast<LONG>(eventParam2);
      // A host that passes no variable still gets its bit rate set; nothing is written.
      auto* target = reinterpret_cast<void**>(eventParam1);
      if (target != nullptr) *target = &shared_.videoClock;
      log_.Printf("\nPass VideoClock:%p OutputBitrate:%d\n",
                  static_cast<void*>(&shared_.videoClock), static_cast<int>(OutputBitrate_));
      return S_OK;
    }
    case 3:
      AudioMode_ = static_cast<LONG>(eventParam1);
      log_.Printf("\nAudioMode:%d\n", static_cast<int>(AudioMode_));
      return S_OK;
    default:
      return S_OK;
  }
}

HRESULT CaptureFrontEnd::StartCapture(char* path, std::int64_t* startTimeAddress) {
  log_.Write("\n## Start capturing \n\n");
  if (path == nullptr) path = defaultPath_;
  {
    // No buffer is in the capture while the flag is down; the lock keeps it so for certain.
    SectionLock file(&fileLock_);
    const LONG mode = AudioMode_;
    int opened;
    if (mode == kCaptureMpeg) {
      opened = OpenMpegStream(path);
    } else {
      opened = wav_.OpenWavCapture(path, mode == kCaptureWav48 ? 48000u : 44100u);
    }
    if (opened != 0) return S_OK;  // the open has logged why; the capture stays Idle
    ResetFrameAssembly(assembly_);
    activeMode_ = mode;
    startTimeTarget_ = startTimeAddress;
  }
  clock_.BeginCapture();
  return S_OK;
}

HRESULT CaptureFrontEnd::StopCapture() {
  shared_.captureFlag.store(0, std::memory_order_release);
  // Lets a buffer that saw the raised flag complete its writes or its frame. The lock below is
  // what guarantees it; the wait keeps the timing hosts are used to.
  Sleep(kStopGraceMilliseconds);
  {
    SectionLock file(&fileLock_);
    FinishCaptureFile();
  }
  log_.Write("\n## Stop capturing \n\n");
  return S_OK;
}

// ---- The MPEG stream ----------------------------------------------------------------------

int CaptureFrontEnd::OpenMpegStream(char* path) {
  // The encoder refuses an index outside 1 to 14 with a message of its own: such frames would
  // have no size a decoder could use.
  return encoder_.OpenEncoder(path, static_cast<std::int32_t>(OutputBitrate_));
}

void CaptureFrontEnd::EncodeMpegFrame(const std::int16_t (&frame)[2][kFrameSamples]) {
  encoder_.EncodeFrame(frame);
}

void CaptureFrontEnd::CloseMpegStream() { encoder_.CloseEncoder(); }

}  // namespace quillfen
