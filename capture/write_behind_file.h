// WriteBehindFile: the capture's output sink with the disk kept off the streaming thread. It
// wraps the one sink of both kinds of file (capture/capture_file.h) with the same Open, Append
// and Finish: Append copies the unit into a bounded queue and returns, and a writer thread of
// the capture appends the queued units to the file, in order, one append per unit as the
// producer handed them over. A disk that stalls (busy, spinning up, a network share, a scanner
// holding the file) then holds up only the writer, until the queue is full.
//
// The queue holds at least `spanMilliseconds` of the capture's audio (10 s by default; units of
// 64 bytes or more, as every source's buffers are), at the rate of its kind of file
// (CaptureFileFormat::bytesPerSecond), and never less than one unit of kMaxPieceBytes. It is
// obtained at Open as one named buffer ("output_queue"), with a unit's worth for the writer
// ("output_unit"), and released at Finish: queueing a unit allocates nothing. When the queue is
// full, Append waits for room (nothing is ever dropped for want of it); the first such wait of a
// stall logs kQueueFullMessage, and the stall ends when the writer has emptied the queue.
//
// The writer writes everything queued, then gathers what comes for kWriteIntervalMilliseconds
// (less when a quarter of the queue fills) before it writes again, so that it is woken a few
// times a second rather than for every unit; after a pause in the audio it writes the first
// unit at once. What reaches the disk is what CaptureFile writes, crash consistency included:
// Layer II frames whole, one write each; WAV units as handed over (a unit of more than
// kMaxPieceBytes in pieces of whole pairs), the header made true after the first unit and after
// each further second of audio. The units still in the queue when the process dies (while the
// disk keeps up, the last kWriteIntervalMilliseconds of audio at most) are lost; the file is
// valid up to what reached the disk. A failed write, or the WAV size limit, ends the writing as
// CaptureFile describes: the status says so, accepting() turns false, the units still queued
// are dropped and later ones are not queued.
//
// The writer thread lives from Open to Finish, so from a capture's start to its stop: no
// thread is left when no file is open, and none outlives this object. The object's log and
// status board must outlive it.
//
// Threads: Open, Append and Finish are serialised by the caller (the capture's file lock), on
// any threads; the writer thread writes the file and the status board; accepting() reads the
// board and may be called by the producer at any moment.
#ifndef QUILLFEN_CAPTURE_WRITE_BEHIND_FILE_H_
#define QUILLFEN_CAPTURE_WRITE_BEHIND_FILE_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "capture/capture_file.h"
#include "capture/capture_file_format.h"
#include "capture/capture_status.h"
#include "common/diagnostic_log.h"
#include "common/named_buffer.h"

namespace quillfen {

// Messages of the write-behind sink, written to the DiagnosticLog when one is attached.
constexpr char kQueueFullMessage[] = "Output queue full, waiting for the disk \n";
constexpr char kQueueAllocFailedMessage[] = "Could not allocate output queue \n";
constexpr char kWriterStartFailedMessage[] = "Could not start output writer \n";

// The span of audio the queue holds unless configured otherwise.
inline constexpr std::uint32_t kWriteBehindSpanMilliseconds = 10000;

// How long the writer gathers units before it writes them, at most: so long may a unit wait in
// the queue while the disk keeps up (a quarter of the queue filled wakes it sooner).
inline constexpr std::uint32_t kWriteIntervalMilliseconds = 50;

// The largest unit queued whole: a longer WAV unit goes in pieces of whole pairs. Far more than
// a Layer II frame (at most 1441 bytes), which is always queued whole.
inline constexpr std::size_t kMaxPieceBytes = 65536;

// Called on the writer thread before each unit is appended to the file. The filter has none; a
// test's holds the writer there, as a disk that stalls would, until the test lets it go.
using WriteGate = std::function<void()>;

class UnitQueue;  // capture/internal/unit_queue.h

struct WriteBehindConfig {
  // The audio the queue holds, in milliseconds; 0 for the smallest queue (one largest unit).
  std::uint32_t spanMilliseconds = kWriteBehindSpanMilliseconds;
  WriteGate gate;  // empty: none
};

class WriteBehindFile {
 public:
  // `log` and `status` must outlive the sink; `allocate` obtains the queue.
  WriteBehindFile(DiagnosticLog& log, CaptureStatusBoard& status, WriteBehindConfig config = {},
                  NamedBufferAllocator allocate = AllocateNamedBuffer);
  ~WriteBehindFile();  // finishes a file that is still open, after writing everything queued
  WriteBehindFile(const WriteBehindFile&) = delete;
  WriteBehindFile& operator=(const WriteBehindFile&) = delete;

