/*
 * Runs the settings page on a modeless dialog. A host hands over the filter in SetObjects,
 * Activate builds the dialog and fills it from settings_, and Apply writes the controls back.
 * Window messages enter at DialogProc, which finds the page through a pointer kept in the dialog
 * and passes them to OnMessage; edits there set dirty_, and a timer refreshes the status lines.
 * SetObjects must come before Activate, and Show, Move and Deactivate need a live dialog.
 */
#include "filter/property_page_win.h"

#include <commdlg.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "filter/module_entry.h"
#include "filter/page_text.h"
#include "filter/property_page_resource.h"

namespace {

constexpr UINT_PTR kStatusTimer = 1;
constexpr UINT kStatusMilliseconds = 250;
constexpr wchar_t kTitle[] = L"Quillfen Capture";

// The copy is task memory because the host that receives the title frees it with CoTaskMemFree.
// The size counts the terminating zero: 16 characters of kTitle take 17 * 2 = 34 bytes. Null when
// the allocation fails, so the caller must check.
LPOLESTR TaskMemText(const wchar_t* text) {
  const std::size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (copy != nullptr) std::memcpy(copy, text, bytes);
  return copy;
}

// The system's words for `error`, with its number.
std::wstring ErrorText(LONG error) {
  if (error == 0) return L"none";
  wchar_t* words = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::wstring text = length > 0 ? std::wstring(words, length) : std::wstring();
  // FormatMessageW allocated this buffer itself, so it is released with LocalFree once the text is
  // copied.
  if (words != nullptr) LocalFree(words);
  // System messages end in a line break; trimming it keeps the number on the same line, as in
  // "Access is denied. (5)". An unknown code gives "error (N)".
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  return (text.empty() ? L"error" : text) + L" (" + std::to_wstring(error) + L")";
}

}  // namespace

CUnknown* CQuillfenPropertyPage::CreateInstance(LPUNKNOWN outer, HRESULT* phr) {
  HRESULT ignored = S_OK;
  // A null phr is pointed at a local, so the failure paths can write through it unchecked. On
  // success *phr is left as the caller set it.
  if (phr == nullptr) phr = &ignored;
  if (outer != nullptr) {
    *phr = CLASS_E_NOAGGREGATION;
    return nullptr;
  }
  auto* page = new (std::nothrow) CQuillfenPropertyPage(outer);
  if (page == nullptr) *phr = E_OUTOFMEMORY;
  return page;
}

CQuillfenPropertyPage::CQuillfenPropertyPage(LPUNKNOWN outer)
    : CUnknown("Quillfen property page", outer) {}

CQuillfenPropertyPage::~CQuillfenPropertyPage() {
  // The page may be released without Deactivate. The dialog goes first, while the objects its
  // messages may use are still held.
  if (dialog_ != nullptr) DestroyWindow(dialog_);
  ReleaseObjects();
  if (site_ != nullptr) site_->Release();
}

