// quillfen-pipe-feeder: serves the bytes of FILE to the first client of the named pipe
// \\.\pipe\NAME, and then ends the pipe, as a program that streams audio into a named pipe
// does; Windows's counterpart of a FIFO handed to quillfen-capture as its INPUT. READY is made
// once the pipe exists, so that a script starts the reader only when there is a pipe to open.
//
//   quillfen-pipe-feeder NAME FILE READY
//
// Exit status 0 when every byte was taken, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quillfen-pipe-feeder NAME FILE READY\n");
    return 2;
  }
  const std::string name = std::string("\\\\.\\pipe\\") + argv[1];
  const HANDLE pipe = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_OUTBOUND,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 16, 1 << 16, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot make %s: error %lu\n", name.c_str(), GetLastError());
    return 1;
  }
  const HANDLE file =
      CreateFileA(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open %s: error %lu\n", argv[2], GetLastError());
    return 1;
  }
  const HANDLE ready = CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
    std::fprintf(stderr, "no client on %s: error %lu\n", name.c_str(), GetLastError());
    return 1;
  }
  char chunk[1 << 16];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    DWORD put = 0;
    if (!WriteFile(pipe, chunk, got, &put, nullptr) || put != got) {
      std::fprintf(stderr, "the client left %s early: error %lu\n", name.c_str(), GetLastError());
      return 1;
    }
  }
  // The client reads what is still in the pipe before it sees the end.
  FlushFileBuffers(pipe);
  CloseHandle(pipe);
  CloseHandle(file);
  return 0;
}
