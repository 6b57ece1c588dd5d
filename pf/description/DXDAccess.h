#pragma once
// An access object over one loaded description, made on the caller's stack:
// turns the description's answers into standard strings and lists. It only
// borrows the description.

#include <list>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/description/DeviceDescription.h"

namespace Otpf {

class CDXDAccess {
 public:
  explicit CDXDAccess(CDeviceDescription_PlugIn* description) : m_description(description) {}
  virtual ~CDXDAccess() = default;

  // Count of the children with the keyword, one reference each (looked up
  // again by keyword and value, so "*Feature:" yields the top-level features;
  // a reference with index 0 when the lookup fails).
  virtual DWORD EnumNodes(const DxdNodeRef* parent, const std::string& keyword, std::vector<DxdNodeRef>& nodes);
  virtual DWORD EnumNodesToList(const DxdNodeRef* parent, const std::string& keyword, std::list<DxdNodeRef>& nodes);
  // Appends the values of the children with the keyword (with the prefix
  // flag: beginning with it); false only when the description refuses.
  virtual bool GetValues(const DxdNodeRef* parent, const std::string& keyword, std::vector<std::string>& values,
                         bool prefix);
  virtual bool GetValuesToList(const DxdNodeRef* parent, const std::string& keyword, std::list<std::string>& values,
                               bool prefix);
  virtual bool FindNodeByValue(const DxdNodeRef* parent, const std::string& keyword, const std::string& value,
                               DxdNodeRef* found);
  virtual bool FindNode(const DxdNodeRef* parent, const std::string& keyword, DWORD n, DxdNodeRef* found);
  virtual bool GetValue(const DxdNodeRef* node, std::string& value);
  virtual bool GetKeywordValue(const DxdNodeRef* parent, const std::string& keyword, DWORD n, std::string& value);

  CDeviceDescription_PlugIn* GetDescription() const { return m_description; }

 private:
  template <class Container>
  bool AppendValues(const DxdNodeRef* parent, const std::string& keyword, Container& values, bool prefix);

  CDeviceDescription_PlugIn* m_description;
};

// Resolves a resource reference: a value holding "RESDLL.", the name of an
// option of the top-level feature "RESDLL", "." and a decimal identifier.
// On success `modules` is that option's "*Name:" (a comma-separated list of
// module files; left as it was when the option has none) and `id` the
// identifier. False when the value is no reference or names no such option.
bool GetResourceDllName(CDeviceDescription_PlugIn* description, const std::string& value, WString& modules,
                        UINT32& id);

}  // namespace Otpf
