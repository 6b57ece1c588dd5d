#pragma once
// The device model of the device description: its features are the
// top-level "*Feature:" entries, their options the "*Option:" entries below.
// Current options are not kept here but in the value store, which spreads
// them over the private devmode, printer data, the user's key and files.
//
// Attribute answers point into the description's text pool (plain values),
// into the model's value cache (resolved resource strings, display names,
// bitmap references, page-size defaults), at interned texts or at static
// data; all stay valid while the model lives. The "raw" reads below hand a
// new block to the caller instead.

#include <memory>
#include <set>
#include <string>

#include <windows.h>
#include "pf/common/CoreKind.h"
#include "pf/description/DataCache.h"
#include "pf/description/DeviceDescription.h"
#include "pf/model/DeviceModel.h"

namespace Otpf {

class CDeviceModelContainer;
class CPrinterDriverSettings;
class IResourceHandler;

// A block handed to the caller of a raw read.
using ModelBlock = std::unique_ptr<BYTE[]>;

class CDeviceModel_PlugIn : public CDeviceModel {
 public:
  // Throws std::invalid_argument without a description. The core kind goes
  // to the value store (kCoreKindNotGiven: the process-wide kind).
  CDeviceModel_PlugIn(CDeviceDescription_PlugIn* description, BYTE* privatePart, HANDLE printer,
                      DWORD coreKind);
  ~CDeviceModel_PlugIn() override;

