// CMpaCaptureFilter's settings in a saved graph: IPersistStream over the settings record.
#include <vector>

#include "filter/mpa_capture_filter.h"
#include "filter/settings_record.h"

namespace {

// Reads exactly `count` bytes: the stream's own failure, or VFW_E_INVALID_FILE_FORMAT when it
// ends first (a record cut short).
HRESULT ReadExactly(IStream* stream, BYTE* out, ULONG count) {
  ULONG got = 0;
  const HRESULT hr = stream->Read(out, count, &got);
  if (FAILED(hr)) return hr;
  return got == count ? S_OK : VFW_E_INVALID_FILE_FORMAT;
}

HRESULT FromCheck(quillfen::RecordCheck check) {
  switch (check) {
    case quillfen::RecordCheck::kValid:
      return S_OK;
    case quillfen::RecordCheck::kLaterVersion:
      return VFW_E_INVALID_FILE_VERSION;
    case quillfen::RecordCheck::kDamaged:
      break;
  }
  return VFW_E_INVALID_FILE_FORMAT;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::GetClassID(CLSID* pClassID) {
  return CTransInPlaceFilter::GetClassID(pClassID);
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::IsDirty() { return dirty_.load() ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::Load(IStream* pStm) {
  if (pStm == nullptr) return E_POINTER;
  LARGE_INTEGER none{};
  ULARGE_INTEGER start{};
  const bool canReturn = SUCCEEDED(pStm->Seek(none, STREAM_SEEK_CUR, &start));

  std::vector<BYTE> record(quillfen::kSettingsHeaderBytes);
  quillfen::SavedSettings settings;
  HRESULT hr = ReadExactly(pStm, record.data(), static_cast<ULONG>(record.size()));
  std::uint32_t rest = 0;
  if (SUCCEEDED(hr)) {
    hr = FromCheck(quillfen::CheckSettingsHeader(
        std::span<const BYTE, quillfen::kSettingsHeaderBytes>(record.data(), record.size()),
        &rest));
  }
  if (SUCCEEDED(hr)) {
    // The header bounds what follows, so this is never more than the longest record.
    record.resize(quillfen::kSettingsHeaderBytes + rest);
    hr = ReadExactly(pStm, record.data() + quillfen::kSettingsHeaderBytes, rest);
  }
  if (SUCCEEDED(hr)) hr = FromCheck(quillfen::DecodeSettingsRecord(record, &settings));
  if (FAILED(hr)) {
    if (canReturn) {
      LARGE_INTEGER back{};
      back.QuadPart = static_cast<LONGLONG>(start.QuadPart);
      pStm->Seek(back, STREAM_SEEK_SET, nullptr);
    }
    return hr;
  }
  frontEnd_.SetAudioMode(settings.audioMode);
  frontEnd_.SetOutputBitrate(settings.bitrateIndex);
  {
    std::lock_guard<std::mutex> guard(fileNameLock_);
    captureFile_ = std::move(settings.file);
  }
  dirty_.store(false);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::Save(IStream* pStm, BOOL fClearDirty) {
  if (pStm == nullptr) return E_POINTER;
  const LONG mode = frontEnd_.audioMode();
  const std::vector<BYTE> record = quillfen::EncodeSettingsRecord(
      {mode == 0 || mode == 1 ? mode : 2, frontEnd_.outputBitrate(), CaptureFileName()});
  // Every setting fits a record but an index that command 2 set out of range (and, where wide
  // text is not UTF-16, a name that is not Unicode, which no setter takes).
  if (record.empty()) return E_UNEXPECTED;
  ULONG written = 0;
  const HRESULT hr = pStm->Write(record.data(), static_cast<ULONG>(record.size()), &written);
  if (FAILED(hr)) return hr;
  if (written != record.size()) return STG_E_MEDIUMFULL;
  if (fClearDirty) dirty_.store(false);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CMpaCaptureFilter::GetSizeMax(ULARGE_INTEGER* pcbSize) {
  if (pcbSize == nullptr) return E_POINTER;
  pcbSize->QuadPart = quillfen::kSettingsRecordMaxBytes;
  return S_OK;
}
