#pragma once
// The loaded device description: a binary image (DxdImage) wrapped in an
// object that answers every query of the framework. Keywords and values are
// compared exactly (bytes, case included); the 16-bit hashes stored in the
// nodes are tested before any string comparison.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <windows.h>
#include "pf/common/CriticalSection2.h"

namespace Otpf {

class DxdImage;

// A node of the loaded description. A null reference pointer means the top
// level; index 0 refers to no node. The pointer field is always null for the
// binary description.
struct DxdNodeRef {
  void* node = nullptr;
  DWORD index = 0;
};

// A null-terminated array of value texts; owned by the description.
using DxdValueArray = const char* const*;

class CDeviceDescription_PlugIn {
 public:
  CDeviceDescription_PlugIn() = default;
  virtual ~CDeviceDescription_PlugIn();
  CDeviceDescription_PlugIn(const CDeviceDescription_PlugIn&) = delete;
  CDeviceDescription_PlugIn& operator=(const CDeviceDescription_PlugIn&) = delete;

  virtual HRESULT FindNodes(const DxdNodeRef* parent, const char* keyword, std::vector<DxdNodeRef>& nodes);
  virtual HRESULT GetValueList(const DxdNodeRef* parent, std::vector<std::string>& values, const char* keyword,
                               bool prefix) = 0;
  virtual HRESULT GetValueArray(const DxdNodeRef* parent, DxdValueArray* values, DWORD* count, const char* keyword,
                                bool prefix) = 0;
  virtual DWORD GetFirstChildIndex(const DxdNodeRef* parent);
  virtual HRESULT FindNodeByValue(const DxdNodeRef* parent, DxdNodeRef* found, const char* keyword,
                                  const char* value) = 0;
  virtual HRESULT FindNode(const DxdNodeRef* parent, DxdNodeRef* found, const char* keyword, DWORD n) = 0;
  virtual const char* GetValueAt(DWORD index);
  virtual const char* GetNodeValue(const DxdNodeRef* node);
  virtual HRESULT GetValue(const DxdNodeRef* node, const char** text, DWORD* size) = 0;
  virtual HRESULT GetKeywordValue(const DxdNodeRef* parent, const char** text, DWORD* size, const char* keyword,
                                  DWORD n) = 0;
  // For each of `count` keywords, the value of the parent's first child with
  // it, or null: what GetKeywordValue answers for each, in one walk where the
  // description can.
  virtual void GetFirstValues(const DxdNodeRef* parent, const char* const* keywords, size_t count,
                              const char** values);
  // Splits a list value of the form NAME(a,b,...) at "(", "," and ")" into
  // items trimmed of spaces and line feeds. False for a null text.
  virtual bool SplitList(const char* text, std::vector<std::string>& items);
  virtual void SetStamp(DWORD stamp) { m_stamp = stamp; }
  virtual DWORD GetStamp() { return m_stamp; }
  // Keeps the path through its last backslash as the description directory.
  virtual void SetDirectoryOfFile(const WString& path);
  virtual WString GetDirectory() { return m_directory; }

  // The resolved default resource module lists of this description, by
  // kind ("String", "Layout"). They belong to the description, not to the
  // process: a process serving two drivers keeps each driver's own. Read and
  // changed only under the resource modules' lock (ResourceLock).
  std::map<std::string, WString>& DefaultResourceLists() { return m_defaultResourceLists; }

  // Name lists that the user interface derives once from this description
  // (the tab names of both sheets, the features a saved setting keeps), by
  // key. They belong to the description, so two printers or models in one
  // process keep their own. False, `names` untouched, when the key has none.
  bool GetDerivedNames(const std::string& key, std::vector<std::string>& names);
  void SetDerivedNames(const std::string& key, const std::vector<std::string>& names);

 private:
  WString m_directory;
  DWORD m_stamp = 0;
  std::map<std::string, WString> m_defaultResourceLists;
  CCriticalSection2 m_derivedLock;
  std::map<std::string, std::vector<std::string>> m_derivedNames;
};

class CDeviceDescription_PlugIn_bin : public CDeviceDescription_PlugIn {
 public:
  // Takes ownership of the image.
  explicit CDeviceDescription_PlugIn_bin(std::unique_ptr<DxdImage> image);
  ~CDeviceDescription_PlugIn_bin() override;

