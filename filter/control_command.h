// The filter's private control channel: the commands a host sends through the filter's
// IMediaEventSink::Notify (EventCode, EventParam1, EventParam2). Notify answers S_OK to every
// call, also when a start fails and for any other EventCode, which changes nothing; how a start
// went, and how the capture is writing, the filter's IQuillfenCaptureStatus tells
// (filter/quillfen_capture_status.h).
//
//   kStartOrStop (1)   while Idle starts a capture. EventParam1: the output path, a writable
//                      zero-terminated 8-bit string, or 0 for the default path; its extension
//                      may be rewritten in place (common/output_path.h), so afterwards it names
//                      the file written. EventParam2: the address of a host int64 that receives
//                      the capture's first start time, or 0; it must stay valid until the first
//                      buffer of the capture has arrived or the capture has stopped.
//                      While Capturing it stops the capture; neither parameter is read.
//   kSetBitrate (2)    EventParam2: the bit-rate index of the next MPEG capture (1 to 14).
//                      EventParam1: the address of a pointer-sized host variable that receives
//                      the address of the filter's VideoClockBlock (capture/capture_clock.h),
//                      or 0.
//   kSetAudioMode (3)  EventParam1: the AudioMode of the next capture (capture/capture_state.h):
//                      0 MPEG-1 Layer II at 44.1 kHz (".mpa"), 1 WAV at 48 kHz, any other value
//                      WAV at 44.1 kHz. EventParam2 is not read.
#ifndef QUILLFEN_FILTER_CONTROL_COMMAND_H_
#define QUILLFEN_FILTER_CONTROL_COMMAND_H_

namespace quillfen {

enum class ControlCommand : long {
  kStartOrStop = 1,
  kSetBitrate = 2,
  kSetAudioMode = 3,
};

// The EventCode that carries `command`.
constexpr long EventCode(ControlCommand command) { return static_cast<long>(command); }

}  // namespace quillfen

#endif  // QUILLFEN_FILTER_CONTROL_COMMAND_H_
