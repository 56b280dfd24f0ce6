// HostSystem on Windows: every path in UTF-16 to the system, so that any name it allows works.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "tools/capture/host_system.h"
#include "tools/capture/wide_text_win.h"

namespace quillfen {

namespace {

// Written by CatchInterrupts and read by OnConsoleControl on another thread; the flag it points to
// must outlive the handler's registration.
volatile std::sig_atomic_t* g_interruptFlag = nullptr;

// The system calls this on a thread of its own, so it does no more than set the flag. TRUE keeps
// the default handler from running, which would end the process on Ctrl-C; other events, such as
// logoff and shutdown, are passed on with FALSE.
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
  // The separator is kept for a root, because "C:" alone means the current folder of that drive:
  // "C:\x.mpa" gives "C:\", "\x.mpa" gives "\", and "a\x.mpa" gives "a".
  return path.substr(0, slash + (slash == 0 || path[slash - 1] == ':' ? 1 : 0));
}

std::string LastComponent(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The full path the system makes of `path`: a device's name (NUL, CON, COM1, a pipe) becomes
// "\\.\NAME".
std::wstring FullPath(const std::string& path) {
  const std::wstring wide = WidenUtf8(path);
  std::vector<wchar_t> buffer(MAX_PATH);
  for (int tries = 0; tries < 4; ++tries) {
    const DWORD n =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return wide;
    // On success the result is the length without the terminator, hence below the buffer size;
    // otherwise it is the size needed, and the next try uses a buffer that large. A failure falls
    // back to the path as given.
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n + 1);
  }
  return wide;
}

// The device a path names, without "\\.\" ("NUL", "CON", "pipe\x"); empty for a file's path.
std::wstring DeviceOf(const std::string& path) {
  const std::wstring full = FullPath(path);
  // rfind from position 0 can match only at the start, so this is a prefix test; the prefix is
  // four characters long.
  if (full.rfind(L"\\\\.\\", 0) == 0) return full.substr(4);
  return std::wstring();
}

bool SameName(const std::wstring& a, const wchar_t* b) { return _wcsicmp(a.c_str(), b) == 0; }

// The volume and file index of `path`: one file whatever the spelling; false when it cannot
// be opened for its attributes. Devices are never opened: a pipe would take the open as its
// client.
bool Identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  if (!DeviceOf(path).empty()) return false;
  // Access 0 asks for attributes only, so a file that another handle holds open for writing can
  // still be identified. FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened, which
  // SameFile needs for the parents.
  const HANDLE file = CreateFileW(WidenUtf8(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const BOOL ok = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  return ok != 0;
}

// The file index is 64 bits in two halves and unique only within its volume, so all three numbers
// must agree.
bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// A path that cannot be opened has no identity and equals nothing, not even itself.
bool SameIdentity(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia;
  BY_HANDLE_FILE_INFORMATION ib;
  return Identity(a, ia) && Identity(b, ib) && SameIdentity(ia, ib);
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(WidenUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// GetConsoleMode succeeds only for a console handle, so its success is the test; the null device,
// a character device too, fails it.
bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// Indexed by descriptor number: StandardStreamOf returns the index as its result, so the order
// must stay input, output, error.
constexpr DWORD kStandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

// `text` in the code page `codePage`; false when a character has no form there (or would come
// back as another).
bool InCodePage(const std::wstring& text, UINT codePage, std::string& out) {
  out.clear();
  // The conversion call treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return true;
  BOOL usedDefault = FALSE;
  // For UTF-8 the system rejects both this flag and a pointer for the default-character report, so
  // each is given only for other code pages. There, the flag stops a letter from being swapped for
  // a similar one, and usedDefault tells of a replacement character.
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* const defaultFlag = codePage == CP_UTF8 ? nullptr : &usedDefault;
  const int length =
      WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0,
                          nullptr, defaultFlag);
  // The first call only measures. Text with a character that has no form is refused here, before
  // anything is written to `out`.
  if (length <= 0 || usedDefault) return false;
  out.assign(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(),
                      length, nullptr, defaultFlag);
  if (usedDefault) return false;
  const int back =
      MultiByteToWideChar(codePage, 0, out.data(), static_cast<int>(out.size()), nullptr, 0);
  std::wstring again(static_cast<std::size_t>(back > 0 ? back : 0), L'\0');
  if (back > 0) {
    MultiByteToWideChar(codePage, 0, out.data(), static_cast<int>(out.size()), again.data(), back);
  }
  // The round trip catches what the flags do not report: text that converts, yet reads back
  // differently. A failed way back leaves `again` empty, which cannot equal the non-empty text.
  return again == text;
}

// The first character of `text` that the code page cannot write, for a message: itself and
// its code point, which shows where the message itself goes through that code page.
std::string FirstUnwritable(const std::wstring& text, UINT codePage) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t length = 1;
    unsigned long codePoint = text[i];
    // A character above U+FFFF takes two UTF-16 units and must be tested whole, as half a pair is
    // no character. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, shown as U+1F600.
    if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) {
      length = 2;
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
    }
    const std::wstring one = text.substr(i, length);
    std::string ignored;
    if (!InCodePage(one, codePage, ignored)) {
      char number[16];
      std::snprintf(number, sizeof number, "U+%04lX", codePoint);
      return "'" + NarrowToUtf8(one) + "' (" + number + ")";
    }
    // Steps over the second unit of a pair; the loop's own increment covers the first.
    i += length - 1;
  }
  return std::string();
}

}  // namespace

