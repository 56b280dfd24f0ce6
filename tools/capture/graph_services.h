// GraphServices: where the capture host gets its graph and its filters. Both builds take the
// graph manager and the null renderer from COM by their class ids (CoCreateInstance with
// CLSID_FilterGraph and kClsidNullRenderer): on Windows the system's, on Linux those of the
// stand-in's system module, which the stand-in's registry names as Windows' registry names the
// system's DLL. The filter comes from the module's file through its DllGetClassObject, so that
// nothing needs registering; on Windows the registered filter (CoCreateInstance by its class
// id) comes first when the user named no module. What differs per build is in
// graph_services_posix.cc and graph_services_win.cc, the module loading in module_library_*.cc;
// the rest is graph_services.cc.
//
// Where the module is looked for, in order: the path given (--module, else the environment
// variable QUILLFEN_MODULE), the executable's own folder, and the folder the install puts the
// module in relative to the installed executable.
#ifndef QUILLFEN_TOOLS_CAPTURE_GRAPH_SERVICES_H_
#define QUILLFEN_TOOLS_CAPTURE_GRAPH_SERVICES_H_

#include <string>

#include "platform/platform.h"

namespace quillfen {

class GraphServices {
 public:
  // Initialises COM for the calling thread (multithreaded).
  GraphServices();
  // Releases the module (after every object from it is gone) and uninitialises COM.
  ~GraphServices();
  GraphServices(const GraphServices&) = delete;
  GraphServices& operator=(const GraphServices&) = delete;

  // False, with the reason in `error`, when COM could not be initialised.
  bool Ready(std::string& error) const;

  // A new filter graph manager, with one reference.
  HRESULT CreateGraph(IGraphBuilder** graph);
  // A renderer that accepts any type and discards what it receives, with one reference.
  HRESULT CreateNullRenderer(IBaseFilter** renderer);
  // A new "DVD Quillfen" filter, with one reference. `modulePath` as given by the user (empty:
  // none). On failure `error` says what was tried.
  HRESULT CreateCaptureFilter(const std::string& modulePath, IBaseFilter** filter,
                              std::string& error);
  // Where the filter came from: the module file, or the registration.
  const std::string& FilterOrigin() const { return origin_; }

 private:
  // The filter from its registration, where the build has one; false, with what was tried
  // added to `tried`, otherwise.
  bool CreateRegisteredFilter(IBaseFilter** filter, std::string& tried);
  // Unloads the module loaded here, unless objects of it are still alive.
  void ReleaseModule();

  bool comReady_ = false;
  HRESULT comResult_ = S_OK;
  void* module_ = nullptr;  // the loaded module, when loaded here
  std::string origin_;
};

// The file name of the module on this build: "quillfen.so" or "QUILLFEN.ax".
const char* ModuleFileName();

}  // namespace quillfen

#endif  // QUILLFEN_TOOLS_CAPTURE_GRAPH_SERVICES_H_
