#pragma once
// The what-if view of the constraint engine: every read of a setting goes
// through it, and a hypothetical option laid over a feature (the overlay)
// is seen before the device model's own. Nothing is written to the device
// model through the view.

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

namespace Otpf {

class CMacroSwitchMap;
class IDeviceModelMgr;

class CCstDMM {
 public:
  using Overlay = std::map<std::string, std::string>;

  explicit CCstDMM(IDeviceModelMgr* manager) : m_manager(manager) {}
  virtual ~CCstDMM();
  CCstDMM(const CCstDMM&) = delete;
  CCstDMM& operator=(const CCstDMM&) = delete;

  // True for "PageOrder" and for every feature of the manager's list.
  virtual bool HasFeature(const std::string& feature);
  virtual HRESULT GetFeatureNameList(std::list<std::string>& names);
  virtual HRESULT GetOptionNameVector(const std::string& feature, std::vector<std::string>& names, DWORD selection);
  virtual HRESULT GetOptionNameList(const std::string& feature, std::list<std::string>& names, DWORD selection);
  virtual HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& text);
  virtual HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                            std::vector<std::string>& values);
  virtual HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                           const std::string& attribute, std::vector<std::string>& values);
  // The hypothetical option when the overlay holds one, else the manager's.
  virtual HRESULT GetCurrentOptionW(const std::string& feature, WString& option);
  virtual HRESULT GetCurrentOption(const std::string& feature, std::string& option);
  // The manager's option, the overlay ignored.
  virtual HRESULT GetActualOption(const std::string& feature, std::string& option);
  // Keywords are UTF-8: the wide option is converted to UTF-8, so that a
  // non-ASCII keyword matches what the description holds. E_FAIL (and the
  // overlay unchanged) when the conversion fails.
  virtual HRESULT SetOverlayOptionW(const std::string& feature, const WString& option);
  virtual HRESULT SetOverlayOptionInt(const std::string& feature, INT32 value);
  virtual HRESULT SetOverlayOption(const std::string& feature, const std::string& option);
  virtual void RemoveOverlayOption(const std::string& feature);
  virtual void ClearOverlay() { m_overlay.clear(); }
  virtual const Overlay& GetOverlay() const { return m_overlay; }
  virtual IDeviceModelMgr* GetDeviceModelMgr() const { return m_manager; }
  // Takes another manager; the overlay is cleared.
  virtual void RebindDeviceModel(IDeviceModelMgr* manager);
  virtual void SetSwitchMap(CMacroSwitchMap* map) { m_switchMap = map; }
  virtual CMacroSwitchMap* GetSwitchMap() const { return m_switchMap; }

  // The macros being evaluated through this view: a macro that reaches
  // itself again does not resolve instead of recursing without end.
  bool EnterMacro(const std::string& name) { return m_activeMacros.insert(name).second; }
  void LeaveMacro(const std::string& name) { m_activeMacros.erase(name); }

 private:
  IDeviceModelMgr* m_manager;
  Overlay m_overlay;
  CMacroSwitchMap* m_switchMap = nullptr;
  std::set<std::string> m_activeMacros;
};

}  // namespace Otpf