std::string ExecutableDirectory() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (int tries = 0; tries < 6; ++tries) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    // A path that does not fit is cut and the result equals the buffer size, so only a smaller
    // value is a whole path. The six tries use 260, 1040, 4160, 16640, 66560 and 266240
    // characters.
    if (n < buffer.size()) {
      const std::string exe = NarrowToUtf8(std::wstring(buffer.data(), n));
      const std::size_t slash = exe.find_last_of("\\/");
      return slash == std::string::npos ? std::string() : exe.substr(0, slash);
    }
    buffer.resize(buffer.size() * 4);  // cut short: a longer path than MAX_PATH
  }
  return std::string();
}

char PathSeparator() { return '\\'; }

std::string EnvironmentVariable(const char* name) {
  const wchar_t* value = _wgetenv(WidenUtf8(name).c_str());
  // A variable that is not set gives a null pointer, which must not reach the conversion.
  return value != nullptr ? NarrowToUtf8(value) : std::string();
}

PathKind KindOf(const std::string& path) {
  // Devices are told by name before the attributes are asked for: "nul" becomes \\.\nul and is the
  // null device in any case of letters, while "con" or a named pipe is a stream.
  const std::wstring device = DeviceOf(path);
  if (!device.empty()) return SameName(device, L"NUL") ? PathKind::kNullDevice : PathKind::kStream;
  const DWORD attributes = GetFileAttributesW(WidenUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kMissing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kDirectory : PathKind::kFile;
}

std::FILE* OpenForReading(const std::string& path) {
  // Without the "b" the C library would turn CR LF into LF and take a Ctrl-Z byte as the end of
  // the file, which breaks binary data.
  return _wfopen(WidenUtf8(path).c_str(), L"rb");
}

bool RemoveFile(const std::string& path) { return _wremove(WidenUtf8(path).c_str()) == 0; }

std::int64_t StreamSize(std::FILE* stream) {
  const __int64 here = _ftelli64(stream);
  if (here < 0 || _fseeki64(stream, 0, SEEK_END) != 0) return -1;
  const __int64 size = _ftelli64(stream);
  // The caller's position is restored before the size is returned; if that fails, the size is
  // withheld, since the stream now stands elsewhere.
  if (_fseeki64(stream, here, SEEK_SET) != 0) return -1;
  return size;
}

bool SeekStream(std::FILE* stream, std::int64_t offset) {
  return _fseeki64(stream, offset, SEEK_SET) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  const bool aExists = Exists(a);
  const bool bExists = Exists(b);
  if (aExists && bExists) return SameIdentity(a, b);
  // One file exists and the other does not, so they cannot be the same.
  if (aExists || bExists) return false;
  // Names on Windows are compared without regard to case.
  const std::wstring la = WidenUtf8(LastComponent(a));
  const std::wstring lb = WidenUtf8(LastComponent(b));
  // An ordinal comparison does not depend on the user's language. The parents must exist to have
  // an identity, so two equal paths in a folder not yet made count as different.
  return CompareStringOrdinal(la.c_str(), static_cast<int>(la.size()), lb.c_str(),
                              static_cast<int>(lb.size()), TRUE) == CSTR_EQUAL &&
         SameIdentity(ParentOf(a), ParentOf(b));
}

int StandardStreamOf(const std::string& path) {
  const std::wstring device = DeviceOf(path);
  // An ordinary file's path has an empty device name, which matches none of these names and goes
  // on to the comparison by identity.
  if (SameName(device, L"NUL")) return -1;
  if (SameName(device, L"CON") || SameName(device, L"CONOUT$") || SameName(device, L"CONIN$")) {
    // The console: the first standard stream that is the console is the one it names.
    const int first = SameName(device, L"CONIN$") ? 0 : 1;
    // CON and CONOUT$ start at the output: with standard output redirected to a file and standard
    // error on the console, "CON" gives 2.
    for (int fd = first; fd <= 2; ++fd) {
      if (IsConsole(GetStdHandle(kStandardHandles[fd]))) return fd;
    }
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION file;
  if (!Identity(path, file)) return -1;
  for (int fd = 0; fd <= 2; ++fd) {
    const HANDLE handle = GetStdHandle(kStandardHandles[fd]);
    BY_HANDLE_FILE_INFORMATION stream;
    // The handle can be null when the process has no such stream. Only disk files are compared, as
    // pipes and consoles have no file index to match.
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
        GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &stream) &&
        SameIdentity(file, stream)) {
      return fd;
    }
  }
  return -1;
}

