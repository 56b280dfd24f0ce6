// The classes the stand-in itself serves, as the system's own servers do on Windows (the
// filter mappers). Used by CoGetClassObject only. The system's graph manager and null renderer
// are not among them: they come from the system module, which the registry names
// (platform/posix/system_registry.h).
#ifndef QUILLFEN_PLATFORM_POSIX_SYSTEM_CLASSES_H_
#define QUILLFEN_PLATFORM_POSIX_SYSTEM_CLASSES_H_

#include "platform/posix/com.h"

namespace quillfen::standin {

// The class object of the system class `rclsid` for `riid`; REGDB_E_CLASSNOTREG when the
// stand-in serves no such class (or has been told to act as if it did not).
HRESULT GetSystemClassObject(REFCLSID rclsid, REFIID riid, void** ppv);

}  // namespace quillfen::standin

#endif  // QUILLFEN_PLATFORM_POSIX_SYSTEM_CLASSES_H_
