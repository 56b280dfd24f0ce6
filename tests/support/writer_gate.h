// WriterGate: a disk that stalls until the test lets it go, for the capture's writer thread
// (the WriteGate of capture/write_behind_file.h, called before each unit is written). Closed,
// it holds the writer before its next unit; the test sees when the writer is held and opens
// the gate again, so nothing depends on timing. It may let a number of units through first.
#ifndef QUILLFEN_TESTS_SUPPORT_WRITER_GATE_H_
#define QUILLFEN_TESTS_SUPPORT_WRITER_GATE_H_

#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>

namespace quillfen {

namespace qf_test {

class WriterGate {
 public:
  // Closed after letting `passBeforeClosing` units through (0: closed from the start).
  explicit WriterGate(int passBeforeClosing = 0) : passBeforeClosing_(passBeforeClosing) {}

  // The function to hand to the writer; it refers to this object, which must outlive it.
  std::function<void()> Gate() {
    return [this] {
      std::unique_lock<std::mutex> guard(lock_);
      if (passed_ >= passBeforeClosing_) {
        held_ = true;
        changed_.notify_all();
        changed_.wait(guard, [&] { return open_ || passed_ < passBeforeClosing_; });
        held_ = false;
      }
      ++passed_;
    };
  }

  // Lets the writer go, and every unit after it.
  void Open() {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
    passBeforeClosing_ = std::numeric_limits<int>::max();
    changed_.notify_all();
  }
  // Holds the writer again before its next unit.
  void Close() {
    std::lock_guard<std::mutex> guard(lock_);
    open_ = false;
    passBeforeClosing_ = passed_;
  }
  // Lets `units` more units through while closed, as a disk that crawls.
  void Allow(int units) {
    std::lock_guard<std::mutex> guard(lock_);
    passBeforeClosing_ += units;
    changed_.notify_all();
  }
  // Waits until the writer is held at the gate, having let at least `passed` units through.
  void WaitUntilHeld(int passed = 0) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [&] { return held_ && passed_ >= passed; });
  }
  // The units let through.
  int passed() const {
    std::lock_guard<std::mutex> guard(lock_);
    return passed_;
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  int passBeforeClosing_;
  bool open_ = false;
  bool held_ = false;
  int passed_ = 0;
};

}  // namespace qf_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_SUPPORT_WRITER_GATE_H_
