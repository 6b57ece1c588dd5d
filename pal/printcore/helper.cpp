// The core helpers: one object per binding of a printer and a devmode,
// answering IPrintCoreHelperUni or IPrintCoreHelperPS and IPrintCoreUI2 over
// the same state. Lists, texts and attribute data it hands out stay owned by
// it and valid while it lives.

#include <atomic>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <string_view>

#include <debugapi.h>
#include <objbase.h>

#include "pal/msxml6/msxml6.h"
#include "pal/base/utf.h"
#include "pal/printcore/core_internal.h"

namespace pal::printcore {
namespace {

// A multi-string: zero-terminated texts ended by an empty one, read inside
// `size` bytes only.
bool SplitMultiString(PCSTR buffer, DWORD size, std::vector<std::string>& out) {
  if (buffer == nullptr) return false;
  size_t at = 0;
  while (at < size) {
    size_t end = at;
    while (end < size && buffer[end] != '\0') ++end;
    // Texts already split stay in out when false is returned, so callers have to drop the result
    // on failure.
    if (end == size) return false;  // not terminated inside the buffer
    if (end == at) return true;
    out.emplace_back(buffer + at, end - at);
    at = end + 1;
  }
  // Reached when the texts end exactly at size without the closing empty one: "A\0B\0" with size 4
  // fails here, with a further zero and size 5 it succeeds.
  return false;
}

// Joins the texts with their terminators and adds the closing zero: "Duplex" and "NONE" need 7 + 5
// + 1 = 13 bytes, an empty list needs 1. The needed size is stored before the buffer is checked,
// so a caller can ask with a null buffer, get E_OUTOFMEMORY and come back with enough room.
// Nothing is copied in part.
HRESULT CopyMultiString(const std::vector<std::string>& texts, PSTR buffer, DWORD size, PDWORD needed) {
  std::string joined;
  for (const std::string& text : texts) {
    joined += text;
    joined += '\0';
  }
  joined += '\0';
  if (needed != nullptr) *needed = static_cast<DWORD>(joined.size());
  if (buffer == nullptr || size < joined.size()) return E_OUTOFMEMORY;
  std::memcpy(buffer, joined.data(), joined.size());
  return S_OK;
}

// The user-interface helper's attribute reads share their names with the
// PostScript helper's, which CPsCoreHelper implements; clang reads the
// former as hiding the latter here.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
// Shared body of both helpers. Settings are not cached: a call reads a CoreState from the devmode
// passed in, or from Current() when that is null, and SetOptions writes it back. The containers at
// the end exist to keep handed-out pointers valid, so entries are added to them but not removed.
template <class Helper>
class CCoreHelperT : public Helper, public IPrintCoreUI2, public IOtCoreHelperState {
 public:
  CCoreHelperT(std::shared_ptr<CPrintCore> core, std::vector<BYTE> devmode)
      : m_core(std::move(core)), m_devmode(std::move(devmode)) {}
  virtual ~CCoreHelperT() = default;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // The object has several COM bases at different addresses, so each IID needs the cast to its
    // own base. IUnknown goes through Helper every time, because COM compares IUnknown pointers to
    // tell whether two interfaces belong to one object.
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (riid == IID_IUnknown || riid == IID_IPrintCoreHelper || riid == OwnIid())
      *object = static_cast<Helper*>(this);
    else if (riid == IID_IPrintOemDriverUI || riid == IID_IPrintCoreUI2)
      *object = static_cast<IPrintCoreUI2*>(this);
    else if (riid == IID_IOtCoreHelperState)
      *object = static_cast<IOtCoreHelperState*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the members are gone once delete has run.
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }

