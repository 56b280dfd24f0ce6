#include "capture/write_behind_file.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>
#include <utility>

#include "capture/internal/unit_queue.h"
#include "capture/output_file_system.h"

namespace quillfen {

WriteBehindFile::WriteBehindFile(DiagnosticLog& log, CaptureStatusBoard& status,
                                 WriteBehindConfig config, NamedBufferAllocator allocate)
    : log_(log),
      status_(status),
      config_(std::move(config)),
      allocate_(allocate),
      file_(log, status),
      queue_(std::make_unique<UnitQueue>()) {}

WriteBehindFile::~WriteBehindFile() { Finish(); }

std::size_t WriteBehindFile::QueueBytes(const CaptureFileFormat& format) const {
  const std::uint64_t span =
      std::uint64_t{format.bytesPerSecond} * config_.spanMilliseconds / 1000u;
  // Each unit's record adds its 4-byte length: a sixteenth of units of 64 bytes, and less of
  // every larger one (a Layer II frame has at least 104 bytes, a source's buffer of 1 ms 192).
  const std::uint64_t records = span + span / 16u;
  const std::uint64_t least = UnitQueue::kRecordHeaderBytes + kMaxPieceBytes;
  // A span no memory could hold fails at the allocation, not by wrapping around.
  const std::uint64_t most = SIZE_MAX / 2;
  return static_cast<std::size_t>(std::min(std::max(records, least), most));
}

bool WriteBehindFile::Open(char* path, const CaptureFileFormat& format) {
  // The path is rewritten by the open (its extension), which comes after the queue is had: a
  // refusal before it names the path as given.
  return Start(path, format, [&] { return file_.Open(path, format); });
}

bool WriteBehindFile::OpenNamed(const wchar_t* path, const CaptureFileFormat& format) {
  std::string spelled;
  const char* statusPath = SpellFileName(path, &spelled) ? spelled.c_str() : nullptr;
  return Start(statusPath, format, [&] { return file_.OpenNamed(path, format); });
}

bool WriteBehindFile::Start(const char* statusPath, const CaptureFileFormat& format,
                            const std::function<bool()>& openFile) {
  Finish();
  const std::uint32_t pieceBytes = format.pieceBytes;
  maxPiece_ = pieceBytes != 0 ? kMaxPieceBytes - kMaxPieceBytes % pieceBytes : kMaxPieceBytes;
  bool queued = false;
  {
    // No writer runs now; the lock is for the diagnostic readers.
    std::lock_guard<std::mutex> guard(lock_);
    queued = queue_->Allocate(QueueBytes(format), allocate_, "output_queue");
  }
  scratch_.reset(static_cast<std::uint8_t*>(allocate_(kMaxPieceBytes, "output_unit")));
  const char* failure = queued && scratch_ != nullptr ? nullptr : kQueueAllocFailedMessage;
  if (failure == nullptr) {
    ending_ = false;
    producerWaiting_ = false;
    wakeBytes_ = queue_->capacity() / 4;
    stallLogged_ = false;
    try {
      writer_ = std::thread([this] { WriterLoop(); });
    } catch (const std::system_error&) {
      failure = kWriterStartFailedMessage;
    }
  }
  if (failure != nullptr) {
    ReleaseQueue();
    log_.Write(failure);
    // As for an encoder without its buffers: the filter could not start the capture, and no
    // file was made.
    status_.CreateFailed(statusPath, format.mode, 0);
    return false;
  }
  // The writer waits for its first unit, so it touches the file only after this open.
  if (!openFile()) {
    EndWriter();
    ReleaseQueue();
    return false;
  }
  open_ = true;
  return true;
}

bool WriteBehindFile::accepting() const {
  return open_ && status_.Read().state == CaptureState::kCapturing;
}

std::size_t WriteBehindFile::queueCapacity() const {
  std::lock_guard<std::mutex> guard(lock_);
  return queue_->capacity();
}

std::size_t WriteBehindFile::queuedBytes() const {
  std::lock_guard<std::mutex> guard(lock_);
  return queue_->usedBytes();
}

void WriteBehindFile::Append(const std::uint8_t* unit, std::size_t count) {
  if (count == 0 || !accepting()) return;
  // Whole pairs per piece for WAV; a Layer II frame is far below maxPiece_, so it stays whole.
  while (count > 0) {
    const std::size_t piece = std::min(count, maxPiece_);
    if (!Queue(unit, piece)) return;
    unit += piece;
    count -= piece;
  }
}

bool WriteBehindFile::Queue(const std::uint8_t* piece, std::size_t count) {
  std::unique_lock<std::mutex> guard(lock_);
  if (!queue_->HasRoom(count)) {
    // Nothing is dropped for want of room: the streaming thread waits for the disk, as it did
    // when it wrote the file itself, but only once the queue's span of audio is used up.
    if (!stallLogged_) {
      log_.Write(kQueueFullMessage);
      stallLogged_ = true;
    }
    unitQueued_.notify_one();  // the writer is at work already, unless it gathers
    producerWaiting_ = true;
    roomMade_.wait(guard, [&] { return queue_->HasRoom(count); });
    producerWaiting_ = false;
    // The writing may have ended meanwhile (the writer then drops what is queued).
    if (status_.Read().state != CaptureState::kCapturing) return false;
  }
  const std::size_t before = queue_->usedBytes();
  queue_->Push(piece, count);
  // The writer is woken for the first unit after a pause, and when a quarter of the queue is
  // used; otherwise it comes for what gathered after kWriteIntervalMilliseconds. A wake-up per
  // unit would cost more than the write.
  const bool wake = writerIdle_ || (before < wakeBytes_ && queue_->usedBytes() >= wakeBytes_);
  guard.unlock();
  if (wake) unitQueued_.notify_one();
  return true;
}

void WriteBehindFile::WriterLoop() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    // Sleeps until there is something to write: at the start, and after a pause in the audio
    // (the graph stopped, say). The first unit then wakes it at once.
    writerIdle_ = true;
    unitQueued_.wait(guard, [&] { return ending_ || !queue_->empty(); });
    writerIdle_ = false;
    for (;;) {
      while (!queue_->empty()) {
        const UnitQueue::Unit unit = queue_->Front(scratch_.get());
        // The unit stays in the queue, where Append writes nothing, until it is in the file;
        // the file is this thread's alone while it runs.
        guard.unlock();
        if (file_.accepting()) {
          if (config_.gate) config_.gate();
          file_.Append(unit.bytes, unit.count);
        }
        // Once the writing has ended, the units still queued are dropped unwritten.
        guard.lock();
        queue_->Pop();
        if (queue_->empty()) stallLogged_ = false;  // the stall, if any, is over
        if (producerWaiting_) roomMade_.notify_one();
      }
      if (ending_) return;  // and everything queued is written
      // Gathers what comes for a while, then writes it; sooner when the queue fills or ends.
      unitQueued_.wait_for(guard, std::chrono::milliseconds(kWriteIntervalMilliseconds), [&] {
        return ending_ || producerWaiting_ || queue_->usedBytes() >= wakeBytes_;
      });
      if (queue_->empty()) break;  // nothing came
    }
  }
}

void WriteBehindFile::EndWriter() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(lock_);
    ending_ = true;
  }
  unitQueued_.notify_one();
  writer_.join();
}

void WriteBehindFile::Finish() {
  if (!open_) return;
  EndWriter();  // every unit queued is in the file (or dropped after a failed write)
  file_.Finish();
  open_ = false;
  ReleaseQueue();
}

void WriteBehindFile::ReleaseQueue() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    queue_->Release();
  }
  scratch_.reset();
}

}  // namespace quillfen
