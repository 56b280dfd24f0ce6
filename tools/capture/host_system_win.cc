// HostSystem on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "tools/capture/host_system.h"

namespace quillfen {

namespace {

volatile std::sig_atomic_t* g_interruptFlag = nullptr;

BOOL WINAPI OnConsoleControl(DWORD type) {
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT || type == CTRL_CLOSE_EVENT) {
    if (g_interruptFlag != nullptr) *g_interruptFlag = 1;
    return TRUE;
  }
  return FALSE;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash + (slash == 0 || path[slash - 1] == ':' ? 1 : 0));
}

std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The volume and file index of `path`: one file whatever the spelling; false when it cannot
// be opened for its attributes.
bool Identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE file =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const BOOL ok = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  return ok != 0;
}

bool SameIdentity(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia;
  BY_HANDLE_FILE_INFORMATION ib;
  return Identity(a, ia) && Identity(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

std::string ExecutableDirectory() {
  std::vector<char> buffer(MAX_PATH * 4);
  const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return std::string();
  const std::string exe(buffer.data(), n);
  const std::size_t slash = exe.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

char PathSeparator() { return '\\'; }

bool SameFile(const std::string& a, const std::string& b) {
  const bool aExists = Exists(a);
  const bool bExists = Exists(b);
  if (aExists && bExists) return SameIdentity(a, b);
  if (aExists || bExists) return false;
  // Names on Windows are compared without regard to case.
  const std::string la = LastComponent(a);
  const std::string lb = LastComponent(b);
  return la.size() == lb.size() && _stricmp(la.c_str(), lb.c_str()) == 0 &&
         SameIdentity(ParentOf(a), ParentOf(b));
}

bool IsDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool StandardInputIs(const std::string& path) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  BY_HANDLE_FILE_INFORMATION ii;
  BY_HANDLE_FILE_INFORMATION ip;
  if (in == nullptr || in == INVALID_HANDLE_VALUE || GetFileType(in) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(in, &ii) || !Identity(path, ip)) {
    return false;
  }
  return ii.dwVolumeSerialNumber == ip.dwVolumeSerialNumber &&
         ii.nFileIndexHigh == ip.nFileIndexHigh && ii.nFileIndexLow == ip.nFileIndexLow;
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

void UseBinaryStandardInput() { _setmode(_fileno(stdin), _O_BINARY); }

void CatchInterrupts(volatile std::sig_atomic_t* flag) {
  g_interruptFlag = flag;
  SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
}

void AcceptInterrupts() {}

void BlockInterrupts() {}

std::string SystemErrorText(int error) { return std::strerror(error); }

std::string CaptureErrorText(long error) {
  char text[512];
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  std::string message(text, length);
  // The system's texts end in a full stop and a line break; a message goes on after them.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "system error " + std::to_string(error) : message;
}

bool IsFileGoneError(long error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace quillfen