  HRESULT FindNodes(const DxdNodeRef* parent, const char* keyword, std::vector<DxdNodeRef>& nodes) override;
  HRESULT GetValueList(const DxdNodeRef* parent, std::vector<std::string>& values, const char* keyword,
                       bool prefix) override;
  // The array is cached per (list, keyword, prefix) and shared by all callers.
  HRESULT GetValueArray(const DxdNodeRef* parent, DxdValueArray* values, DWORD* count, const char* keyword,
                        bool prefix) override;
  DWORD GetFirstChildIndex(const DxdNodeRef* parent) override;
  HRESULT FindNodeByValue(const DxdNodeRef* parent, DxdNodeRef* found, const char* keyword,
                          const char* value) override;
  HRESULT FindNode(const DxdNodeRef* parent, DxdNodeRef* found, const char* keyword, DWORD n) override;
  const char* GetValueAt(DWORD index) override;
  const char* GetNodeValue(const DxdNodeRef* node) override;
  HRESULT GetValue(const DxdNodeRef* node, const char** text, DWORD* size) override;
  HRESULT GetKeywordValue(const DxdNodeRef* parent, const char** text, DWORD* size, const char* keyword,
                          DWORD n) override;
  void GetFirstValues(const DxdNodeRef* parent, const char* const* keywords, size_t count,
                      const char** values) override;

  // Number of children with the keyword (with the prefix flag: beginning
  // with it); when it is not 0 and `values` is given, a new null-terminated
  // array of their values.
  virtual DWORD CollectValues(const DxdNodeRef* parent, std::unique_ptr<const char*[]>* values,
                              const char* keyword, bool prefix);
  virtual bool GetRoot(DxdNodeRef* root);
  virtual bool GetFirstChild(const DxdNodeRef* parent, DxdNodeRef* child);
  // Every child of the node (the top level for none), in description order,
  // with its keyword and value: one walk for callers that sort children by
  // many keywords. The texts are the image's.
  struct Child {
    DWORD index;
    const char* keyword;
    const char* value;
  };
  void GetChildren(const DxdNodeRef* parent, std::vector<Child>& children);
  // Nodes of one keyword in one list, in list order: each becomes the first
  // of them with its value, the node a look-up by value finds (a value given
  // twice stands for its first node).
  void KeepFirstOfEachValue(std::vector<DxdNodeRef>& nodes);

  const DxdImage& GetImage() const { return *m_image; }

 private:
  struct CachedArray {
    std::unique_ptr<const char*[]> values;
    DWORD count = 0;
  };
  // What an array is kept under: the parent's first child, the keyword and
  // the prefix flag.
  struct ValueKey {
    DWORD start = 0;
    bool prefix = false;
    std::string keyword;
    bool operator==(const ValueKey&) const = default;
  };
  struct ValueKeyHash {
    size_t operator()(const ValueKey& key) const noexcept;
  };

  // Index of the first node of the parent's child list; 0 when it has none.
  DWORD ListStart(const DxdNodeRef* parent) const;
  const char* KeywordAt(DWORD index) const;
  // Value -> first node with the keyword in the list that starts at `start`.
  void IndexByValue(DWORD start, const char* keyword, std::unordered_map<std::string_view, DWORD>& index);

  std::unique_ptr<DxdImage> m_image;
  std::unordered_map<ValueKey, CachedArray, ValueKeyHash> m_valueCache;
  std::unordered_map<std::string_view, DWORD> m_featureIndex;  // names are the image's
  // Value -> first node of a keyword in a long list, made at the list's
  // second search by value: the front end looks names up in lists of
  // hundreds of nodes again and again.
  struct ListIndex {
    DWORD searches = 0;
    std::unordered_map<std::string_view, DWORD> firstByValue;
  };
  std::map<std::pair<DWORD, std::string>, ListIndex> m_listIndexes;
  // Guards the caches above. The image never changes once made, so what
  // only reads it takes no lock.
  CCriticalSection2 m_lock;
};

}  // namespace Otpf
