// The properties a transform carries from the sample it receives to the sample it delivers.
#ifndef QUILLFEN_DSHOW_SAMPLE_PROPERTIES_H_
#define QUILLFEN_DSHOW_SAMPLE_PROPERTIES_H_

#include "platform/platform.h"

namespace quillfen {

// Gives `target` the times of `source` (start and stop, or the start alone when the source has
// no stop time, or none), its media times (or none), and its sync-point, preroll and
// discontinuity flags. Neither the data, its length nor the media type: the caller decides
// those. Both samples must be valid; `target` is writable (a delivery buffer).
void CopySampleProperties(IMediaSample* source, IMediaSample* target);

}  // namespace quillfen

#endif  // QUILLFEN_DSHOW_SAMPLE_PROPERTIES_H_
