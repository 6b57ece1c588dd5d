#pragma once
// A feature of the device description. Its values live in the description
// model unless a keyword map ("*GPDKeywordMap:" under Unidrv,
// "*PPDKeywordMap:" under the PostScript core) binds it to a feature of the
// core driver: then it reads and writes through the core under the core's
// names, translating options both ways, and takes its options from the core
// so that both agree. The binding is fixed at construction.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pf/model/Feature.h"

namespace Otpf {

class CFeature_PlugIn : public CFeature {
 public:
  CFeature_PlugIn(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name, const DxdNodeRef& node,
                  BYTE needOptionUpdate);
  ~CFeature_PlugIn() override;

  HRESULT GetAttributeObject(const char* attribute, CDDAttribute& object) override;
  // The description's answer, else (bound) the core's for the option's alias.
  HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const BYTE** data,
                             DWORD* size) override;
  HRESULT GetOptionAttributeObject(const char* option, const char* attribute, CDDAttribute& object) override;
  DWORD GetFeatureType() override;
  DWORD GetInputType() override;
  HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT GetBinaryValueRaw(BYTE* buffer, DWORD* size) override;
  HRESULT GetOptionRaw(const char** option) override;
  HRESULT GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) override;
  HRESULT SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                 DWORD* result) override;
  HRESULT SetBinaryValueRaw(const BYTE* data, DWORD size) override;
  HRESULT SetOptionRaw(const char* option, DWORD* result) override;
  HRESULT EnumOptionsRaw(DxdValueArray* names, DWORD* count) override;

  // `mapped` starts as the option; true with the core's option when the
  // option has an alias.
  virtual bool MapOptionAlias(const std::string& option, std::string& mapped);
  virtual const std::string& GetCoreKeyword();
  // Adds the keyword-map alias of every option (an option keeps its first).
  virtual void LoadOptionKeywordMap(CDeviceModelContainer* container);
  virtual HRESULT EnumOptionsThroughCore(DxdValueArray* names, DWORD* count);
  virtual HRESULT EnumOptionsOfDescription(DxdValueArray* names, DWORD* count);

  // The description option (first in key order) whose alias is `option`;
  // false, `option` unchanged, when there is none.
  bool UnmapOptionAlias(std::string& option);

 protected:
  bool IsBound() const { return m_binding != nullptr && !m_binding->keyword.empty(); }
  const DxdNodeRef& Node() const { return m_node; }
  const char* KeywordMapAttribute();
  const std::map<std::string, std::string>& Aliases() const;
  // A core read under the core keyword, answered in description names.
  HRESULT ReadThroughCore(const DEVMODEW* devmode, DWORD devmodeSize, bool fromDevmode, const char** option);

 private:
  HRESULT AnswerRawList(DxdValueArray* names, DWORD* count);

  // Few features are bound or have aliases, and a manager holds hundreds of
  // features: what only those need is kept apart, made when first needed.
  struct CoreBinding {
    std::string keyword;
    std::map<std::string, std::string> aliases;  // description option -> core option
    std::string readOption;                      // the translated option last answered
  };
  CoreBinding& Binding();
  const std::string& CoreKeyword() const;

  std::unique_ptr<CoreBinding> m_binding;
  std::vector<const char*> m_rawOptions;  // null-terminated once filled
  DxdNodeRef m_node;
};

}  // namespace Otpf
