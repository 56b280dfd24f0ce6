/*
 * Builds the candidate list by early returns, from the most specific source to the least, without
 * checking that a listed file exists.
 */
#include "tools/capture/module_search.h"

#include "tools/capture/host_system.h"

#ifndef QUILLFEN_MODULE_RELATIVE_DIR
#define QUILLFEN_MODULE_RELATIVE_DIR ""
#endif

namespace quillfen {

std::vector<std::string> ModuleCandidates(const std::string& explicitPath,
                                          const std::string& fileName) {
  if (!explicitPath.empty()) return {explicitPath};
  const std::string fromEnvironment = EnvironmentVariable("QUILLFEN_MODULE");
  if (!fromEnvironment.empty()) return {fromEnvironment};

  std::vector<std::string> candidates;
  const std::string exeDir = ExecutableDirectory();
  // With the folder unknown, the bare name is the one candidate; dlopen and LoadLibrary look up
  // such a name along their own search paths.
  if (exeDir.empty()) {
    candidates.push_back(fileName);
    return candidates;
  }
  const char separator = PathSeparator();
  candidates.push_back(exeDir + separator + fileName);
  std::string relative = QUILLFEN_MODULE_RELATIVE_DIR;
  // An empty or "." folder would only name the first candidate again.
  if (!relative.empty() && relative != ".") {
    for (char& c : relative) {
      if (c == '/') c = separator;
    }
    candidates.push_back(exeDir + separator + relative + separator + fileName);
  }
  return candidates;
}

}  // namespace quillfen
