// CTransInPlaceFilter: a transform that passes each buffer through in place, in the same
// media type, from its input pin to its output pin.
//
// Allocator: the two pins share one allocator when the peers allow it (the upstream filter
// uses the allocator that the downstream pin accepted, and the filter does not write into a
// read-only buffer), so the buffer received is the buffer delivered. Otherwise the output pin
// has an allocator of its own (the downstream one, or its own when downstream offers none) and
// each media buffer is copied into one of its buffers before Transform.
//
// Connection: both pins accept a type that CheckInputType accepts and that the peer on the
// other side accepts when that side is connected; each pin offers the types of the other
// side's peer (VFW_E_NOT_CONNECTED while that side is unconnected). When the output pin
// completes a connection while the input pin is connected, the input pin is reconnected
// through the graph (IFilterGraph::Reconnect) so that the upstream connection takes the
// output's type; when the input pin completes one while the output pin is connected with
// another type, the output pin is reconnected in the same way.
//
// Receive (the input pin holds the receive lock): a sample of a control stream (IMediaSample2
// stream id other than AM_STREAM_MEDIA) goes downstream at once; a media buffer is copied
// first when the allocators differ, then Transform (sample) runs; S_OK delivers the buffer
// downstream and the delivery's answer is the answer of Receive; S_FALSE drops it (a quality skip);
// a failure ends the stream (EC_ERRORABORT, runtime error until the next stop or flush).
//
// Virtuals, in table order, beyond CTransformFilter's (required / optional, default):
//   Transform(in, out)               final: E_UNEXPECTED, never called
//   CheckTransform(in, out)          optional: S_OK (the type does not change)
//   DecideBufferSize(alloc, props)   optional: the input connection's allocator properties,
//                                    at least one buffer of at least one byte
//   GetMediaType(position, type)     optional: E_UNEXPECTED (the pins offer their peers'
//                                    types instead)
//   CompleteConnect(direction, pin)  optional: the reconnection rule above
//   Receive(sample)                  optional: as above
//   Transform(sample)                REQUIRED: works on the buffer in place; S_OK to deliver
//                                    it, S_FALSE to drop it, a failure to end the stream.
//                                    Runs inside the receive lock: it must not take the
//                                    filter lock (Stop holds it while waiting for Receive).
//   CheckInputType(type)             still REQUIRED (CTransformFilter)
#ifndef QUILLFEN_DSHOW_TRANS_IN_PLACE_FILTER_H_
#define QUILLFEN_DSHOW_TRANS_IN_PLACE_FILTER_H_

#include "dshow/transform_filter.h"
#include "platform/platform.h"

class CTransInPlaceInputPin;
class CTransInPlaceOutputPin;

class CTransInPlaceFilter : public CTransformFilter {
 public:
  // `phr` receives a construction failure and is left as it is otherwise. `modifiesData`:
  // Transform writes into the buffer, so a read-only upstream buffer is never shared.
  CTransInPlaceFilter(const char* objectName, LPUNKNOWN outer, REFCLSID clsid, HRESULT* phr,
                      bool modifiesData = true);

  HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) final;
  HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
  HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pProp) override;
  HRESULT GetMediaType(int position, CMediaType* pMediaType) override;
  HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin) override;
  HRESULT Receive(IMediaSample* pSample) override;
  virtual HRESULT Transform(IMediaSample* pSample) = 0;

  // The pins with their in-place types (null before the first GetPin).
  CTransInPlaceInputPin* InPlaceInputPin() const;
  CTransInPlaceOutputPin* InPlaceOutputPin() const;
  bool ModifiesData() const { return modifiesData_; }
  // True while the pins use different allocators, so that Receive copies.
  bool UsingDifferentAllocators() const;

 protected:
  // A CTransInPlaceInputPin "Input" and a CTransInPlaceOutputPin "Output".
  bool CreatePins() override;

  // A buffer of the output allocator holding the data and properties of `source`; null on
  // failure (*phr says why: the allocator's answer, or VFW_E_BUFFER_OVERFLOW when the data
  // does not fit).
  IMediaSample* Copy(IMediaSample* source, HRESULT* phr);

 private:
  const bool modifiesData_;
  // A reconnection asked for by this filter is under way (filter lock held): the connection
  // it makes must not ask for another.
  bool reconnecting_ = false;
};

#endif  // QUILLFEN_DSHOW_TRANS_IN_PLACE_FILTER_H_