  // IPrintCoreHelper
  HRESULT STDMETHODCALLTYPE GetOption(const DEVMODEW* pDevmode, DWORD cbSize, PCSTR pszFeatureRequested,
                                      PCSTR* ppszOption) override {
    if (pszFeatureRequested == nullptr || ppszOption == nullptr) return E_INVALIDARG;
    const long feature = FindFeature(pszFeatureRequested);
    if (feature < 0) return E_INVALIDARG;
    CoreState state;
    // The result is ignored on purpose of the contract: a devmode that cannot be read answers the
    // defaults here, while SetOptions refuses it.
    ReadState(pDevmode, cbSize, state);
    const size_t f = static_cast<size_t>(feature);
    if (Features()[f].value == FeatureValue::Option) {
      *ppszOption = Features()[f].options[state.selection[f]].keyword.c_str();
    } else {
      // An option keyword lives in the core's description, but a value text is built per call and
      // needs a home. A deque keeps references to its elements valid on push_back, so earlier
      // answers survive a changed value. Only the newest text is compared: the values 5, 7, 5
      // leave three entries.
      std::deque<std::string>& texts = m_valueTexts[Features()[f].keyword];
      const std::string text = m_core->OptionText(state, f);
      if (texts.empty() || texts.back() != text) texts.push_back(text);
      *ppszOption = texts.back().c_str();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOptions(PDEVMODEW pDevmode, DWORD cbSize, BOOL bResolveConflicts,
                                       const PRINT_FEATURE_OPTION* pFOPairs, DWORD cPairs, PDWORD pcPairsWritten,
                                       PDWORD pdwResult) override {
    if (pFOPairs == nullptr || cPairs == 0) return E_INVALIDARG;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (DWORD i = 0; i < cPairs; ++i) {
      if (pFOPairs[i].pszFeature == nullptr || pFOPairs[i].pszOption == nullptr) return E_INVALIDARG;
      pairs.emplace_back(pFOPairs[i].pszFeature, pFOPairs[i].pszOption);
    }
    DEVMODEW* target = pDevmode;
    size_t size = cbSize;
    // Current replaces the caller's size too, since cbSize says nothing about the helper's own
    // devmode.
    if (target == nullptr) target = Current(size);
    CoreState state;
    if (!ReadState(target, size, state)) return E_INVALIDARG;  // nowhere to keep the options
    DWORD result = SETOPTIONS_RESULT_NO_CONFLICT;
    // Kept to find the features that the core changes as a consequence of the requested ones.
    const std::vector<size_t> before = state.selection;
    const HRESULT hr = m_core->SetOptions(state, bResolveConflicts != FALSE, pairs, &result);
    // Returning before WriteState leaves the devmode as it was when the core refuses the pairs.
    if (FAILED(hr)) return hr;
    m_core->WriteState(target, size, state);
    // What the core sets, asked or as a consequence, shows in the public
    // fields as well; a value the caller put there itself (a form the core
    // has no option for) stays while the core's feature is not touched.
    std::vector<bool> touched(state.selection.size(), false);
    // A comparison alone would miss a requested option that was already selected: before and after
    // are equal, yet its public field may hold something else. The loop over the pairs marks those
    // features as well.
    for (size_t f = 0; f < touched.size(); ++f) touched[f] = state.selection[f] != before[f];
    for (const auto& [feature, option] : pairs)
      if (const long f = m_core->Description()->FindFeature(feature); f >= 0) touched[static_cast<size_t>(f)] = true;
    for (size_t f = 0; f < touched.size(); ++f)
      if (touched[f]) m_core->WritePublicField(target, size, state, f);
    // There is no partial success to report: once the core has accepted the call, the full number
    // of pairs is given.
    if (pcPairsWritten != nullptr) *pcPairsWritten = cPairs;
    if (pdwResult != nullptr) *pdwResult = result;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(const DEVMODEW*, DWORD, PCSTR, PCSTR**, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(const DEVMODEW*, DWORD, PCSTR, PCSTR, const PRINT_FEATURE_OPTION**,
                                           DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(PCSTR** pFeatureList, DWORD* pdwNumFeatures) override {
    if (pFeatureList == nullptr || pdwNumFeatures == nullptr) return E_INVALIDARG;
    // A plug-in lists the core's features when it builds its device model:
    // tests count these lines to tell a model built from a cached answer.
    OutputDebugStringA("print core: the core's features listed\n");
    // Filled on the first call only. The caller gets the vector's own array, so a later push_back
    // could move it; this holds as long as the core's feature count stays the same.
    if (m_featureList.size() != Features().size())
      for (const CoreFeature& feature : Features()) m_featureList.push_back(feature.keyword.c_str());
    *pFeatureList = m_featureList.data();
    *pdwNumFeatures = static_cast<DWORD>(m_featureList.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumOptions(PCSTR pszFeatureKeyword, PCSTR** pOptionList, DWORD* pdwNumOptions) override {
    if (pszFeatureKeyword == nullptr || pOptionList == nullptr || pdwNumOptions == nullptr) return E_INVALIDARG;
    const long feature = FindFeature(pszFeatureKeyword);
    if (feature < 0) return E_INVALIDARG;
    const CoreFeature& entry = Features()[static_cast<size_t>(feature)];
    // Told apart from an unknown feature, which gives E_INVALIDARG above.
    if (entry.value != FeatureValue::Option) return E_NOTIMPL;  // a value, not a list
    // Built on the first request for a feature. A map does not move its values when other keys are
    // inserted, so arrays given out for other features stay valid.
    std::vector<PCSTR>& list = m_optionLists[entry.keyword];
    if (list.empty())
      for (const CoreOption& option : entry.options) list.push_back(option.keyword.c_str());
    *pOptionList = list.data();
    *pdwNumOptions = static_cast<DWORD>(list.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFontSubstitution(PCWSTR pszTrueTypeFontName, PCWSTR* ppszDevFontName) override {
    if (pszTrueTypeFontName == nullptr || ppszDevFontName == nullptr) return E_INVALIDARG;
    const auto& fonts = m_core->FontSubstitutions();
    const auto it = fonts.find(pszTrueTypeFontName);
    if (it == fonts.end()) {
      *ppszDevFontName = nullptr;
      return E_FAIL;
    }
    // The caller gets a copy owned by the helper, so the pointer outlives a later
    // SetFontSubstitution that replaces or erases the entry. A list does not move its elements as
    // it grows.
    m_fontTexts.push_back(it->second);
    *ppszDevFontName = m_fontTexts.back().c_str();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFontSubstitution(PCWSTR pszTrueTypeFontName, PCWSTR pszDevFontName) override {
    if (pszTrueTypeFontName == nullptr) return E_INVALIDARG;
    // A null or empty device font removes the substitution; erasing a name that has none still
    // succeeds.
    if (pszDevFontName == nullptr || *pszDevFontName == 0)
      m_core->FontSubstitutions().erase(pszTrueTypeFontName);
    else
      m_core->FontSubstitutions()[pszTrueTypeFontName] = pszDevFontName;
    return S_OK;
  }
  // The core makes MSXML's objects for its plug-in, whether or not the
  // plug-in's thread initialised COM.
  HRESULT STDMETHODCALLTYPE CreateInstanceOfMSXMLObject(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext,
                                                        REFIID riid, LPVOID* ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
    // Only the in-process bit counts, other bits beside it are accepted: CLSCTX_ALL passes,
    // CLSCTX_LOCAL_SERVER alone does not.
    if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
    return pal::msxml6::CreateObject(rclsid, riid, ppv);
  }

  // IPrintOemDriverUI
  HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID, PCSTR, PVOID, DWORD, PDWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DrvUpgradeRegistrySetting(HANDLE, PCSTR, PCSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DrvUpdateUISetting(PVOID, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }

  // IPrintCoreUI2: on the helper's own devmode.
  HRESULT STDMETHODCALLTYPE GetOptions(POEMUIOBJ, DWORD dwFlags, PCSTR pmszFeaturesRequested, DWORD cbIn,
                                       PSTR pmszFeatureOptionBuf, DWORD cbSize, PDWORD pcbNeeded) override {
    // pcbNeeded is mandatory while the output buffer may be null, which is how the size is asked
    // for.
    if (dwFlags != 0 || pcbNeeded == nullptr) return E_INVALIDARG;
    std::vector<std::string> requested;
    if (pmszFeaturesRequested != nullptr && !SplitMultiString(pmszFeaturesRequested, cbIn, requested))
      return E_INVALIDARG;
    // Without a request list all features are answered, in the order of the description.
    if (pmszFeaturesRequested == nullptr)
      for (const CoreFeature& feature : Features()) requested.push_back(feature.keyword);
    CoreState state;
    ReadState(nullptr, 0, state);
    // Name and value alternate, the same layout the multi-string SetOptions takes. If none of the
    // requested names is known, the answer is the closing zero alone and the needed size is 1.
    std::vector<std::string> out;
    for (const std::string& name : requested) {
      const long feature = FindFeature(name.c_str());
      if (feature < 0) continue;  // unknown features are left out
      out.push_back(name);
      out.push_back(m_core->OptionText(state, static_cast<size_t>(feature)));
    }
    return CopyMultiString(out, pmszFeatureOptionBuf, cbSize, pcbNeeded);
  }
  HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ, DWORD dwFlags, PCSTR pmszFeatureOptionBuf, DWORD cbIn,
                                       PDWORD pdwResult) override {
    // The flags are compared as whole values, not as bits, so a combination of both or an extra
    // bit is refused.
    const bool resolve = dwFlags == SETOPTIONS_FLAG_RESOLVE_CONFLICT;
    if (!resolve && dwFlags != SETOPTIONS_FLAG_KEEP_CONFLICT) return E_INVALIDARG;
    std::vector<std::string> texts;
    // The texts must form whole pairs. "PaperSize\0A5\0Duplex\0NONE\0\0" splits into four texts
    // and so two pairs; a feature without its option gives an odd count and changes nothing.
    if (!SplitMultiString(pmszFeatureOptionBuf, cbIn, texts) || texts.empty() || texts.size() % 2 != 0)
      return E_INVALIDARG;
    // The pairs point into texts, which must stay unchanged until the call below returns.
    std::vector<PRINT_FEATURE_OPTION> pairs;
    for (size_t i = 0; i < texts.size(); i += 2) pairs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    DWORD written = 0;
    // The null devmode sends the change to the current one, through the same conflict handling and
    // public field update as the other overload.
    return SetOptions(nullptr, 0, resolve ? TRUE : FALSE, pairs.data(), static_cast<DWORD>(pairs.size()), &written,
                      pdwResult);
  }
  HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(POEMUIOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE WhyConstrained(POEMUIOBJ, DWORD, PCSTR, PCSTR, PSTR, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(POEMUIOBJ, DWORD, PCSTR, PDWORD, PBYTE, DWORD, PDWORD) override {
    return E_NOTIMPL;
  }
  // "FeatureType" of a core feature: "PRINTER_PROPERTY" for an installable
  // option, else "DOC_PROPERTY"; the caller's buffer takes the text with
  // its terminator.
  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(POEMUIOBJ, DWORD dwFlags, PCSTR pszFeatureKeyword,
                                                PCSTR pszAttribute, PDWORD pdwDataType, PBYTE pbData, DWORD cbSize,
                                                PDWORD pcbNeeded) override {
    if (dwFlags != 0 || pszFeatureKeyword == nullptr || pszAttribute == nullptr || pdwDataType == nullptr ||
        pcbNeeded == nullptr)
      return E_INVALIDARG;
    const long index = FindFeature(pszFeatureKeyword);
    // No other attribute is answered by this overload, so a wrong feature and a wrong attribute
    // look the same to the caller.
    if (index < 0 || std::string_view(pszAttribute) != "FeatureType") return E_INVALIDARG;
    const bool installable = Features()[static_cast<size_t>(index)].groupName == "InstallableOptions";
    const std::string_view text = installable ? "PRINTER_PROPERTY" : "DOC_PROPERTY";
    *pdwDataType = kADT_ASCII;
    *pcbNeeded = static_cast<DWORD>(text.size() + 1);
    // Type and needed size are already stored at this point, so a first call with a null buffer
    // learns them: 13 bytes for "DOC_PROPERTY", 17 for "PRINTER_PROPERTY".
    if (pbData == nullptr || cbSize < *pcbNeeded) return E_OUTOFMEMORY;
    std::memcpy(pbData, text.data(), text.size());
    // The view's length leaves out the terminator, so it is written separately into the extra byte
    // counted above.
    pbData[text.size()] = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetOptionAttribute(POEMUIOBJ, DWORD, PCSTR, PCSTR, PCSTR, PDWORD, PBYTE, DWORD,
                                               PDWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE EnumFeatures(POEMUIOBJ, DWORD, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumOptions(POEMUIOBJ, DWORD, PCSTR, PSTR, DWORD, PDWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QuerySimulationSupport(HANDLE, DWORD, PBYTE, DWORD, PDWORD) override { return E_NOTIMPL; }

  // IOtCoreHelperState
  const DEVMODEW* CurrentDevmode(DWORD* size) override {
    size_t bytes = 0;
    // The pointer is used after the lock is released, so it is good only while the followed
    // devmode, or the helper itself, exists.
    const DEVMODEW* current = Current(bytes);
    if (size != nullptr) *size = static_cast<DWORD>(bytes);
    return current;
  }
  // Makes the helper work on a devmode that belongs to the caller; null returns it to its own
  // copy. The buffer is borrowed, so the caller has to call this with null, or with another
  // buffer, before freeing it. Settings made meanwhile land in the followed buffer and are not
  // carried over to m_devmode.
  void FollowDevmode(DEVMODEW* devmode, size_t size) override {
    std::lock_guard guard(m_followLock);
    m_followed = devmode;
    m_followedSize = devmode != nullptr ? size : 0;
  }
  std::string LoadError() override { return m_core->LoadError(); }
  std::string DevmodeError() override { return m_devmodeError; }

 protected:
  // Chosen at compile time from the template argument, so QueryInterface offers the PostScript or
  // the Uni interface, not both.
  static const IID& OwnIid() {
    return std::is_same_v<Helper, IPrintCoreHelperPS> ? IID_IPrintCoreHelperPS : IID_IPrintCoreHelperUni;
  }
  const std::vector<CoreFeature>& Features() const { return m_core->Features(); }
  // Gives -1 for an unknown name and also when the core has no description. Callers have to test
  // the sign before casting to size_t, where -1 would turn into a huge index.
  long FindFeature(PCSTR name) const {
    return m_core->Description() != nullptr ? m_core->Description()->FindFeature(name) : -1;
  }
  // The settings of the devmode given, else of the helper's own; a devmode
  // whose core part cannot be used answers the defaults.
  bool ReadState(const DEVMODEW* devmode, size_t size, CoreState& state) {
    // Replaces size together with the pointer, which is why callers may pass nullptr and 0.
    if (devmode == nullptr) devmode = Current(size);
    // The reason for a failure goes to m_devmodeError, where DevmodeError() picks it up.
    const bool read = m_core->ReadState(devmode, size, state, &m_devmodeError);
    if (!read) OutputDebugStringA(("print core: defaults answered: " + m_devmodeError + "\n").c_str());
    return read;
  }
  // Keeps attribute data for the helper's life; the same data asked again
  // share one block.
  PBYTE Keep(const std::string& key, const void* data, size_t size) {
    // Blocks are kept per key and only the newest is compared. When a custom page size changes
    // between two calls, the second gets a new block and the first caller's pointer still shows
    // the old bytes.
    std::deque<std::vector<BYTE>>& blocks = m_attributeData[key];
    const auto* bytes = static_cast<const BYTE*>(data);
    if (blocks.empty() || blocks.back() != std::vector<BYTE>(bytes, bytes + size))
      blocks.emplace_back(bytes, bytes + size);
    return blocks.back().data();
  }

  // The devmode "the current setting" is read from and written to.
  DEVMODEW* Current(size_t& size) {
    // Pointer and size are taken under one lock so that they belong to the same devmode. The lock
    // does not cover the reads and writes made through the pointer afterwards.
    std::lock_guard guard(m_followLock);
    if (m_followed != nullptr) {
      size = m_followedSize;
      return m_followed;
    }
    size = m_devmode.size();
    return reinterpret_cast<DEVMODEW*>(m_devmode.data());
  }

  // Shared ownership keeps the core's keyword texts alive, which GetOption, EnumFeatures and
  // EnumOptions hand out without copying.
  std::shared_ptr<CPrintCore> m_core;
  // The helper's own copy, used while nothing is followed. Its length is fixed at construction, so
  // pointers into it stay valid.
  std::vector<BYTE> m_devmode;
  std::string m_devmodeError;
  std::mutex m_followLock;
  // Not owned. Read and written together with m_followedSize, under m_followLock.
  DEVMODEW* m_followed = nullptr;
  size_t m_followedSize = 0;

 private:
  // Starts at one for the creator, who has to release that reference.
  std::atomic<ULONG> m_references{1};
  // Pointers to keywords held by the core, not copies.
  std::vector<PCSTR> m_featureList;
  std::map<std::string, std::vector<PCSTR>> m_optionLists;
  std::map<std::string, std::deque<std::string>> m_valueTexts;
  std::map<std::string, std::deque<std::vector<BYTE>>> m_attributeData;
  std::list<WString> m_fontTexts;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The Uni variant adds only the two snapshot calls, which are not implemented but still clear the
// stream pointer so that a caller does not use an old value.
class CUniCoreHelper final : public CCoreHelperT<IPrintCoreHelperUni> {
 public:
  using CCoreHelperT::CCoreHelperT;
  HRESULT STDMETHODCALLTYPE CreateGDLSnapshot(PDEVMODEW, DWORD, DWORD, IStream** ppSnapshotStream) override {
    if (ppSnapshotStream != nullptr) *ppSnapshotStream = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateDefaultGDLSnapshot(DWORD, IStream** ppSnapshotStream) override {
    if (ppSnapshotStream != nullptr) *ppSnapshotStream = nullptr;
    return E_NOTIMPL;
  }
};

// Adds attribute reads that return a pointer to helper-owned data instead of filling a caller's
// buffer. Declaring them here would hide the base's overloads of the same names, so the using
// lines bring those back.
class CPsCoreHelper final : public CCoreHelperT<IPrintCoreHelperPS> {
 public:
  using CCoreHelperT::CCoreHelperT;
  using CCoreHelperT::GetFeatureAttribute;
  using CCoreHelperT::GetGlobalAttribute;
  using CCoreHelperT::GetOptionAttribute;

  HRESULT STDMETHODCALLTYPE GetGlobalAttribute(PCSTR pszAttribute, PDWORD pdwDataType, PBYTE* ppbData,
                                               PDWORD pcbSize) override {
    if (pszAttribute == nullptr || ppbData == nullptr || pcbSize == nullptr) return E_INVALIDARG;
    const CCoreDescription* description = m_core->Description();
    // Tested directly, as no feature lookup comes first to catch a core without a description.
    if (description == nullptr) return E_FAIL;
    const std::string attribute = pszAttribute;
    if (attribute == "LanguageLevel") return Answer("global/" + attribute, kADT_DWORD, &description->languageLevel, 4, pdwDataType, ppbData, pcbSize);
    // Without a custom page size in the description the margins count as an unknown attribute.
    if (attribute == "HWMargins" && description->hasCustomSize)
      return Answer("global/" + attribute, kADT_RECT, &description->hwMargins, 16, pdwDataType, ppbData, pcbSize);
    return E_INVALIDARG;
  }

  HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PCSTR pszFeatureKeyword, PCSTR pszAttribute, PDWORD pdwDataType,
                                                PBYTE* ppbData, PDWORD pcbSize) override {
    if (pszFeatureKeyword == nullptr || pszAttribute == nullptr || ppbData == nullptr || pcbSize == nullptr)
      return E_INVALIDARG;
    const long index = FindFeature(pszFeatureKeyword);
    if (index < 0) return E_INVALIDARG;
    const CoreFeature& feature = Features()[static_cast<size_t>(index)];
    const std::string attribute = pszAttribute;
    const std::string key = feature.keyword + "/" + attribute;
    if (attribute == "DisplayName") return Wide(key, feature.displayName, pdwDataType, ppbData, pcbSize);
    // A value feature has no option list to index, so the attribute is refused for it. The index
    // itself has to lie inside the options.
    if (attribute == "DefaultOption" && feature.value == FeatureValue::Option)
      return Narrow(key, feature.options[feature.defaultOption].keyword, pdwDataType, ppbData, pcbSize);
    if (attribute == "OpenGroupType" && !feature.groupName.empty())
      return Narrow(key, feature.groupName, pdwDataType, ppbData, pcbSize);
    return E_INVALIDARG;
  }

  HRESULT STDMETHODCALLTYPE GetOptionAttribute(PCSTR pszFeatureKeyword, PCSTR pszOptionKeyword, PCSTR pszAttribute,
                                               PDWORD pdwDataType, PBYTE* ppbData, PDWORD pcbSize) override {
    if (pszFeatureKeyword == nullptr || pszOptionKeyword == nullptr || pszAttribute == nullptr ||
        ppbData == nullptr || pcbSize == nullptr)
      return E_INVALIDARG;
    const long feature = FindFeature(pszFeatureKeyword);
    if (feature < 0) return E_INVALIDARG;
    // The description is used without a test because FindFeature gives a non-negative index only
    // when there is one.
    const long index = m_core->Description()->FindOption(static_cast<size_t>(feature), pszOptionKeyword);
    if (index < 0) return E_INVALIDARG;
    const CCoreDescription& description = *m_core->Description();
    // A copy, since the custom page branch passes it to CustomPageGeometry and the size and area
    // are then taken from it; the core's shared description must not change with one helper's
    // settings.
    CoreOption option = Features()[static_cast<size_t>(feature)].options[static_cast<size_t>(index)];
    const std::string attribute = pszAttribute;
    const std::string key = std::string(pszFeatureKeyword) + "/" + pszOptionKeyword + "/" + attribute;
    const bool custom = option.keyword == "CustomPageSize" && description.hasCustomSize;
    if (attribute == "DisplayName") return Wide(key, option.displayName, pdwDataType, ppbData, pcbSize);
    if (custom && (attribute == "PaperDimension" || attribute == "ImageableArea")) {
      // A custom page has its geometry from the current devmode, not from the description, so the
      // same question can get another answer after SetOptions.
      CoreState state;
      ReadState(nullptr, 0, state);
      if (!description.CustomPageGeometry(state.customSize, option)) return E_FAIL;
    }
    if (attribute == "PaperDimension" && option.hasDimension) {
      // Width comes first, then length. The array may be local because Keep copies the bytes.
      const LONG size[2] = {option.width, option.length};
      return Answer(key, kADT_SIZE, size, sizeof size, pdwDataType, ppbData, pcbSize);
    }
    if (attribute == "ImageableArea" && option.hasArea)
      return Answer(key, kADT_RECT, &option.area, sizeof option.area, pdwDataType, ppbData, pcbSize);
    if (custom && attribute == "HWMargins")
      return Answer(key, kADT_RECT, &description.hwMargins, sizeof description.hwMargins, pdwDataType, ppbData,
                    pcbSize);
    if (custom && attribute == "ParamCustomPageSize")
      return Answer(key, kADT_CUSTOMSIZEPARAMS, description.customParams, sizeof description.customParams,
                    pdwDataType, ppbData, pcbSize);
    // Also the answer for a known attribute the option has no data for, such as ImageableArea
    // without an area.
    return E_INVALIDARG;
  }

 private:
  // Common end of the attribute reads: the data is copied into a kept block, so sources may be
  // temporaries. The type is optional for the caller, pointer and size are not.
  HRESULT Answer(const std::string& key, DWORD type, const void* data, size_t size, PDWORD pdwDataType,
                 PBYTE* ppbData, PDWORD pcbSize) {
    *ppbData = Keep(key, data, size);
    *pcbSize = static_cast<DWORD>(size);
    if (pdwDataType != nullptr) *pdwDataType = type;
    return S_OK;
  }
  HRESULT Narrow(const std::string& key, const std::string& text, PDWORD type, PBYTE* data, PDWORD size) {
    // The size includes the terminator: "A4" is reported as 3 bytes.
    return Answer(key, kADT_ASCII, text.c_str(), text.size() + 1, type, data, size);
  }
  HRESULT Wide(const std::string& key, const std::string& text, PDWORD type, PBYTE* data, PDWORD size) {
    const WString wide = utf::ToUtf16(text);
    // The size is in bytes, not characters: "A4" gives (2 + 1) * 2 = 6.
    return Answer(key, kADT_UNICODE, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR), type, data, size);
  }
};

// A CoreRect is handed out as the raw bytes of a kADT_RECT, so padding or a wider member would
// change what callers read.
static_assert(sizeof(CoreRect) == 16);

}  // namespace

namespace {

// Picks the helper by the core's kind. The new object starts with one reference, QueryInterface
// adds the caller's and Release drops the first, leaving 1. If riid is not supported, that Release
// brings the count to 0 and deletes the object.
HRESULT MakeHelper(std::shared_ptr<CPrintCore> core, std::vector<BYTE> own, REFIID riid, void** helper) {
  IUnknown* object = nullptr;
  if (core->Kind() == CoreKind::PostScript)
    object = static_cast<IPrintCoreHelperPS*>(new CPsCoreHelper(core, std::move(own)));
  else
    object = static_cast<IPrintCoreHelperUni*>(new CUniCoreHelper(core, std::move(own)));
  const HRESULT hr = object->QueryInterface(riid, helper);
  object->Release();
  return hr;
}

}  // namespace

// Makes a helper on a devmode that the core builds from the given one, so the caller's buffer is
// not kept.
HRESULT CreateCoreHelper(HANDLE printer, const DEVMODEW* devmode, REFIID riid, void** helper, std::string* error) {
  if (helper == nullptr) return E_POINTER;
  *helper = nullptr;
  std::string reason;
  std::shared_ptr<CPrintCore> core = CPrintCore::Open(printer, reason);
  if (!core) {
    if (error != nullptr) *error = reason;
    return E_FAIL;
  }
  // Set on success too: a core can open and still carry a load error, so the text alone does not
  // mean failure.
  if (error != nullptr) *error = core->LoadError();
  std::vector<BYTE> own;
  if (!core->MakeDevmode(devmode, own)) {
    if (error != nullptr) *error = "the printer's devmode cannot be made";
    return E_FAIL;
  }
  return MakeHelper(std::move(core), std::move(own), riid, helper);
}

// Unlike CreateCoreHelper, takes the devmode as it is and does not let the core build a new one,
// so it has to contain a usable core part already.
HRESULT CreateRequestCoreHelper(HANDLE printer, const DEVMODEW* devmode, size_t size, REFIID riid, void** helper,
                                std::string* error) {
  if (helper == nullptr) return E_POINTER;
  *helper = nullptr;
  std::string reason;
  // A core already serving this printer handle is preferred; one is opened only when there is
  // none.
  std::shared_ptr<CPrintCore> core = CPrintCore::Serving(printer);
  if (!core) core = CPrintCore::Open(printer, reason);
  if (!core) {
    if (error != nullptr) *error = reason;
    return E_FAIL;
  }
  // Checked before the bytes are copied, so a devmode without a core part is refused with the
  // reason instead of being answered with defaults later.
  if (core->FindCorePart(devmode, size, &reason) == nullptr) {
    if (error != nullptr) *error = reason;
    return E_INVALIDARG;
  }
  if (error != nullptr) *error = core->LoadError();
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  // All size bytes are copied, after which the caller's buffer is no longer needed.
  return MakeHelper(std::move(core), std::vector<BYTE>(bytes, bytes + size), riid, helper);
}

}  // namespace pal::printcore
