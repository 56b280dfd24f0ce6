// quillfen-capture's entry on Windows: the command line in UTF-16 (wmain, linked with
// -municode), so that every name the system allows arrives whole, then in UTF-8 as the host
// takes it. Its manifest (quillfen-capture.manifest) asks for the UTF-8 code page, which the
// filter's 8-bit calls then take.
#include <string>
#include <vector>

#include "tools/capture/capture_host.h"
#include "tools/capture/wide_text_win.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) arguments.push_back(quillfen::NarrowToUtf8(argv[i]));
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return quillfen::RunCaptureHost(argc, pointers.data());
}
