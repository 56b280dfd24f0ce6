// The filter's registration record, as the module's registration helper reads it.
//
// The record itself is laid out with the registration helper; filters only hand a pointer to
// theirs (or none) through CBaseFilter::GetSetupData.
#ifndef QUILLFEN_DSHOW_SETUP_DATA_H_
#define QUILLFEN_DSHOW_SETUP_DATA_H_

struct AMOVIESETUP_FILTER;

#endif  // QUILLFEN_DSHOW_SETUP_DATA_H_
