// The filter's property page as a property frame hosts it: the page the filter names through
// ISpecifyPropertyPages, made by the module, driven through IPropertyPage in a window of the
// test's own on a (virtual) display. It shows the filter's settings, an edit makes it dirty and
// tells its site, Apply sets the edit on the filter, and while the graph captures it shows the
// capture's status. A picture of the page goes to QUILLFEN_SCREENSHOT_DIR as a BMP.
//
// It needs a display: run-wine-tests.sh runs it under Xvfb with QUILLFEN_DISPLAY=1 and skips it
// elsewhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "filter/property_page_class.h"
#include "filter/property_page_resource.h"
#include "filter/quillfen_capture_settings.h"
#include "tests/windows/quillfen_chain.h"
#include "tests/windows/quillfen_filter_factory.h"
#include "tests/windows/wine_test_files.h"

namespace quillfen {

namespace wine_test {

namespace {

// A page site that counts what the page tells it.
class CountingSite final : public IPropertyPageSite {
 public:
  int dirtyChanges = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPropertyPageSite) {
      *ppv = static_cast<IPropertyPageSite*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the test's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD flags) override {
    if ((flags & PROPPAGESTATUS_DIRTY) != 0) ++dirtyChanges;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* locale) override {
    *locale = LOCALE_USER_DEFAULT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** container) override {
    *container = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }
};

// Dispatches this thread's messages for `milliseconds`.
void Pump(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  } while (GetTickCount() - start < milliseconds);
}

std::wstring TextOf(HWND dialog, int control) {
  wchar_t text[512] = {};
  GetDlgItemTextW(dialog, control, text, 512);
  return text;
}

// The screen's pixels under `window` as a 24-bit BMP at `path`; the count of distinct colours,
// or 0 when the picture could not be taken.
int SaveScreenshot(HWND window, const std::string& path) {
  RECT rect{};
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return 0;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  const int stride = (width * 3 + 3) & ~3;
  std::vector<BYTE> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  const int lines = GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (lines != height) return 0;

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(&file, sizeof file, 1, out);
    std::fwrite(&info, sizeof info, 1, out);
    std::fwrite(pixels.data(), 1, pixels.size(), out);
    std::fclose(out);
  }
  std::vector<bool> seen(1 << 15, false);
  int colours = 0;
  for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
    const int colour = (pixels[i] >> 3) | (pixels[i + 1] >> 3) << 5 | (pixels[i + 2] >> 3) << 10;
    if (!seen[static_cast<std::size_t>(colour)]) {
      seen[static_cast<std::size_t>(colour)] = true;
      ++colours;
    }
  }
  return colours;
}

HWND MakeFrame(int width, int height) {
  WNDCLASSW frameClass{};
  frameClass.lpfnWndProc = DefWindowProcW;
  frameClass.hInstance = GetModuleHandleW(nullptr);
  frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  frameClass.lpszClassName = L"QuillfenPageFrame";
  RegisterClassW(&frameClass);  // a second test finds it registered
  RECT outer{0, 0, width, height};
  AdjustWindowRect(&outer, WS_OVERLAPPED | WS_CAPTION, FALSE);
  return CreateWindowExW(WS_EX_DLGMODALFRAME, L"QuillfenPageFrame", L"DVD Quillfen Properties",
                         WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 40, 40, outer.right - outer.left,
                         outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                         nullptr);
}

