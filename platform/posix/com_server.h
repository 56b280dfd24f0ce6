// COM's creation of objects by class id: class factories, class objects registered by the
// process, in-process servers found through the registry, and the four exports such a server
// has.
//
// CoGetClassObject (and CoCreateInstance over it) looks for the class, as COM does:
//   1. a class object the process registered with CoRegisterClassObject for a matching
//      context;
//   2. the stand-in's own system classes: the filter mappers (platform/posix/filter_mapper.h);
//   3. with CLSCTX_INPROC_SERVER, the in-process server named by the default value of
//      HKEY_CLASSES_ROOT\CLSID\{class id}\InprocServer32, or else of the same key under
//      HKEY_LOCAL_MACHINE\SOFTWARE\Classes, where the machine's own classes are (the graph
//      manager and the null renderer of the system module, platform/posix/system_registry.h):
//      the module is loaded (once; it stays loaded until CoFreeUnusedLibraries finds it unused)
//      and asked through its DllGetClassObject.
// Otherwise REGDB_E_CLASSNOTREG. The apartment calls are counted per thread but creation does
// not require them.
#ifndef QUILLFEN_PLATFORM_POSIX_COM_SERVER_H_
#define QUILLFEN_PLATFORM_POSIX_COM_SERVER_H_

#include "platform/posix/com.h"
#include "platform/posix/guid.h"
#include "platform/posix/hresult.h"
#include "platform/posix/win_types.h"

#define STDAPICALLTYPE
#define STDAPI extern "C" HRESULT STDAPICALLTYPE

#define CLASS_E_NOAGGREGATION QF_HRESULT(0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE QF_HRESULT(0x80040111)
#define REGDB_E_CLASSNOTREG QF_HRESULT(0x80040154)
#define CO_E_DLLNOTFOUND QF_HRESULT(0x800401F8)
#define CO_E_ERRORINDLL QF_HRESULT(0x800401F9)
#define CO_E_OBJNOTREG QF_HRESULT(0x800401FB)

inline constexpr IID IID_IClassFactory{
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IClassFactory : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                                   void** ppvObject) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};
using LPCLASSFACTORY = IClassFactory*;

enum CLSCTX : DWORD {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
};
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL \
  (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

enum REGCLS : DWORD {
  REGCLS_SINGLEUSE = 0,
  REGCLS_MULTIPLEUSE = 1,
  REGCLS_MULTI_SEPARATE = 2,
};

enum COINIT : DWORD {
  COINIT_MULTITHREADED = 0x0,
  COINIT_APARTMENTTHREADED = 0x2,
};

struct COSERVERINFO;

// S_OK for the thread's first call, S_FALSE for each further one; each needs a CoUninitialize.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();

// The class object of `rclsid` for interface `riid` (see the header comment). `serverInfo`
// must be null. E_POINTER for a null `ppv`.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD clsContext, COSERVERINFO* serverInfo, REFIID riid,
                         LPVOID* ppv);
// A new object of `rclsid` through its class object's CreateInstance (outer, riid, ppv).
HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid,
                         LPVOID* ppv);

// Offers `classObject` (held with a reference until revoked) for `rclsid` in the contexts
// `clsContext`; REGCLS_SINGLEUSE hands it out once. The cookie goes to CoRevokeClassObject.
// E_INVALIDARG for a null object or cookie pointer.
HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN classObject, DWORD clsContext, DWORD flags,
                              LPDWORD cookie);
// CO_E_OBJNOTREG for an unknown cookie.
HRESULT CoRevokeClassObject(DWORD cookie);

// Asks each module that COM loaded whether it can be unloaded (DllCanUnloadNow) and unloads
// those that answer S_OK.
void CoFreeUnusedLibraries();

// The exports of an in-process server, and their types as GetProcAddress finds them.
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
STDAPI DllCanUnloadNow();
STDAPI DllRegisterServer();
STDAPI DllUnregisterServer();
using LPFNGETCLASSOBJECT = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);
using LPFNCANUNLOADNOW = HRESULT(STDAPICALLTYPE*)();

#endif  // QUILLFEN_PLATFORM_POSIX_COM_SERVER_H_
