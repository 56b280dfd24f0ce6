// CMpaCaptureFilter's settings as plain values: IQuillfenCaptureSettings, IFileSinkFilter and
// ISpecifyPropertyPages.
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

#include "common/utf16_text.h"
#include "encoder/bitrate_tables.h"
#include "filter/file_sink_type.h"
#include "filter/mpa_capture_filter.h"
#include "filter/property_page_class.h"

namespace {

// `text` (units, no terminating zero) as a zero-terminated copy from CoTaskMemAlloc.
LPWSTR TaskMemCopy(const std::wstring& text) {
  // The extra unit is the terminator, which c_str() guarantees is there to copy: five characters
  // take six units. Under COM rules the receiver of the string releases it with CoTaskMemFree.
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return copy;
}

// The modes as the settings give them: every AudioMode other than 0 and 1 captures WAV at
// 44.1 kHz.
LONG NormalMode(LONG audioMode) { return audioMode == 0 || audioMode == 1 ? audioMode : 2; }

}  // namespace

// Both setters end here. The checks run before captureFile_ is touched, so a refused path leaves
// the earlier name and dirty_ as they were. Null and an empty string both pass and clear the name.
HRESULT CMpaCaptureFilter::StoreCaptureFile(LPCWSTR path) {
  const std::size_t length = path != nullptr ? std::wcslen(path) : 0;
  if (length > static_cast<std::size_t>(kQuillfenMaxFileNameUnits)) {
    return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  }
  // A name is kept in saved graphs as UTF-16; where wide text is code points, one that is not
  // Unicode names no file.
  std::u16string units;
  // Only the success of the conversion matters; the converted units are dropped and the wide text
  // itself is stored.
  if (!quillfen::ToUtf16(std::wstring_view(path != nullptr ? path : L"", length), &units)) {
    return E_INVALIDARG;
  }
  {
    // CaptureFileName takes the same lock, so a reader gets either the old name or the new one,
    // never a half-assigned string.
    std::lock_guard<std::mutex> guard(fileNameLock_);
    captureFile_.assign(path != nullptr ? path : L"", length);
  }
  dirty_.store(true);
  return S_OK;
}

std::wstring CMpaCaptureFilter::CaptureFileName() const {
  // The copy is made while the lock is held; a returned reference would be read after the release,
  // when another thread may be assigning.
  std::lock_guard<std::mutex> guard(fileNameLock_);
  return captureFile_;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::GetAudioMode(LONG* mode) {
  if (mode == nullptr) return E_POINTER;
  *mode = NormalMode(frontEnd_.audioMode());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::SetAudioMode(LONG mode) {
  // Stricter than the control channel, where any other value means 44.1 kHz WAV: here 3 is
  // refused.
  if (mode < 0 || mode > 2) return E_INVALIDARG;
  frontEnd_.SetAudioMode(mode);
  dirty_.store(true);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::GetBitrate(LONG* kbps) {
  if (kbps == nullptr) return E_POINTER;
  // Read once, so that the range check and the table lookup use the same index even if the setting
  // changes in between.
  const LONG index = frontEnd_.outputBitrate();
  *kbps = quillfen::IsValidBitrateIndex(index) ? quillfen::kLayer2BitrateKbps[index] : 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::SetBitrate(LONG kbps) {
  // Only an exact table rate is taken; a value between two entries is refused, not rounded, and
  // changes nothing.
  for (int index = quillfen::kFirstValidBitrateIndex; index <= quillfen::kLastValidBitrateIndex;
       ++index) {
    if (quillfen::kLayer2BitrateKbps[index] == kbps) {
      frontEnd_.SetOutputBitrate(index);
      dirty_.store(true);
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::GetCaptureFile(LPWSTR* path) {
  if (path == nullptr) return E_POINTER;
  *path = nullptr;
  const std::wstring name = CaptureFileName();
  // S_FALSE with a null path means that no name is set, which GetCurFile reports as E_FAIL
  // instead.
  if (name.empty()) return S_FALSE;
  *path = TaskMemCopy(name);
  return *path != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::SetCaptureFile(LPCWSTR path) {
  return StoreCaptureFile(path);
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::SetFileName(LPCOLESTR pszFileName,
                                                         const AM_MEDIA_TYPE* pmt) {
  if (pszFileName == nullptr) return E_POINTER;
  // An empty name is an error here, so only SetCaptureFile can clear the name.
  if (pszFileName[0] == L'\0') return E_INVALIDARG;
  quillfen::FileSinkKind kind;
  // Checked before the name is stored, so a refused type changes neither name nor settings.
  if (pmt != nullptr && !quillfen::FileSinkKindOf(*pmt, &kind)) return VFW_E_TYPE_NOT_ACCEPTED;
  const HRESULT hr = StoreCaptureFile(pszFileName);
  if (FAILED(hr) || pmt == nullptr) return hr;
  // Compared in normal form: a stored mode of 5 already counts as 2 and is left alone.
  // StoreCaptureFile has set dirty_ by now.
  if (kind.audioMode != NormalMode(frontEnd_.audioMode())) frontEnd_.SetAudioMode(kind.audioMode);
  // Index 0 means the type named no rate, so the current one stays.
  if (kind.bitrateIndex != 0 && kind.bitrateIndex != frontEnd_.outputBitrate()) {
    frontEnd_.SetOutputBitrate(kind.bitrateIndex);
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::GetCurFile(LPOLESTR* ppszFileName,
                                                        AM_MEDIA_TYPE* pmt) {
  if (ppszFileName == nullptr) return E_POINTER;
  *ppszFileName = nullptr;
  // Cleared before anything else can fail, so on later errors the caller holds a type with no
  // block to free.
  if (pmt != nullptr) *pmt = AM_MEDIA_TYPE{};
  const std::wstring name = CaptureFileName();
  if (name.empty()) return E_FAIL;
  LPWSTR copy = TaskMemCopy(name);
  if (copy == nullptr) return E_OUTOFMEMORY;
  if (pmt != nullptr && !quillfen::SetFileSinkType(NormalMode(frontEnd_.audioMode()),
                                                   frontEnd_.outputBitrate(), pmt)) {
    // The name was copied first, so it has to be released here; the caller's pointer is still null
    // and could not free it.
    CoTaskMemFree(copy);
    *pmt = AM_MEDIA_TYPE{};
    return E_OUTOFMEMORY;
  }
  *ppszFileName = copy;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::GetPages(CAUUID* pPages) {
  if (pPages == nullptr) return E_POINTER;
  const std::span<const CLSID> pages = quillfen::FilterPropertyPages();
  // The count stays 0 until the array is filled, so a failed allocation leaves a consistent empty
  // list. The caller frees pElems.
  pPages->cElems = 0;
  pPages->pElems = nullptr;
  if (pages.empty()) return S_OK;
  pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(pages.size_bytes()));
  if (pPages->pElems == nullptr) return E_OUTOFMEMORY;
  std::memcpy(pPages->pElems, pages.data(), pages.size_bytes());
  pPages->cElems = static_cast<ULONG>(pages.size());
  return S_OK;
}
