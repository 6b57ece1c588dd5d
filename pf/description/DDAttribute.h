#pragma once
// A node of the loaded description together with a resource handler, so
// that values which refer to strings of the resource modules
// ("RESDLL.<option>.<id>") come back as those strings.
//
// The description sits below the resource modules, so the node only holds
// an IResourceHandler and gets it from a factory: the one it was made with,
// else the process's default (set by whoever wires the framework, once, at
// start-up). Without either it has no handler and references load nothing.

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/description/DeviceDescription.h"

namespace Otpf {

class IResourceHandler;

// Makes a resource handler over the resource modules of a description
// directory; null when it cannot.
using ResourceHandlerFactory = std::unique_ptr<IResourceHandler> (*)(const WString& directory);

// The factory of nodes made without one. Safe to call from any thread.
void SetDefaultResourceHandlerFactory(ResourceHandlerFactory factory);
ResourceHandlerFactory GetDefaultResourceHandlerFactory();

class CDDAttribute {
 public:
  explicit CDDAttribute(ResourceHandlerFactory factory = nullptr);
  virtual ~CDDAttribute();
  CDDAttribute(const CDDAttribute&) = delete;
  CDDAttribute& operator=(const CDDAttribute&) = delete;

  // Binds the node (null: the top level) of the description and replaces
  // the resource handler by a new one for the description's directory.
  void Attach(CDeviceDescription_PlugIn* description, const DxdNodeRef* node);

  // Attaches `child` (the same description) to this node's first child with
  // the keyword; a child made without a factory takes this node's. The
  // description's result; E_FAIL for a null keyword or when unattached.
  virtual HRESULT GetChild(const char* keyword, CDDAttribute& child);
  // The value of the first child with the keyword, as written.
  virtual HRESULT GetValue(const char* keyword, std::string& value);
  // GetValues, converted to UTF-8.
  virtual HRESULT GetValuesUtf8(const char* keyword, std::vector<std::string>& values);
  // Appends the values of every child with the keyword: a value holding
  // "RESDLL." as the string its reference loads (nothing when it does not
  // resolve or load), any other value as written. The result of reading the
  // values.
  virtual HRESULT GetValues(const char* keyword, std::vector<WString>& values);

  CDeviceDescription_PlugIn* GetDescription() const { return m_description; }
  IResourceHandler* GetResourceHandler() const { return m_handler.get(); }

 private:
  const DxdNodeRef* Node() const { return m_topLevel ? nullptr : &m_node; }

  ResourceHandlerFactory m_factory;
  CDeviceDescription_PlugIn* m_description = nullptr;
  DxdNodeRef m_node;
  bool m_topLevel = true;
  std::unique_ptr<IResourceHandler> m_handler;
};

}  // namespace Otpf
