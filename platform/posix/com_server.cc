/*
 * Finds and creates COM objects inside one process. CoCreateInstance gets a factory from
 * CoGetClassObject, which searches the class objects registered here, then the system classes,
 * then the in-process server whose path the registry holds. Registrations and loaded servers share
 * one state under one mutex. A loaded server is kept by path and reused until
 * CoFreeUnusedLibraries finds it ready to go.
 */
#include "platform/posix/com_server.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/module_loading.h"
#include "platform/posix/registry.h"
#include "platform/posix/system_classes.h"

namespace {

// Counted per thread, because each thread enters and leaves its apartment by itself.
thread_local int apartmentCalls = 0;

struct ClassEntry {
  CLSID clsid;
  IUnknown* object;
  DWORD context;
  DWORD flags;
  DWORD cookie;
  bool used;
};

// Class objects the process offers, and the in-process servers COM loaded, by path.
struct ComState {
  // Recursive because DllGetClassObject and DllCanUnloadNow run with it held, and a server may
  // call back into these functions on the same thread.
  std::recursive_mutex mutex;
  std::vector<ClassEntry> classes;
  DWORD nextCookie = 1;
  std::map<std::string, HMODULE> servers;
};

ComState& State() {
  // Built on first use, so a call made during static initialisation elsewhere still finds it
  // ready.
  static ComState state;
  return state;
}

// The registered class object for `rclsid`, with a reference; null when none matches.
IUnknown* FindRegistered(REFCLSID rclsid, DWORD context) {
  ComState& state = State();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  for (ClassEntry& entry : state.classes) {
    if (entry.clsid != rclsid || (entry.context & context) == 0) continue;
    // A single-use entry is handed out once, then stays in the list, skipped, until it is revoked.
    if (entry.flags == REGCLS_SINGLEUSE && entry.used) continue;
    entry.used = true;
    // Taken under the lock, so a concurrent revoke cannot drop the last reference before the
    // caller holds its own.
    entry.object->AddRef();
    return entry.object;
  }
  return nullptr;
}

std::string GuidText(REFCLSID id) {
  // Two braces, 32 hex digits and four hyphens make 38 characters, which leaves room for the
  // terminating zero.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
                id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return text;
}

// The default value of CLSID\{rclsid}\InprocServer32 below `classes` of `root`; false when
// there is none.
bool InprocServerPathIn(HKEY root, const char* classes, REFCLSID rclsid, std::string* path) {
  const std::string keyName =
      std::string(classes) + "CLSID\\" + GuidText(rclsid) + "\\InprocServer32";
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = REG_NONE;
  DWORD size = 0;
  bool found = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
               type == REG_SZ && size > 0;
  if (found) {
    // One zero byte beyond the reported size ends the text even when the stored value lacks a
    // terminator.
    std::vector<char> text(size + 1, '\0');
    found = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()),
                             &size) == ERROR_SUCCESS;
    path->assign(text.data());
    found = found && !path->empty();
  }
  RegCloseKey(key);
  return found;
}

// HKEY_CLASSES_ROOT first, where registration writes, then the machine's own classes (on
// Windows the first is a view that shows the second as well).
bool InprocServerPath(REFCLSID rclsid, std::string* path) {
  return InprocServerPathIn(HKEY_CLASSES_ROOT, "", rclsid, path) ||
         InprocServerPathIn(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\", rclsid, path);
}

template <typename Function>
Function Export(HMODULE module, LPCSTR name) {
  // Through the one function pointer type that converts to every other without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

HRESULT GetInprocClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  std::string path;
  if (!InprocServerPath(rclsid, &path)) return REGDB_E_CLASSNOTREG;
  ComState& state = State();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  HMODULE module = nullptr;
  auto it = state.servers.find(path);
  if (it != state.servers.end()) {
    module = it->second;
  } else {
    module = LoadLibraryA(path.c_str());
    if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
  }
  auto getClassObject = Export<LPFNGETCLASSOBJECT>(module, "DllGetClassObject");
  if (getClassObject == nullptr) {
    // `it` is still end() only if this call loaded the module; a server kept from an earlier call
    // must stay loaded.
    if (it == state.servers.end()) FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  // Recorded before the server runs, so a nested request for the same path finds this module. It
  // stays recorded even if the server refuses the class.
  if (it == state.servers.end()) state.servers.emplace(path, module);
  return getClassObject(rclsid, riid, ppv);
}

}  // namespace

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// The first call on a thread answers S_OK and nested ones S_FALSE; both add to the count, so both
// need a CoUninitialize.
HRESULT CoInitializeEx(LPVOID, DWORD) { return apartmentCalls++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  // An unmatched call leaves the count at 0, so the next CoInitializeEx still answers S_OK.
  if (apartmentCalls > 0) --apartmentCalls;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD clsContext, COSERVERINFO* serverInfo, REFIID riid,
                         LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (serverInfo != nullptr) return E_INVALIDARG;
  if (IUnknown* object = FindRegistered(rclsid, clsContext)) {
    const HRESULT hr = object->QueryInterface(riid, ppv);
    // Drops the reference FindRegistered took; after a successful query the caller holds a
    // separate one through `ppv`.
    object->Release();
    return hr;
  }
  const HRESULT hr = quillfen::standin::GetSystemClassObject(rclsid, riid, ppv);
  // Other failures end the search too: a system class that refuses the interface is not sought in
  // the registry.
  if (hr != REGDB_E_CLASSNOTREG) return hr;
  if ((clsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  return GetInprocClassObject(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid,
                         LPVOID* ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, clsContext, nullptr, IID_IClassFactory,
                                reinterpret_cast<LPVOID*>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, ppv);
  factory->Release();
  return hr;
}

HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN classObject, DWORD clsContext, DWORD flags,
                              LPDWORD cookie) {
  if (classObject == nullptr || cookie == nullptr) return E_INVALIDARG;
  ComState& state = State();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  // This reference belongs to the table until CoRevokeClassObject releases it.
  classObject->AddRef();
  *cookie = state.nextCookie++;
  state.classes.push_back(ClassEntry{rclsid, classObject, clsContext, flags, *cookie, false});
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  IUnknown* object = nullptr;
  {
    ComState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    for (auto it = state.classes.begin(); it != state.classes.end(); ++it) {
      if (it->cookie != cookie) continue;
      object = it->object;
      state.classes.erase(it);
      break;
    }
  }
  if (object == nullptr) return CO_E_OBJNOTREG;
  // Released outside the lock: the object's destructor may call COM again.
  object->Release();
  return S_OK;
}

void CoFreeUnusedLibraries() {
  ComState& state = State();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  for (auto it = state.servers.begin(); it != state.servers.end();) {
    auto canUnloadNow = Export<LPFNCANUNLOADNOW>(it->second, "DllCanUnloadNow");
    // A module without the export stays loaded, as it cannot say whether its code is still in use.
    if (canUnloadNow != nullptr && canUnloadNow() == S_OK) {
      FreeLibrary(it->second);
      it = state.servers.erase(it);
    } else {
      ++it;
    }
  }
}
