/*
 * Wraps the queries of a borrowed description so that callers get standard strings, containers and
 * bool results. The value lists share one template, and the list form of node enumeration goes
 * through the vector form. GetResourceDllName builds on the same access object to follow a
 * reference from its option name to a module list. The wrappers do not check the description for
 * null, so it has to be valid and outlive the object.
 */
#include "pf/description/DXDAccess.h"

#include "pf/common/TextHelpers.h"

namespace Otpf {

// Finding nothing still returns true with nothing added; false means that the call itself failed.
// The texts are copied into the container's own strings.
template <class Container>
bool CDXDAccess::AppendValues(const DxdNodeRef* parent, const std::string& keyword, Container& values, bool prefix) {
  DxdValueArray array = nullptr;
  DWORD count = 0;
  if (FAILED(m_description->GetValueArray(parent, &array, &count, keyword.c_str(), prefix))) return false;
  for (DWORD i = 0; i < count && array[i] != nullptr; ++i) values.emplace_back(array[i]);
  return true;
}

bool CDXDAccess::GetValues(const DxdNodeRef* parent, const std::string& keyword, std::vector<std::string>& values,
                           bool prefix) {
  return AppendValues(parent, keyword, values, prefix);
}

bool CDXDAccess::GetValuesToList(const DxdNodeRef* parent, const std::string& keyword,
                                 std::list<std::string>& values, bool prefix) {
  return AppendValues(parent, keyword, values, prefix);
}

// Appends one reference per child and returns how many were added, not the size of the vector. A
// failed look-up keeps its place as an empty reference, so count and order still match the
// children.
DWORD CDXDAccess::EnumNodes(const DxdNodeRef* parent, const std::string& keyword, std::vector<DxdNodeRef>& nodes) {
  if (auto* image = dynamic_cast<CDeviceDescription_PlugIn_bin*>(m_description)) {
    // One walk over the children instead of a look-up per value: a value
    // given twice stands for its first node, as the look-up finds it.
    // ("*Feature:" is looked up in the description's own index, which
    // answers top-level features whatever the parent.)
    if (keyword.empty()) return 0;
    std::vector<DxdNodeRef> found;
    image->FindNodes(parent, keyword.c_str(), found);
    if (keyword == "*Feature:") {
      for (DxdNodeRef& node : found) {
        // Read before the search, which overwrites this same node with its result.
        const char* value = image->GetValueAt(node.index);
        if (image->FindNodeByValue(parent, &node, keyword.c_str(), value) != S_OK) node = DxdNodeRef{};
      }
    } else {
      image->KeepFirstOfEachValue(found);
    }
    nodes.insert(nodes.end(), found.begin(), found.end());
    return static_cast<DWORD>(found.size());
  }
  // Other kinds of description offer no walk over nodes, so the values are listed first and each
  // is then searched for by its text.
  std::vector<std::string> values;
  GetValues(parent, keyword, values, false);
  for (const std::string& value : values) {
    DxdNodeRef found;
    if (!FindNodeByValue(parent, keyword, value, &found)) found = DxdNodeRef{};
    nodes.push_back(found);
  }
  return static_cast<DWORD>(values.size());
}

DWORD CDXDAccess::EnumNodesToList(const DxdNodeRef* parent, const std::string& keyword,
                                  std::list<DxdNodeRef>& nodes) {
  std::vector<DxdNodeRef> found;
  const DWORD count = EnumNodes(parent, keyword, found);
  nodes.insert(nodes.end(), found.begin(), found.end());
  return count;
}

bool CDXDAccess::FindNodeByValue(const DxdNodeRef* parent, const std::string& keyword, const std::string& value,
                                 DxdNodeRef* found) {
  // Any result other than S_OK counts as not found, other success codes included.
  return m_description->FindNodeByValue(parent, found, keyword.c_str(), value.c_str()) == S_OK;
}

bool CDXDAccess::FindNode(const DxdNodeRef* parent, const std::string& keyword, DWORD n, DxdNodeRef* found) {
  return m_description->FindNode(parent, found, keyword.c_str(), n) == S_OK;
}

bool CDXDAccess::GetValue(const DxdNodeRef* node, std::string& value) {
  const char* text = nullptr;
  if (m_description->GetValue(node, &text, nullptr) != S_OK || text == nullptr) return false;
  value = text;
  return true;
}

bool CDXDAccess::GetKeywordValue(const DxdNodeRef* parent, const std::string& keyword, DWORD n, std::string& value) {
  const char* text = nullptr;
  if (m_description->GetKeywordValue(parent, &text, nullptr, keyword.c_str(), n) != S_OK || text == nullptr) {
    return false;
  }
  value = text;
  return true;
}

bool GetResourceDllName(CDeviceDescription_PlugIn* description, const std::string& value, WString& modules,
                        UINT32& id) {
  static constexpr char kMarker[] = "RESDLL.";
  const size_t marker = value.find(kMarker);
  if (description == nullptr || marker == std::string::npos) return false;
  // sizeof counts the terminating null, hence the minus one. For "RESDLL.StringRes.100" the marker
  // is at 0, the option starts at 7 and the next dot is at 16, giving option "StringRes" and
  // identifier text "100". "RESDLL.StringRes" has no second dot and is refused.
  const size_t optionStart = marker + sizeof kMarker - 1;
  const size_t dot = value.find('.', optionStart);
  if (dot == std::string::npos) return false;
  const std::string option = value.substr(optionStart, dot - optionStart);
  const std::string idText = value.substr(dot + 1);

  CDXDAccess access(description);
  DxdNodeRef feature;
  DxdNodeRef optionNode;
  if (!access.FindNodeByValue(nullptr, "*Feature:", "RESDLL", &feature) ||
      !access.FindNodeByValue(&feature, "*Option:", option, &optionNode)) {
    return false;
  }
  std::string names;
  if (access.GetKeywordValue(&optionNode, "*Name:", 0, names)) modules = Utf8ToWide(names);
  // The module list may already be set when the identifier does not parse, so callers may use the
  // outputs after a true result only.
  return ParseDecimalUInt(idText.c_str(), &id);
}

}  // namespace Otpf