InputSource StandardInputSource() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (in == nullptr || in == INVALID_HANDLE_VALUE) return InputSource::kOther;
  // Tested before the file type, which for a console is just a character device and would end in
  // kOther.
  if (IsConsole(in)) return InputSource::kTerminal;
  switch (GetFileType(in)) {
    case FILE_TYPE_PIPE:
      return InputSource::kPipe;
    case FILE_TYPE_DISK: {
      LARGE_INTEGER size;
      if (!GetFileSizeEx(in, &size)) return InputSource::kOther;
      return size.QuadPart > 0 ? InputSource::kFile : InputSource::kEmptyFile;
    }
    default:
      return InputSource::kOther;
  }
}

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

// Text mode would drop the CR of each CR LF and stop at a Ctrl-Z byte. It must run before the
// first read, because bytes already buffered have been translated.
void UseBinaryStandardInput() { _setmode(_fileno(stdin), _O_BINARY); }

bool WriteText(std::FILE* stream, const std::string& text) {
  const HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if ((stream == stdout || stream == stderr) && IsConsole(handle)) {
    // The console write bypasses the stream's buffer, so text still waiting there must go out
    // first or it would appear after this one.
    std::fflush(stream);
    const std::wstring wide = WidenUtf8(text);
    DWORD written = 0;
    return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) !=
           0;
  }
  // A pipe or a file gets the process's code page, as every 8-bit program writes there; a
  // letter it has no form for is replaced, in a message, never in a name the host creates.
  std::string bytes = text;
  // With the UTF-8 code page the bytes are already right and are written unchanged.
  if (GetACP() != CP_UTF8) {
    const std::wstring wide = WidenUtf8(text);
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
    bytes.assign(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) {
      WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                          length, nullptr, nullptr);
    }
  }
  return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

bool ToFilterPath(const std::string& path, std::string& filterForm, std::string& why) {
  const UINT codePage = GetACP();
  if (codePage == CP_UTF8) {
    filterForm = path;
    return true;
  }
  const std::wstring wide = WidenUtf8(path);
  // On failure `filterForm` may be empty or hold an altered name, so it is of use only when this
  // returns true.
  if (InCodePage(wide, codePage, filterForm)) return true;
  why = "the filter takes file names in the process's code page (" + std::to_string(codePage) +
        "), which has no " + FirstUnwritable(wide, codePage) +
        "; Windows 10 version 1903 and later give this program the UTF-8 code page, where "
        "every name works";
  return false;
}

std::string FromFilterPath(const std::string& filterForm) {
  const UINT codePage = GetACP();
  if (codePage == CP_UTF8 || filterForm.empty()) return filterForm;
  const int length = MultiByteToWideChar(codePage, 0, filterForm.data(),
                                         static_cast<int>(filterForm.size()), nullptr, 0);
  // Bytes that cannot be converted are returned as they came, so the path is never lost
  // altogether.
  if (length <= 0) return filterForm;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, filterForm.data(), static_cast<int>(filterForm.size()),
                      wide.data(), length);
  return NarrowToUtf8(wide);
}

// cmd.exe takes double quotes; no file name holds one.
std::string ShellQuoted(const std::string& path) { return "\"" + path + "\""; }

void CatchInterrupts(volatile std::sig_atomic_t* flag) {
  // Stored before the handler is registered, so that the first event already finds the flag.
  g_interruptFlag = flag;
  SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
}

// The handler runs on a thread of the system's making, so there is no per-thread signal mask to
// open here or to close in BlockInterrupts.
void AcceptInterrupts() {}

void BlockInterrupts() {}

std::string SystemErrorText(int error) { return std::strerror(error); }

std::string CaptureErrorText(long error) {
  wchar_t text[512];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error), 0, text, sizeof text / sizeof text[0], nullptr);
  // When the system has no text for the code, the length is 0 and nothing is read from the
  // unfilled buffer; the message is then the number, as in "system error 99999".
  std::string message = NarrowToUtf8(std::wstring(text, length));
  // The system's texts end in a full stop and a line break; a message goes on after them.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "system error " + std::to_string(error) : message;
}

bool IsFileGoneError(long error) {
  // Windows has separate codes for a missing file and for a missing folder on the way to it; both
  // count.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace quillfen
