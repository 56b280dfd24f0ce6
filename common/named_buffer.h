// Named working buffers: the encoder's one way of obtaining working memory.
//
// Every buffer is zero-filled and carries a name tag ("sb_sample", "Win_que", "alloc", ...)
// that nothing reads; the tag names the buffer where it is obtained, for the reader.
#ifndef QUILLFEN_COMMON_NAMED_BUFFER_H_
#define QUILLFEN_COMMON_NAMED_BUFFER_H_

#include <cstddef>
#include <memory>

namespace quillfen {

// Returns a new buffer of `size` bytes, every byte zero, or nullptr when the memory cannot be
// obtained. `name` is a diagnostic tag.
void* AllocateNamedBuffer(std::size_t size, const char* name);

// When `holder` refers to a buffer, releases it and sets `holder` to nullptr; otherwise does
// nothing.
void ReleaseNamedBuffer(void*& holder);

template <typename T>
void ReleaseNamedBuffer(T*& holder) {
  void* raw = holder;
  ReleaseNamedBuffer(raw);
  holder = nullptr;
}

// A named buffer held by the one object that releases it.
struct NamedBufferReleaser {
  void operator()(void* buffer) const { ReleaseNamedBuffer(buffer); }
};
template <typename T>
using NamedBufferPtr = std::unique_ptr<T, NamedBufferReleaser>;

// The signature of AllocateNamedBuffer. A component that obtains named buffers takes one of
// these (AllocateNamedBuffer by default), so that a test can make a chosen buffer fail.
using NamedBufferAllocator = void* (*)(std::size_t size, const char* name);

}  // namespace quillfen

#endif  // QUILLFEN_COMMON_NAMED_BUFFER_H_
