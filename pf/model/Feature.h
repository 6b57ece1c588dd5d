#pragma once
// A feature: one setting as the framework sees it, with its option list,
// current option and attributes. The manager keeps one per feature name.
//
// Each value operation comes as a public one, which applies the driver's
// customisation (a customised default; an option fixed to it), and a raw
// one that only reaches the models and that derived features replace. The
// option list the user is offered is the raw list cut by the constraint
// macro named "@CM_" + the feature's name, built once.
//
// Attribute answers are (type, data, size) with the print core's
// EATTRIBUTE_DATATYPE codes; data stay owned by the feature or its model.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include <prcomoem.h>
#include <windows.h>
#include "pf/description/DeviceDescription.h"
#include "pf/model/CustomizeInfo.h"

namespace Otpf {

class CDDAttribute;
class CDeviceModel;
class CDeviceModelContainer;
class IDeviceModelMgr;

// The feature's customisation as the description states it, read once.
class CFeatureCustomizeInfo {
 public:
  virtual ~CFeatureCustomizeInfo() = default;

  bool IsFixed() const { return (m_state.GetState() & CCustomizeState::kFixedToDefault) != 0; }
  bool HasCustomizedDefault() const { return (m_state.GetState() & CCustomizeState::kCustomizedDefault) != 0; }

  CCustomizeState m_state;
  std::string m_flag;               // "*CustomizeFlag:" as read
  std::string m_customizedDefault;  // decoded when the feature is encrypted
  DWORD m_type = 0;                 // of the customised default as read
  DWORD m_size = 0;                 // of the text answered, its zero included
};

class CFeature {
 public:
  // The name is borrowed and must outlive the feature, as must the owner and
  // the container. Reads the customisation record.
  CFeature(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name, DWORD modelKind,
           BYTE needOptionUpdate);
  virtual ~CFeature();
  CFeature(const CFeature&) = delete;
  CFeature& operator=(const CFeature&) = delete;

  // The offered options (restricted by the feature's macro at the first
  // call); pointers into the models' storage.
  virtual HRESULT GetOptionList(const char* const** names, DWORD* count);
  // The list variant the selection names (features with several lists,
  // such as the paper sizes, replace it); here the offered list.
  virtual HRESULT GetOptionListBySelection(const char* const** names, DWORD* count, DWORD selection);
  virtual HRESULT GetBinaryValue(BYTE* buffer, DWORD* size);
  virtual HRESULT GetOption(const char** option);
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD devmodeSize, const char** option);
  // The rules look at the first pair only (callers pass one).
  virtual HRESULT SetOptionsInDevmode(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                      const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                      DWORD* result);
  virtual HRESULT SetBinaryValue(const BYTE* data, DWORD size);
  // S_FALSE, nothing written, when the feature is fixed to another option.
  virtual HRESULT SetOption(const char* option, DWORD* result);
  virtual HRESULT GetAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size);
  virtual HRESULT GetAttributeObject(const char* attribute, CDDAttribute& object);
  virtual HRESULT GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const BYTE** data,
                                     DWORD* size);
  virtual HRESULT GetOptionAttributeObject(const char* option, const char* attribute, CDDAttribute& object);
  // 1 document property, 2 printer property; 0 here.
  virtual DWORD GetFeatureType();
  // 2 integer, 6 pick one, 7 text, 8 action only; 11 (unknown) here.
  virtual DWORD GetInputType();
  virtual const char* GetName();

  virtual HRESULT GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size);
  virtual HRESULT GetBinaryValueRaw(BYTE* buffer, DWORD* size);
  virtual HRESULT GetOptionRaw(const char** option);
  virtual HRESULT GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option);
  virtual HRESULT SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                         const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                         DWORD* result);
  virtual HRESULT SetBinaryValueRaw(const BYTE* data, DWORD size);
  virtual HRESULT SetOptionRaw(const char* option, DWORD* result);
  virtual HRESULT GetNeedOptionUpdate(DWORD* type, const BYTE** data, DWORD* size);
  virtual HRESULT GetAttributeValue(const char* attribute, const BYTE** data);
  virtual HRESULT EnumOptionsRaw(DxdValueArray* names, DWORD* count);
  // Keeps only the entries that the macro "@CM_" + `name` lists (all are
  // dropped when it lists none); a macro that does not resolve leaves the
  // list. 0.
  virtual HRESULT RestrictOptionsByMacro(const char* name, std::list<std::string>& options);
  // `options` becomes the array cut by the feature's own macro. 0.
  virtual HRESULT CopyOptionsRestrictedByMacro(DxdValueArray names, DWORD count, std::vector<const char*>& options);
  // Whether the public devmode's "DMFields" of the devmode has a bit of
  // the mask.
  virtual bool HasDevmodeFields(const DEVMODEW* devmode, DWORD devmodeSize, DWORD mask);

  const CFeatureCustomizeInfo& GetCustomizeInfo() const;

 protected:
  CDeviceModel* Model(DWORD kind) const;
  IDeviceModelMgr* Owner() const { return m_owner; }
  CDeviceModelContainer* Container() const { return m_container; }
  HRESULT FixedOptionRead(HRESULT hr, const char** option) const;
  // Whether the rule of a fixed feature refuses the option.
  bool RefusesOption(const char* option) const;
  // Runs `call` on the models of kinds 0, 1, 2 until one answers S_OK; the
  // last answer, E_FAIL without any model.
  template <class Call>
  HRESULT FirstModelThatAnswers(Call call) const;

 private:
  void LoadCustomizeInfo();
  // The options of the macro "@CM_" + name; false when it does not resolve.
  bool EvaluateRestriction(const char* name, std::list<std::string>& allowed);
  HRESULT AnswerText(const char* text, size_t length, DWORD* type, const BYTE** data, DWORD* size);

  CDeviceModelContainer* m_container;
  const char* m_name;
  IDeviceModelMgr* m_owner;
  DWORD m_modelKind;
  BYTE m_needOptionUpdate;
  // The flag read was "None", the answer of nearly every feature: the
  // record is then a shared one.
  bool m_flagNone = false;
  std::vector<const char*> m_options;
  // Only features that the description customises have a record of their
  // own; a manager holds hundreds of features and few are customised.
  std::unique_ptr<CFeatureCustomizeInfo> m_customize;
};

}  // namespace Otpf
