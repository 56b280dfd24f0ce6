// The stand-in's registry: the Windows rules callers rely on (case, deletion order, sizes).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace quillfen {
namespace {

// Checks the registry through the same Reg calls that its users make, in both their narrow and
// wide forms. The fixture resets the registry before and after each test, which lets the tests
// compare exact key counts. A typical test creates a key, writes through its handle, then reads
// back by another name, case or text form. Sizes are in-out arguments throughout: they hold the
// buffer's capacity going in and the length found or needed coming out, so they are set again
// before reuse.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { standin::ResetRegistry(); }
  void TearDown() override { standin::ResetRegistry(); }

  // Makes the missing parts of `path` or opens the key that is there, and `disposition` tells
  // which. The caller closes the returned handle. A failure is recorded here, so tests that expect
  // one call RegCreateKeyExA themselves.
  static HKEY Create(const char* path, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              disposition),
              ERROR_SUCCESS);
    return key;
  }
};

TEST_F(RegistryTest, NamesIgnoreCaseAndCreateMakesEveryPart) {
  DWORD disposition = 0;
  HKEY key = Create("CLSID\\{Abc}\\InprocServer32", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // The array includes the terminating null, so 5 bytes are stored and the size read back is 5.
  const BYTE text[] = "Both";
  ASSERT_EQ(RegSetValueExA(key, "ThreadingModel", 0, REG_SZ, text, sizeof text), ERROR_SUCCESS);
  RegCloseKey(key);
  // CLSID, {Abc} and InprocServer32: each part of the path counts, the root does not.
  EXPECT_EQ(standin::CountRegistryKeys(HKEY_CLASSES_ROOT), 3);

  // The same path in other case must open the existing key, so the count is still 3 at the end.
  HKEY same = Create("clsid\\{ABC}\\inprocserver32", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  DWORD type = 0;
  char data[8] = {};
  DWORD size = sizeof data;
  EXPECT_EQ(RegQueryValueExA(same, "THREADINGMODEL", nullptr, &type, reinterpret_cast<LPBYTE>(data),
                             &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, sizeof text);
  EXPECT_STREQ(data, "Both");
  RegCloseKey(same);
  EXPECT_EQ(standin::CountRegistryKeys(HKEY_CLASSES_ROOT), 3);
}

// What a fresh system's registry holds: nothing registered yet, and the machine's own classes
// served by the system module beside the stand-in's library. A reset brings them back as they
// were.
TEST_F(RegistryTest, AFreshRegistryHoldsOnlyTheMachinesOwnClasses) {
  EXPECT_EQ(standin::CountRegistryKeys(HKEY_CLASSES_ROOT), 0);
  // SOFTWARE, Classes, CLSID, and a class key with its InprocServer32 for each of two classes.
  EXPECT_EQ(standin::CountRegistryKeys(HKEY_LOCAL_MACHINE), 7);
  char* library = realpath(QUILLFEN_PLATFORM_LIBRARY, nullptr);
  ASSERT_NE(library, nullptr);
  std::string module = library;
  std::free(library);
  // The expected path keeps the directory of the resolved library path, with its slash, and puts
  // the system module's file name after it.
  module = module.substr(0, module.rfind('/') + 1) + QUILLFEN_SYSTEM_MODULE_FILE;

  const char* const servers[] = {
      "SOFTWARE\\Classes\\CLSID\\{E436EBB3-524F-11CE-9F53-0020AF0BA770}\\InprocServer32",
      "SOFTWARE\\Classes\\CLSID\\{C1F400A4-3F08-11D3-9F0B-006008039E37}\\InprocServer32"};
  // Answers an empty string when the key or the value is missing, which never equals the expected
  // text.
  auto value = [](const char* path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
      return std::string();
    char text[512] = {};
    // One byte of the zeroed buffer is held back, so the text stays terminated even if the value
    // fills the rest.
    DWORD size = sizeof text - 1;
    const LSTATUS status =
        RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::string(text) : std::string();
  };
  for (const char* server : servers) {
    EXPECT_EQ(value(server, nullptr), module) << server;
    EXPECT_EQ(value(server, "ThreadingModel"), "Both") << server;
  }

  // Overwrites a value in place, to show that a reset restores the contents of existing keys and
  // not just their presence.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, servers[0], 0, KEY_WRITE, &key), ERROR_SUCCESS);
  const BYTE other[] = "/elsewhere/graph.so";
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, other, sizeof other), ERROR_SUCCESS);
  RegCloseKey(key);
  // Confirms that the write took effect, as otherwise the check after the reset would prove
  // nothing.
  ASSERT_NE(value(servers[0], nullptr), module);
  standin::ResetRegistry();
  EXPECT_EQ(value(servers[0], nullptr), module);
}

TEST_F(RegistryTest, QueryReportsTheSizeAndRefusesASmallBuffer) {
  HKEY key = Create("Key");
  const BYTE text[] = "DVD Quillfen";
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, text, sizeof text), ERROR_SUCCESS);
  DWORD size = 0;
  // With no data buffer the call succeeds and only reports the size: 12 characters and the null
  // make 13.
  EXPECT_EQ(RegQueryValueExA(key, "", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof text) << "the default value, by empty or null name";
  char small[4] = {'x', 'x', 'x', 'x'};
  // 4 bytes cannot hold 13, so the call fails but still reports 13 for a second try.
  size = sizeof small;
  EXPECT_EQ(
      RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(small), &size),
      ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryTest, KeysAreDeletedDeepestFirstAndOpenHandlesSeeIt) {
  RegCloseKey(Create("Parent\\Child"));
  HKEY child = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Parent\\Child", 0, KEY_READ, &child), ERROR_SUCCESS);
  // A key that still has a subkey cannot be deleted, so callers have to remove trees from the
  // bottom up.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Parent"), ERROR_ACCESS_DENIED);

  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Parent", 0, KEY_READ, &parent), ERROR_SUCCESS);
  char name[16];
  // The capacity going in has room for the null, but the length coming out does not count it: 16
  // becomes 5 for "Child".
  DWORD nameSize = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(parent, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "Child");
  EXPECT_EQ(nameSize, 5u);
  // The call above left 5 here, too small for "Child" with its null, so the capacity is set again.
  nameSize = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(parent, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);

  EXPECT_EQ(RegDeleteKeyA(parent, "Child"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(parent, "Child"), ERROR_FILE_NOT_FOUND);
  const BYTE byte = 1;
  // The handle opened before the deletion does not bring the key back: the write is refused with
  // its own error, and the handle still has to be closed.
  EXPECT_EQ(RegSetValueExA(child, "Value", 0, REG_BINARY, &byte, 1), ERROR_KEY_DELETED);
  RegCloseKey(parent);
  RegCloseKey(child);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Parent"), ERROR_SUCCESS);
  EXPECT_EQ(standin::CountRegistryKeys(HKEY_CLASSES_ROOT), 0);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Parent", 0, KEY_READ, &parent), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AWriteFailureHitsAfterTheGivenWrites) {
  // Lets one write through and fails the next. Creating A\B takes two, so A is made, B is refused,
  // and the count below is 1: a failed creation leaves the parts it had already made.
  standin::FailRegistryWrites(1, ERROR_ACCESS_DENIED);
  HKEY key = nullptr;
  EXPECT_EQ(
      RegCreateKeyExA(HKEY_CLASSES_ROOT, "A\\B", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
      ERROR_ACCESS_DENIED);
  EXPECT_EQ(standin::CountRegistryKeys(HKEY_CLASSES_ROOT), 1);
  // Opening an existing key writes nothing.
  key = Create("A");
  RegCloseKey(key);
  // Ends the failures, so B can now be added below the A left from before.
  standin::FailRegistryWrites(0, ERROR_SUCCESS);
  RegCloseKey(Create("A\\B"));
  EXPECT_EQ(standin::CountRegistryKeys(HKEY_CLASSES_ROOT), 2);
}

// Wide text and 8-bit text name the same keys and values: the 8-bit form is UTF-8, so nothing
// outside ASCII is lost either way.
TEST_F(RegistryTest, WideAndNarrowCallsShareNamesAndText) {
  const std::wstring folder = L"C:\\Фильтр захвата ü";
  HKEY key = nullptr;
  // Drops the first three characters, since the backslash in them would split the key name in two.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (L"Parent\\" + folder.substr(3)).c_str(), 0, nullptr,
                            0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const auto* data = reinterpret_cast<const BYTE*>(folder.c_str());
  // Value sizes are in bytes and include the terminating null: 20 units for the 19 characters
  // here.
  const auto bytes = static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR));
  ASSERT_EQ(RegSetValueExW(key, L"Wert ü", 0, REG_SZ, data, bytes), ERROR_SUCCESS);

  // Read back as 8-bit text: UTF-8 with its terminating null.
  const std::string utf8 = "C:\\Фильтр захвата ü";
  char narrow[64] = {};
  DWORD size = sizeof narrow;
  DWORD type = REG_NONE;
  EXPECT_EQ(
      RegQueryValueExA(key, "Wert ü", nullptr, &type, reinterpret_cast<LPBYTE>(narrow), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  // Each Cyrillic letter and the ü take two bytes in UTF-8, so the 19 characters become 33 bytes,
  // and 34 with the null.
  EXPECT_EQ(size, utf8.size() + 1);
  EXPECT_EQ(std::string(narrow), utf8);

  // And as wide text: the same units, the size counted in bytes; too small a buffer is refused
  // with the size needed.
  WCHAR small[4];
  size = sizeof small;
  EXPECT_EQ(
      RegQueryValueExW(key, L"Wert ü", nullptr, nullptr, reinterpret_cast<LPBYTE>(small), &size),
      ERROR_MORE_DATA);
  EXPECT_EQ(size, bytes);
  WCHAR wide[64] = {};
  size = sizeof wide;
  EXPECT_EQ(RegQueryValueExW(key, L"Wert ü", nullptr, &type, reinterpret_cast<LPBYTE>(wide), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, bytes);
  EXPECT_EQ(std::wstring(wide), folder);
  RegCloseKey(key);

  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"PARENT", 0, KEY_READ, &parent), ERROR_SUCCESS);
  WCHAR name[64];
  // Key name sizes count characters, unlike the value sizes above, which count bytes.
  DWORD nameSize = 64;
  EXPECT_EQ(RegEnumKeyExW(parent, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(name), folder.substr(3));
  EXPECT_EQ(nameSize, folder.size() - 3);
  // The name has 16 characters, so a capacity of 4 is refused.
  nameSize = 4;
  EXPECT_EQ(RegEnumKeyExW(parent, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
            ERROR_MORE_DATA);
  EXPECT_EQ(RegDeleteKeyW(parent, folder.substr(3).c_str()), ERROR_SUCCESS);
  RegCloseKey(parent);
  // Only the parent is left.
  EXPECT_EQ(standin::CountRegistryKeys(HKEY_CLASSES_ROOT), 1);
}

TEST_F(RegistryTest, TextWithoutTheOtherFormIsRefused) {
  HKEY key = Create("Key");
  // A unit that is no code point has no UTF-8 form: nothing is written.
  const WCHAR lone[] = {L'a', static_cast<WCHAR>(0xD800), L'\0'};
  EXPECT_EQ(
      RegSetValueExW(key, L"Lone", 0, REG_SZ, reinterpret_cast<const BYTE*>(lone), sizeof lone),
      ERROR_NO_UNICODE_TRANSLATION);
  DWORD size = 0;
  // The refused write must not leave behind an empty or partial value.
  EXPECT_EQ(RegQueryValueExA(key, "Lone", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  HKEY child = nullptr;
  // Key names have the same rule as value text.
  EXPECT_EQ(RegCreateKeyExW(key, lone, 0, nullptr, 0, KEY_WRITE, nullptr, &child, nullptr),
            ERROR_NO_UNICODE_TRANSLATION);
  // 8-bit text that is not UTF-8 has no wide form.
  const BYTE latin1[] = {'M', 0xFC, 'n', 0};
  // The narrow write stores the bytes without checking them, so the error appears only when wide
  // text is asked for.
  ASSERT_EQ(RegSetValueExA(key, "Latin1", 0, REG_SZ, latin1, sizeof latin1), ERROR_SUCCESS);
  // Even a query for the size alone fails, because the size of the wide form depends on the
  // conversion.
  EXPECT_EQ(RegQueryValueExW(key, L"Latin1", nullptr, nullptr, nullptr, &size),
            ERROR_NO_UNICODE_TRANSLATION);
  RegCloseKey(key);
}

}  // namespace
}  // namespace quillfen
