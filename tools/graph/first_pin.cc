/*
 * Asks a filter's pin enumerator for one pin at a time, each replacing and releasing the last,
 * until one reports the wanted direction.
 */
#include "tools/graph/first_pin.h"

namespace quillfen {

ComRef<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  ComRef<IEnumPins> pins;
  if (filter == nullptr || FAILED(filter->EnumPins(pins.Out())) || !pins) return {};
  ComRef<IPin> pin;
  ULONG fetched = 0;
  while (pins->Next(1, pin.Out(), &fetched) == S_OK && fetched == 1) {
    PIN_DIRECTION found = PINDIR_INPUT;
    if (SUCCEEDED(pin->QueryDirection(&found)) && found == direction) return pin;
  }
  return {};
}

}  // namespace quillfen
