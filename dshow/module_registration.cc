/*
 * Enters a table of classes in the registry as in-process COM servers and their filters in the
 * DirectShow filter mapper, or takes both out again. RegisterServer runs the steps: when
 * registering, the class keys come first and the mapper second; when unregistering, the mapper
 * comes first and the keys go only if it succeeded. MapFilters prefers IFilterMapper2 and falls
 * back to IFilterMapper. The first failure ends the work, and entries already written or removed
 * stay that way.
 */
#include "dshow/module_registration.h"

#include <cstdio>
#include <string>

namespace quillfen {

namespace {

constexpr HRESULT kMapperNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// ERROR_SUCCESS becomes S_OK, so callers can pass a final status through without testing it.
HRESULT FromRegistry(LSTATUS status) {
  return HRESULT_FROM_WIN32(static_cast<unsigned long>(status));
}

LSTATUS SetText(HKEY key, LPCWSTR valueName, const std::wstring& text) {
  // REG_SZ data is measured in bytes and includes the terminating null: "Both" is (4 + 1) * 2 =
  // 10.
  return RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

// "CLSID\{...}": the class id's text is ASCII, so each character is its own wide unit.
std::wstring ClassKeyName(REFCLSID clsid) {
  const std::string text = "CLSID\\" + ClassIdText(clsid);
  return std::wstring(text.begin(), text.end());
}

HRESULT WriteServerKeys(const CFactoryTemplate& entry, const std::wstring& modulePath) {
  HKEY classKey = nullptr;
  LSTATUS status =
      RegCreateKeyExW(HKEY_CLASSES_ROOT, ClassKeyName(*entry.m_ClsID).c_str(), 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &classKey, nullptr);
  if (status != ERROR_SUCCESS) return FromRegistry(status);
  // A null value name addresses the key's default value, which holds the class's display name
  // here.
  status = SetText(classKey, nullptr, entry.m_Name != nullptr ? entry.m_Name : L"");
  // Stays null unless the subkey is opened. From here on each step runs only if the one before
  // succeeded, so both keys are closed in one place whatever failed.
  HKEY serverKey = nullptr;
  if (status == ERROR_SUCCESS) {
    status = RegCreateKeyExW(classKey, L"InprocServer32", 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_WRITE, nullptr, &serverKey, nullptr);
  }
  if (status == ERROR_SUCCESS) status = SetText(serverKey, nullptr, modulePath);
  // "Both" lets COM create the objects directly in single-threaded and multithreaded apartments
  // alike.
  if (status == ERROR_SUCCESS) status = SetText(serverKey, L"ThreadingModel", L"Both");
  if (serverKey != nullptr) RegCloseKey(serverKey);
  RegCloseKey(classKey);
  return FromRegistry(status);
}

// Deletes `parent`\`name` and everything below it, children first.
LSTATUS DeleteKeyTree(HKEY parent, const WCHAR* name) {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(parent, name, 0, KEY_ALL_ACCESS, &key);
  // A key that is already gone counts as deleted, so unregistering twice succeeds.
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  for (;;) {
    // Always the first child: each pass deletes it, so the next one moves up.
    WCHAR child[256];
    // Set anew on each pass because RegEnumKeyExW overwrites it with the length of the name found.
    // Key names have at most 255 characters, so 256 leaves room for the null.
    DWORD childSize = sizeof child / sizeof child[0];
    status = RegEnumKeyExW(key, 0, child, &childSize, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) break;
    status = DeleteKeyTree(key, child);
    // Must stop here: a child that can't be deleted stays at index 0 and would be found again
    // without end.
    if (status != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  // ERROR_NO_MORE_ITEMS is the loop's normal end; anything else means children may remain, and
  // RegDeleteKeyW refuses a key that has subkeys.
  if (status != ERROR_NO_MORE_ITEMS) return status;
  status = RegDeleteKeyW(parent, name);
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

// Takes the mapper's "file not found" as success, so that removing a filter that was never
// registered isn't an error.
HRESULT Mapped(HRESULT hr) { return hr == kMapperNotFound ? S_OK : hr; }

HRESULT MapWithMapper2(IFilterMapper2* mapper, const AMOVIESETUP_FILTER& filter, bool doRegister) {
  // Runs when registering too, so that an old entry is removed before the new one is written.
  HRESULT hr = Mapped(mapper->UnregisterFilter(nullptr, nullptr, *filter.clsID));
  if (FAILED(hr) || !doRegister) return hr;
  REGFILTER2 description{};
  // Version 1 selects the cPins and rgPins members, which take the AMOVIESETUP_PIN array as it is.
  description.dwVersion = 1;
  description.dwMerit = filter.dwMerit;
  description.cPins = filter.nPins;
  description.rgPins = filter.lpPin;
  return Mapped(mapper->RegisterFilter(*filter.clsID, filter.strName, nullptr, nullptr, nullptr,
                                       &description));
}

// This older interface takes the filter, its pins and their types one call at a time: a filter
// with 2 pins of 3 types each needs 1 + 2 + 6 = 9 registering calls. Both loops test hr, so the
// first failure ends them.
HRESULT MapWithMapper1(IFilterMapper* mapper, const AMOVIESETUP_FILTER& filter, bool doRegister) {
  HRESULT hr = Mapped(mapper->UnregisterFilter(*filter.clsID));
  if (FAILED(hr) || !doRegister) return hr;
  hr = Mapped(mapper->RegisterFilter(*filter.clsID, filter.strName, filter.dwMerit));
  for (UINT p = 0; SUCCEEDED(hr) && p < filter.nPins; ++p) {
    const AMOVIESETUP_PIN& pin = filter.lpPin[p];
    const CLSID connectsTo =
        pin.clsConnectsToFilter != nullptr ? *pin.clsConnectsToFilter : CLSID_NULL;
    hr = Mapped(mapper->RegisterPin(*filter.clsID, pin.strName, pin.bRendered, pin.bOutput,
                                    pin.bZero, pin.bMany, connectsTo, pin.strConnectsToPin));
    for (UINT t = 0; SUCCEEDED(hr) && t < pin.nMediaTypes; ++t) {
      const AMOVIESETUP_MEDIATYPE& type = pin.lpMediaType[t];
      // The GUIDs are passed by value, so a null pointer in the table has to become GUID_NULL.
      hr = Mapped(mapper->RegisterPinType(
          *filter.clsID, pin.strName, type.clsMajorType != nullptr ? *type.clsMajorType : GUID_NULL,
          type.clsMinorType != nullptr ? *type.clsMinorType : GUID_NULL));
    }
  }
  return hr;
}

HRESULT MapFilters(std::span<const CFactoryTemplate> templates, bool doRegister) {
  IFilterMapper2* mapper2 = nullptr;
  IFilterMapper* mapper1 = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFilterMapper2, reinterpret_cast<void**>(&mapper2));
  if (FAILED(hr)) {
    hr = CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                          reinterpret_cast<void**>(&mapper1));
  }
  // Neither mapper was obtained in this case, so there is nothing to release.
  if (FAILED(hr)) return hr;
  for (const CFactoryTemplate& entry : templates) {
    const AMOVIESETUP_FILTER* filter = entry.m_pAMovieSetup_Filter;
    // A class without filter data is a plain COM server and has only its registry keys.
    if (filter == nullptr) continue;
    hr = mapper2 != nullptr ? MapWithMapper2(mapper2, *filter, doRegister)
                            : MapWithMapper1(mapper1, *filter, doRegister);
    if (FAILED(hr)) break;
  }
  if (mapper2 != nullptr) mapper2->Release();
  if (mapper1 != nullptr) mapper1->Release();
  return hr;
}

}  // namespace

std::string ClassIdText(REFCLSID clsid) {
  // The text has 32 hex digits, 4 hyphens and 2 braces; with the null that makes 39 characters.
  char text[40];
  std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(clsid.Data1), clsid.Data2, clsid.Data3, clsid.Data4[0],
                clsid.Data4[1], clsid.Data4[2], clsid.Data4[3], clsid.Data4[4], clsid.Data4[5],
                clsid.Data4[6], clsid.Data4[7]);
  return text;
}

HRESULT RegisterServer(std::span<const CFactoryTemplate> templates, HMODULE module,
                       bool doRegister) {
  // The path as the system keeps it, in UTF-16: in 8-bit text a folder's name with letters
  // outside the code page would be written with '?' in their place, naming no file.
  WCHAR path[MAX_PATH];
  // Cleared first so that a failure that sets no error is reported as E_FAIL below and not as some
  // earlier call's error.
  SetLastError(ERROR_SUCCESS);
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  // A path that doesn't fit is cut and its length returned as MAX_PATH, so equality already means
  // failure.
  if (length == 0 || length >= MAX_PATH) {
    // A path cut short would register a server that cannot be found.
    const DWORD error =
        length == 0 ? GetLastError() : static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER);
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
  }
  const std::wstring modulePath(path, length);

  if (doRegister) {
    for (const CFactoryTemplate& entry : templates) {
      const HRESULT hr = WriteServerKeys(entry, modulePath);
      if (FAILED(hr)) return hr;
    }
  }

  // RPC_E_CHANGED_MODE (COM already set up differently on this thread) still lets the mapper
  // be used, but is not ours to undo.
  const HRESULT init = CoInitialize(nullptr);
  HRESULT hr = MapFilters(templates, doRegister);
  CoFreeUnusedLibraries();
  // S_FALSE, given when COM was already initialised on this thread, is a success as well and needs
  // its matching CoUninitialize.
  if (SUCCEEDED(init)) CoUninitialize();

  // The class keys go last, and only after the mapper succeeded; if it failed, the classes stay
  // registered and the call can be repeated.
  if (!doRegister && SUCCEEDED(hr)) {
    for (const CFactoryTemplate& entry : templates) {
      const LSTATUS status = DeleteKeyTree(HKEY_CLASSES_ROOT, ClassKeyName(*entry.m_ClsID).c_str());
      if (status != ERROR_SUCCESS) return FromRegistry(status);
    }
  }
  return hr;
}

}  // namespace quillfen
