/*
 * Keeps a process-wide registry as trees of nodes, one tree per root, behind a single mutex. A
 * handle other than a root is a heap copy of a root and a path, so a call that reads or changes
 * the tree takes the lock, walks that path again and works on the node it reaches; handles never
 * hold node pointers. Calls that change the tree ask NextWrite before each change, which lets a
 * test make a chosen write fail. First use and reset fill the tree directly from the system's
 * table, past that counter.
 */
#include "platform/posix/registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/system_registry.h"

namespace {

// Orders names byte by byte with only A to Z folded, so "Software" and "SOFTWARE" are one map
// entry, which keeps the spelling it was first stored with.
struct CaseLess {
  static unsigned char Lower(char c) {
    // Without the cast, bytes from 0x80 up could be negative and sort before ASCII.
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
  }
  bool operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
  }
};

struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
};

// A node owns its whole branch: erasing it from its parent's map frees its values and everything
// below.
struct Node {
  std::map<std::string, std::unique_ptr<Node>, CaseLess> subkeys;
  std::map<std::string, Value, CaseLess> values;
};

// An open key: its root and path, looked up again at each call.
struct OpenKey {
  ULONG_PTR root;
  std::vector<std::string> path;
};

struct Registry {
  Registry();  // a fresh system's registry

  std::mutex mutex;
  std::map<ULONG_PTR, Node> roots;
  int writesBeforeFailure = -1;  // below 0: no failure set
  LSTATUS failure = ERROR_SUCCESS;

  // The error of the next write, counting it when it may go ahead.
  LSTATUS NextWrite() {
    // The caller holds the mutex. With writesBeforeFailure 2 and an error set, two calls succeed
    // (2, 1, 0) and the third and later ones return the error.
    if (failure == ERROR_SUCCESS) return ERROR_SUCCESS;
    if (writesBeforeFailure > 0) {
      --writesBeforeFailure;
      return ERROR_SUCCESS;
    }
    return failure;
  }
};

Registry& TheRegistry() {
  // Built on the first call. The constructor fills the object through *this, because calling
  // TheRegistry during that initialization would re-enter it.
  static Registry registry;
  return registry;
}

// Values in this range are roots, compared as numbers and never dereferenced; any other non-null
// handle is taken as a pointer to an OpenKey.
bool IsRoot(HKEY key) {
  const auto value = reinterpret_cast<ULONG_PTR>(key);
  return value >= 0x80000000u && value <= 0x80000005u;
}

std::vector<std::string> SplitPath(LPCSTR subKey) {
  std::vector<std::string> parts;
  if (subKey == nullptr) return parts;
  std::string part;
  // The terminating null is handled like a separator, so the last part is stored before the loop
  // ends. Empty parts are dropped: \A\\B gives A and B.
  for (const char* c = subKey;; ++c) {
    if (*c == '\\' || *c == '\0') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
      if (*c == '\0') break;
    } else {
      part.push_back(*c);
    }
  }
  return parts;
}

// The key `key` names, with its root and path in *where; null when it is gone or `key` is not
// a handle.
Node* Resolve(Registry& registry, HKEY key, OpenKey* where) {
  if (key == nullptr) return nullptr;
  if (IsRoot(key)) {
    *where = OpenKey{reinterpret_cast<ULONG_PTR>(key), {}};
    // Indexing creates a root not seen before as an empty node, so a root never counts as deleted.
    // The returned pointer is good only while the caller holds the mutex.
    return &registry.roots[where->root];
  }
  *where = *reinterpret_cast<OpenKey*>(key);
  Node* node = &registry.roots[where->root];
  // The walk goes by name, so a handle whose key was deleted works again once a key is created at
  // the same path.
  for (const std::string& part : where->path) {
    auto it = node->subkeys.find(part);
    if (it == node->subkeys.end()) return nullptr;
    node = it->second.get();
  }
  return node;
}

LSTATUS MissingKey(HKEY key) { return key == nullptr ? ERROR_INVALID_HANDLE : ERROR_KEY_DELETED; }

// The OpenKey belongs to the caller until RegCloseKey deletes it.
HKEY NewHandle(OpenKey where) { return reinterpret_cast<HKEY>(new OpenKey(std::move(where))); }

std::string ValueName(LPCSTR name) { return name == nullptr ? std::string() : std::string(name); }

// Writes the keys of a fresh system (platform/posix/system_registry.h); not writes that a
// failure set by FailRegistryWrites counts.
void InstallSystemKeys(Registry& registry) {
  for (const quillfen::standin::SystemRegistryValue& entry :
       quillfen::standin::SystemRegistryValues()) {
    Node* node = &registry.roots[reinterpret_cast<ULONG_PTR>(entry.root)];
    for (const std::string& part : SplitPath(entry.key.c_str())) {
      // Indexing gives a null pointer for a new name, which is filled in here; a key shared by
      // several entries is reused.
      std::unique_ptr<Node>& child = node->subkeys[part];
      if (child == nullptr) child = std::make_unique<Node>();
      node = child.get();
    }
    Value& value = node->values[entry.name];
    value.type = REG_SZ;
    value.bytes.assign(entry.text.begin(), entry.text.end());
    // The terminating null is part of the stored size: "Both" takes 5 bytes.
    value.bytes.push_back(0);
  }
}

Registry::Registry() { InstallSystemKeys(*this); }