  // As CaptureFile::Open, with the queue and the writer thread made first; a file still open
  // is finished first. When either cannot be had, nothing is created: kQueueAllocFailedMessage
  // or kWriterStartFailedMessage is logged, the status says kCreateFailed with error 0 for the
  // path as given, and the result is false.
  bool Open(char* path, const CaptureFileFormat& format);
  // The same for a file named by its user, as CaptureFile::OpenNamed.
  bool OpenNamed(const wchar_t* path, const CaptureFileFormat& format);

  // Queues one whole unit of `count` bytes (WAV: whole pairs; a Layer II frame of at most
  // kMaxPieceBytes) for the writer, waiting for room while the queue is full. Nothing while no
  // file is open or once the writing has ended.
  void Append(const std::uint8_t* unit, std::size_t count);

  // Waits until the writer has written everything queued, ends the writer thread and finishes
  // the file as CaptureFile::Finish does. Nothing while no file is open.
  void Finish();

  bool isOpen() const { return open_; }
  // True while the file is open and its writing has not ended (the status board says
  // kCapturing): what is appended then reaches the file.
  bool accepting() const;

  // For tests and diagnostics, on any thread: the queue's size in bytes while a file is open
  // (else 0), and the bytes it holds that are not yet written, the records' lengths included.
  std::size_t queueCapacity() const;
  std::size_t queuedBytes() const;

 private:
  // Open's work: the queue and the writer, then `openFile` (the sink's open); `statusPath`
  // names the file in the status when the queue or the writer cannot be had.
  bool Start(const char* statusPath, const CaptureFileFormat& format,
             const std::function<bool()>& openFile);
  // The queue's size for a capture of `format`.
  std::size_t QueueBytes(const CaptureFileFormat& format) const;
  // Queues one piece of at most maxPiece_ bytes, waiting for room; false when the writing
  // ended while it waited.
  bool Queue(const std::uint8_t* piece, std::size_t count);
  // Asks the writer to end once the queue is empty, and waits until it has.
  void EndWriter();
  // Gives back the queue's block and the writer's scratch; no writer runs.
  void ReleaseQueue();
  void WriterLoop();

  DiagnosticLog& log_;
  CaptureStatusBoard& status_;
  const WriteBehindConfig config_;
  const NamedBufferAllocator allocate_;

  CaptureFile file_;  // the writer thread's while it runs; the caller's before and after
  // The caller's: a file is open and its writer runs; the largest piece of a unit.
  bool open_ = false;
  std::size_t maxPiece_ = 0;
  NamedBufferPtr<std::uint8_t> scratch_;  // the writer's copy of a unit that wraps the ring

  mutable std::mutex lock_;  // guards what follows
  std::condition_variable unitQueued_;
  std::condition_variable roomMade_;
  const std::unique_ptr<UnitQueue> queue_;  // made with the sink; its block at each Open
  std::size_t wakeBytes_ = 0;               // queued, they wake a writer that gathers
  bool ending_ = false;                     // the writer ends once the queue is empty
  bool producerWaiting_ = false;            // Append waits for room
  bool writerIdle_ = false;                 // the writer sleeps until the next unit
  bool stallLogged_ = false;  // kQueueFullMessage was logged since the queue was last empty

  std::thread writer_;
};

}  // namespace quillfen

#endif  // QUILLFEN_CAPTURE_WRITE_BEHIND_FILE_H_
