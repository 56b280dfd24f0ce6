// quillfen-capture's entry on Linux: the arguments are the bytes the system passes, UTF-8 in
// any usual locale.
#include "tools/capture/capture_host.h"

int main(int argc, char** argv) { return quillfen::RunCaptureHost(argc, argv); }
