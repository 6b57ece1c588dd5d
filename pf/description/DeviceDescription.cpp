/*
 * Answers queries over a description held as one flat array of nodes. A child list is a run of
 * consecutive nodes that starts at the parent's firstChild and is closed by a node whose keyword
 * is 0; the top level starts at node 1, which leaves index 0 free to mean none. Look-ups find the
 * start of a list, walk it to the end mark and give back node indexes or texts owned by the image.
 * GetValueArray and FindNodeByValue also fill caches, under m_lock. The base class supplies
 * defaults and the state that does not depend on the image.
 */
#include "pf/description/DeviceDescription.h"

#include <cstring>
#include <string_view>

#include "pf/description/AttributeCache.h"
#include "pf/description/DxdImage.h"

namespace Otpf {

namespace {

// FindNodeByValue compares its keyword with this one to choose the top-level feature index over
// the parent's own list.
constexpr char kFeatureKeyword[] = "*Feature:";

// The array handed out when a query matches nothing: one null entry.
constexpr const char* kEmptyArray[1] = {nullptr};

// A text shorter than the prefix fails at its terminating null; an empty prefix matches any text.
bool HasPrefix(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Tabs and carriage returns are not trimmed and stay part of an item.
bool IsTrimmed(char c) { return c == ' ' || c == '\n'; }

}  // namespace

// ---------------------------------------------------------------------------
// CDeviceDescription_PlugIn

// Whatever the attribute cache kept points into this description.
CDeviceDescription_PlugIn::~CDeviceDescription_PlugIn() { CAttributeCache_Singleton::ForgetDescription(this); }

// The list is copied out while the lock is held, so the caller keeps no reference into a map that
// another thread may change.
bool CDeviceDescription_PlugIn::GetDerivedNames(const std::string& key, std::vector<std::string>& names) {
  CCriticalSection2::CScope hold(m_derivedLock);
  const auto it = m_derivedNames.find(key);
  if (it == m_derivedNames.end()) return false;
  names = it->second;
  return true;
}

void CDeviceDescription_PlugIn::SetDerivedNames(const std::string& key, const std::vector<std::string>& names) {
  CCriticalSection2::CScope hold(m_derivedLock);
  m_derivedNames[key] = names;
}

// The base version reports success and leaves `nodes` as it was.
HRESULT CDeviceDescription_PlugIn::FindNodes(const DxdNodeRef*, const char*, std::vector<DxdNodeRef>&) { return 0; }

DWORD CDeviceDescription_PlugIn::GetFirstChildIndex(const DxdNodeRef*) { return 0; }

const char* CDeviceDescription_PlugIn::GetValueAt(DWORD) { return nullptr; }

const char* CDeviceDescription_PlugIn::GetNodeValue(const DxdNodeRef*) { return nullptr; }

// One separate look-up per keyword, taking occurrence 0. A failed look-up gives null, so each slot
// of `values` is written.
void CDeviceDescription_PlugIn::GetFirstValues(const DxdNodeRef* parent, const char* const* keywords, size_t count,
                                               const char** values) {
  for (size_t k = 0; k < count; ++k) {
    const char* text = nullptr;
    DWORD size = 0;
    values[k] = GetKeywordValue(parent, &text, &size, keywords[k], 0) == S_OK ? text : nullptr;
  }
}

// Items are appended; what `items` held before stays. "STR( 64 )" is cut into "STR", " 64 " and an
// empty rest, which leaves "STR" and "64".
bool CDeviceDescription_PlugIn::SplitList(const char* text, std::vector<std::string>& items) {
  if (text == nullptr) return false;
  std::string_view rest(text);
  for (;;) {
    const size_t delimiter = rest.find_first_of("(,)");
    // Without a further delimiter the length is npos, and substr takes the whole rest.
    std::string_view item = rest.substr(0, delimiter);
    while (!item.empty() && IsTrimmed(item.front())) item.remove_prefix(1);
    while (!item.empty() && IsTrimmed(item.back())) item.remove_suffix(1);
    // Empty stretches (two delimiters in a row, "()", nothing after the
    // closing parenthesis) are no items: BYTE(8) is BYTE and 8.
    if (!item.empty()) items.emplace_back(item);
    // This test must come before the removal below: npos + 1 wraps to 0, nothing would be removed
    // and the loop would not end.
    if (delimiter == std::string_view::npos) break;
    rest.remove_prefix(delimiter + 1);
  }
  return true;
}

// A path without a backslash leaves the earlier directory in place.
void CDeviceDescription_PlugIn::SetDirectoryOfFile(const WString& path) {
  const size_t slash = path.find_last_of(u'\\');
  if (slash != WString::npos) m_directory = path.substr(0, slash + 1);
}

// ---------------------------------------------------------------------------
// CDeviceDescription_PlugIn_bin

CDeviceDescription_PlugIn_bin::CDeviceDescription_PlugIn_bin(std::unique_ptr<DxdImage> image)
    : m_image(std::move(image)) {}

// Defined here because the header only forward-declares DxdImage, and unique_ptr needs the
// complete type to delete it.
CDeviceDescription_PlugIn_bin::~CDeviceDescription_PlugIn_bin() = default;

// The top level is answered as 1 without a look at the image, and a firstChild is passed on
// without a range check. Code that goes on to read the node must check the index, as GetFirstChild
// does, or use ListStart.
DWORD CDeviceDescription_PlugIn_bin::GetFirstChildIndex(const DxdNodeRef* parent) {
  if (parent == nullptr) return 1;
  if (parent->index == 0 || parent->index >= m_image->GetNodeCount()) return 0;
  return m_image->m_nodes[parent->index].firstChild;
}

// The range-checked start for the walks below. Their `i != 0` test turns a result of 0 into a loop
// that never runs.
DWORD CDeviceDescription_PlugIn_bin::ListStart(const DxdNodeRef* parent) const {
  const DWORD count = m_image->GetNodeCount();
  DWORD start = 0;
  if (parent == nullptr) {
    start = 1;
  } else if (parent->index != 0 && parent->index < count) {
    start = m_image->m_nodes[parent->index].firstChild;
  }
  // An empty image has no lists; a validated one keeps every start inside.
  return start < count ? start : 0;
}

// The index must lie inside the image; the walks guarantee that by starting at ListStart and
// stopping at the end mark.
const char* CDeviceDescription_PlugIn_bin::KeywordAt(DWORD index) const {
  return m_image->GetString(m_image->m_nodes[index].keyword);
}

// An index past the end answers an empty text rather than null.
const char* CDeviceDescription_PlugIn_bin::GetValueAt(DWORD index) {
  if (index >= m_image->GetNodeCount()) return "";
  return m_image->GetString(m_image->m_nodes[index].value);
}

// A null pointer reads node 0, the same as a reference with index 0.
const char* CDeviceDescription_PlugIn_bin::GetNodeValue(const DxdNodeRef* node) {
  return GetValueAt(node != nullptr ? node->index : 0);
}

HRESULT CDeviceDescription_PlugIn_bin::FindNodes(const DxdNodeRef* parent, const char* keyword,
                                                 std::vector<DxdNodeRef>& nodes) {
  if (keyword == nullptr) return S_OK;
  const SHORT hash = DxdImage::Hash(keyword);
  // The walk has no test against the node count; it relies on the end mark that closes the list.
  for (DWORD i = ListStart(parent); i != 0 && m_image->m_nodes[i].keyword != 0; ++i) {
    const DxdNode& node = m_image->m_nodes[i];
    // Different keywords can share a hash, so the string comparison decides.
    if (node.keywordHash == hash && std::strcmp(KeywordAt(i), keyword) == 0) nodes.push_back(DxdNodeRef{nullptr, i});
  }
  return S_OK;
}

void CDeviceDescription_PlugIn_bin::GetChildren(const DxdNodeRef* parent, std::vector<Child>& children) {
  for (DWORD i = ListStart(parent); i != 0 && m_image->m_nodes[i].keyword != 0; ++i)
    children.push_back(Child{i, KeywordAt(i), GetValueAt(i)});
}

// Values are copied and appended to what `values` holds. The stored hash covers a whole keyword
// and cannot serve a prefix match, so the strings are compared directly.
HRESULT CDeviceDescription_PlugIn_bin::GetValueList(const DxdNodeRef* parent, std::vector<std::string>& values,
                                                    const char* keyword, bool prefix) {
  if (keyword == nullptr) return S_OK;
  for (DWORD i = ListStart(parent); i != 0 && m_image->m_nodes[i].keyword != 0; ++i) {
    const char* nodeKeyword = KeywordAt(i);
    if (prefix ? HasPrefix(nodeKeyword, keyword) : std::strcmp(nodeKeyword, keyword) == 0) {
      values.emplace_back(GetValueAt(i));
    }
  }
  return S_OK;
}

// An empty keyword is turned away here; as a prefix it would otherwise match each child.
DWORD CDeviceDescription_PlugIn_bin::CollectValues(const DxdNodeRef* parent, std::unique_ptr<const char*[]>* values,
                                                   const char* keyword, bool prefix) {
  if (keyword == nullptr || *keyword == '\0') return 0;
  std::vector<const char*> found;
  for (DWORD i = ListStart(parent); i != 0 && m_image->m_nodes[i].keyword != 0; ++i) {
    const char* nodeKeyword = KeywordAt(i);
    if (prefix ? HasPrefix(nodeKeyword, keyword) : std::strcmp(nodeKeyword, keyword) == 0) {
      found.push_back(GetValueAt(i));
    }
  }
  // With no match `*values` is left untouched, so the caller has to go by the count.
  if (!found.empty() && values != nullptr) {
    // One slot more than the matches, for the closing null.
    auto array = std::make_unique<const char*[]>(found.size() + 1);
    for (size_t i = 0; i < found.size(); ++i) array[i] = found[i];
    array[found.size()] = nullptr;
    *values = std::move(array);
  }
  return static_cast<DWORD>(found.size());
}

// The prefix flag takes the low bit beside the list start: list 5 gives 10 for an exact match and
// 11 for a prefix match. The odd multiplier spreads these small numbers over the word before they
// are mixed with the keyword's hash.
size_t CDeviceDescription_PlugIn_bin::ValueKeyHash::operator()(const ValueKey& key) const noexcept {
  return std::hash<std::string>{}(key.keyword) ^ ((static_cast<size_t>(key.start) << 1 | (key.prefix ? 1 : 0)) *
                                                  0x9E3779B97F4A7C15ull);
}

// The arrays handed out stay valid for the life of the description: entries are not erased, and a
// rehash of the map does not move the heap blocks they own.
HRESULT CDeviceDescription_PlugIn_bin::GetValueArray(const DxdNodeRef* parent, DxdValueArray* values, DWORD* count,
                                                     const char* keyword, bool prefix) {
  CCriticalSection2::CScope lock(m_lock);
  if (keyword == nullptr) return E_FAIL;
  // Either output may be null; the caller then gets just the other one.
  auto answer = [&](DxdValueArray array, DWORD n) {
    if (values != nullptr) *values = array;
    if (count != nullptr) *count = n;
    return S_OK;
  };
  const DWORD start = GetFirstChildIndex(parent);
  if (start == 0) return answer(kEmptyArray, 0);

  // The key copies the keyword, so the entry does not depend on the caller's buffer.
  ValueKey key{start, prefix, keyword};
  if (auto it = m_valueCache.find(key); it != m_valueCache.end()) {
    return answer(it->second.values.get(), it->second.count);
  }
  std::unique_ptr<const char*[]> array;
  const DWORD n = CollectValues(parent, values != nullptr ? &array : nullptr, keyword, prefix);
  // A miss is not cached; the same question walks the list again.
  if (n == 0) return answer(kEmptyArray, 0);
  // The caller asked for the count alone, so no array was built and there is nothing to keep.
  if (array == nullptr) return answer(kEmptyArray, n);
  const auto inserted = m_valueCache.emplace(std::move(key), CachedArray{std::move(array), n}).first;
  return answer(inserted->second.values.get(), n);
}

// The map's keys are views of the image's texts, so the index must not outlive the image. Callers
// hold m_lock.
void CDeviceDescription_PlugIn_bin::IndexByValue(DWORD start, const char* keyword,
                                                std::unordered_map<std::string_view, DWORD>& index) {
  const SHORT hash = DxdImage::Hash(keyword);
  for (DWORD i = start; i != 0 && m_image->m_nodes[i].keyword != 0; ++i) {
    if (m_image->m_nodes[i].keywordHash == hash && std::strcmp(KeywordAt(i), keyword) == 0)
      index.emplace(GetValueAt(i), i);  // the first node of a value wins
  }
}

void CDeviceDescription_PlugIn_bin::KeepFirstOfEachValue(std::vector<DxdNodeRef>& nodes) {
  if (nodes.size() < 2) return;
  std::unordered_map<std::string_view, DWORD> first;
  first.reserve(nodes.size());
  // try_emplace leaves an existing entry alone and returns it. Nodes 4, 5 and 7 with values X, Y
  // and X become 4, 5 and 4: the vector keeps its length, and duplicates stay as repeated indexes.
  for (DxdNodeRef& node : nodes) node.index = first.try_emplace(GetValueAt(node.index), node.index).first->second;
}

// Takes one of three ways: features go through one index for the whole description, a first search
// of a list by some keyword walks it, and later ones use an index made at the second search.
HRESULT CDeviceDescription_PlugIn_bin::FindNodeByValue(const DxdNodeRef* parent, DxdNodeRef* found,
                                                       const char* keyword, const char* value) {
  CCriticalSection2::CScope lock(m_lock);
  if (found == nullptr || keyword == nullptr || value == nullptr) return E_FAIL;
  if (*keyword == '\0') return E_INVALIDARG;
  if (std::strcmp(keyword, kFeatureKeyword) == 0) {
    // The parent plays no part here: features are looked up at the top level from wherever the
    // caller stands. An empty map means not built yet.
    if (m_featureIndex.empty()) IndexByValue(ListStart(nullptr), kFeatureKeyword, m_featureIndex);
    const auto it = m_featureIndex.find(value);
    // An unknown feature gives E_FAIL, while an unknown value of another keyword gives
    // E_INVALIDARG.
    if (it == m_featureIndex.end()) return E_FAIL;
    *found = DxdNodeRef{nullptr, it->second};
    return S_OK;
  }
  const DWORD start = ListStart(parent);
  if (start == 0) return E_INVALIDARG;
  // The first search creates the entry with a count of 0, so the increment below makes it 1 and
  // leads to the plain walk.
  ListIndex& list = m_listIndexes[{start, keyword}];
  if (++list.searches == 2) IndexByValue(start, keyword, list.firstByValue);
  if (list.searches >= 2) {
    const auto it = list.firstByValue.find(value);
    if (it == list.firstByValue.end()) return E_INVALIDARG;
    *found = DxdNodeRef{nullptr, it->second};
    return S_OK;
  }
  const SHORT keywordHash = DxdImage::Hash(keyword);
  const SHORT valueHash = DxdImage::Hash(value);
  // No test for 0 is needed, since a start of 0 has already returned.
  for (DWORD i = start; m_image->m_nodes[i].keyword != 0; ++i) {
    const DxdNode& node = m_image->m_nodes[i];
    if (node.keywordHash == keywordHash && node.valueHash == valueHash && std::strcmp(KeywordAt(i), keyword) == 0 &&
        std::strcmp(GetValueAt(i), value) == 0) {
      *found = DxdNodeRef{nullptr, i};
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

// `n` counts matches from 0: with n = 2 the first two matches each lower it by one and the third
// is taken.
HRESULT CDeviceDescription_PlugIn_bin::FindNode(const DxdNodeRef* parent, DxdNodeRef* found, const char* keyword,
                                                DWORD n) {
  if (found == nullptr || keyword == nullptr) return E_FAIL;
  if (*keyword == '\0') return E_INVALIDARG;
  const SHORT hash = DxdImage::Hash(keyword);
  for (DWORD i = ListStart(parent); i != 0 && m_image->m_nodes[i].keyword != 0; ++i) {
    if (m_image->m_nodes[i].keywordHash == hash && std::strcmp(KeywordAt(i), keyword) == 0) {
      if (n == 0) {
        *found = DxdNodeRef{nullptr, i};
        return S_OK;
      }
      --n;
    }
  }
  return E_INVALIDARG;
}

HRESULT CDeviceDescription_PlugIn_bin::GetValue(const DxdNodeRef* node, const char** text, DWORD* size) {
  // No node is not an error: the outputs keep what the caller put there.
  if (node == nullptr) return S_OK;
  const char* value = GetValueAt(node->index);
  if (text != nullptr) *text = value;
  // The size includes the terminating null, so "None" gives 5.
  if (size != nullptr) *size = static_cast<DWORD>(std::strlen(value) + 1);
  return S_OK;
}

HRESULT CDeviceDescription_PlugIn_bin::GetKeywordValue(const DxdNodeRef* parent, const char** text, DWORD* size,
                                                       const char* keyword, DWORD n) {
  if (text == nullptr || keyword == nullptr || *keyword == '\0') return E_INVALIDARG;
  DxdNodeRef found;
  // Each failure of FindNode, a missing occurrence included, comes back as E_INVALIDARG.
  if (FindNode(parent, &found, keyword, n) != S_OK) return E_INVALIDARG;
  return GetValue(&found, text, size);
}

// Walks the list once and tests each child against the keywords still open, instead of one walk
// per keyword.
void CDeviceDescription_PlugIn_bin::GetFirstValues(const DxdNodeRef* parent, const char* const* keywords,
                                                  size_t count, const char** values) {
  constexpr size_t kMost = 16;
  // The hashes sit in a fixed array on the stack; longer requests go keyword by keyword through
  // the base version.
  if (count > kMost) {
    CDeviceDescription_PlugIn::GetFirstValues(parent, keywords, count, values);
    return;
  }
  SHORT hashes[kMost];
  // Keywords still without a value; the walk stops as soon as it reaches 0.
  size_t left = 0;
  for (size_t k = 0; k < count; ++k) {
    values[k] = nullptr;
    // An empty or missing keyword names no child, as GetKeywordValue finds.
    if (keywords[k] != nullptr && *keywords[k] != '\0') ++left;
    // A missing keyword gets hash 0, which a real node might also have, so the walk tests the
    // keyword itself again.
    hashes[k] = keywords[k] != nullptr ? DxdImage::Hash(keywords[k]) : 0;
  }
  for (DWORD i = ListStart(parent); left != 0 && i != 0 && m_image->m_nodes[i].keyword != 0; ++i) {
    const SHORT hash = m_image->m_nodes[i].keywordHash;
    for (size_t k = 0; k < count; ++k) {
      // A slot already filled is skipped, which makes the first child win. The loop goes on after
      // a match, so a keyword asked for twice is filled twice from the same node.
      if (values[k] != nullptr || hashes[k] != hash || keywords[k] == nullptr || *keywords[k] == '\0') continue;
      if (std::strcmp(KeywordAt(i), keywords[k]) != 0) continue;
      values[k] = GetValueAt(i);
      --left;
    }
  }
}

bool CDeviceDescription_PlugIn_bin::GetRoot(DxdNodeRef* root) {
  if (root == nullptr) return false;
  *root = DxdNodeRef{nullptr, 1};
  return true;
}

bool CDeviceDescription_PlugIn_bin::GetFirstChild(const DxdNodeRef* parent, DxdNodeRef* child) {
  // The top level is answered by GetRoot, without the end mark test made below.
  if (parent == nullptr) return GetRoot(child);
  if (child == nullptr) return false;
  const DWORD first = GetFirstChildIndex(parent);
  // A list that holds only its end mark has no children.
  if (first == 0 || first >= m_image->GetNodeCount() || m_image->m_nodes[first].keyword == 0) return false;
  *child = DxdNodeRef{nullptr, first};
  return true;
}

}  // namespace Otpf