  HRESULT PrepareFeatureKeys(std::vector<DxdNodeRef>& keys) override;
  HRESULT EnumFeatures(DxdValueArray* names, DWORD* count) override;
  HRESULT EnumOptionsByKey(const DxdNodeRef* key, DxdValueArray* names, DWORD* count) override;
  HRESULT EnumOptions(const char* feature, DxdValueArray* names, DWORD* count) override;
  HRESULT GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) override;
  HRESULT GetOption(const char* feature, const char** option) override;
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                               const char** option) override;
  HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) override;
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD devmodeSize, const PRINT_FEATURE_OPTION* pair,
                             DWORD* result) override;
  // Sets the first pair only: the model resolves no conflicts, so it
  // refuses to be asked to with several pairs.
  HRESULT SetOptionsInDevmode(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                              const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                              DWORD* result) override;
  HRESULT GetFeatureAttributeByKey(const DxdNodeRef* key, const char* attribute, DWORD* type, const BYTE** data,
                                   DWORD* size) override;
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override;
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override;
  HRESULT GetOptionAttributeByKey(const DxdNodeRef* key, const char* option, const char* attribute, DWORD* type,
                                  const BYTE** data, DWORD* size) override;
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override;
  HRESULT GetGlobalAttributeObject(const char* attribute, CDDAttribute& object) override;
  HRESULT GetFeatureKeyAttributeObject(const DxdNodeRef* key, const char* attribute, CDDAttribute& object) override;
  HRESULT GetFeatureAttributeObject(const char* feature, const char* attribute, CDDAttribute& object) override;
  HRESULT GetOptionKeyAttributeObject(const DxdNodeRef* key, const char* option, const char* attribute,
                                      CDDAttribute& object) override;
  HRESULT GetOptionAttributeObject(const char* feature, const char* option, const char* attribute,
                                   CDDAttribute& object) override;
  HRESULT SavePreservedValues(HANDLE printer, DWORD kind) override;
  HRESULT LoadPreservedValues(HANDLE printer, DWORD kind) override;
  void AttachPrivateDevmode(BYTE* privatePart) override;
  HRESULT EnumDeviceFonts(DxdValueArray* names, DWORD* count) override;
  HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                 DWORD* size) override;
  HRESULT GetDeviceFontAttributeObject(const char* font, const char* attribute, CDDAttribute& object) override;
  DWORD GetFeatureStateInScope(DWORD scope, const char* feature) override;

  // Attributes of the options of "WaterMarkDefaultList": names, texts,
  // bitmaps and font faces as wide texts, the rest as narrow ones.
  virtual HRESULT GetWatermarkOptionAttribute(const DxdNodeRef* key, const char* option, const char* attribute,
                                              DWORD* type, const BYTE** data, DWORD* size);
  // Keyword texts: narrow ones answered from the description or the cache,
  // wide ones in a new block.
  virtual HRESULT GetNodeText(const char* keyword, const BYTE** data, DWORD* size);
  virtual HRESULT GetNodeTextWide(const DxdNodeRef* node, const char* keyword, ModelBlock* data, DWORD* size);
  virtual HRESULT GetChildNodeText(const DxdNodeRef* node, const char* keyword, const BYTE** data, DWORD* size);
  virtual HRESULT GetOptionNodeTextWide(const DxdNodeRef* key, const char* option, const char* keyword,
                                        ModelBlock* data, DWORD* size);
  virtual HRESULT GetOptionNodeText(const DxdNodeRef* key, const char* option, const char* keyword,
                                    const BYTE** data, DWORD* size);
  virtual HRESULT GetFeatureOptionNodeText(const char* feature, const char* option, const char* keyword,
                                           const BYTE** data, DWORD* size);
  // A byte 1 or 0: only "FALSE" and "False" read as false.
  virtual HRESULT GetBoolAttribute(const DxdNodeRef* node, const char* keyword, DWORD* type, const BYTE** data,
                                   DWORD* size);
  // The text as bytes, without its terminating zero.
  virtual HRESULT GetTextAttribute(const DxdNodeRef* node, const char* keyword, DWORD* type, const BYTE** data,
                                   DWORD* size);
  // Display names never fail: a missing name shows as "unknown" (an option
  // of an "Integer" feature as its own text), which is not cached so that a
  // name that loads later still shows.
  virtual HRESULT GetFeatureDisplayNameWide(const DxdNodeRef* key, DWORD* type, const BYTE** data, DWORD* size);
  virtual HRESULT GetOptionDisplayName(const DxdNodeRef* key, const char* option, DWORD* type, const BYTE** data,
                                       DWORD* size);
  virtual HRESULT GetRegisterDisplayName(const DxdNodeRef* key, const char* option, DWORD* type, const BYTE** data,
                                         DWORD* size);
  virtual HRESULT GetDefaultOption(const DxdNodeRef* key, DWORD* type, const BYTE** data, DWORD* size);
  // Defaults of the page-size feature, in micrometres, whatever the
  // description says.
  virtual HRESULT GetImageableArea(const char* feature, const char* option, DWORD* type, const BYTE** data,
                                   DWORD* size);
  virtual HRESULT GetPaperDimension(const char* feature, const char* option, DWORD* type, const BYTE** data,
                                    DWORD* size);
  virtual HRESULT GetHWMargins(const char* feature, const char* option, DWORD* type, const BYTE** data,
                               DWORD* size);
  virtual HRESULT GetMaxMediaHeight(const char* feature, const char* option, DWORD* type, const BYTE** data,
                                    DWORD* size);
  virtual HRESULT GetMaxMediaWidth(const char* feature, const char* option, DWORD* type, const BYTE** data,
                                   DWORD* size);
  // "modules=name" of a bitmap reference "RESDLL.<option>.<name>".
  virtual HRESULT GetFeatureBitmapReference(const DxdNodeRef* key, const char* attribute, DWORD* type,
                                            const BYTE** data, DWORD* size);
  virtual HRESULT GetOptionBitmapReference(const DxdNodeRef* key, const char* option, const char* attribute,
                                           DWORD* type, const BYTE** data, DWORD* size);
  virtual HRESULT FillAttributeObject(const DxdNodeRef* node, const char* keyword, CDDAttribute& object);
  // The value of the node's first child with the keyword; a value that
  // refers to a string resource gives that string (narrow: resolved once per
  // model, then answered from the cache).
  virtual HRESULT ResolveResourceStringWide(const DxdNodeRef* node, const char* keyword, DWORD* type,
                                            ModelBlock* data, DWORD* size);
  virtual HRESULT ResolveResourceString(const DxdNodeRef* node, const char* keyword, DWORD* type, const BYTE** data,
                                        DWORD* size);
  // "*rcNameID:", else "*Name:", as wide text.
  virtual HRESULT GetNameByNameId(const DxdNodeRef* key, DWORD* type, ModelBlock* data, DWORD* size);
  virtual HRESULT GetOptionNameByNameId(const DxdNodeRef* key, const char* option, DWORD* type, ModelBlock* data,
                                        DWORD* size);
  virtual HRESULT GetRegisterNameId(const DxdNodeRef* key, const char* option, DWORD* type, ModelBlock* data,
                                    DWORD* size);
  virtual HRESULT ReadFeatureBitmapReference(const DxdNodeRef* key, const char* attribute, DWORD* type,
                                             ModelBlock* data, DWORD* size);
  virtual HRESULT ReadOptionBitmapReference(const DxdNodeRef* key, const char* option, const char* attribute,
                                            DWORD* type, ModelBlock* data, DWORD* size);
  // "*" + name + ":"; empty for no name.
  virtual void MakeKeyword(std::string& keyword, const char* name);
  // "*%*a*%*b*%*c*%*", a missing text counting as empty.
  virtual void MakeCacheKey(std::string& key, const char* a, const char* b, const char* c);
  virtual bool GetResourceDllName(const std::string& value, WString& modules, UINT32& id);
  virtual HRESULT GetDeviceFontNodeText(const char* font, const char* keyword, ModelBlock* data, DWORD* size);
  virtual HRESULT GetDeviceFontName(const char* font, DWORD* type, ModelBlock* data, DWORD* size);
  // The text as wide text kept once for the model's life.
  virtual const WCHAR* InternWideText(const char* text);

  HRESULT GetDeviceFontDisplayName(const char* font, DWORD* type, const BYTE** data, DWORD* size);

  CPrinterDriverSettings* GetSettings() const { return m_settings.get(); }

 private:
  // The cached answer under the cache key (a, b, c); on a miss `read`
  // makes it (type, block, size) and, when it succeeds, it is kept. The
  // read's result.
  template <class Read>
  HRESULT CachedAnswer(const char* a, const char* b, const char* c, Read read, DWORD* type, const BYTE** data,
                       DWORD* size);
  HRESULT ReadOption(DEVMODEW* devmode, DWORD devmodeSize, const char* feature, const char** option);
  HRESULT ReadBitmapReference(const char* text, DWORD* type, ModelBlock* data, DWORD* size);
  HRESULT CachedPageSizeDefault(const char* feature, const char* option, const char* attribute, DWORD type,
                                const DWORD* values, DWORD count, DWORD* typeOut, const BYTE** data, DWORD* size);
  bool FindCached(const std::string& key, DWORD* type, const BYTE** data, DWORD* size) const;
  void KeepAndAnswer(const std::string& key, DWORD type, ModelBlock block, DWORD blockSize, DWORD* typeOut,
                     const BYTE** data, DWORD* size);
  const char* FeatureName(const DxdNodeRef* key);
  HRESULT FindFeature(const char* feature, DxdNodeRef* key);
  HRESULT FindOption(const DxdNodeRef* key, const char* option, DxdNodeRef* node);
  bool LoadResourceString(const std::string& value, WString& text);

  CDeviceDescription_PlugIn* m_description;
  std::unique_ptr<CPrinterDriverSettings> m_settings;
  std::unique_ptr<IResourceHandler> m_resources;
  CDataCache m_cache;
  std::set<WString> m_internedTexts;
  // The option texts handed out, kept once each for the model's life.
  std::set<std::string> m_optionTexts;
};

// The container's description model when it holds none (throws
// std::invalid_argument without a description, the container unchanged);
// then, new or old, it is given the private devmode part. The core kind goes
// to the model's value store (kCoreKindNotGiven: the process-wide kind).
HRESULT CreatePlugInModel(CDeviceModelContainer& container, CDeviceDescription_PlugIn* description,
                          BYTE* privatePart, HANDLE printer, DWORD coreKind);

}  // namespace Otpf
