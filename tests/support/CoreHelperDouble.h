/*
 * Answers the helper's calls from maps and lists that the test fills in, and keeps what was asked
 * for the test to check. A scripted call adds its line to calls, then looks up its method name in
 * failures, and only then reads or changes the scripted state, so a call made to fail is still on
 * record. SetOptions writes into the same map that GetOption reads. The pointers handed out lead
 * into the double's own containers, so they hold only while the test leaves those entries alone.
 */
#pragma once
// A scriptable double of the print core's helper, for the answers the
// stand-in core does not give: a call that fails, an unusual attribute, a
// list that changes. One object answers IPrintCoreHelperUni and
// IPrintCoreHelperPS; every call is recorded as "Method feature [option]".

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <objbase.h>
#include <prcomoem.h>
#include <windows.h>

namespace ottest {

// Both bases derive from IPrintCoreHelper, so the object contains that interface twice. One
// override here serves both, but a cast to IPrintCoreHelper or IUnknown has to go through one of
// the two bases, or it is ambiguous.
class CoreHelperDouble : public IPrintCoreHelperUni, public IPrintCoreHelperPS {
 public:
  struct Attribute {
    DWORD type = kADT_ASCII;
    std::vector<BYTE> data;
  };
  // The terminating null is part of the data and of the size reported: Text("A4") holds 3 bytes.
  static Attribute Text(const std::string& text) {
    return {kADT_ASCII, std::vector<BYTE>(text.c_str(), text.c_str() + text.size() + 1)};
  }

  // The script. Features in order with their options; the current options;
  // attributes by (feature, option, attribute) with "" for the parts not
  // named; results that methods give instead of answering.
  std::vector<std::pair<std::string, std::vector<std::string>>> features;
  std::map<std::string, std::string> options;
  std::map<std::tuple<std::string, std::string, std::string>, Attribute> attributes;
  std::map<std::string, HRESULT> failures;  // method name -> result
  // Handed back by a SetOptions call that succeeds; whatever it says, the options are stored.
  DWORD setResult = SETOPTIONS_RESULT_NO_CONFLICT;

  // What was asked: one line per call, and the arguments of the last
  // SetOptions.
  std::vector<std::string> calls;
  // GetOption overwrites the pointer and the size as well. The DEVMODE belongs to the caller, so
  // after the call the pointer is good for comparing, not for reading.
  const DEVMODEW* lastDevmode = nullptr;
  DWORD lastDevmodeSize = 0;
  BOOL lastResolve = FALSE;
  std::vector<std::pair<std::string, std::string>> lastPairs;
  // Starts at 1 for the test's own hold, so balanced use by the code under test brings it back to
  // 1.
  ULONG references = 1;
  // Which helper interfaces the double answers (IUnknown gives the first),
  // and whether it makes MSXML objects as the core does.
  bool unidrv = true;
  bool postScript = true;
  bool makesMsxml = false;

  // The first option becomes the current one: a feature added with {"None", "Vertical"} starts at
  // "None". It is read before optionNames is moved from. A feature without options gets no current
  // option, and GetOption then answers E_INVALIDARG.
  void AddFeature(const std::string& feature, std::vector<std::string> optionNames) {
    if (!optionNames.empty()) options[feature] = optionNames.front();
    features.emplace_back(feature, std::move(optionNames));
  }

  // IUnknown: the double lives on the test's stack; references are counted
  // for the test to check, never freed.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    *object = nullptr;
    // With both kinds switched on, the shared interface ids give the Unidrv side; with unidrv off
    // they fall through to the PostScript side.
    if ((riid == IID_IUnknown || riid == IID_IPrintCoreHelper || riid == IID_IPrintCoreHelperUni) && unidrv)
      *object = static_cast<IPrintCoreHelperUni*>(this);
    else if ((riid == IID_IUnknown || riid == IID_IPrintCoreHelper || riid == IID_IPrintCoreHelperPS) && postScript)
      *object = static_cast<IPrintCoreHelperPS*>(this);
    else
      return E_NOINTERFACE;
    ++references;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }

