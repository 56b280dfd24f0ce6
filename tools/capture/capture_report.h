// CaptureReport: what quillfen-capture tells its user once a capture session is over, from what
// the filter's capture status says and what reading the input came to: the exit status, the
// lines for standard error, and the path for standard output when the capture stands.
//
// Exit status: 0 when the file was written, 1 when the input, the output or the filter could
// not be used, writing failed, the input ended inside a sample pair (the file then holds the
// pairs before it), nothing was captured, or the log missed messages (the capture then
// stands, and its path is printed).
#ifndef QUILLFEN_TOOLS_CAPTURE_CAPTURE_REPORT_H_
#define QUILLFEN_TOOLS_CAPTURE_CAPTURE_REPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/capture/capture_input.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/capture_session.h"

namespace quillfen {

// What the report is made from.
struct CaptureFacts {
  OutputMode mode = OutputMode::kMpeg;
  int bitrateKbps = 224;
  bool quiet = false;
  std::string inputName;  // "standard input", the input file's name
  CaptureOutcome outcome;
  std::string readFailure;  // the failed read that ended the input, empty when none
  InputEnding ending;       // how the input ended
  std::string logPath;      // the log asked for, empty when none
};

struct ReportLine {
  enum class Kind {
    kError,    // "quillfen-capture: TEXT"
    kWarning,  // "quillfen-capture: warning: TEXT"
    kNote,     // "quillfen-capture: TEXT", on a capture that stands
    kSummary,  // "TEXT", after the path
  };
  Kind kind;
  std::string text;
};

struct CaptureReport {
  int exitCode = 0;
  std::vector<ReportLine> lines;  // in order; a summary comes last
  std::string path;               // for standard output; empty: none is printed
  bool removeOutput = false;      // the file holds nothing: the host removes it
};

CaptureReport ReportCapture(const CaptureFacts& facts);

// The input pairs after which the filter's converter completes its first frame.
std::uint64_t PairsForOneFrame();

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_CAPTURE_REPORT_H_
