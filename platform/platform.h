// The Windows platform as the rest of the tree sees it.
//
// Everything outside platform/ is written once against the names of the Windows API
// (HRESULT, CRITICAL_SECTION, Sleep, timeGetTime, the COM and DirectShow interfaces). On
// Windows this header includes the SDK headers that mingw-w64 installs; elsewhere it includes
// our own stand-in under platform/posix/, which declares the same names with the same
// values, method order and parameter types, and nothing that the tree does not use.
#ifndef QUILLFEN_PLATFORM_PLATFORM_H_
#define QUILLFEN_PLATFORM_PLATFORM_H_

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <control.h>
#include <evcode.h>
#include <mmreg.h>
#include <mmsystem.h>
#include <objbase.h>
#include <olectl.h>
#include <strmif.h>
#include <uuids.h>
#include <vfwmsgs.h>
#include <windows.h>
#else
#include "platform/posix/com.h"
#include "platform/posix/com_server.h"
#include "platform/posix/critical_section.h"
#include "platform/posix/filter_interfaces.h"
#include "platform/posix/filter_mapper.h"
#include "platform/posix/graph_interfaces.h"
#include "platform/posix/guid.h"
#include "platform/posix/hresult.h"
#include "platform/posix/kernel_objects.h"
#include "platform/posix/media_types.h"
#include "platform/posix/memory_interfaces.h"
#include "platform/posix/module_loading.h"
#include "platform/posix/persist_interfaces.h"
#include "platform/posix/pin_interfaces.h"
#include "platform/posix/quality_control.h"
#include "platform/posix/reference_clock.h"
#include "platform/posix/registry.h"
#include "platform/posix/timing.h"
#include "platform/posix/win_error.h"
#include "platform/posix/win_types.h"
#endif

#endif  // QUILLFEN_PLATFORM_PLATFORM_H_
