// CQuillfenPropertyPage: the property page of "DVD Quillfen" (CLSID_QuillfenPropertyPage), a
// dialog from the module's resources (property_page.rc) that a property frame (a graph
// editor's, OleCreatePropertyFrame) or any host of IPropertyPage shows for the filter. Windows
// only: the stand-in has no windows.
//
// It shows the settings of IQuillfenCaptureSettings (the kind of file, the bit rate, which only
// MPEG uses, and the graph's file with a Browse button) and applies them through it; and,
// polled four times a second while it is active, the capture's status of
// IQuillfenCaptureStatus: its state and who started it, the audio captured as time, the frames
// or sample pairs and bytes written, the last error in the system's words.
//
// IPropertyPage, as hosts expect it:
//   SetPageSite   keeps the site (null lets it go); E_UNEXPECTED when one is set already.
//   Activate      creates the dialog in `hWndParent` at `pRect` with the settings' values;
//                 E_UNEXPECTED without objects or when active; E_FAIL when the dialog cannot be
//                 made.
//   Deactivate    destroys it (edits not applied are lost); E_UNEXPECTED when not active.
//   GetPageInfo   the title "Quillfen Capture" and the dialog's size in pixels; no help.
//   SetObjects    the first object must answer IQuillfenCaptureSettings and
//                 IQuillfenCaptureStatus (E_NOINTERFACE otherwise, keeping none); 0 objects
//                 lets them go.
//   Show, Move    the dialog's ShowWindow and MoveWindow; E_UNEXPECTED when not active.
//   IsPageDirty   S_OK after an edit not yet applied, else S_FALSE.
//   Apply         sets the mode, the bit rate (MPEG only) and the file (an empty field: none);
//                 the settings' own answer when one refuses (the page stays dirty); S_OK.
//   Help          E_NOTIMPL.  TranslateAccelerator: the dialog's keyboard (S_OK when taken).
#ifndef QUILLFEN_FILTER_PROPERTY_PAGE_WIN_H_
#define QUILLFEN_FILTER_PROPERTY_PAGE_WIN_H_

#include "dshow/unknown.h"
#include "filter/quillfen_capture_settings.h"
#include "filter/quillfen_capture_status.h"
#include "platform/platform.h"

class CQuillfenPropertyPage final : public CUnknown, public IPropertyPage {
 public:
  // The class factory's creation function. Not aggregatable: with an `outer` object, none and
  // CLASS_E_NOAGGREGATION; E_OUTOFMEMORY.
  static CUnknown* CreateInstance(LPUNKNOWN outer, HRESULT* phr);

  QUILLFEN_DELEGATING_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* pPageSite) override;
  HRESULT STDMETHODCALLTYPE Activate(HWND hWndParent, LPCRECT pRect, BOOL bModal) override;
  HRESULT STDMETHODCALLTYPE Deactivate() override;
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* pPageInfo) override;
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG cObjects, IUnknown** ppUnk) override;
  HRESULT STDMETHODCALLTYPE Show(UINT nCmdShow) override;
  HRESULT STDMETHODCALLTYPE Move(LPCRECT pRect) override;
  HRESULT STDMETHODCALLTYPE IsPageDirty() override;
  HRESULT STDMETHODCALLTYPE Apply() override;
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR pszHelpDir) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* pMsg) override;

 private:
  explicit CQuillfenPropertyPage(LPUNKNOWN outer);
  ~CQuillfenPropertyPage() override;

  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void ReleaseObjects();
  // Fills the controls from the settings; the page is then clean.
  void LoadSettings();
  // The status lines, from IQuillfenCaptureStatus.
  void ShowStatus();
  void EnableBitrate();
  void MarkDirty();
  void Browse();
  LONG SelectedMode() const;

  IPropertyPageSite* site_ = nullptr;
  IQuillfenCaptureSettings* settings_ = nullptr;
  IQuillfenCaptureStatus* status_ = nullptr;
  HWND dialog_ = nullptr;
  bool dirty_ = false;
  bool loading_ = false;  // the page's own filling of the controls is no edit
};

#endif  // QUILLFEN_FILTER_PROPERTY_PAGE_WIN_H_
