/*
 * Routes option reads and writes to one of two places: a feature held in the map, or the core
 * model fetched from the container. Find is asked first, and Core only when it gives null, so an
 * error from a found feature is returned and never retried on the core. The test fills the public
 * fields before the calls that depend on them.
 */
#pragma once
// The owner of features built over real models in a test: it resolves names
// as the device model manager does (its features, else the PostScript core's
// model) and answers the customise state, the description and the public
// devmode it is given.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pf/model/DeviceModel.h"
#include "pf/model/DeviceModelContainer.h"
#include "pf/model/Feature.h"
#include "pf/model/Form.h"
#include "tests/support/ModelDoubles.h"

namespace ottest {

class FeatureOwner : public NullDeviceModelMgr {
 public:
  explicit FeatureOwner(Otpf::CDeviceModelContainer* container) : m_container(container) {}

  // A derived owner may make features on first use.
  virtual Otpf::CFeature* Find(const char* name) {
    // A null name is looked up as the empty string, because a std::string key cannot be built from
    // a null pointer.
    const auto it = features.find(name != nullptr ? name : "");
    return it != features.end() ? it->second.get() : nullptr;
  }
  Otpf::CDeviceModel* Core() {
    return m_container->IsUniCore() ? nullptr : m_container->GetModel(Otpf::kModelKindCore);
  }

  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    // Logged before the lookup, so names that fail to resolve are recorded too, repeats included.
    asked.push_back(feature);
    const char* text = nullptr;
    HRESULT hr = E_FAIL;
    if (Otpf::CFeature* found = Find(feature.c_str())) hr = found->GetOption(&text);
    else if (Otpf::CDeviceModel* core = Core()) hr = core->GetOption(feature.c_str(), &text);
    // Success codes other than S_OK, such as S_FALSE, also end here as E_FAIL with the option
    // emptied.
    if (hr != S_OK || text == nullptr) {
      option.clear();
      return E_FAIL;
    }
    option = text;
    return S_OK;
  }
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                               const char** option) override {
    if (Otpf::CFeature* found = Find(feature)) return found->GetOptionFromDevmode(devmode, size, option);
    Otpf::CDeviceModel* core = Core();
    return core != nullptr ? core->GetOptionFromDevmode(devmode, size, feature, option) : E_FAIL;
  }
  HRESULT SetOption(const char* feature, const char* option, DWORD* result) override {
    if (Otpf::CFeature* found = Find(feature)) return found->SetOption(option, result);
    const PRINT_FEATURE_OPTION pair{feature, option};
    Otpf::CDeviceModel* core = Core();
    return core != nullptr ? core->SetOption(&pair, result) : E_FAIL;
  }
  HRESULT SetOptionsInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                              DWORD count, DWORD* written, DWORD* result) override {
    if (pairs == nullptr || count == 0) return E_FAIL;
    // Callers may pass null for either count; the scratch values keep the pointers handed on
    // valid.
    DWORD scratchWritten = 0;
    DWORD scratchResult = 0;
    if (written == nullptr) written = &scratchWritten;
    if (result == nullptr) result = &scratchResult;
    // The first pair alone picks the target for the whole batch: with three pairs, the second and
    // third go wherever the first one's feature resolves.
    if (Otpf::CFeature* found = Find(pairs[0].pszFeature))
      return found->SetOptionsInDevmode(devmode, size, resolveConflicts, pairs, count, written, result);
    Otpf::CDeviceModel* core = Core();
    return core != nullptr ? core->SetOptionsInDevmode(devmode, size, resolveConflicts, pairs, count, written, result)
                           : E_FAIL;
  }
  Otpf::CDeviceDescription_PlugIn* GetDescriptionAccess() override { return description; }
  bool GetCustomizeState() override { return customized; }
  DEVMODEW* GetPublicDevmode() override { return publicDevmode; }
  // A forms front of its own, as a manager has.
  Otpf::CForm* GetForms() override { return m_forms.Get(this); }

  // A key holding a null pointer counts as not found, so the name falls through to the core.
  std::map<std::string, std::unique_ptr<Otpf::CFeature>> features;
  Otpf::CDeviceDescription_PlugIn* description = nullptr;
  DEVMODEW* publicDevmode = nullptr;
  bool customized = false;
  std::vector<std::string> asked;

 protected:
  // Borrowed, not owned: it must outlive this object, and Core dereferences it unchecked.
  Otpf::CDeviceModelContainer* m_container;

 private:
  Otpf::CManagerForms m_forms;
};

}  // namespace ottest