TEST(PropertyPageTest, ShowsTheSettingsAppliesAnEditAndTheCapturesStatus) {
  if (std::getenv("QUILLFEN_DISPLAY") == nullptr) {
    GTEST_SKIP() << "needs a display: QUILLFEN_DISPLAY=1 under Xvfb (run-wine-tests.sh)";
  }
  QuillfenChain chain(CountingSource(48000, 2.0, 3840));
  ASSERT_EQ(chain.Built(), S_OK);
  ScratchFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  IQuillfenCaptureSettings* settings = nullptr;
  ASSERT_EQ(chain.Filter()->QueryInterface(IID_IQuillfenCaptureSettings,
                                           reinterpret_cast<void**>(&settings)),
            S_OK);
  const std::wstring take = folder.WidePath(L"take.mpa");
  ASSERT_EQ(settings->SetCaptureFile(take.c_str()), S_OK);
  ASSERT_EQ(settings->SetBitrate(192), S_OK);

  // The page the filter names, from the module that serves it.
  ISpecifyPropertyPages* specify = nullptr;
  ASSERT_EQ(
      chain.Filter()->QueryInterface(IID_ISpecifyPropertyPages, reinterpret_cast<void**>(&specify)),
      S_OK);
  CAUUID pages{};
  ASSERT_EQ(specify->GetPages(&pages), S_OK);
  specify->Release();
  ASSERT_EQ(pages.cElems, 1u);
  EXPECT_TRUE(pages.pElems[0] == CLSID_QuillfenPropertyPage);
  CoTaskMemFree(pages.pElems);
  ComRef<IClassFactory> factory;
  ASSERT_EQ(
      Module().getClassObject(CLSID_QuillfenPropertyPage, IID_IClassFactory, factory.OutVoid()),
      S_OK);
  ComRef<IPropertyPage> page;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, page.OutVoid()), S_OK);
  CountingSite site;
  ASSERT_EQ(page->SetPageSite(&site), S_OK);
  IUnknown* objects[] = {chain.Filter()};
  ASSERT_EQ(page->SetObjects(1, objects), S_OK);

  PROPPAGEINFO info{};
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_EQ(std::wstring(info.pszTitle), L"Quillfen Capture");
  CoTaskMemFree(info.pszTitle);
  ASSERT_GT(info.size.cx, 100);
  ASSERT_GT(info.size.cy, 100);
  HWND frame = MakeFrame(info.size.cx + 16, info.size.cy + 16);
  ASSERT_NE(frame, nullptr);
  const RECT place{8, 8, 8 + info.size.cx, 8 + info.size.cy};
  ASSERT_EQ(page->Activate(frame, &place, FALSE), S_OK);
  ASSERT_EQ(page->Show(SW_SHOW), S_OK);
  HWND dialog = GetWindow(frame, GW_CHILD);
  ASSERT_NE(dialog, nullptr);
  Pump(300);

  // The settings as the filter has them; nothing edited yet.
  EXPECT_EQ(SendDlgItemMessageW(dialog, IDC_MODE, CB_GETCURSEL, 0, 0), 0);
  wchar_t rate[16] = {};
  SendDlgItemMessageW(
      dialog, IDC_BITRATE, CB_GETLBTEXT,
      static_cast<WPARAM>(SendDlgItemMessageW(dialog, IDC_BITRATE, CB_GETCURSEL, 0, 0)),
      reinterpret_cast<LPARAM>(rate));
  EXPECT_EQ(std::wstring(rate), L"192");
  EXPECT_EQ(TextOf(dialog, IDC_FILE), take);
  EXPECT_EQ(TextOf(dialog, IDC_STATE), L"Idle");
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);

  // The graph captures into the file while the page polls the status.
  ASSERT_EQ(chain.Graph().Run(), S_OK);
  Pump(1200);
  EXPECT_EQ(TextOf(dialog, IDC_STATE), L"Capturing (graph)");
  EXPECT_NE(TextOf(dialog, IDC_AMOUNT).find(L"frames"), std::wstring::npos);
  EXPECT_EQ(TextOf(dialog, IDC_ERROR), L"none");

  // An edit: WAV at 48 kHz into another file, as a user picks it.
  const std::wstring other = folder.WidePath(L"Фильтр ü.wav");
  SendDlgItemMessageW(dialog, IDC_MODE, CB_SETCURSEL, 1, 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_MODE, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_MODE)));
  SetDlgItemTextW(dialog, IDC_FILE, other.c_str());
  Pump(300);
  EXPECT_EQ(page->IsPageDirty(), S_OK);
  EXPECT_GE(site.dirtyChanges, 1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_BITRATE)));  // WAV has no bit rate

  const char* pictures = std::getenv("QUILLFEN_SCREENSHOT_DIR");
  const std::string picture =
      std::string(pictures != nullptr ? pictures : ".") + "\\property-page.bmp";
  EXPECT_GT(SaveScreenshot(dialog, picture), 4) << "the page drew nothing to " << picture;

  ASSERT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(page->IsPageDirty(), S_FALSE);
  LONG mode = -1;
  LPWSTR file = nullptr;
  EXPECT_EQ(settings->GetAudioMode(&mode), S_OK);
  EXPECT_EQ(mode, QUILLFEN_MODE_WAV48);
  ASSERT_EQ(settings->GetCaptureFile(&file), S_OK);
  EXPECT_EQ(std::wstring(file), other);
  CoTaskMemFree(file);

  // The running capture keeps what it started with; the page then shows it finished.
  ASSERT_EQ(chain.WaitUntilStreamed(), S_OK) << chain.Progress();
  ASSERT_EQ(chain.Graph().Stop(), S_OK);
  Pump(400);
  EXPECT_EQ(TextOf(dialog, IDC_STATE), L"Finished (graph)");
  EXPECT_GT(ReadWholeFile(take).size(), 0u);

  EXPECT_EQ(page->Deactivate(), S_OK);
  EXPECT_EQ(page->SetObjects(0, nullptr), S_OK);
  EXPECT_EQ(page->SetPageSite(nullptr), S_OK);
  DestroyWindow(frame);
  settings->Release();
}

}  // namespace

}  // namespace wine_test

}  // namespace quillfen
