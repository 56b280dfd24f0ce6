// The registration records of a module's filters, as the registration routine
// (dshow/module_registration.h) hands them to the filter mapper.
//
// A pin record is the mapper's own REGFILTERPINS and a media type record its REGPINTYPES, so
// that a filter's pins go to IFilterMapper2 unchanged; the filter record adds the class id and
// name that the mapper takes beside them. Records are constant data of the module; every
// pointer in them stays valid for the module's life.
#ifndef QUILLFEN_DSHOW_SETUP_DATA_H_
#define QUILLFEN_DSHOW_SETUP_DATA_H_

#include "platform/platform.h"

// Major type and subtype a pin registers (GUID_NULL for both: any type).
using AMOVIESETUP_MEDIATYPE = REGPINTYPES;
// Name, rendered / output / zero / many flags, the filter and pin it connects to (CLSID_NULL
// and a pin name, or none), and its media types.
using AMOVIESETUP_PIN = REGFILTERPINS;

struct AMOVIESETUP_FILTER {
  const CLSID* clsID;
  const WCHAR* strName;
  DWORD dwMerit;
  UINT nPins;
  const AMOVIESETUP_PIN* lpPin;
};

#endif  // QUILLFEN_DSHOW_SETUP_DATA_H_