  HRESULT STDMETHODCALLTYPE GetOption(const DEVMODEW* devmode, DWORD size, PCSTR feature, PCSTR* option) override {
    calls.push_back(std::string("GetOption ") + feature);
    lastDevmode = devmode;
    lastDevmodeSize = size;
    if (HRESULT hr; Failing("GetOption", hr)) return hr;
    // The pointer given out is the map's own string; setting the same feature again may invalidate
    // it.
    const auto it = options.find(feature);
    if (it == options.end()) return E_INVALIDARG;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOptions(PDEVMODEW devmode, DWORD size, BOOL resolve, const PRINT_FEATURE_OPTION* pairs,
                                       DWORD count, PDWORD written, PDWORD result) override {
    calls.push_back("SetOptions " + std::to_string(count));
    lastDevmode = devmode;
    lastDevmodeSize = size;
    lastResolve = resolve;
    lastPairs.clear();
    // The pairs are copied into strings, so the test can read them after the caller's array is
    // gone, even when the call is made to fail.
    for (DWORD i = 0; i < count; ++i) lastPairs.emplace_back(pairs[i].pszFeature, pairs[i].pszOption);
    if (HRESULT hr; Failing("SetOptions", hr)) return hr;
    // Names are not checked against features. When a feature comes twice in one call, the later
    // pair wins.
    for (const auto& [feature, option] : lastPairs) options[feature] = option;
    if (written != nullptr) *written = count;
    if (result != nullptr) *result = setResult;
    return S_OK;
  }
  // The methods that only answer E_NOTIMPL leave no line in calls and do not look at failures.
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(const DEVMODEW*, DWORD, PCSTR, PCSTR**, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(const DEVMODEW*, DWORD, PCSTR, PCSTR, const PRINT_FEATURE_OPTION**,
                                           DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(PCSTR** list, DWORD* count) override {
    calls.push_back("EnumFeatures");
    if (HRESULT hr; Failing("EnumFeatures", hr)) return hr;
    // Rebuilt on each call, so a test may change features between calls; a list from an earlier
    // call is no longer valid then.
    m_featureList.clear();
    for (const auto& feature : features) m_featureList.push_back(feature.first.c_str());
    *list = m_featureList.data();
    *count = static_cast<DWORD>(m_featureList.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumOptions(PCSTR feature, PCSTR** list, DWORD* count) override {
    calls.push_back(std::string("EnumOptions ") + feature);
    if (HRESULT hr; Failing("EnumOptions", hr)) return hr;
    for (const auto& [name, optionNames] : features) {
      if (name != feature) continue;
      // Each feature has its own pointer list, so enumerating one leaves the list given out for
      // another in place.
      std::vector<PCSTR>& pointers = m_optionLists[name];
      pointers.clear();
      for (const std::string& option : optionNames) pointers.push_back(option.c_str());
      *list = pointers.data();
      *count = static_cast<DWORD>(pointers.size());
      return S_OK;
    }
    return E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE GetFontSubstitution(PCWSTR trueType, PCWSTR* deviceFont) override {
    calls.push_back("GetFontSubstitution");
    if (HRESULT hr; Failing("GetFontSubstitution", hr)) return hr;
    // The whole name has to match, case included; a font without an entry gives E_FAIL.
    const auto it = fonts.find(trueType);
    if (it == fonts.end()) return E_FAIL;
    *deviceFont = it->second.c_str();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFontSubstitution(PCWSTR trueType, PCWSTR deviceFont) override {
    calls.push_back("SetFontSubstitution");
    if (HRESULT hr; Failing("SetFontSubstitution", hr)) return hr;
    fonts[trueType] = deviceFont;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateInstanceOfMSXMLObject(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid,
                                                        LPVOID* object) override {
    if (!makesMsxml) return E_NOTIMPL;
    CoInitialize(nullptr);
    const HRESULT hr = CoCreateInstance(clsid, outer, context, riid, object);
    CoUninitialize();
    return hr;
  }
  // The helper as the interface of its first kind.
  IPrintCoreHelper* Helper() {
    // The inner cast picks the base, which makes the outer one unambiguous. No reference is added.
    return unidrv ? static_cast<IPrintCoreHelper*>(static_cast<IPrintCoreHelperUni*>(this))
                  : static_cast<IPrintCoreHelper*>(static_cast<IPrintCoreHelperPS*>(this));
  }
  HRESULT STDMETHODCALLTYPE CreateGDLSnapshot(PDEVMODEW, DWORD, DWORD, IStream**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateDefaultGDLSnapshot(DWORD, IStream**) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PCSTR attribute, PDWORD type, PBYTE* data, PDWORD size) override {
    return Answer("GetGlobalAttribute", "", "", attribute, type, data, size);
  }
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PCSTR feature, PCSTR attribute, PDWORD type, PBYTE* data,
                                                PDWORD size) override {
    return Answer("GetFeatureAttribute", feature, "", attribute, type, data, size);
  }
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(PCSTR feature, PCSTR option, PCSTR attribute, PDWORD type,
                                               PBYTE* data, PDWORD size) override {
    return Answer("GetOptionAttribute", feature, option, attribute, type, data, size);
  }

  // Substitutions by TrueType name: filled by the test or by SetFontSubstitution, read by
  // GetFontSubstitution.
  std::map<WString, WString> fonts;

 private:
  // Any entry ends the method early, even one with a success code; hr is set only when there is an
  // entry.
  bool Failing(const char* method, HRESULT& hr) const {
    const auto it = failures.find(method);
    if (it == failures.end()) return false;
    hr = it->second;
    return true;
  }
  // Shared by the three attribute getters, which pass "" for the parts they lack. The data stays
  // owned by attributes and is not a copy, so the caller must not free it. The type may be left
  // out, but data and size must be given.
  HRESULT Answer(const char* method, const std::string& feature, const std::string& option,
                    const std::string& attribute, PDWORD type, PBYTE* data, PDWORD size) {
    std::string call = std::string(method) + " ";
    // Empty parts are skipped along with their space, so a global attribute is logged as the
    // method and the attribute alone.
    for (const std::string* part : {&feature, &option})
      if (!part->empty()) call += *part + " ";
    calls.push_back(call + attribute);
    if (HRESULT hr; Failing(method, hr)) return hr;
    const auto it = attributes.find({feature, option, attribute});
    if (it == attributes.end()) return E_INVALIDARG;
    if (type != nullptr) *type = it->second.type;
    *data = it->second.data.data();
    *size = static_cast<DWORD>(it->second.data.size());
    return S_OK;
  }

  // Members rather than locals, because the caller reads the arrays after the enumerating call has
  // returned.
  std::vector<PCSTR> m_featureList;
  std::map<std::string, std::vector<PCSTR>> m_optionLists;
};

// A COM pointer that releases at the end of the scope.
template <class T>
struct Ref {
  ~Ref() {
    if (p != nullptr) p->Release();
  }
  // For calls that return an interface through void**. It overwrites p without releasing it, so
  // use it on an empty Ref.
  void** out() { return reinterpret_cast<void**>(&p); }
  T* p = nullptr;
};

}  // namespace ottest