HRESULT STDMETHODCALLTYPE CQuillfenPropertyPage::NonDelegatingQueryInterface(REFIID riid,
                                                                             void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  if (riid == IID_IPropertyPage) return GetInterface(static_cast<IPropertyPage*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

void CQuillfenPropertyPage::ReleaseObjects() {
  if (settings_ != nullptr) settings_->Release();
  if (status_ != nullptr) status_->Release();
  // Cleared pointers make a second call harmless and are what ShowStatus, Apply and Activate test
  // for.
  settings_ = nullptr;
  status_ = nullptr;
}

HRESULT STDMETHODCALLTYPE CQuillfenPropertyPage::SetPageSite(IPropertyPageSite* pPageSite) {
  // A new site is taken only after a null call has let the old one go.
  if (pPageSite != nullptr && site_ != nullptr) return E_UNEXPECTED;
  if (site_ != nullptr) site_->Release();
  site_ = pPageSite;
  if (site_ != nullptr) site_->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CQuillfenPropertyPage::SetObjects(ULONG cObjects, IUnknown** ppUnk) {
  if (cObjects == 0) {
    ReleaseObjects();
    return S_OK;
  }
  if (ppUnk == nullptr || ppUnk[0] == nullptr) return E_POINTER;
  IQuillfenCaptureSettings* settings = nullptr;
  IQuillfenCaptureStatus* status = nullptr;
  ppUnk[0]->QueryInterface(IID_IQuillfenCaptureSettings, reinterpret_cast<void**>(&settings));
  ppUnk[0]->QueryInterface(IID_IQuillfenCaptureStatus, reinterpret_cast<void**>(&status));
  // Both interfaces are needed, so a lone one is released again. The pair held before stays until
  // both new pointers are in hand, which also makes passing the same object twice harmless.
  if (settings == nullptr || status == nullptr) {
    if (settings != nullptr) settings->Release();
    if (status != nullptr) status->Release();
    return E_NOINTERFACE;
  }
  ReleaseObjects();
  settings_ = settings;
  status_ = status;
  // An open dialog is refilled from the new object, which discards edits not yet applied.
  if (dialog_ != nullptr) LoadSettings();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CQuillfenPropertyPage::Activate(HWND hWndParent, LPCRECT pRect, BOOL) {
  // LoadSettings below calls settings_ without a null test, so objects must be set by now.
  if (settings_ == nullptr || dialog_ != nullptr) return E_UNEXPECTED;
  HWND dialog = CreateDialogParamW(quillfen::ModuleHandle(), MAKEINTRESOURCEW(IDD_QUILLFEN_PAGE),
                                   hWndParent, DialogProc, reinterpret_cast<LPARAM>(this));
  if (dialog == nullptr) return E_FAIL;
  // Stored only once creation has returned; until then DialogProc's comparison fails and messages
  // go unhandled.
  dialog_ = dialog;
  HWND mode = GetDlgItem(dialog_, IDC_MODE);
  // SelectedMode takes the list index as the mode value, so the names must be added in the order
  // of QuillfenCaptureMode. The rates below likewise keep the order of PageBitrates, which Apply
  // indexes.
  for (const wchar_t* name : quillfen::PageModeNames()) {
    SendMessageW(mode, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  HWND bitrate = GetDlgItem(dialog_, IDC_BITRATE);
  for (const LONG kbps : quillfen::PageBitrates()) {
    SendMessageW(bitrate, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(kbps).c_str()));
  }
  SendMessageW(GetDlgItem(dialog_, IDC_FILE), EM_SETLIMITTEXT, kQuillfenMaxFileNameUnits, 0);
  // Comes after the lists are filled, since a selection needs its entry to exist.
  LoadSettings();
  if (pRect != nullptr) Move(pRect);
  SetTimer(dialog_, kStatusTimer, kStatusMilliseconds, nullptr);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CQuillfenPropertyPage::Deactivate() {
  if (dialog_ == nullptr) return E_UNEXPECTED;
  KillTimer(dialog_, kStatusTimer);
  DestroyWindow(dialog_);
  // Null marks the page inactive, so Activate can run again.
  dialog_ = nullptr;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CQuillfenPropertyPage::GetPageInfo(PROPPAGEINFO* pPageInfo) {
  if (pPageInfo == nullptr) return E_POINTER;
  // The dialog's size in pixels comes from the dialog itself, made for the measure: dialog
  // units depend on the font the system gives it.
  HWND probe = CreateDialogParamW(quillfen::ModuleHandle(), MAKEINTRESOURCEW(IDD_QUILLFEN_PAGE),
                                  GetDesktopWindow(), DialogProc, 0);
  if (probe == nullptr) return E_FAIL;
  RECT rect{};
  GetWindowRect(probe, &rect);
  DestroyWindow(probe);
  LPOLESTR title = TaskMemText(kTitle);
  // The title is allocated before *pPageInfo is touched, so a failure leaves the host's structure
  // as it was.
  if (title == nullptr) return E_OUTOFMEMORY;
  *pPageInfo = PROPPAGEINFO{};
  pPageInfo->cb = sizeof(PROPPAGEINFO);
  pPageInfo->pszTitle = title;
  pPageInfo->size.cx = rect.right - rect.left;
  pPageInfo->size.cy = rect.bottom - rect.top;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CQuillfenPropertyPage::Show(UINT nCmdShow) {
  if (dialog_ == nullptr) return E_UNEXPECTED;
  ShowWindow(dialog_, static_cast<int>(nCmdShow));
  // Refreshes at once instead of waiting up to 250 ms for the timer.
  if (nCmdShow != SW_HIDE) ShowStatus();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CQuillfenPropertyPage::Move(LPCRECT pRect) {
  if (pRect == nullptr) return E_POINTER;
  if (dialog_ == nullptr) return E_UNEXPECTED;
  MoveWindow(dialog_, pRect->left, pRect->top, pRect->right - pRect->left,
             pRect->bottom - pRect->top, TRUE);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CQuillfenPropertyPage::IsPageDirty() { return dirty_ ? S_OK : S_FALSE; }

LONG CQuillfenPropertyPage::SelectedMode() const {
  const LRESULT mode = SendDlgItemMessageW(dialog_, IDC_MODE, CB_GETCURSEL, 0, 0);
  // With nothing selected CB_GETCURSEL gives CB_ERR (-1), which is no mode; MPEG stands in.
  return mode == CB_ERR ? QUILLFEN_MODE_MPEG : static_cast<LONG>(mode);
}

// Sets mode, rate and file in that order and stops at the first refusal. Settings already accepted
// stay set, and dirty_ stays true so a later Apply sends them all again.
HRESULT STDMETHODCALLTYPE CQuillfenPropertyPage::Apply() {
  if (!dirty_) return S_OK;
  if (settings_ == nullptr || dialog_ == nullptr) return E_UNEXPECTED;
  const LONG mode = SelectedMode();
  HRESULT hr = settings_->SetAudioMode(mode);
  const LRESULT rate = SendDlgItemMessageW(dialog_, IDC_BITRATE, CB_GETCURSEL, 0, 0);
  // Without a selection the rate is left alone, as -1 would index outside the list. A selected
  // rate is sent in the WAV modes too.
  if (SUCCEEDED(hr) && rate != CB_ERR) {
    hr = settings_->SetBitrate(quillfen::PageBitrates()[static_cast<std::size_t>(rate)]);
  }
  if (SUCCEEDED(hr)) {
    HWND edit = GetDlgItem(dialog_, IDC_FILE);
    // One extra unit holds the terminating zero; an empty field thus gives an empty string, which
    // means no file.
    std::vector<wchar_t> file(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    GetWindowTextW(edit, file.data(), static_cast<int>(file.size()));
    hr = settings_->SetCaptureFile(file.data());
  }
  if (FAILED(hr)) return hr;
  dirty_ = false;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CQuillfenPropertyPage::Help(LPCOLESTR) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CQuillfenPropertyPage::TranslateAccelerator(MSG* pMsg) {
  if (pMsg == nullptr) return E_POINTER;
  // S_FALSE leaves the message for the host to process.
  return dialog_ != nullptr && IsDialogMessageW(dialog_, pMsg) ? S_OK : S_FALSE;
}

void CQuillfenPropertyPage::LoadSettings() {
  // Setting the file text below sends EN_CHANGE before it returns, and MarkDirty ignores it while
  // this flag is up.
  loading_ = true;
  LONG mode = QUILLFEN_MODE_MPEG;
  LONG kbps = 0;
  settings_->GetAudioMode(&mode);
  settings_->GetBitrate(&kbps);
  LPWSTR file = nullptr;
  settings_->GetCaptureFile(&file);
  SendDlgItemMessageW(dialog_, IDC_MODE, CB_SETCURSEL, static_cast<WPARAM>(mode), 0);
  LRESULT rate = CB_ERR;  // an index no capture takes shows no rate
  const auto rates = quillfen::PageBitrates();
  for (std::size_t i = 0; i < rates.size(); ++i) {
    if (rates[i] == kbps) rate = static_cast<LRESULT>(i);
  }
  // CB_ERR as the index clears the selection, and Apply then skips the rate.
  SendDlgItemMessageW(dialog_, IDC_BITRATE, CB_SETCURSEL, static_cast<WPARAM>(rate), 0);
  SetDlgItemTextW(dialog_, IDC_FILE, file != nullptr ? file : L"");
  // GetCaptureFile's copy belongs to the caller; freeing null is allowed.
  CoTaskMemFree(file);
  // Reads the mode back from its box, so it must follow that selection.
  EnableBitrate();
  ShowStatus();
  dirty_ = false;
  loading_ = false;
}

void CQuillfenPropertyPage::EnableBitrate() {
  EnableWindow(GetDlgItem(dialog_, IDC_BITRATE), SelectedMode() == QUILLFEN_MODE_MPEG);
}

void CQuillfenPropertyPage::ShowStatus() {
  QuillfenCaptureStatus status{};
  // A failed query leaves the lines showing their last values.
  if (status_ == nullptr || FAILED(status_->GetCaptureStatus(&status))) return;
  SetDlgItemTextW(dialog_, IDC_STATE, quillfen::PageStateText(status).c_str());
  const bool any = status.state != QUILLFEN_CAPTURE_IDLE;
  SetDlgItemTextW(dialog_, IDC_TIME, any ? quillfen::PageCapturedTimeText(status).c_str() : L"");
  SetDlgItemTextW(dialog_, IDC_AMOUNT, any ? quillfen::PageAmountText(status).c_str() : L"");
  SetDlgItemTextW(dialog_, IDC_ERROR, ErrorText(status.systemError).c_str());
}

void CQuillfenPropertyPage::MarkDirty() {
  if (loading_) return;
  dirty_ = true;
  // Tells the host about the edit, so it can offer its Apply button. Without a site, IsPageDirty
  // still reports it.
  if (site_ != nullptr) site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

void CQuillfenPropertyPage::Browse() {
  const bool mpeg = SelectedMode() == QUILLFEN_MODE_MPEG;
  // Room for the longest name and its zero, 32768 units; it also hands the current name to the
  // file dialog as its starting value.
  std::vector<wchar_t> file(static_cast<std::size_t>(kQuillfenMaxFileNameUnits) + 1, L'\0');
  GetDlgItemTextW(dialog_, IDC_FILE, file.data(), static_cast<int>(file.size()));
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = dialog_;
  // Labels and patterns alternate, each ended by a zero; the literal's own terminator adds the
  // second zero that ends the list.
  dialog.lpstrFilter = mpeg ? L"MPEG audio (*.mpa;*.mp2)\0*.mpa;*.mp2\0All files\0*.*\0"
                            : L"WAV files (*.wav)\0*.wav\0All files\0*.*\0";
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrDefExt = mpeg ? L"mpa" : L"wav";
  // OFN_NOCHANGEDIR keeps the dialog from changing the current directory, which the whole host
  // process shares.
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
  // The new text raises EN_CHANGE, which marks the page dirty; cancelling changes nothing.
  if (GetSaveFileNameW(&dialog)) SetDlgItemTextW(dialog_, IDC_FILE, file.data());
}

INT_PTR CALLBACK CQuillfenPropertyPage::DialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                   LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // lParam is the page pointer given to CreateDialogParamW; later messages read it back from
    // this slot.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  // Null for the dialog GetPageInfo only measures.
  auto* page = reinterpret_cast<CQuillfenPropertyPage*>(GetWindowLongPtrW(dialog, DWLP_USER));
  return page != nullptr && page->dialog_ == dialog ? page->OnMessage(message, wParam, lParam)
                                                    : FALSE;
}

INT_PTR CQuillfenPropertyPage::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kStatusTimer) ShowStatus();
      return TRUE;
    case WM_COMMAND: {
      const WORD control = LOWORD(wParam);
      const WORD code = HIWORD(wParam);
      if (control == IDC_BROWSE && code == BN_CLICKED) {
        Browse();
      } else if ((control == IDC_MODE || control == IDC_BITRATE) && code == CBN_SELCHANGE) {
        // The rate box follows the mode at once, before anything is applied.
        if (control == IDC_MODE) EnableBitrate();
        MarkDirty();
      } else if (control == IDC_FILE && code == EN_CHANGE) {
        MarkDirty();
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}
