// Where the capture host looks for the filter's module.
#ifndef QUILLFEN_TOOLS_CAPTURE_MODULE_SEARCH_H_
#define QUILLFEN_TOOLS_CAPTURE_MODULE_SEARCH_H_

#include <string>
#include <vector>

namespace quillfen {

// The module files to try, in order. With `explicitPath` (from --module) or, without it, the
// environment variable QUILLFEN_MODULE set and not empty: that path alone, since a user who
// names a module means that one. Otherwise `fileName` in the executable's folder, then in the
// folder the install puts modules in, relative to the installed executable
// (QUILLFEN_MODULE_RELATIVE_DIR, set by the build).
std::vector<std::string> ModuleCandidates(const std::string& explicitPath,
                                          const std::string& fileName);

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_MODULE_SEARCH_H_
