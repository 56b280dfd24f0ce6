// Any sequence of control commands (1, 2, 3 and others, with any parameters) interleaved with
// buffers, state changes of the graph and clock calls, on a filter made as the class factory
// makes it but with a stop that does not wait. Paths are null, empty, over-long, odd (dots,
// spaces, backslashes, a missing folder, a folder in the file's place), always inside the
// run's scratch folder; start-time and clock-block variables are null or real. Nothing
// crashes or hangs, every command answers S_OK, every buffer reaches downstream unchanged,
// and every capture file is valid as soon as its capture stops.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filter/control_command.h"
#include "tests/fuzz/fuzz_graph.h"
#include "tests/fuzz/fuzz_input.h"
#include "tools/graph/pcm_source_filter.h"

namespace quillfen {

namespace fuzz {

namespace {

// A file name from the input: any byte but '/' and 0, so it stays in the scratch folder.
std::string OddName(FuzzInput& in) {
  std::string name = in.Bytes(in.Below(24));
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '.';
  }
  static const char* const kEndings[] = {"", ".mp2", ".wav", ".mpa", ".", "x.", ".mpeg", "a.b"};
  return name + kEndings[in.Below(8)];
}

// The path of a start, or none for the default one.
bool ChoosePath(FuzzInput& in, std::vector<char>& path) {
  const std::string& scratch = ScratchFolder();
  std::string chosen;
  switch (in.Below(8)) {
    case 0:
      return false;
    case 1:
      chosen = "";
      break;
    case 2:
      chosen = scratch + "/" + std::string(300, 'n') + ".mp2";  // a name the system refuses
      break;
    case 3:
      chosen = scratch;
      while (chosen.size() < 5000) chosen += "/" + std::string(250, 'p');  // a path too long
      chosen += "/x.mp2";
      break;
    case 4:
      chosen = scratch + "/missing/" + OddName(in);
      break;
    case 5:
      ::mkdir((scratch + "/taken.mpa").c_str(), 0700);  // a folder where the file would go
      ::mkdir((scratch + "/taken.wav").c_str(), 0700);
      chosen = scratch + "/taken.mp2";
      break;
    default:
      chosen = scratch + "/" + OddName(in);
      break;
  }
  path.assign(chosen.begin(), chosen.end());
  path.push_back('\0');
  return true;
}

void RunProgram(FuzzInput& in) {
  FuzzGraph graph(PcmMediaType(PcmWaveFormat(48000, 2, 16)));
  Require(graph.connected(), "the PCM graph connects");
  // Variables the host hands to the filter; they outlive every capture of the run.
  std::vector<std::vector<char>> paths;
  std::int64_t startTimes[4] = {};
  void* clockBlock = nullptr;
  REFERENCE_TIME t = 0;
  for (int step = 0; step < 64 && !in.empty(); ++step) {
    switch (in.Below(10)) {
      case 0: {
        std::vector<char> path;
        const bool given = ChoosePath(in, path);
        paths.push_back(std::move(path));
        const LONG_PTR startTime =
            in.Below(2) == 0 ? 0 : reinterpret_cast<LONG_PTR>(&startTimes[in.Below(4)]);
        graph.Command(EventCode(ControlCommand::kStartOrStop),
                      given ? reinterpret_cast<LONG_PTR>(paths.back().data()) : 0, startTime);
        break;
      }
      case 1: {
        const LONG_PTR out = in.Below(4) == 0 ? 0 : reinterpret_cast<LONG_PTR>(&clockBlock);
        const LONG_PTR index = in.Below(2) == 0
                                   ? static_cast<LONG_PTR>(in.Below(16))
                                   : static_cast<LONG_PTR>(static_cast<std::int32_t>(in.U32()));
        graph.Command(EventCode(ControlCommand::kSetBitrate), out, index);
        break;
      }
      case 2: {
        const LONG_PTR mode = in.Below(2) == 0
                                  ? static_cast<LONG_PTR>(in.Below(4))
                                  : static_cast<LONG_PTR>(static_cast<std::int32_t>(in.U32()));
        graph.Command(EventCode(ControlCommand::kSetAudioMode), mode, 0);
        break;
      }
      case 3: {
        const long code = in.Below(2) == 0 ? 0 : static_cast<std::int32_t>(in.U32());
        if (code >= 1 && code <= 3) break;
        graph.Command(code, static_cast<LONG_PTR>(in.U64()), static_cast<LONG_PTR>(in.U64()));
        break;
      }
      case 4:
      case 5: {
        const std::size_t size = 1 + (in.Below(2) == 0 ? in.U16() % kMaxBufferBytes : 3839);
        std::string bytes = in.Bytes(size);
        bytes.resize(size, static_cast<char>(step));
        graph.Deliver(bytes, t, t + 200000);
        t += 200000;
        break;
      }
      case 6:
        graph.driver().Run();
        break;
      case 7:
        graph.driver().Pause();
        break;
      case 8:
        graph.driver().Stop();
        break;
      default: {
        REFERENCE_TIME now = 0;
        Require(SUCCEEDED(graph.clock().GetTime(&now)), "the clock answers");
        // The host's video time, through the block command 2 handed out.
        if (clockBlock != nullptr) {
          static_cast<VideoClockBlock*>(clockBlock)
              ->videoTime.store(static_cast<std::int64_t>(in.U64()));
        }
        break;
      }
    }
  }
}

}  // namespace

}  // namespace fuzz

}  // namespace quillfen

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillfen::fuzz;
  ClearScratch();
  FuzzInput in(data, size);
  RunProgram(in);
  return 0;
}
