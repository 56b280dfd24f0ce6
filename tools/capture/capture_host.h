// The capture host's program, apart from the way each system starts it (host_entry_posix.cc,
// host_entry_win.cc): quillfen_capture_main.cc.
#ifndef QUILLFEN_TOOLS_CAPTURE_CAPTURE_HOST_H_
#define QUILLFEN_TOOLS_CAPTURE_CAPTURE_HOST_H_

namespace quillfen {

// Runs quillfen-capture with the command line `argv[0]` to `argv[argc - 1]`, each argument in
// UTF-8; returns the exit status.
int RunCaptureHost(int argc, char** argv);

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_CAPTURE_HOST_H_
