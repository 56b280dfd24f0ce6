// How the Windows tests obtain a "DVD Quillfen" filter: from the module QUILLFEN.ax beside the
// test program, loaded as COM would load it and asked through its exports, so that every test
// meets the product a capture program meets.
#ifndef QUILLFEN_TESTS_WINDOWS_QUILLFEN_FILTER_FACTORY_H_
#define QUILLFEN_TESTS_WINDOWS_QUILLFEN_FILTER_FACTORY_H_

#include <string>

#include "platform/platform.h"
#include "tools/graph/com_ref.h"

namespace quillfen {

namespace wine_test {

// {6F1D2A30-58B4-4C7E-9A21-3D5E7B90C4F8}, as the module registers it.
inline constexpr CLSID kQuillfenClsid{
    0x6F1D2A30, 0x58B4, 0x4C7E, {0x9A, 0x21, 0x3D, 0x5E, 0x7B, 0x90, 0xC4, 0xF8}};

// QUILLFEN.ax in the folder of the running program.
std::string ModulePath();

// The module, loaded once for the program's life (never freed: filters made from it may
// outlive any one test) and its exports. Null when it cannot be loaded or lacks one.
struct QuillfenModule {
  HMODULE handle = nullptr;
  HRESULT(STDAPICALLTYPE* getClassObject)(REFCLSID, REFIID, LPVOID*) = nullptr;
  HRESULT(STDAPICALLTYPE* canUnloadNow)() = nullptr;
  HRESULT(STDAPICALLTYPE* registerServer)() = nullptr;
  HRESULT(STDAPICALLTYPE* unregisterServer)() = nullptr;
};
const QuillfenModule& Module();

// The module's class factory for the filter; empty with the failure in *hr.
ComRef<IClassFactory> QuillfenClassFactory(HRESULT* hr);

// A new filter from the module's class factory (the path of an unregistered module), its
// IBaseFilter with one reference held by the result; empty with the failure in *hr.
ComRef<IBaseFilter> CreateQuillfenFilter(HRESULT* hr);

}  // namespace wine_test

}  // namespace quillfen

#endif  // QUILLFEN_TESTS_WINDOWS_QUILLFEN_FILTER_FACTORY_H_
