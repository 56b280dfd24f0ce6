// What single calls of the system cost a Windows program of ours, for reading the per-buffer
// figures: each call below is one that the capture host's per-buffer path makes (the filter's
// clock, its log, the host's log watcher). Under Wine the events and waits are requests to the
// wineserver; on Windows they are system calls.
//
//   wine_calls_bench [ITERATIONS]      (default 20000)
//
// Prints wall microseconds per call (the steady clock over all iterations), and for the
// exchange between two threads also the process's cpu per exchange.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/platform.h"

namespace {

double MicrosPerCall(long n, const std::function<void()>& call) {
  const auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) call();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
         static_cast<double>(n);
}

double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto value = [](const FILETIME& f) {
    return static_cast<double>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) |
                               f.dwLowDateTime) *
           1e-7;
  };
  return value(kernel) + value(user);
}

// The advise pattern: this thread sets `ping` and waits for `pong`, which the other thread
// sets once it has woken on `ping`: two events set, two waits, two thread wakeups.
struct Exchange {
  HANDLE ping = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE pong = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  volatile LONG stop = 0;
  static DWORD WINAPI Echo(LPVOID self) {
    auto* e = static_cast<Exchange*>(self);
    for (;;) {
      WaitForSingleObject(e->ping, INFINITE);
      if (e->stop != 0) return 0;
      SetEvent(e->pong);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 20000;
  if (n < 1) return 2;
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::printf("%-58s %10s\n", "call", "us/call");
  std::printf("%-58s %10.3f\n", "timeGetTime",
              MicrosPerCall(n, [] { static_cast<void>(timeGetTime()); }));
  std::printf("%-58s %10.3f\n", "QueryPerformanceCounter", MicrosPerCall(n, [] {
                LARGE_INTEGER c;
                QueryPerformanceCounter(&c);
              }));
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  std::printf("%-58s %10.3f\n", "EnterCriticalSection + Leave, uncontended",
              MicrosPerCall(n, [&section] {
                EnterCriticalSection(&section);
                LeaveCriticalSection(&section);
              }));
  DeleteCriticalSection(&section);
  std::printf("%-58s %10.3f\n", "SetEvent, nobody waiting",
              MicrosPerCall(n, [event] { SetEvent(event); }));
  std::printf("%-58s %10.3f\n", "SetEvent + WaitForSingleObject (signalled)",
              MicrosPerCall(n, [event] {
                SetEvent(event);
                WaitForSingleObject(event, INFINITE);
              }));
  std::printf("%-58s %10.3f\n", "WaitForSingleObject, timeout 0, not signalled",
              MicrosPerCall(n, [event] { WaitForSingleObject(event, 0); }));

  Exchange exchange;
  HANDLE thread = CreateThread(nullptr, 0, &Exchange::Echo, &exchange, 0, nullptr);
  const double cpu0 = ProcessCpuSeconds();
  const double exchangeUs = MicrosPerCall(n, [&exchange] {
    SetEvent(exchange.ping);
    WaitForSingleObject(exchange.pong, INFINITE);
  });
  const double cpuUs = (ProcessCpuSeconds() - cpu0) * 1e6 / static_cast<double>(n);
  exchange.stop = 1;
  SetEvent(exchange.ping);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  std::printf("%-58s %10.3f   (process cpu %.3f us)\n",
              "two threads: SetEvent, wait for the other's SetEvent", exchangeUs, cpuUs);

  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  GetTempFileNameA(path, "qfc", 0, path);
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  std::printf("%-58s %10.3f\n", "WriteFile of 1 byte (the log, per character)",
              MicrosPerCall(n, [file] {
                DWORD done;
                WriteFile(file, "x", 1, &done, nullptr);
              }));
  std::printf("%-58s %10.3f\n", "ReadFile at the end of a file (the log watcher)",
              MicrosPerCall(n, [file] {
                char chunk[16];
                DWORD done;
                ReadFile(file, chunk, sizeof chunk, &done, nullptr);
              }));
  CloseHandle(file);
  CloseHandle(event);
  return 0;
}