int CountBelow(const Node& node) {
  int count = 0;
  // With A holding B and C, this gives 1 for A plus 2 below it, so 3.
  for (const auto& [name, child] : node.subkeys) count += 1 + CountBelow(*child);
  return count;
}

}  // namespace

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                        PHKEY result, LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  OpenKey where;
  Node* node = Resolve(registry, key, &where);
  if (node == nullptr) return MissingKey(key);
  bool created = false;
  for (const std::string& part : SplitPath(subKey)) {
    auto it = node->subkeys.find(part);
    if (it == node->subkeys.end()) {
      // Only a missing part is a write: creating A\B\C where A exists uses two. If the second is
      // refused, B stays in the tree and *result is not set.
      const LSTATUS status = registry.NextWrite();
      if (status != ERROR_SUCCESS) return status;
      it = node->subkeys.emplace(part, std::make_unique<Node>()).first;
      created = true;
    }
    where.path.push_back(it->first);
    node = it->second.get();
  }
  *result = NewHandle(std::move(where));
  // Below a new part everything is missing, so `created` also means that the last part is new.
  if (disposition != nullptr)
    *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  OpenKey where;
  Node* node = Resolve(registry, key, &where);
  if (node == nullptr) return MissingKey(key);
  for (const std::string& part : SplitPath(subKey)) {
    auto it = node->subkeys.find(part);
    if (it == node->subkeys.end()) return ERROR_FILE_NOT_FOUND;
    where.path.push_back(it->first);
    node = it->second.get();
  }
  *result = NewHandle(std::move(where));
  return ERROR_SUCCESS;
}

// Takes no lock, since it frees only the handle's own block and leaves the tree alone. A handle
// may be closed once; closing a root does nothing.
LSTATUS RegCloseKey(HKEY key) {
  if (key == nullptr) return ERROR_INVALID_HANDLE;
  if (!IsRoot(key)) delete reinterpret_cast<OpenKey*>(key);
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD size) {
  if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  OpenKey where;
  Node* node = Resolve(registry, key, &where);
  if (node == nullptr) return MissingKey(key);
  // Asked after the key is found, so a bad handle uses up no write, and before the map is indexed,
  // so a refused write leaves no empty value behind.
  const LSTATUS status = registry.NextWrite();
  if (status != ERROR_SUCCESS) return status;
  Value& value = node->values[ValueName(valueName)];
  value.type = type;
  value.bytes.assign(data, data + size);
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                         LPDWORD size) {
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  OpenKey where;
  Node* node = Resolve(registry, key, &where);
  if (node == nullptr) return MissingKey(key);
  auto it = node->values.find(ValueName(valueName));
  if (it == node->values.end()) return ERROR_FILE_NOT_FOUND;
  const Value& value = it->second;
  if (type != nullptr) *type = value.type;
  const auto needed = static_cast<DWORD>(value.bytes.size());
  if (size == nullptr) return ERROR_SUCCESS;
  // Saved before *size is overwritten. For a 5-byte value and room for 4, the caller gets
  // ERROR_MORE_DATA with *size 5 and can retry.
  const DWORD room = *size;
  *size = needed;
  if (data == nullptr) return ERROR_SUCCESS;
  if (room < needed) return ERROR_MORE_DATA;
  // An empty vector's data() may be null, which memcpy must not be given.
  if (needed != 0) std::memcpy(data, value.bytes.data(), needed);
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPSTR, LPDWORD,
                      PFILETIME) {
  if (name == nullptr || nameSize == nullptr) return ERROR_INVALID_PARAMETER;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  OpenKey where;
  Node* node = Resolve(registry, key, &where);
  if (node == nullptr) return MissingKey(key);
  // Indexes follow the current map, so deleting a subkey moves the later ones down: a loop that
  // deletes as it goes asks for index 0 each time.
  if (index >= node->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  auto it = node->subkeys.begin();
  std::advance(it, index);
  const std::string& found = it->first;
  // *nameSize counts characters: the room includes the null, the answer does not.
  if (found.size() + 1 > *nameSize) return ERROR_MORE_DATA;
  // "CLSID" needs room for 6 characters and reports 5.
  std::memcpy(name, found.c_str(), found.size() + 1);
  *nameSize = static_cast<DWORD>(found.size());
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  const std::vector<std::string> parts = SplitPath(subKey);
  // An empty path would name `key` itself, which this call does not delete.
  if (parts.empty()) return ERROR_INVALID_PARAMETER;
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  OpenKey where;
  Node* node = Resolve(registry, key, &where);
  if (node == nullptr) return MissingKey(key);
  // Stops at the parent of the last part, because the erase needs the map that holds it.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto it = node->subkeys.find(parts[i]);
    if (it == node->subkeys.end()) return ERROR_FILE_NOT_FOUND;
    node = it->second.get();
  }
  auto it = node->subkeys.find(parts.back());
  if (it == node->subkeys.end()) return ERROR_FILE_NOT_FOUND;
  if (!it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
  const LSTATUS status = registry.NextWrite();
  if (status != ERROR_SUCCESS) return status;
  // Open handles on the key hold only its path, so they find it gone at their next call.
  node->subkeys.erase(it);
  return ERROR_SUCCESS;
}

namespace quillfen::standin {

void ResetRegistry() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // Clearing first drops keys that tests added; handles on system keys resolve again after the
  // reinstall.
  registry.roots.clear();
  InstallSystemKeys(registry);
  registry.writesBeforeFailure = -1;
  registry.failure = ERROR_SUCCESS;
}

void FailRegistryWrites(int successfulWrites, LSTATUS error) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // 0 makes the very next write fail.
  registry.writesBeforeFailure = successfulWrites;
  registry.failure = error;
}

int CountRegistryKeys(HKEY root) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  OpenKey where;
  Node* node = Resolve(registry, root, &where);
  // The starting key itself is not counted.
  return node == nullptr ? 0 : CountBelow(*node);
}

}  // namespace quillfen::standin
