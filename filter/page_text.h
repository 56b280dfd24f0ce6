// What the filter's property page says, apart from the windows that show it, so that the
// same text is built (and tested) on every build: the kinds of file, the bit rates, and the
// lines of the capture's status.
#ifndef QUILLFEN_FILTER_PAGE_TEXT_H_
#define QUILLFEN_FILTER_PAGE_TEXT_H_

#include <span>
#include <string>

#include "filter/quillfen_capture_settings.h"
#include "filter/quillfen_capture_status.h"

namespace quillfen {

// The kinds of file in AudioMode order (0, 1, 2), as the page's list shows them.
std::span<const wchar_t* const> PageModeNames();

// The 14 Layer II bit rates in kbit/s, in the order of the page's list.
std::span<const LONG> PageBitrates();

// The status's state, with who started the capture when one ran: "Idle", "Capturing (graph)",
// "Finished (host)", "Could not create the file (graph)", ...
std::wstring PageStateText(const QuillfenCaptureStatus& status);

// The audio the file holds as time, "m:ss.s" (h:mm:ss.s from an hour on), from its frames (1152
// samples at 44.1 kHz) or its sample pairs (at the capture's rate).
std::wstring PageCapturedTimeText(const QuillfenCaptureStatus& status);

// What the file holds: "38 frames, 24.5 KiB" or "48000 sample pairs, 187.5 KiB" (bytes below
// 1 KiB as bytes, from 1 MiB on in MiB with one decimal).
std::wstring PageAmountText(const QuillfenCaptureStatus& status);

}  // namespace quillfen

#endif  // QUILLFEN_FILTER_PAGE_TEXT_H_
