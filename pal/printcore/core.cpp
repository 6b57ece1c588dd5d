/*
 * Finds the core description behind a printer and builds, checks and edits devmodes made of a
 * public part, a core part and an optional plug-in part. Open picks the GPD or PPD from the
 * driver's files; the resulting core keeps the chosen options in a CoreState, as indexes into the
 * description's features. Properties joins the steps: public defaults, the input's core part, the
 * public fields it names, then the plug-in's part. Stored indexes mean something only with the
 * description they were made for, so FindCorePart checks this before they are read. Parsed GPDs
 * are shared by the process, and the core being served is kept per thread.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "pal/base/pathmap.h"
#include "pal/base/utf.h"
#include "pal/printcore/core_internal.h"
#include <winspool.h>

namespace pal::printcore {
namespace {

// Only the text is folded, and only for ASCII letters, so the suffix must be passed in lower case:
// "X.GPD" matches ".gpd".
bool EndsWithNoCase(const WString& text, std::u16string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char16_t c = text[text.size() - suffix.size() + i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// Copies the bytes out because a field in a byte buffer need not be aligned for its type. The
// caller must have checked that offset plus the size of T lies inside the buffer.
template <class T>
T ReadAt(const BYTE* base, size_t offset) {
  T value{};
  std::memcpy(&value, base + offset, sizeof value);
  return value;
}

// The type decides how many bytes are overwritten, so callers name it, as in WriteAt<WORD>,
// instead of letting the argument's type choose.
template <class T>
void WriteAt(BYTE* base, size_t offset, T value) {
  std::memcpy(base + offset, &value, sizeof value);
}

// Public defaults: DEVMODE paper numbers of the paper names the cores use.
struct PaperNumber {
  const char* name;
  SHORT number;
  const char16_t* form;
};
// Keywords are compared exactly, so the spellings used by the two cores have separate rows. Rows
// for the same paper share the number and form name, and either one reads back the same public
// paper.
constexpr PaperNumber kPaperNumbers[] = {
    {"LETTER", DMPAPER_LETTER, u"Letter"},   {"Letter", DMPAPER_LETTER, u"Letter"},
    {"LEGAL", DMPAPER_LEGAL, u"Legal"},      {"Legal", DMPAPER_LEGAL, u"Legal"},
    {"TABLOID", DMPAPER_TABLOID, u"Tabloid"}, {"Tabloid", DMPAPER_TABLOID, u"Tabloid"},
    {"STATEMENT", DMPAPER_STATEMENT, u"Statement"}, {"Statement", DMPAPER_STATEMENT, u"Statement"},
    {"EXECUTIVE", DMPAPER_EXECUTIVE, u"Executive"}, {"Executive", DMPAPER_EXECUTIVE, u"Executive"},
    {"A3", DMPAPER_A3, u"A3"},               {"A4", DMPAPER_A4, u"A4"},
    {"A5", DMPAPER_A5, u"A5"},               {"B4", DMPAPER_B4, u"B4 (JIS)"},
    {"B5", DMPAPER_B5, u"B5 (JIS)"},
    {"ENV_10", DMPAPER_ENV_10, u"Envelope #10"}, {"Env10", DMPAPER_ENV_10, u"Envelope #10"},
    {"ENV_DL", DMPAPER_ENV_DL, u"Envelope DL"}, {"EnvDL", DMPAPER_ENV_DL, u"Envelope DL"},
};

const char* PaperFeatureName(CoreKind kind) { return kind == CoreKind::Unidrv ? "PaperSize" : "PageSize"; }

const PaperNumber* FindPaperNumber(const std::string& keyword) {
  for (const PaperNumber& entry : kPaperNumbers)
    if (keyword == entry.name) return &entry;
  return nullptr;
}

// Whether the paper option stands for the public paper: by paper number
// when the devmode names one, else by form name. The number goes first
// because applications change it and leave the form name they were given.
bool PaperMatches(const std::string& keyword, const DEVMODEW& devmode, DWORD named) {
  const PaperNumber* entry = FindPaperNumber(keyword);
  // A keyword missing from the table cannot be chosen through the public paper fields.
  if (entry == nullptr) return false;
  // A positive number decides alone. With dmPaperSize at A4 and an old form name "Letter", the A4
  // option matches and the Letter one does not.
  if ((named & DM_PAPERSIZE) != 0 && devmode.dmPaperSize > 0) return devmode.dmPaperSize == entry->number;
  if ((named & DM_FORMNAME) == 0 || devmode.dmFormName[0] == 0) return false;
  // Searching within the array bounds the view even when the name fills it without a terminator.
  const std::u16string_view form(devmode.dmFormName,
                                 std::find(std::begin(devmode.dmFormName), std::end(devmode.dmFormName), u'\0'));
  return form == entry->form;
}

// The public fields a Unidrv core keeps in step with its standard features,
// both ways. Orientation, duplex and collation go by the standard option
// names; colour by the option's "*Color?:", resolution by its "*DPI:".
struct PublicValue {
  // Several options may share a value, so going from the public value back to an option can be
  // ambiguous; ReadPublicFields settles that.
  const char* option;
  SHORT value;
};
constexpr PublicValue kOrientationValues[] = {
    {"PORTRAIT", DMORIENT_PORTRAIT}, {"LANDSCAPE_CC90", DMORIENT_LANDSCAPE}, {"LANDSCAPE_CC270", DMORIENT_LANDSCAPE}};
constexpr PublicValue kDuplexValues[] = {
    {"NONE", DMDUP_SIMPLEX}, {"VERTICAL", DMDUP_VERTICAL}, {"HORIZONTAL", DMDUP_HORIZONTAL}};
constexpr PublicValue kCollateValues[] = {{"OFF", DMCOLLATE_FALSE}, {"ON", DMCOLLATE_TRUE}};

// Tells PublicValueOf where the value comes from: the binding's table for ByName, the option's own
// colour or resolution for the others, whose tables are empty.
enum class PublicKind { ByName, Colour, Resolution };
struct PublicBinding {
  const char* feature;
  PublicKind kind;
  DWORD bit;      // resolution: DM_PRINTQUALITY, with DM_YRESOLUTION beside it
  size_t offset;  // of the SHORT field
  std::span<const PublicValue> values;
};
constexpr PublicBinding kUnidrvBindings[] = {
    {"Orientation", PublicKind::ByName, DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation), kOrientationValues},
    {"Duplex", PublicKind::ByName, DM_DUPLEX, offsetof(DEVMODEW, dmDuplex), kDuplexValues},
    {"Collate", PublicKind::ByName, DM_COLLATE, offsetof(DEVMODEW, dmCollate), kCollateValues},
    {"ColorMode", PublicKind::Colour, DM_COLOR, offsetof(DEVMODEW, dmColor), {}},
    {"Resolution", PublicKind::Resolution, DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality), {}},
};

// The PostScript core keeps the public resolution in step with the PPD's
// "Resolution" and the orientation with its own "%Orientation"; its duplex
// and colour are the devmode's own.
// A landscape devmode names "Landscape" unless the core's option is
// already "RotatedLandscape", the landscape turned the other way.
constexpr PublicValue kPscriptOrientationValues[] = {
    {"Portrait", DMORIENT_PORTRAIT}, {"Landscape", DMORIENT_LANDSCAPE}, {"RotatedLandscape", DMORIENT_LANDSCAPE}};
constexpr PublicBinding kPscriptBindings[] = {
    {"Resolution", PublicKind::Resolution, DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality), {}},
    {"%Orientation", PublicKind::ByName, DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation),
     kPscriptOrientationValues},
};

// Null means that the feature has no public field in this kind of core. Paper is not in the
// tables, as it needs both a number and a form name and is handled apart.
const PublicBinding* FindBinding(CoreKind kind, const std::string& feature) {
  const std::span<const PublicBinding> bindings =
      kind == CoreKind::Unidrv ? std::span<const PublicBinding>(kUnidrvBindings) : kPscriptBindings;
  for (const PublicBinding& binding : bindings)
    if (feature == binding.feature) return &binding;
  return nullptr;
}

// The public value of an option (and, for a resolution, its vertical one);
// false for an option that has none.
bool PublicValueOf(const PublicBinding& binding, const CoreOption& option, SHORT& value, SHORT& second) {
  switch (binding.kind) {
    case PublicKind::ByName:
      for (const PublicValue& entry : binding.values)
        if (option.keyword == entry.option) {
          value = entry.value;
          return true;
        }
      return false;
    case PublicKind::Colour:
      // An option that does not state its colour has no public value, so neither direction of the
      // sync touches dmColor for it.
      if (option.color == CoreOption::Colour::Unsaid) return false;
      value = option.color == CoreOption::Colour::Yes ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
      return true;
    case PublicKind::Resolution:
      // Without a resolution of its own the option cannot be matched or shown. This is also the
      // only case that sets second.
      if (option.dpiX <= 0) return false;
      value = static_cast<SHORT>(option.dpiX);
      second = static_cast<SHORT>(option.dpiY);
      return true;
  }
  return false;
}

// Whether the option stands for the devmode's public value of the binding.
bool PublicValueMatches(const PublicBinding& binding, const CoreOption& option, const DEVMODEW& devmode,
                        DWORD named) {
  SHORT value = 0;
  SHORT second = 0;
  if (!PublicValueOf(binding, option, value, second)) return false;
  SHORT wanted = 0;
  // The bound fields are all SHORTs, so one read by offset serves every binding.
  std::memcpy(&wanted, reinterpret_cast<const BYTE*>(&devmode) + binding.offset, sizeof wanted);
  if (value != wanted) return false;
  // The vertical resolution counts only when the devmode names it. With dmPrintQuality 600 alone,
  // a 600 by 1200 option matches; with dmYResolution 600 named as well, it does not.
  return binding.kind != PublicKind::Resolution || (named & DM_YRESOLUTION) == 0 || devmode.dmYResolution == second;
}

// The GPD files read, by host path, with the text each was read from:
// every core a process opens for a printer reads the same file again, and
// its description follows from the text alone.
struct KeptGpd {
  std::string text;
  std::shared_ptr<const CCoreDescription> description;
};

// Reads the file on each call and reuses the parsed description only when the text is the same, so
// a changed file takes effect at the next open. Returns null with error set by the reader when
// reading or parsing fails.
std::shared_ptr<const CCoreDescription> ReadGpdKept(const std::string& hostPath, std::string& error) {
  std::string text;
  if (!ReadCoreFileText(hostPath, text, error)) return nullptr;
  static std::mutex lock;
  // The map is never deleted, so it stays usable while static objects are being destroyed at exit.
  static auto* kept = new std::map<std::string, KeptGpd>();
  {
    std::lock_guard guard(lock);
    const auto it = kept->find(hostPath);
    if (it != kept->end() && it->second.text == text) return it->second.description;
  }
  // Parsing runs outside the lock, so a slow file does not hold up other threads. Two threads may
  // parse the same file at once; the later one replaces the entry, and both results stay valid
  // through their shared pointers.
  std::shared_ptr<const CCoreDescription> description = ReadGpdText(text, hostPath, error);
  if (description == nullptr) return nullptr;
  std::lock_guard guard(lock);
  // A process serves a few drivers; one that meets many starts over.
  constexpr size_t kMaxKept = 16;
  // Replacing the entry of a known path does not add one, so it needs no clearing. Cores that
  // still use a dropped description keep it alive themselves.
  if (kept->size() >= kMaxKept && kept->count(hostPath) == 0) kept->clear();
  (*kept)[hostPath] = KeptGpd{std::move(text), description};
  return description;
}

// The core whose plug-in this thread is answering a request for: the
// plug-in's helper for that request binds to it rather than opening the
// printer's core again.
thread_local CPrintCore* t_serving = nullptr;

}  // namespace

// Keeps the previously served core, so scopes can nest when a request for one printer leads to
// another.
CPrintCore::CServingScope::CServingScope(CPrintCore& core) : m_previous(std::exchange(t_serving, &core)) {}

// Must run on the thread that opened the scope, with nested scopes ended first, or the wrong core
// would be put back.
CPrintCore::CServingScope::~CServingScope() { t_serving = m_previous; }

// Returns 0 for a keyword without a public number, a value no table row is meant to use.
SHORT PublicPaperNumber(const std::string& keyword) {
  const PaperNumber* entry = FindPaperNumber(keyword);
  return entry != nullptr ? entry->number : 0;
}

// Gives the core only for the very handle it was opened with; another handle gets null, even on
// the same thread. The shared pointer lets the receiver keep the core beyond the serving scope.
std::shared_ptr<CPrintCore> CPrintCore::Serving(HANDLE printer) {
  if (t_serving == nullptr || t_serving->m_printer != printer) return nullptr;
  return t_serving->weak_from_this().lock();
}

// Negative when there is no description or it has no paper feature, so callers must test before
// using it as an index.
long CPrintCore::PaperFeature() const {
  return m_description ? m_description->FindFeature(PaperFeatureName(m_kind)) : -1;
}

// Shows the chosen paper as number and form name together, so the two cannot disagree. A paper
// outside the table returns false and leaves the devmode as it was.
bool CPrintCore::WritePublicPaper(DEVMODEW* devmode, const CoreState& state) const {
  const long paper = PaperFeature();
  if (paper < 0) return false;
  const PaperNumber* entry = FindPaperNumber(OptionText(state, static_cast<size_t>(paper)));
  if (entry == nullptr) return false;
  devmode->dmPaperSize = entry->number;
  const std::u16string_view form = entry->form;
  // Clearing the whole array first removes the tail of a longer old name and supplies the
  // terminator, which the copy does not write.
  std::fill(std::begin(devmode->dmFormName), std::end(devmode->dmFormName), u'\0');
  std::copy(form.begin(), form.end(), devmode->dmFormName);
  // A standard paper has no dimensions of its own in the devmode.
  devmode->dmFields = (devmode->dmFields | DM_PAPERSIZE | DM_FORMNAME) & ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
  return true;
}

// Shows one feature's chosen option in the public part. Returns false without a change when the
// feature has no public field or its option has no public value. The devmode must have a full-size
// public part, as the bindings write by offset into it.
bool CPrintCore::WritePublicField(DEVMODEW* devmode, size_t size, const CoreState& state, size_t feature) const {
  if (devmode == nullptr || feature >= state.selection.size() || feature >= Features().size()) return false;
  if (size < sizeof(DEVMODEW) || devmode->dmSize < sizeof(DEVMODEW)) return false;
  if (static_cast<long>(feature) == PaperFeature()) return WritePublicPaper(devmode, state);
  const CoreFeature& entry = Features()[feature];
  const PublicBinding* binding = FindBinding(m_kind, entry.keyword);
  // A feature holding a typed value has no option index to translate.
  if (binding == nullptr || entry.value != FeatureValue::Option) return false;
  SHORT value = 0;
  SHORT second = 0;
  if (!PublicValueOf(*binding, entry.options[state.selection[feature]], value, second)) return false;
  auto* bytes = reinterpret_cast<BYTE*>(devmode);
  WriteAt<SHORT>(bytes, binding->offset, value);
  devmode->dmFields |= binding->bit;
  if (binding->kind == PublicKind::Resolution) {
    // A resolution option fixes both directions, so the vertical field and its bit are set with
    // the horizontal ones.
    devmode->dmYResolution = second;
    devmode->dmFields |= DM_YRESOLUTION;
  }
  return true;
}

// Moves the state to the options that the named public fields stand for. The return value speaks
// of paper alone: true when an option matches the caller's paper, which Properties needs to decide
// whether it may rewrite the paper fields.
bool CPrintCore::ReadPublicFields(const DEVMODEW& devmode, DWORD named, CoreState& state) const {
  const std::vector<CoreFeature>& features = Features();
  bool paperTaken = false;
  const long paper = PaperFeature();
  for (size_t i = 0; i < features.size() && i < state.selection.size(); ++i) {
    const CoreFeature& feature = features[i];
    if (feature.value != FeatureValue::Option) continue;
    const bool isPaper = static_cast<long>(i) == paper;
    const PublicBinding* binding = isPaper ? nullptr : FindBinding(m_kind, feature.keyword);
    if (isPaper) {
      // A size of the caller's own has no option.
      if ((named & (DM_PAPERLENGTH | DM_PAPERWIDTH)) == (DM_PAPERLENGTH | DM_PAPERWIDTH)) continue;
    } else if (binding == nullptr || (named & binding->bit) == 0) {
      continue;
    }
    auto matches = [&](const CoreOption& option) {
      return isPaper ? PaperMatches(option.keyword, devmode, named)
                     : PublicValueMatches(*binding, option, devmode, named);
    };
    // The current option is tested first because several can match. With LANDSCAPE_CC270 selected
    // and a landscape devmode, it stays, where a plain search would switch to LANDSCAPE_CC90.
    // Without a match anywhere the selection is kept.
    if (matches(feature.options[state.selection[i]])) {
      paperTaken |= isPaper;
      continue;
    }
    for (size_t option = 0; option < feature.options.size(); ++option) {
      if (!matches(feature.options[option])) continue;
      state.selection[i] = option;
      paperTaken |= isPaper;
      break;
    }
  }
  return paperTaken;
}

// Loads the printer's plug-in on the first call and remembers the outcome, including that there is
// none, so a printer without one is not searched again. An empty method means no plug-in.
const DevModeMethod& CPrintCore::PlugIn() const {
  // Not call_once: glibc's wakes waiters with a system call every time.
  std::lock_guard guard(m_plugInLock);
  if (!m_plugInLoaded) {
    m_uiPlugIn = LoadUiPlugIn(m_printer, nullptr);
    if (m_uiPlugIn) {
      IPrintOemUI* object = m_uiPlugIn->Object();
      // The lambda holds a bare pointer; m_uiPlugIn keeps the plug-in, and with it the object,
      // alive for as long as the core.
      m_plugIn = [object](DWORD mode, POEMDMPARAM param) { return object->DevMode(mode, param); };
    }
    m_plugInLoaded = true;
  }
  return m_plugIn;
}

void CPrintCore::UsePlugIn(DevModeMethod method) {
  std::lock_guard guard(m_plugInLock);
  m_plugIn = std::move(method);
  // Marking it as loaded keeps PlugIn from replacing the given method with the printer's own.
  m_plugInLoaded = true;
}

// Fails with null when the printer or its driver cannot be read or no description is named. A
// description that is named but cannot be loaded still gives a core, with the reason kept and no
// features, so the other methods have to cope with a null description.
std::shared_ptr<CPrintCore> CPrintCore::Open(HANDLE printer, std::string& error) {
  DWORD needed = 0;
  // The call without a buffer only serves to learn the needed size.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed == 0) {
    error = "the printer cannot be read";
    return nullptr;
  }
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 2, info.data(), needed, &needed)) {
    error = "the printer cannot be read";
    return nullptr;
  }
  const auto* printerInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  const WString printerName = printerInfo->pPrinterName != nullptr ? printerInfo->pPrinterName : W("");
  const WString driverName = printerInfo->pDriverName != nullptr ? printerInfo->pDriverName : W("");

  needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> driver(needed);
  if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 3, driver.data(), needed, &needed)) {
    error = "the printer's driver cannot be read";
    return nullptr;
  }
  const auto* driverInfo = reinterpret_cast<const DRIVER_INFO_3W*>(driver.data());
  WString corePath;
  CoreKind kind = CoreKind::Unidrv;
  // The names follow one another, each ended by a zero, with an empty name closing the list, so
  // each step is the length plus 1. The first .gpd or .ppd found wins.
  for (const WCHAR* file = driverInfo->pDependentFiles; file != nullptr && *file != 0;
       file += WString(file).size() + 1) {
    const WString name = file;
    if (EndsWithNoCase(name, u".gpd") || EndsWithNoCase(name, u".ppd")) {
      corePath = name;
      kind = EndsWithNoCase(name, u".ppd") ? CoreKind::PostScript : CoreKind::Unidrv;
      break;
    }
  }
  if (corePath.empty()) {
    error = "driver " + utf::ToUtf8(driverName) + " names no core description (.gpd or .ppd)";
    return nullptr;
  }
  const detail::HostPath host = detail::ResolveHostPath(corePath);
  std::string loadError;
  std::shared_ptr<const CCoreDescription> description;
  if (host.error != 0) {
    loadError = utf::ToUtf8(corePath) + ": not a valid path";
  } else {
    // Parsed GPDs come from the kept copies, while a PPD goes to its reader at each open.
    description = kind == CoreKind::Unidrv ? ReadGpdKept(host.host, loadError) : ReadPpdFile(host.host, loadError);
  }
  if (!description) OutputDebugStringA(("print core: " + loadError + "\n").c_str());
  return std::make_shared<CPrintCore>(kind, std::move(description), loadError, printer, driverName, printerName);
}

CPrintCore::CPrintCore(CoreKind kind, std::shared_ptr<const CCoreDescription> description, std::string loadError,
                       HANDLE printer, WString driverName, WString printerName)
    : m_kind(kind),
      m_description(std::move(description)),
      m_loadError(std::move(loadError)),
      m_printer(printer),
      m_driverName(std::move(driverName)),
      m_printerName(std::move(printerName)) {}

const std::vector<CoreFeature>& CPrintCore::Features() const {
  // Gives callers a valid, empty list to refer to when there is no description, so loops over
  // features simply do nothing.
  static const std::vector<CoreFeature> kNone;
  return m_description ? m_description->Features() : kNone;
}

CoreState CPrintCore::Defaults() const {
  CoreState state;
  // Features with typed values get an entry too, which keeps selection parallel to Features() so
  // that one index serves both.
  for (const CoreFeature& feature : Features()) state.selection.push_back(feature.defaultOption);
  if (m_description) {
    state.memoryKilobytes = m_description->defaultMemoryKilobytes;
    state.customSize = m_description->defaultCustomSize;
  }
  return state;
}

// The head is followed by one WORD for each feature, rounded up to a multiple of 4. With a head
// of, say, 40 bytes and 5 features, 40 + 10 + 3 = 53 is cut to 52. The plug-in's part begins at
// this size.
DWORD CPrintCore::CorePartSize() const {
  const size_t head = m_kind == CoreKind::Unidrv ? sizeof(UNIDRV_CORE_HEAD) : sizeof(PSCRIPT_CORE_HEAD);
  return static_cast<DWORD>((head + 2 * Features().size() + 3) & ~size_t{3});
}

// Returns the core part inside the devmode, or null with a reason when it does not belong to this
// core's kind and description. The checks go from the outside in, each making the next read
// possible. The result points into the caller's buffer, and why may be null.
const BYTE* CPrintCore::FindCorePart(const DEVMODEW* devmode, size_t size, std::string* why) const {
  auto fail = [why](const char* reason) -> const BYTE* {
    if (why != nullptr) *why = reason;
    return nullptr;
  };
  if (devmode == nullptr) return fail("no devmode");
  // The two size fields lie before dmFields, so this much is needed to read them.
  if (size < offsetof(DEVMODEW, dmFields)) return fail("the devmode is too small");
  const auto* base = reinterpret_cast<const BYTE*>(devmode);
  const WORD publicSize = ReadAt<WORD>(base, offsetof(DEVMODEW, dmSize));
  const WORD extra = ReadAt<WORD>(base, offsetof(DEVMODEW, dmDriverExtra));
  // From here on, what lies within dmSize plus dmDriverExtra is known to be inside the buffer.
  if (static_cast<size_t>(publicSize) + extra > size) return fail("dmSize and dmDriverExtra exceed the devmode");
  const DWORD coreSize = CorePartSize();
  // More than the core's size is fine, as a plug-in's part may follow.
  if (extra < coreSize) return fail("the devmode has no core part");
  const BYTE* core = base + publicSize;
  const DWORD signature = ReadAt<DWORD>(core, 0);
  const DWORD expected = m_kind == CoreKind::Unidrv ? kUnidrvCoreSignature : kPscriptCoreSignature;
  if (signature != expected) return fail("the core part's signature is not this core's");
  if (ReadAt<DWORD>(core, 4) != coreSize) return fail("the core part's size does not match the description");
  const size_t countAt = m_kind == CoreKind::Unidrv ? offsetof(UNIDRV_CORE_HEAD, wOptionCount)
                                                    : offsetof(PSCRIPT_CORE_HEAD, wOptionCount);
  const size_t checksumAt =
      m_kind == CoreKind::Unidrv ? offsetof(UNIDRV_CORE_HEAD, dwChecksum) : offsetof(PSCRIPT_CORE_HEAD, dwChecksum);
  // Two descriptions can have equally many features in another order, so the count alone would not
  // show that the stored indexes fit; the checksum covers that.
  if (ReadAt<WORD>(core, countAt) != Features().size() ||
      ReadAt<DWORD>(core, checksumAt) != (m_description ? m_description->Checksum() : 0))
    return fail("the core part was made for another core description");
  const size_t headSize = m_kind == CoreKind::Unidrv ? sizeof(UNIDRV_CORE_HEAD) : sizeof(PSCRIPT_CORE_HEAD);
  const std::vector<CoreFeature>& features = Features();
  for (size_t i = 0; i < features.size(); ++i) {
    const WORD option = ReadAt<WORD>(core, headSize + 2 * i);
    const bool valued = features[i].value != FeatureValue::Option;
    // Features with typed values must store 0. For the others the index must exist, because
    // OptionText and WritePublicField use it without a further check.
    if (valued ? option != 0 : option >= features[i].options.size())
      return fail("the core part holds an option index out of range");
  }
  if (why != nullptr) why->clear();
  return core;
}

bool CPrintCore::ReadState(const DEVMODEW* devmode, size_t size, CoreState& state, std::string* why) const {
  // Starting from the defaults leaves the caller a usable state even when this returns false.
  state = Defaults();
  const BYTE* core = FindCorePart(devmode, size, why);
  if (core == nullptr) return false;
  const size_t headSize = m_kind == CoreKind::Unidrv ? sizeof(UNIDRV_CORE_HEAD) : sizeof(PSCRIPT_CORE_HEAD);
  for (size_t i = 0; i < state.selection.size(); ++i) state.selection[i] = ReadAt<WORD>(core, headSize + 2 * i);
  // The memory size and custom page are read from the PostScript head only; for Unidrv they keep
  // the description's defaults.
  if (m_kind == CoreKind::PostScript) {
    state.memoryKilobytes = ReadAt<DWORD>(core, offsetof(PSCRIPT_CORE_HEAD, dwMemoryKilobytes));
    state.customSize = {ReadAt<DWORD>(core, offsetof(PSCRIPT_CORE_HEAD, dwCustomWidth)),
                        ReadAt<DWORD>(core, offsetof(PSCRIPT_CORE_HEAD, dwCustomHeight)),
                        ReadAt<DWORD>(core, offsetof(PSCRIPT_CORE_HEAD, dwCustomWidthOffset)),
                        ReadAt<DWORD>(core, offsetof(PSCRIPT_CORE_HEAD, dwCustomHeightOffset)),
                        ReadAt<DWORD>(core, offsetof(PSCRIPT_CORE_HEAD, dwCustomFeed))};
    // The feed direction is later used as an index into kFeedDirections, so a value beyond it
    // drops the whole state back to the defaults.
    if (state.customSize.feedDirection >= std::size(kFeedDirections)) {
      state = Defaults();
      if (why != nullptr) *why = "the core part's custom page size is damaged";
      return false;
    }
  }
  return true;
}

// Writes into an existing core part: the signature, size, count and checksum must already be in
// place, or FindCorePart refuses and nothing is written. The state must come from this core, since
// its selection decides how many WORDs go out.
bool CPrintCore::WriteState(DEVMODEW* devmode, size_t size, const CoreState& state) const {
  if (FindCorePart(devmode, size, nullptr) == nullptr) return false;
  BYTE* core = reinterpret_cast<BYTE*>(devmode) + devmode->dmSize;
  const size_t headSize = m_kind == CoreKind::Unidrv ? sizeof(UNIDRV_CORE_HEAD) : sizeof(PSCRIPT_CORE_HEAD);
  for (size_t i = 0; i < state.selection.size(); ++i)
    WriteAt<WORD>(core, headSize + 2 * i, static_cast<WORD>(state.selection[i]));
  if (m_kind == CoreKind::PostScript) {
    WriteAt<DWORD>(core, offsetof(PSCRIPT_CORE_HEAD, dwMemoryKilobytes), state.memoryKilobytes);
    WriteAt<DWORD>(core, offsetof(PSCRIPT_CORE_HEAD, dwCustomWidth), state.customSize.width);
    WriteAt<DWORD>(core, offsetof(PSCRIPT_CORE_HEAD, dwCustomHeight), state.customSize.height);
    WriteAt<DWORD>(core, offsetof(PSCRIPT_CORE_HEAD, dwCustomWidthOffset), state.customSize.widthOffset);
    WriteAt<DWORD>(core, offsetof(PSCRIPT_CORE_HEAD, dwCustomHeightOffset), state.customSize.heightOffset);
    WriteAt<DWORD>(core, offsetof(PSCRIPT_CORE_HEAD, dwCustomFeed), state.customSize.feedDirection);
  }
  return true;
}

// The reverse of ParseValue for typed features: a custom page becomes its four numbers and the
// feed name with single blanks between them, beginning like "612 792 0 0". Other features give the
// chosen keyword, and an unknown feature index gives an empty string.
std::string CPrintCore::OptionText(const CoreState& state, size_t feature) const {
  const std::vector<CoreFeature>& features = Features();
  if (feature >= features.size()) return {};
  switch (features[feature].value) {
    case FeatureValue::MemoryKilobytes:
      return std::to_string(state.memoryKilobytes);
    case FeatureValue::CustomPageSize: {
      const CustomPageSize& c = state.customSize;
      return std::to_string(c.width) + " " + std::to_string(c.height) + " " + std::to_string(c.widthOffset) + " " +
             std::to_string(c.heightOffset) + " " + kFeedDirections[c.feedDirection];
    }
    case FeatureValue::Option:
      break;
  }
  return features[feature].options[state.selection[feature]].keyword;
}

bool CPrintCore::ParseValue(size_t feature, const std::string& text, CoreState& state) const {
  auto number = [](const char*& p, DWORD& out) {
    while (*p == ' ') ++p;
    // Requiring a digit here keeps out signs, which strtoull would accept: "-1" would wrap to a
    // huge number.
    if (*p < '0' || *p > '9') return false;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(p, &end, 10);
    // The limit also catches text too long for the type, for which strtoull returns its largest
    // value.
    if (value > 0x7FFFFFFF) return false;
    out = static_cast<DWORD>(value);
    p = end;
    return true;
  };
  const char* p = text.c_str();
  switch (Features()[feature].value) {
    case FeatureValue::MemoryKilobytes: {
      DWORD value = 0;
      // The number must be the whole text, and a memory size of 0 is refused.
      if (!number(p, value) || *p != '\0' || value == 0) return false;
      state.memoryKilobytes = value;
      return true;
    }
    case FeatureValue::CustomPageSize: {
      CustomPageSize size;
      // Parsing into a local leaves the state unchanged on a failure. The blank required at the
      // end separates the last number from the feed name.
      if (!number(p, size.width) || !number(p, size.height) || !number(p, size.widthOffset) ||
          !number(p, size.heightOffset) || *p != ' ')
        return false;
      while (*p == ' ') ++p;
      const std::string feed = p;
      const auto it = std::find_if(std::begin(kFeedDirections), std::end(kFeedDirections),
                                   [&feed](const char* name) { return feed == name; });
      if (it == std::end(kFeedDirections) || size.width == 0 || size.height == 0) return false;
      size.feedDirection = static_cast<DWORD>(it - std::begin(kFeedDirections));
      state.customSize = size;
      return true;
    }
    case FeatureValue::Option:
      break;
  }
  return false;
}

// Works on a copy of the selection and returns an index without applying it. When each candidate
// still clashes, the current option comes back, so the caller sees that nothing moved.
size_t CPrintCore::ReplacementOption(const CoreState& state, size_t feature) const {
  // The default first, then the options in order: the first with which no
  // forbidden combination that involves this feature holds.
  const CoreFeature& entry = Features()[feature];
  std::vector<size_t> order{entry.defaultOption};
  for (size_t i = 0; i < entry.options.size(); ++i)
    if (i != entry.defaultOption) order.push_back(i);
  std::vector<size_t> selection = state.selection;
  for (size_t candidate : order) {
    selection[feature] = candidate;
    const bool clear = std::none_of(
        m_description->Forbidden().begin(), m_description->Forbidden().end(), [&](const CoreCombination& combination) {
          // Combinations without this feature are passed over, as no choice made here could end
          // them.
          const bool touches = std::any_of(combination.begin(), combination.end(),
                                           [feature](const CoreMember& member) { return member.feature == feature; });
          return touches && m_description->Holds(combination, selection);
        });
    if (clear) return candidate;
  }
  return state.selection[feature];
}

// Applies the named options as a whole: the work is done on a copy, so an unknown name or bad
// value returns E_INVALIDARG with state untouched. A conflict that remains is not a failure; the
// options are stored, S_OK is returned and result tells the outcome.
HRESULT CPrintCore::SetOptions(CoreState& state, bool resolve,
                               const std::vector<std::pair<std::string, std::string>>& pairs, DWORD* result) const {
  if (!m_description) return E_FAIL;
  CoreState next = state;
  // An installable option is the printer's equipment, not a document's
  // setting: a conflict a choice brings never moves it unless it is asked
  // for itself.
  std::vector<bool> fixed(Features().size(), false);
  for (size_t f = 0; f < fixed.size(); ++f) fixed[f] = Features()[f].groupName == "InstallableOptions";
  std::vector<bool> asked(Features().size(), false);
  // Pairs are applied in order, so the last one for a feature wins. Conflicts are looked at only
  // after all of them, as a pair may end the conflict an earlier one brought.
  for (const auto& [featureName, optionName] : pairs) {
    const long feature = m_description->FindFeature(featureName);
    if (feature < 0) return E_INVALIDARG;
    const size_t f = static_cast<size_t>(feature);
    if (Features()[f].value != FeatureValue::Option) {
      if (!ParseValue(f, optionName, next)) return E_INVALIDARG;
    } else {
      const long option = m_description->FindOption(f, optionName);
      if (option < 0) return E_INVALIDARG;
      next.selection[f] = static_cast<size_t>(option);
    }
    fixed[f] = true;
    asked[f] = true;
  }
  DWORD outcome = SETOPTIONS_RESULT_NO_CONFLICT;
  if (m_description->HasConflicts(next.selection)) {
    outcome = SETOPTIONS_RESULT_CONFLICT_REMAINED;
    if (resolve) {
      // Each round settles one forbidden combination by moving a member that
      // was not asked for; a feature once moved stays, so the rounds end.
      bool changed = false;
      // Each round that goes on fixes one more feature, so there can be no more useful rounds than
      // features.
      for (size_t round = 0; round < Features().size(); ++round) {
        const CoreCombination* holding = nullptr;
        for (const CoreCombination& combination : m_description->Forbidden()) {
          // Only a conflict the options asked for bring is settled; one
          // that was there before (a setting kept while the equipment
          // changed) is left for the caller.
          if (!m_description->Holds(combination, next.selection) ||
              std::none_of(combination.begin(), combination.end(),
                           [&](const CoreMember& member) { return asked[member.feature]; }))
            continue;
          // A combination whose members are all fixed cannot be settled, so the search goes on to
          // the next one.
          for (const CoreMember& member : combination)
            if (!fixed[member.feature]) holding = &combination;
          if (holding != nullptr) break;
        }
        if (holding == nullptr) break;
        // The last free member gives way (for a constraint written in an
        // option, the constrained one).
        size_t victim = 0;
        // With A asked for and a forbidden combination of A, B and C, in that order, C is moved
        // when both B and C are free.
        for (const CoreMember& member : *holding)
          if (!fixed[member.feature]) victim = member.feature;
        fixed[victim] = true;
        asked[victim] = true;  // what its move brings is settled in turn
        const size_t was = next.selection[victim];
        // The feature is already fixed here, so it is not tried again even if the replacement
        // turns out to be the option it had.
        next.selection[victim] = ReplacementOption(next, victim);
        changed = changed || next.selection[victim] != was;
      }
      // This looks at all conflicts, including older ones that the rounds left alone. One of those
      // still holding keeps the outcome at CONFLICT_REMAINED, even when the new ones were settled.
      if (!m_description->HasConflicts(next.selection))
        outcome = changed ? SETOPTIONS_RESULT_CONFLICT_RESOLVED : SETOPTIONS_RESULT_NO_CONFLICT;
    }
  }
  state = std::move(next);
  if (result != nullptr) *result = outcome;
  return S_OK;
}

// Asks the plug-in how many bytes its private part needs. No plug-in and a failed request both
// count as 0, and the devmode is then made without a plug-in part.
DWORD CPrintCore::OemSize(const DEVMODEW* publicPart) const {
  const DevModeMethod& method = PlugIn();
  if (!method) return 0;
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.pdriverobj = const_cast<OEMUIOBJ*>(&m_uiObject);
  param.hPrinter = m_printer;
  param.pPublicDMIn = const_cast<DEVMODEW*>(publicPart);
  if (FAILED(method(OEMDM_SIZE, &param))) return 0;
  return param.cbBufSize;
}

// Makes a complete devmode in two passes: the first only measures, the second fills the buffer. A
// null input gives the printer's default settings.
bool CPrintCore::MakeDevmode(const DEVMODEW* input, std::vector<BYTE>& out) {
  // The plug-in is asked its size once: the buffer and the devmode made in
  // it agree even if its answer would change in between.
  std::optional<DWORD> oemSize;
  const LONG size = Properties(nullptr, nullptr, 0, oemSize);
  if (size <= 0) return false;
  out.assign(static_cast<size_t>(size), 0);
  return Properties(reinterpret_cast<DEVMODEW*>(out.data()), input,
                    input != nullptr ? DM_OUT_BUFFER | DM_IN_BUFFER : DM_OUT_BUFFER, oemSize) == IDOK;
}

// Each call asks the plug-in for its size anew, so a caller that measures first relies on that
// size being the same in its second call.
LONG CPrintCore::DocumentProperties(DEVMODEW* output, const DEVMODEW* input, DWORD mode) {
  std::optional<DWORD> oemSize;
  return Properties(output, input, mode, oemSize);
}

// With mode 0 it returns the total size in bytes; without DM_OUT_BUFFER it has nothing to write
// and returns IDOK. Otherwise it builds the devmode and copies it to output, which must hold that
// total size. Failures return -1 with the last error set.
LONG CPrintCore::Properties(DEVMODEW* output, const DEVMODEW* input, DWORD mode, std::optional<DWORD>& askedSize) {
  DEVMODEW publicPart{};
  // One unit is left free, so the zeros of publicPart end the name even when it is cut.
  const size_t nameLength = std::min<size_t>(m_printerName.size(), CCHDEVICENAME - 1);
  std::copy_n(m_printerName.data(), nameLength, publicPart.dmDeviceName);
  publicPart.dmSpecVersion = DM_SPECVERSION;
  publicPart.dmDriverVersion = kCoreDriverVersion;
  publicPart.dmSize = sizeof(DEVMODEW);
  const DWORD coreSize = CorePartSize();
  if (!askedSize) askedSize = OemSize(&publicPart);
  const DWORD oemSize = *askedSize;
  // Both private parts are counted by dmDriverExtra, a WORD, so their sum may not exceed 65535.
  if (static_cast<size_t>(coreSize) + oemSize > 0xFFFF) {
    SetLastError(ERROR_INVALID_DATA);
    return -1;
  }
  publicPart.dmDriverExtra = static_cast<WORD>(coreSize + oemSize);
  const LONG total = static_cast<LONG>(sizeof(DEVMODEW) + coreSize + oemSize);
  if (mode == 0) return total;
  if ((mode & DM_OUT_BUFFER) == 0) return IDOK;
  if (output == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }

  // Without an input the printer's default devmode (the user's own, else the
  // printer's) is merged.
  std::vector<BYTE> stored;
  if ((mode & DM_IN_BUFFER) == 0 || input == nullptr) {
    DWORD needed = 0;
    GetPrinterW(m_printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (needed != 0 && GetPrinterW(m_printer, 2, info.data(), needed, &needed)) {
      const DEVMODEW* devmode = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
      // A stored devmode with a public part larger than this DEVMODEW is passed over, and the
      // built-in defaults apply.
      if (devmode != nullptr && devmode->dmSize <= sizeof(DEVMODEW)) {
        const size_t storedSize = static_cast<size_t>(devmode->dmSize) + devmode->dmDriverExtra;
        // Copied because info ends with this block, while input is read until the end of the
        // method.
        stored.assign(reinterpret_cast<const BYTE*>(devmode), reinterpret_cast<const BYTE*>(devmode) + storedSize);
        input = reinterpret_cast<const DEVMODEW*>(stored.data());
        // From here on the stored devmode is merged like one the caller gave.
        mode |= DM_IN_BUFFER;
      }
    }
  }

  // The public defaults, then the fields the input names.
  const CoreState defaults = Defaults();
  publicPart.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
                        DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE | DM_FORMNAME |
                        DM_MEDIATYPE;
  publicPart.dmOrientation = DMORIENT_PORTRAIT;
  publicPart.dmPaperSize = DMPAPER_A4;
  std::u16string_view form = u"A4";
  // The description's default paper replaces A4 when it has a public number; otherwise A4 stays in
  // the public fields.
  if (const long paper = PaperFeature(); paper >= 0) {
    const CoreFeature& feature = Features()[static_cast<size_t>(paper)];
    if (const PaperNumber* entry = FindPaperNumber(feature.options[feature.defaultOption].keyword)) {
      publicPart.dmPaperSize = entry->number;
      form = entry->form;
    }
  }
  std::copy(form.begin(), form.end(), publicPart.dmFormName);
  publicPart.dmScale = 100;
  publicPart.dmCopies = 1;
  publicPart.dmDefaultSource = DMBIN_AUTO;
  publicPart.dmPrintQuality = 600;
  publicPart.dmYResolution = 600;
  publicPart.dmColor = DMCOLOR_MONOCHROME;
  publicPart.dmDuplex = DMDUP_SIMPLEX;
  publicPart.dmTTOption = DMTT_SUBDEV;
  publicPart.dmCollate = DMCOLLATE_FALSE;
  publicPart.dmMediaType = DMMEDIA_STANDARD;

  // The input's size and extra are checked before anything of it is read.
  const bool merge = (mode & DM_IN_BUFFER) != 0 && input != nullptr && input->dmSize >= offsetof(DEVMODEW, dmFields) &&
                     input->dmSize <= sizeof(DEVMODEW);
  const size_t inputSize = merge ? static_cast<size_t>(input->dmSize) + input->dmDriverExtra : 0;
  DWORD taken = 0;
  if (merge) {
    // The zeroed full-size copy lets a devmode with a shorter public part be read by the normal
    // field names; what it lacks reads as zero.
    DEVMODEW in{};
    std::memcpy(&in, input, input->dmSize);
    const DWORD fields = in.dmFields;
    struct Field {
      DWORD bit;
      size_t offset;
      size_t size;
    };
    static constexpr Field kFields[] = {
        {DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation), 2}, {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize), 2},
        {DM_PAPERLENGTH, offsetof(DEVMODEW, dmPaperLength), 2}, {DM_PAPERWIDTH, offsetof(DEVMODEW, dmPaperWidth), 2},
        {DM_SCALE, offsetof(DEVMODEW, dmScale), 2},             {DM_COPIES, offsetof(DEVMODEW, dmCopies), 2},
        {DM_DEFAULTSOURCE, offsetof(DEVMODEW, dmDefaultSource), 2},
        {DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality), 2}, {DM_COLOR, offsetof(DEVMODEW, dmColor), 2},
        {DM_DUPLEX, offsetof(DEVMODEW, dmDuplex), 2},           {DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution), 2},
        {DM_TTOPTION, offsetof(DEVMODEW, dmTTOption), 2},       {DM_COLLATE, offsetof(DEVMODEW, dmCollate), 2},
        {DM_FORMNAME, offsetof(DEVMODEW, dmFormName), sizeof(publicPart.dmFormName)},
        {DM_NUP, offsetof(DEVMODEW, dmNup), 4},                 {DM_ICMMETHOD, offsetof(DEVMODEW, dmICMMethod), 4},
        {DM_ICMINTENT, offsetof(DEVMODEW, dmICMIntent), 4},     {DM_MEDIATYPE, offsetof(DEVMODEW, dmMediaType), 4},
        {DM_DITHERTYPE, offsetof(DEVMODEW, dmDitherType), 4},
    };
    auto* target = reinterpret_cast<BYTE*>(&publicPart);
    const auto* source = reinterpret_cast<const BYTE*>(&in);
    for (const Field& field : kFields) {
      // A field is taken only when its bit is set and it lies wholly within the input's dmSize. A
      // bit for a field beyond that end is ignored, so the default is kept.
      if ((fields & field.bit) == 0 || field.offset + field.size > in.dmSize) continue;
      std::memcpy(target + field.offset, source + field.offset, field.size);
      // Records what was really copied. The later steps go by this and not by the input's
      // dmFields, which may name fields it does not contain.
      taken |= field.bit;
    }
    publicPart.dmFields |= taken;
    // The caller's form name may lack a terminator, so the last unit is forced to zero.
    publicPart.dmFormName[CCHFORMNAME - 1] = 0;
  }

  // Everything is built in this separate buffer, so output may be the same memory as input and
  // stays unchanged if a later step fails.
  std::vector<BYTE> buffer(static_cast<size_t>(total), 0);
  std::memcpy(buffer.data(), &publicPart, sizeof publicPart);
  BYTE* core = buffer.data() + sizeof(DEVMODEW);
  const size_t countAt = m_kind == CoreKind::Unidrv ? offsetof(UNIDRV_CORE_HEAD, wOptionCount)
                                                    : offsetof(PSCRIPT_CORE_HEAD, wOptionCount);
  const size_t checksumAt =
      m_kind == CoreKind::Unidrv ? offsetof(UNIDRV_CORE_HEAD, dwChecksum) : offsetof(PSCRIPT_CORE_HEAD, dwChecksum);
  const size_t oemAt =
      m_kind == CoreKind::Unidrv ? offsetof(UNIDRV_CORE_HEAD, wOemOffset) : offsetof(PSCRIPT_CORE_HEAD, wOemOffset);
  // The head has to be filled before WriteState, which checks the signature, size, count and
  // checksum through FindCorePart and would otherwise write nothing.
  WriteAt<DWORD>(core, 0, m_kind == CoreKind::Unidrv ? kUnidrvCoreSignature : kPscriptCoreSignature);
  WriteAt<DWORD>(core, 4, coreSize);
  WriteAt<WORD>(core, countAt, static_cast<WORD>(Features().size()));
  WriteAt<DWORD>(core, checksumAt, m_description ? m_description->Checksum() : 0);
  // The plug-in's part follows directly, so its offset from the start of the core part equals
  // coreSize; 0 says there is none.
  WriteAt<WORD>(core, oemAt, static_cast<WORD>(oemSize != 0 ? coreSize : 0));
  auto* out = reinterpret_cast<DEVMODEW*>(buffer.data());
  CoreState state = defaults;
  if (merge) {
    std::string why;
    // When the input's core part does not fit, state holds the defaults and the merge goes on with
    // the public fields alone.
    if (!ReadState(input, inputSize, state, &why))
      OutputDebugStringA(("print core: the input devmode's core part is not used: " + why + "\n").c_str());
  }
  // The public fields the input names win over its core part, as an
  // application changes a devmode through them (its core part, if any, was
  // made with them in step); then every field the core owns shows the
  // option chosen. A paper the core has no option for (the caller's own
  // size or form) stays as the caller gave it.
  const bool paperTaken = merge && ReadPublicFields(publicPart, taken, state);
  WriteState(out, buffer.size(), state);
  if (merge) {
    // True when the caller named a paper that no option stands for, such as a length and width of
    // its own. Writing the selected option's paper would then replace the caller's number and form
    // and drop the length and width bits.
    const bool callersPaper =
        (taken & (DM_PAPERSIZE | DM_FORMNAME | DM_PAPERLENGTH | DM_PAPERWIDTH)) != 0 && !paperTaken;
    for (size_t feature = 0; feature < Features().size(); ++feature) {
      if (callersPaper && static_cast<long>(feature) == PaperFeature()) continue;
      WritePublicField(out, buffer.size(), state, feature);
    }
  }

  if (oemSize != 0) {
    // While this scope lives, a plug-in calling back on this thread with the same printer handle
    // can get this core from Serving.
    const CServingScope serving(*this);
    const DevModeMethod& method = PlugIn();
    BYTE* oem = core + coreSize;
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.pdriverobj = &m_uiObject;
    param.hPrinter = m_printer;
    param.pPublicDMOut = out;
    param.pOEMDMOut = oem;
    param.cbBufSize = oemSize;
    // The plug-in fills its part with defaults first, so the merge below has a valid base. Without
    // that the devmode would be incomplete, and the whole call fails.
    if (!method || FAILED(method(OEMDM_DEFAULT, &param))) {
      SetLastError(ERROR_INVALID_DATA);
      return -1;
    }
    // The input's plug-in part: merged when it has this version's size,
    // converted otherwise. An input without one (an application's public
    // devmode) is merged over the plug-in's default, so the plug-in still
    // sees every merge.
    if (merge) {
      // The offset is read only from a core part that FindCorePart accepts. A part made for
      // another description leaves the offset at 0 and leads to the merge over the defaults.
      const BYTE* inputCore = input->dmDriverExtra >= coreSize ? FindCorePart(input, inputSize, nullptr) : nullptr;
      const WORD inputOffset = inputCore != nullptr ? ReadAt<WORD>(inputCore, oemAt) : 0;
      std::vector<BYTE> inputOem;
      DWORD step = OEMDM_MERGE;
      if (inputOffset != 0 && inputOffset < input->dmDriverExtra) {
        // The plug-in's part runs from its offset to the end of the private data: with an offset
        // of 100 and dmDriverExtra of 340 it has 240 bytes.
        const DWORD inputOemSize = input->dmDriverExtra - inputOffset;
        inputOem.assign(reinterpret_cast<const BYTE*>(input) + input->dmSize + inputOffset,
                        reinterpret_cast<const BYTE*>(input) + input->dmSize + input->dmDriverExtra);
        if (inputOemSize != oemSize) step = OEMDM_CONVERT;
      } else {
        // The defaults just made also serve as the input, as a copy, so that the plug-in's input
        // and output do not overlap.
        inputOem.assign(oem, oem + oemSize);
      }
      param.pPublicDMIn = const_cast<DEVMODEW*>(input);
      param.pOEMDMIn = inputOem.data();
      // A refusal here is only logged; the devmode is still returned with its public and core
      // parts merged.
      if (FAILED(method(step, &param)))
        OutputDebugStringA("print core: the plug-in refused the input devmode's private part\n");
    }
  }
  // Output is written only now, after the last step that can fail.
  std::memcpy(output, buffer.data(), buffer.size());
  return IDOK;
}

}  // namespace pal::printcore
