#include "platform/posix/com_server.h"
#include "platform/posix/system_classes.h"

namespace quillfen::standin {

HRESULT GetSystemClassObject(REFCLSID, REFIID, void** ppv) {
  *ppv = nullptr;
  return REGDB_E_CLASSNOTREG;
}

}  // namespace quillfen::standin
