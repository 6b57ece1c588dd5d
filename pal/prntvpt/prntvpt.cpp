// The print-ticket API as the stand-in core answers it. The core builds and
// reads tickets itself over its description's features (through the core
// helper it also hands its plug-in), and offers each result to the
// plug-in's print-ticket provider, as the operating system's core does.
//
// Features the Print Schema names are written under its keywords; every
// other feature of the core description goes to the driver's namespace
// (the one the provider binds, under the prefix "ns0000"), named "Job"
// and its keyword, with its options under their keywords.

#include <prntvpt.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include <msxml6.h>
#include <objbase.h>
#include <prcomoem.h>
#include <windows.h>
#include <winspool.h>
#include "pal/base/utf.h"
#include "pal/msxml6/dom_internal.h"
#include "pal/msxml6/msxml6.h"
#include "pal/printcore/core_internal.h"
#include "pal/printcore/printcore.h"

namespace {

// Names read from a ticket are compared by these URIs and not by their prefixes, so a ticket may
// bind the same namespaces to prefixes of its own.
constexpr char kPsf[] = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
constexpr char kPsk[] = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
constexpr char kXsi[] = "http://www.w3.org/2001/XMLSchema-instance";
constexpr char kXsd[] = "http://www.w3.org/2001/XMLSchema";
// Used only in names that are written. When a ticket is read, the driver's names are recognised by
// the session's namespace URI.
constexpr char kPrivatePrefix[] = "ns0000";
// Because a driver feature's local name starts with "Job", InScope lets it into job-scope tickets
// only.
constexpr char kPrivateFeaturePrefix[] = "Job";
// A ticket's copy count is a parameter; the core accepts what a devmode
// can hold.
constexpr long kMaxCopies = 9999;

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
// Turns null into an empty string, so a std::string can be built from a missing attribute or
// content.
const char* C(const xmlChar* text) { return text != nullptr ? reinterpret_cast<const char*>(text) : ""; }

// Core features and the Print Schema keywords they map to, both cores.
struct FeatureKeyword {
  const char* core;
  const char* schema;
};
// Two core names may share a keyword, as "PaperSize" and "PageSize" do. Writing maps either of
// them to the keyword; reading takes the first feature the helper lists that maps to it. The core
// names are compared with case, unlike the options.
constexpr FeatureKeyword kFeatureKeywords[] = {
    {"PaperSize", "PageMediaSize"},
    {"PageSize", "PageMediaSize"},
    {"Orientation", "PageOrientation"},
    {"Duplex", "JobDuplexAllDocumentsContiguously"},
    {"Collate", "DocumentCollate"},
    {"InputBin", "JobInputBin"},
    {"InputSlot", "JobInputBin"},
    {"Resolution", "PageResolution"},
    {"ColorMode", "PageOutputColor"},
    {"MediaType", "PageMediaType"},
};

// Options of the mapped features with a Print Schema keyword; others keep
// their keyword in the driver's namespace. Compared without case.
struct OptionKeyword {
  const char* schemaFeature;
  const char* core;
  const char* schema;
};
// The table is read in both directions. Writing takes the row whose feature and core option fit;
// reading may find several rows for one keyword and takes whichever core option the printer has.
// "PageResolution" has no rows, so its options are written in the driver's namespace or, without
// one, left out.
constexpr OptionKeyword kOptionKeywords[] = {
    {"PageMediaSize", "A3", "ISOA3"},
    {"PageMediaSize", "A4", "ISOA4"},
    {"PageMediaSize", "A5", "ISOA5"},
    {"PageMediaSize", "B4", "JISB4"},
    {"PageMediaSize", "B5", "JISB5"},
    {"PageMediaSize", "LETTER", "NorthAmericaLetter"},
    {"PageMediaSize", "LEGAL", "NorthAmericaLegal"},
    {"PageMediaSize", "TABLOID", "NorthAmericaTabloid"},
    {"PageMediaSize", "STATEMENT", "NorthAmericaStatement"},
    {"PageMediaSize", "EXECUTIVE", "NorthAmericaExecutive"},
    {"PageMediaSize", "ENV_10", "NorthAmericaNumber10Envelope"},
    {"PageMediaSize", "Env10", "NorthAmericaNumber10Envelope"},
    {"PageMediaSize", "ENV_DL", "ISODLEnvelope"},
    {"PageMediaSize", "EnvDL", "ISODLEnvelope"},
    {"PageOrientation", "PORTRAIT", "Portrait"},
    {"PageOrientation", "LANDSCAPE_CC90", "Landscape"},
    {"PageOrientation", "LANDSCAPE_CC270", "ReverseLandscape"},
    {"JobDuplexAllDocumentsContiguously", "NONE", "OneSided"},
    {"JobDuplexAllDocumentsContiguously", "VERTICAL", "TwoSidedLongEdge"},
    {"JobDuplexAllDocumentsContiguously", "DuplexNoTumble", "TwoSidedLongEdge"},
    {"JobDuplexAllDocumentsContiguously", "HORIZONTAL", "TwoSidedShortEdge"},
    {"JobDuplexAllDocumentsContiguously", "DuplexTumble", "TwoSidedShortEdge"},
    {"DocumentCollate", "ON", "Collated"},
    {"DocumentCollate", "True", "Collated"},
    {"DocumentCollate", "OFF", "Uncollated"},
    {"DocumentCollate", "False", "Uncollated"},
    {"JobInputBin", "AUTO", "AutoSelect"},
    {"JobInputBin", "MANUAL", "Manual"},
    {"PageOutputColor", "Color", "Color"},
    {"PageOutputColor", "Mono", "Monochrome"},
    {"PageOutputColor", "Gray", "Grayscale"},
    {"PageMediaType", "STANDARD", "Plain"},
    {"PageMediaType", "Plain", "Plain"},
    {"PageMediaType", "TRANSPARENCY", "Transparency"},
    {"PageMediaType", "Labels", "Label"},
};

// Folds ASCII letters only, so the result does not depend on the locale: "Env10" equals "ENV10"
// but not "ENV_10", which is why the table lists both spellings.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Null is a normal answer: it marks a feature that belongs in the driver's namespace. The string
// returned is the table's own and needs no freeing.
const char* SchemaFeatureOf(const std::string& core) {
  for (const FeatureKeyword& entry : kFeatureKeywords)
    if (core == entry.core) return entry.schema;
  return nullptr;
}

// A name in a ticket: the namespace and the local part.
struct SchemaName {
  std::string uri;
  std::string local;
};

// The state behind an HPTPROVIDER, made by PTOpenProviderEx and destroyed by PTCloseProvider. It
// owns the printer handle.
struct Session {
  HANDLE printer = nullptr;
  // Empty when the printer has no plug-in provider or the provider did not bind; the conversions
  // then use the core's work alone.
  std::shared_ptr<pal::printcore::CUiTicketProvider> plugIn;
  // Empty when no namespace was bound. Driver names are then neither written nor matched, since
  // they could not be qualified.
  std::string privateNamespace;
};

// The handle is the Session pointer itself, so it has to come from PTOpenProviderEx and must not
// be used after PTCloseProvider. Callers turn null into E_HANDLE.
Session* SessionOf(HPTPROVIDER handle) { return reinterpret_cast<Session*>(handle); }

// On success the caller owns the helper and releases it. The devmode may be null when there is
// none to start from.
HRESULT MakeHelper(Session& session, const DEVMODEW* devmode, IPrintCoreHelper** helper) {
  std::string why;
  return pal::printcore::CreateCoreHelper(session.printer, devmode, IID_IPrintCoreHelper,
                                          reinterpret_cast<void**>(helper), &why);
}

// The helper's own devmode, copied.
std::vector<BYTE> HelperDevmode(IPrintCoreHelper* helper) {
  // The bytes are copied before the state interface is released, so the result outlives the
  // helper. An empty vector stands for failure; both callers catch it by checking the size against
  // DEVMODEW.
  pal::printcore::IOtCoreHelperState* state = nullptr;
  if (FAILED(helper->QueryInterface(pal::printcore::IID_IOtCoreHelperState, reinterpret_cast<void**>(&state))))
    return {};
  DWORD size = 0;
  const DEVMODEW* devmode = state->CurrentDevmode(&size);
  std::vector<BYTE> copy;
  if (devmode != nullptr) copy.assign(reinterpret_cast<const BYTE*>(devmode), reinterpret_cast<const BYTE*>(devmode) + size);
  state->Release();
  return copy;
}

// A ticket or capabilities document with the namespaces the core declares.
xmlDocPtr NewSchemaDocument(const char* rootName, const Session& session, xmlNsPtr* psf, xmlNsPtr* psk,
                            xmlNsPtr* xsi, xmlNsPtr* xsd, xmlNsPtr* own) {
  xmlDocPtr doc = xmlNewDoc(X("1.0"));
  xmlNodePtr root = xmlNewDocNode(doc, nullptr, X(rootName), nullptr);
  xmlDocSetRootElement(doc, root);
  *psf = xmlNewNs(root, X(kPsf), X("psf"));
  *psk = xmlNewNs(root, X(kPsk), X("psk"));
  *xsi = xmlNewNs(root, X(kXsi), X("xsi"));
  *xsd = xmlNewNs(root, X(kXsd), X("xsd"));
  *own = session.privateNamespace.empty() ? nullptr
                                          : xmlNewNs(root, X(session.privateNamespace.c_str()), X(kPrivatePrefix));
  // The root is created without a namespace because psf can only be declared on a node that
  // already exists; it is put into psf once the declaration is there.
  xmlSetNs(root, *psf);
  xmlNewProp(root, X("version"), X("1"));
  return doc;
}

// The ticket names of a core feature and option; false when the feature
// has no place in this session's tickets.
bool TicketNames(const Session& session, const std::string& feature, const std::string& option,
                 std::string& featureName, std::string& optionName) {
  // The feature name may already be filled in when this returns false, so callers have to go by
  // the result and not by the strings.
  if (const char* schema = SchemaFeatureOf(feature)) {
    featureName = std::string("psk:") + schema;
    for (const OptionKeyword& entry : kOptionKeywords)
      if (std::string_view(entry.schemaFeature) == schema && SameWord(entry.core, option)) {
        optionName = std::string("psk:") + entry.schema;
        return true;
      }
    // A mapped feature keeps its keyword even if the option has none: "InputSlot" with an option
    // "Tray2" gives "psk:JobInputBin" and "ns0000:Tray2". Without a driver namespace the option
    // cannot be named and the pair is left out.
    if (session.privateNamespace.empty()) return false;
    optionName = std::string(kPrivatePrefix) + ":" + option;
    return true;
  }
  if (session.privateNamespace.empty()) return false;
  // An unmapped feature "Staple" with the option "Left" gives "ns0000:JobStaple" and
  // "ns0000:Left".
  featureName = std::string(kPrivatePrefix) + ":" + kPrivateFeaturePrefix + feature;
  optionName = std::string(kPrivatePrefix) + ":" + option;
  return true;
}

// The scopes nest, and the start of the local name decides: job scope takes everything, document
// scope takes "Document" and "Page" names, page scope takes "Page" names. So "psk:DocumentCollate"
// is in job and document tickets but not in page tickets. A name without a colon is used whole,
// since npos + 1 is 0.
bool InScope(const std::string& qualifiedName, EPrintTicketScope scope) {
  const std::string local = qualifiedName.substr(qualifiedName.find(':') + 1);
  if (scope == kPTJobScope) return true;
  if (local.rfind("Page", 0) == 0) return true;
  return scope == kPTDocumentScope && local.rfind("Document", 0) == 0;
}

// Returns the new element so that calls can be nested. The name is stored as plain text, so its
// prefix has to be declared on the root. An empty name gives an element without the attribute, as
// the pages-per-sheet option needs.
xmlNodePtr AddNamed(xmlNodePtr parent, xmlNsPtr psf, const char* kind, const std::string& name) {
  xmlNodePtr node = xmlNewChild(parent, psf, X(kind), nullptr);
  if (!name.empty()) xmlNewProp(node, X("name"), X(name.c_str()));
  return node;
}

void AddIntegerValue(xmlNodePtr parent, xmlNsPtr psf, xmlNsPtr xsi, long value) {
  xmlNodePtr node = xmlNewChild(parent, psf, X("Value"), X(std::to_string(value).c_str()));
  // The attribute's value is itself a qualified name, which is why the root declares xsd although
  // no element or attribute is in that namespace.
  xmlNewNsProp(node, xsi, X("type"), X("xsd:integer"));
}

// The variant only borrows the stream: no reference is added, so it must not be cleared with
// VariantClear, which would release one.
HRESULT SaveDocument(IXMLDOMDocument2* document, IStream* stream) {
  VARIANT target;
  VariantInit(&target);
  target.vt = VT_UNKNOWN;
  target.punkVal = stream;
  return document->save(target);
}

HRESULT ErrorMessage(BSTR* out, const std::string& text) {
  // A caller that passes no place for the message does not want one, and that is not an error.
  // Otherwise the caller owns the string and frees it with SysFreeString.
  if (out == nullptr) return S_OK;
  const WString wide = pal::utf::ToUtf16(text);
  *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return S_OK;
}

// The devmode's plug-in part: what follows the public part.
void PrivatePart(std::vector<BYTE>& devmode, ULONG& size, PVOID& part) {
  // Needs a devmode of at least sizeof(DEVMODEW) bytes. The private part starts at dmSize, not at
  // sizeof(DEVMODEW): with dmSize 220 and dmDriverExtra 100 it is bytes 220 to 319. The pointer
  // reaches into the vector and is valid only until that is resized or destroyed.
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  size = dm->dmDriverExtra;
  part = size != 0 ? devmode.data() + dm->dmSize : nullptr;
}

// The ticket of a devmode, as the core makes it and its provider adjusts it.
HRESULT DevmodeToTicket(Session& session, const DEVMODEW* devmode, EPrintTicketScope scope,
                        IXMLDOMDocument2** ticket) {
  IPrintCoreHelper* helper = nullptr;
  HRESULT hr = MakeHelper(session, devmode, &helper);
  if (FAILED(hr)) return hr;
  // From here on the helper's devmode is used and not the caller's, so the options, the copy count
  // and the provider all work from the same bytes.
  std::vector<BYTE> current = HelperDevmode(helper);
  if (current.size() < sizeof(DEVMODEW)) {
    helper->Release();
    return E_FAIL;
  }
  xmlNsPtr psf, psk, xsi, xsd, own;
  xmlDocPtr doc = NewSchemaDocument("PrintTicket", session, &psf, &psk, &xsi, &xsd, &own);
  xmlNodePtr root = xmlDocGetRootElement(doc);
  PCSTR* features = nullptr;
  DWORD count = 0;
  if (SUCCEEDED(helper->EnumFeatures(&features, &count))) {
    for (DWORD i = 0; i < count; ++i) {
      PCSTR option = nullptr;
      // A feature whose current option cannot be read is left out of the ticket; it does not fail
      // the conversion.
      if (FAILED(helper->GetOption(reinterpret_cast<const DEVMODEW*>(current.data()),
                                   static_cast<DWORD>(current.size()), features[i], &option)) ||
          option == nullptr)
        continue;
      std::string featureName, optionName;
      if (!TicketNames(session, features[i], option, featureName, optionName)) continue;
      // The scope is tested on the ticket's name, because core names such as "Duplex" do not tell
      // their scope.
      if (!InScope(featureName, scope)) continue;
      // The inner call adds the Feature to the root, the outer one adds the Option inside that
      // Feature.
      AddNamed(AddNamed(root, psf, "Feature", featureName), psf, "Option", optionName);
    }
  }
  helper->Release();
  const auto* dm = reinterpret_cast<const DEVMODEW*>(current.data());
  // The core's own job features: page layout and copies.
  if (scope == kPTJobScope) {
    // One page per sheet is a fixed value here, not read from the devmode. The option has no name,
    // so ApplyTicket passes over it when such a ticket is read back.
    xmlNodePtr nup = AddNamed(root, psf, "Feature", "psk:JobNUpAllDocumentsContiguously");
    xmlNodePtr option = AddNamed(nup, psf, "Option", "");
    AddIntegerValue(AddNamed(option, psf, "ScoredProperty", "psk:PagesPerSheet"), psf, xsi, 1);
    // dmCopies counts only if dmFields marks it as set; an unmarked, zero or negative count is
    // written as 1.
    const long copies = (dm->dmFields & DM_COPIES) != 0 && dm->dmCopies > 0 ? dm->dmCopies : 1;
    AddIntegerValue(AddNamed(root, psf, "ParameterInit", "psk:JobCopiesAllDocuments"), psf, xsi, copies);
  }
  IXMLDOMDocument2* document = nullptr;
  // The provider takes a DOM document, so the finished libxml2 tree is handed to one. After this
  // the ticket is reached through that object only.
  hr = pal::msxml6::AdoptDocument(doc, &document);
  if (FAILED(hr)) return hr;
  if (session.plugIn) {
    ULONG privateSize = 0;
    PVOID privatePart = nullptr;
    PrivatePart(current, privateSize, privatePart);
    // The provider comes last, so it sees the core's complete ticket and can add to it or change
    // it. Its result does not affect the outcome of the conversion.
    session.plugIn->Provider()->ConvertDevModeToPrintTicket(static_cast<ULONG>(current.size()),
                                                           reinterpret_cast<PDEVMODEW>(current.data()), privateSize,
                                                           privatePart, document);
  }
  *ticket = document;
  return S_OK;
}

HRESULT ReadStream(IStream* stream, VARIANT_BOOL* ok, IXMLDOMDocument2** document) {
  *document = nullptr;
  IXMLDOMDocument2* made = nullptr;
  HRESULT hr = pal::msxml6::CreateObject(CLSID_DOMDocument60, IID_IXMLDOMDocument2, reinterpret_cast<void**>(&made));
  if (FAILED(hr)) return hr;
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_UNKNOWN;
  source.punkVal = stream;
  // Text that does not parse is reported through ok and not by a failed HRESULT. The document is
  // still handed back in that case, because ParseFailure reads the error from it.
  hr = made->load(source, ok);
  if (FAILED(hr)) {
    made->Release();
    return hr;
  }
  *document = made;
  return S_OK;
}

std::string ParseFailure(IXMLDOMDocument2* document) {
  IXMLDOMParseError* error = nullptr;
  // This wording remains only if the document gives no error object.
  std::string text = "the ticket is not well-formed XML";
  if (SUCCEEDED(document->get_parseError(&error))) {
    LONG line = 0;
    BSTR reason = nullptr;
    error->get_line(&line);
    error->get_reason(&reason);
    text = "line " + std::to_string(line) + ": " + pal::msxml6::FromBstr(reason);
    SysFreeString(reason);
    error->Release();
  }
  return text;
}

// A name of the ticket as a message echoes it: a name of any length is
// cut after 64 characters, never inside one.
std::string NameInMessage(const std::string& name) {
  constexpr size_t kShown = 64;
  size_t characters = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so only the first byte of each
    // character is counted and a cut can only fall on such a byte.
    if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
    // The count is compared before it is raised, so the cut comes at the start of the 65th
    // character: 64 characters are returned whole, 65 become the first 64 and "...". With two-byte
    // characters the cut is at byte 128.
    if (characters++ == kShown) return name.substr(0, i) + "...";
  }
  return name;
}

std::string LineOf(xmlNodePtr node) { return "line " + std::to_string(xmlGetLineNo(node)) + ": "; }

// The namespace and local name of a QName text in an element's context.
bool ResolveName(xmlDocPtr doc, xmlNodePtr context, const std::string& text, SchemaName& name) {
  const size_t colon = text.find(':');
  // A name without a colon is looked up in the default namespace. A missing name attribute arrives
  // here as an empty string and is treated the same way.
  const std::string prefix = colon == std::string::npos ? std::string() : text.substr(0, colon);
  // The search starts at the element and goes up through its ancestors, so a prefix declared on
  // the Feature or Option itself is found as well as one on the root.
  xmlNsPtr ns = xmlSearchNs(doc, context, prefix.empty() ? nullptr : X(prefix.c_str()));
  if (ns == nullptr) return false;
  name.uri = C(ns->href);
  name.local = colon == std::string::npos ? text : text.substr(colon + 1);
  return true;
}

std::string Attribute(xmlNodePtr node, const char* name) {
  // libxml2 allocates the value, so it is copied and then freed. A missing attribute and an empty
  // one both come back as an empty string.
  xmlChar* value = xmlGetNoNsProp(node, X(name));
  std::string text = C(value);
  xmlFree(value);
  return text;
}

bool IsPsf(xmlNodePtr node, const char* local) {
  return node->type == XML_ELEMENT_NODE && node->ns != nullptr && xmlStrEqual(node->ns->href, X(kPsf)) &&
         xmlStrEqual(node->name, X(local));
}

// The text of the first psf:Value below `node`.
bool FirstValue(xmlNodePtr node, std::string& text) {
  // Only direct children are looked at, not deeper descendants. Without a Value the result is
  // false and the text is left as it was.
  for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
    if (IsPsf(child, "Value")) {
      xmlChar* content = xmlNodeGetContent(child);
      text = C(content);
      xmlFree(content);
      return true;
    }
  return false;
}

// The core feature and option a ticket's feature and option name; empty
// feature for one the core does not know (the core passes over those).
bool CoreSelection(IPrintCoreHelper* helper, const Session& session, const SchemaName& feature,
                   const SchemaName& option, std::string& coreFeature, std::string& coreOption, std::string& why) {
  // There are three outcomes: true with a feature and option to set, true with an empty feature
  // for something to pass over, and false for a refusal. If the features cannot be listed, the
  // refusal has no reason and ApplyTicket supplies one.
  PCSTR* features = nullptr;
  DWORD count = 0;
  if (FAILED(helper->EnumFeatures(&features, &count))) return false;
  coreFeature.clear();
  for (DWORD i = 0; i < count && coreFeature.empty(); ++i) {
    const char* schema = SchemaFeatureOf(features[i]);
    if (feature.uri == kPsk && schema != nullptr && feature.local == schema) coreFeature = features[i];
    // A feature with a keyword is accepted under that keyword only: "JobDuplex" in the driver's
    // namespace does not select "Duplex". This mirrors the names TicketNames writes.
    if (!session.privateNamespace.empty() && feature.uri == session.privateNamespace && schema == nullptr &&
        feature.local == std::string(kPrivateFeaturePrefix) + features[i])
      coreFeature = features[i];
  }
  if (coreFeature.empty()) return true;
  PCSTR* options = nullptr;
  DWORD optionCount = 0;
  // A feature without a list of options (the PostScript core's own numbers,
  // such as "%PSMemory") is not set through one: the ticket's option for it
  // is passed over.
  if (FAILED(helper->EnumOptions(coreFeature.c_str(), &options, &optionCount))) {
    coreFeature.clear();
    return true;
  }
  const char* schemaFeature = SchemaFeatureOf(coreFeature);
  for (DWORD i = 0; i < optionCount; ++i) {
    // An option in the driver's namespace must equal the core's keyword exactly, with case; only
    // the table's core names are compared without it.
    bool match = !session.privateNamespace.empty() && option.uri == session.privateNamespace &&
                 option.local == options[i];
    if (option.uri == kPsk && schemaFeature != nullptr)
      for (const OptionKeyword& entry : kOptionKeywords)
        match = match || (std::string_view(entry.schemaFeature) == schemaFeature && option.local == entry.schema &&
                          SameWord(entry.core, options[i]));
    // The printer's own list decides between several rows of the table. For "TwoSidedLongEdge", a
    // printer with NONE, VERTICAL and HORIZONTAL yields "VERTICAL", one with "DuplexNoTumble"
    // yields that. The option is returned in the helper's spelling, which SetOptions is then
    // given.
    if (match) {
      coreOption = options[i];
      return true;
    }
  }
  // An unknown feature is passed over, but an unknown option of a known feature refuses the
  // ticket.
  why = "the printer has no option \"" + NameInMessage(option.local) + "\" of " + NameInMessage(feature.local);
  return false;
}

// Applies a ticket to the helper's devmode. E_PRINTTICKET_FORMAT with the
// reason for a ticket that is not one of this printer.
HRESULT ApplyTicket(Session& session, IPrintCoreHelper* helper, IXMLDOMDocument2* document, std::string& why,
                    bool& resolved) {
  resolved = false;
  // The tree still belongs to the document, so it is only read here and not freed.
  xmlDocPtr doc = pal::msxml6::DocumentTree(document);
  xmlNodePtr root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
  if (root == nullptr || !IsPsf(root, "PrintTicket")) {
    why = (root != nullptr ? LineOf(root) : std::string("line 1: ")) + "the document is not a print ticket";
    return E_PRINTTICKET_FORMAT;
  }
  std::vector<std::string> texts;
  // Zero means the ticket sets no copy count; it cannot be mistaken for a real one, since counts
  // start at 1.
  long copies = 0;
  for (xmlNodePtr node = root->children; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    SchemaName feature;
    if (IsPsf(node, "ParameterInit")) {
      if (!ResolveName(doc, node, Attribute(node, "name"), feature)) {
        why = LineOf(node) + "the parameter's name has no declared namespace";
        return E_PRINTTICKET_FORMAT;
      }
      if (feature.uri != kPsk || feature.local != "JobCopiesAllDocuments") continue;
      std::string text;
      char* end = nullptr;
      const long value = FirstValue(node, text) ? std::strtol(text.c_str(), &end, 10) : 0;
      // Without a Value, end is still null and is tested first. "3" passes, "3x" stops at the "x",
      // an empty text has no digits, and "10000" is over the limit. A number too large for long
      // becomes LONG_MAX and fails the same test.
      if (end == nullptr || end == text.c_str() || *end != 0 || value < 1 || value > kMaxCopies) {
        why = LineOf(node) + "the copy count is not a number from 1 to " + std::to_string(kMaxCopies);
        return E_PRINTTICKET_FORMAT;
      }
      copies = value;
      continue;
    }
    if (!IsPsf(node, "Feature")) continue;
    if (!ResolveName(doc, node, Attribute(node, "name"), feature)) {
      why = LineOf(node) + "the feature's name has no declared namespace";
      return E_PRINTTICKET_FORMAT;
    }
    xmlNodePtr optionNode = nullptr;
    // Only the first Option of a Feature counts.
    for (xmlNodePtr child = node->children; child != nullptr && optionNode == nullptr; child = child->next)
      if (IsPsf(child, "Option")) optionNode = child;
    if (optionNode == nullptr) continue;
    const std::string optionText = Attribute(optionNode, "name");
    // An option without a name selects nothing the core could look up, so its feature is passed
    // over.
    if (optionText.empty()) continue;
    SchemaName option;
    if (!ResolveName(doc, optionNode, optionText, option)) {
      why = LineOf(optionNode) + "the option's name has no declared namespace";
      return E_PRINTTICKET_FORMAT;
    }
    std::string coreFeature, coreOption, reason;
    if (!CoreSelection(helper, session, feature, option, coreFeature, coreOption, reason)) {
      why = LineOf(optionNode) + (reason.empty() ? "the core cannot read its features" : reason);
      return E_PRINTTICKET_FORMAT;
    }
    if (coreFeature.empty()) continue;
    // Feature and option are stored in turn, so an even index holds a feature and the next one its
    // option.
    texts.push_back(coreFeature);
    texts.push_back(coreOption);
  }
  // Up to here nothing has been changed, so a ticket refused in the loop leaves the helper's
  // devmode as it was.
  if (!texts.empty()) {
    std::vector<PRINT_FEATURE_OPTION> pairs;
    // The pairs hold pointers into the strings, so they are built only once texts is complete: a
    // later push_back could move the strings and leave the pointers dangling.
    for (size_t i = 0; i < texts.size(); i += 2) pairs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
    DWORD written = 0;
    DWORD result = 0;
    // The null devmode and zero size make the call work on the helper's own devmode. All
    // selections go in one call with conflict resolution on, so the core can weigh them together.
    const HRESULT hr = helper->SetOptions(nullptr, 0, TRUE, pairs.data(), static_cast<DWORD>(pairs.size()), &written,
                                          &result);
    if (FAILED(hr)) return hr;
    resolved = result == SETOPTIONS_RESULT_CONFLICT_RESOLVED;
  }
  if (copies != 0) {
    pal::printcore::IOtCoreHelperState* state = nullptr;
    if (SUCCEEDED(helper->QueryInterface(pal::printcore::IID_IOtCoreHelperState, reinterpret_cast<void**>(&state)))) {
      DWORD size = 0;
      // The copy count is not set through an option, so it is written straight into the helper's
      // live devmode, from which HelperDevmode later takes its copy.
      auto* dm = const_cast<DEVMODEW*>(state->CurrentDevmode(&size));
      if (dm != nullptr) {
        // The count fits a SHORT because the loop has limited it to kMaxCopies.
        dm->dmCopies = static_cast<SHORT>(copies);
        // Without this flag DevmodeToTicket would ignore the count and write 1.
        dm->dmFields |= DM_COPIES;
      }
      state->Release();
    }
  }
  return S_OK;
}

// The base devmode of a conversion: the user's or the printer's default.
std::vector<BYTE> BaseDevmode(const Session& session, EDefaultDevmodeType type) {
  // Level 9 holds the user's default devmode, level 8 the printer's.
  const DWORD level = type == kUserDefaultDevmode ? 9 : 8;
  DWORD needed = 0;
  // This first call is expected to fail; it is made for the size it reports.
  GetPrinterW(session.printer, level, nullptr, 0, &needed);
  if (needed != 0) {
    std::vector<BYTE> info(needed);
    if (GetPrinterW(session.printer, level, info.data(), needed, &needed)) {
      // PRINTER_INFO_8W and PRINTER_INFO_9W both consist of a single pDevMode, so one cast serves
      // both levels.
      const DEVMODEW* dm = reinterpret_cast<const PRINTER_INFO_9W*>(info.data())->pDevMode;
      if (dm != nullptr && dm->dmSize <= sizeof(DEVMODEW)) {
        const auto* bytes = reinterpret_cast<const BYTE*>(dm);
        const size_t size = static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra;
        // The devmode is taken only if its public and private parts both end inside the buffer
        // that GetPrinterW filled.
        if (bytes + size <= info.data() + info.size()) return std::vector<BYTE>(bytes, bytes + size);
      }
    }
  }
  // The user's default falls back on the printer's.
  if (type == kUserDefaultDevmode) return BaseDevmode(session, kPrinterDefaultDevmode);
  return {};
}

// A ticket applied over a devmode: the new devmode, marked by the provider.
HRESULT TicketToDevmode(Session& session, const DEVMODEW* base, IXMLDOMDocument2* ticket, std::vector<BYTE>& devmode,
                        std::string& why, bool& resolved) {
  IPrintCoreHelper* helper = nullptr;
  HRESULT hr = MakeHelper(session, base, &helper);
  if (FAILED(hr)) return hr;
  hr = ApplyTicket(session, helper, ticket, why, resolved);
  // The copy has to be taken before the helper is released, since the ticket was applied to the
  // helper's devmode and not to the one passed in.
  if (SUCCEEDED(hr)) devmode = HelperDevmode(helper);
  helper->Release();
  if (FAILED(hr)) return hr;
  if (devmode.size() < sizeof(DEVMODEW)) return E_FAIL;
  if (session.plugIn) {
    ULONG privateSize = 0;
    PVOID privatePart = nullptr;
    PrivatePart(devmode, privateSize, privatePart);
    // The provider gets the whole ticket, including features the core passed over, and works in
    // place: the devmode keeps its size. As in the other direction, its result is not looked at.
    session.plugIn->Provider()->ConvertPrintTicketToDevMode(ticket, static_cast<ULONG>(devmode.size()),
                                                           reinterpret_cast<PDEVMODEW>(devmode.data()), privateSize,
                                                           privatePart);
  }
  return S_OK;
}

HRESULT LoadTicket(IStream* stream, IXMLDOMDocument2** ticket, BSTR* error) {
  VARIANT_BOOL ok = VARIANT_FALSE;
  HRESULT hr = ReadStream(stream, &ok, ticket);
  if (FAILED(hr)) return hr;
  if (ok != VARIANT_TRUE) {
    // The message has to be made before the release, because the parse error is read from the
    // document. On failure the caller gets a null ticket and has nothing to release.
    ErrorMessage(error, ParseFailure(*ticket));
    (*ticket)->Release();
    *ticket = nullptr;
    return E_PRINTTICKET_FORMAT;
  }
  return S_OK;
}

}  // namespace

HRESULT PTOpenProviderEx(PCWSTR pszPrinterName, DWORD dwMaxVersion, DWORD dwPrefVersion, HPTPROVIDER* phProvider,
                         DWORD* pUsedVersion) {
  if (phProvider == nullptr || pUsedVersion == nullptr || pszPrinterName == nullptr) return E_INVALIDARG;
  *phProvider = nullptr;
  // Version 1 is the only one offered, so a caller that accepts a higher version is still told
  // that 1 is used.
  if (dwMaxVersion < 1 || dwPrefVersion < 1) return E_INVALIDARG;
  auto session = std::make_unique<Session>();
  // OpenPrinterW takes a pointer to non-const text, hence the copy.
  WString name = pszPrinterName;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &session->printer, &defaults)) return E_INVALIDARG;
  // The printer has to be open first, as the provider is loaded for its handle.
  session->plugIn = pal::printcore::LoadUiTicketProvider(session->printer);
  if (session->plugIn) {
    IPrintOemPrintTicketProvider* provider = session->plugIn->Provider();
    INT* versions = nullptr;
    INT count = 0;
    bool versionOne = false;
    if (SUCCEEDED(provider->GetSupportedVersions(session->printer, &versions, &count)))
      for (INT i = 0; i < count; ++i) versionOne = versionOne || versions[i] == 1;
    // Runs whether or not the call succeeded; CoTaskMemFree accepts null.
    CoTaskMemFree(versions);
    OEMPTOPTS options = OEMPT_DEFAULT;
    INT flags = 0;
    INT namespaceCount = 0;
    BSTR* namespaces = nullptr;
    if (versionOne &&
        SUCCEEDED(provider->BindPrinter(session->printer, 1, &options, &flags, &namespaceCount, &namespaces))) {
      // Only the first namespace is used for names, but the provider hands over the whole array,
      // so every string and the array itself are freed below.
      if (namespaceCount > 0 && namespaces != nullptr)
        session->privateNamespace = pal::msxml6::FromBstr(namespaces[0]);
      for (INT i = 0; i < namespaceCount && namespaces != nullptr; ++i) SysFreeString(namespaces[i]);
      CoTaskMemFree(namespaces);
      // The provider gets its core helper only after it has bound the printer. The reference held
      // here is dropped afterwards; by COM rules a provider that keeps the helper adds its own.
      IUnknown* helper = nullptr;
      std::string why;
      if (SUCCEEDED(pal::printcore::CreateCoreHelper(session->printer, nullptr, IID_IUnknown,
                                                     reinterpret_cast<void**>(&helper), &why))) {
        provider->PublishPrintTicketHelper(helper);
        helper->Release();
      }
    } else {
      // A provider that binds no printer takes no part.
      session->plugIn.reset();
    }
  }
  *pUsedVersion = 1;
  *phProvider = reinterpret_cast<HPTPROVIDER>(session.release());
  return S_OK;
}

HRESULT PTOpenProvider(PCWSTR pszPrinterName, DWORD dwVersion, HPTPROVIDER* phProvider) {
  DWORD used = 0;
  // The one version is passed as both the highest and the preferred; the version in use is not
  // reported to the caller.
  return PTOpenProviderEx(pszPrinterName, dwVersion, dwVersion, phProvider, &used);
}

HRESULT PTCloseProvider(HPTPROVIDER hProvider) {
  Session* session = SessionOf(hProvider);
  if (session == nullptr) return E_HANDLE;
  // The provider was loaded and bound with the printer handle, so it is let go while that handle
  // is still open.
  session->plugIn.reset();
  ClosePrinter(session->printer);
  delete session;
  return S_OK;
}

HRESULT PTReleaseMemory(PVOID pBuffer) {
  // Matches the malloc in PTConvertPrintTicketToDevMode; the two have to change together. A null
  // buffer is accepted.
  std::free(pBuffer);
  return S_OK;
}

HRESULT PTConvertDevModeToPrintTicket(HPTPROVIDER hProvider, ULONG cbDevmode, PDEVMODEW pDevmode,
                                      EPrintTicketScope scope, IStream* pPrintTicket) {
  Session* session = SessionOf(hProvider);
  if (session == nullptr) return E_HANDLE;
  // The order of the tests matters: dmSize and dmDriverExtra are read only once the buffer is
  // known to hold a DEVMODEW. With dmSize 220 and dmDriverExtra 100, cbDevmode has to be at least
  // 320.
  if (pDevmode == nullptr || pPrintTicket == nullptr || cbDevmode < sizeof(DEVMODEW) ||
      cbDevmode < static_cast<ULONG>(pDevmode->dmSize) + pDevmode->dmDriverExtra || scope < kPTPageScope ||
      scope > kPTJobScope)
    return E_INVALIDARG;
  IXMLDOMDocument2* ticket = nullptr;
  HRESULT hr = DevmodeToTicket(*session, pDevmode, scope, &ticket);
  if (FAILED(hr)) return hr;
  hr = SaveDocument(ticket, pPrintTicket);
  ticket->Release();
  return hr;
}

HRESULT PTConvertPrintTicketToDevMode(HPTPROVIDER hProvider, IStream* pPrintTicket,
                                      EDefaultDevmodeType baseDevmodeType, EPrintTicketScope scope,
                                      ULONG* pcbDevmode, PDEVMODEW* ppDevmode, BSTR* pbstrErrorMessage) {
  Session* session = SessionOf(hProvider);
  if (session == nullptr) return E_HANDLE;
  // Cleared before the other arguments are checked, so the caller finds null and not an old
  // pointer after those failures.
  if (pbstrErrorMessage != nullptr) *pbstrErrorMessage = nullptr;
  if (pPrintTicket == nullptr || pcbDevmode == nullptr || ppDevmode == nullptr || scope < kPTPageScope ||
      scope > kPTJobScope)
    return E_INVALIDARG;
  *ppDevmode = nullptr;
  *pcbDevmode = 0;
  IXMLDOMDocument2* ticket = nullptr;
  HRESULT hr = LoadTicket(pPrintTicket, &ticket, pbstrErrorMessage);
  if (FAILED(hr)) return hr;
  std::vector<BYTE> base = BaseDevmode(*session, baseDevmodeType);
  std::vector<BYTE> devmode;
  std::string why;
  bool resolved = false;
  hr = TicketToDevmode(*session, base.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(base.data()), ticket,
                       devmode, why, resolved);
  ticket->Release();
  if (FAILED(hr)) {
    // A parse failure has already written its message in LoadTicket; this one covers tickets that
    // parse but do not fit the printer. Other errors leave the reason empty and give no message.
    if (!why.empty()) ErrorMessage(pbstrErrorMessage, why);
    return hr;
  }
  // The vector ends with this call, so the caller gets a malloc'd copy to return through
  // PTReleaseMemory.
  auto* out = static_cast<BYTE*>(std::malloc(devmode.size()));
  if (out == nullptr) return E_OUTOFMEMORY;
  std::memcpy(out, devmode.data(), devmode.size());
  *ppDevmode = reinterpret_cast<PDEVMODEW>(out);
  *pcbDevmode = static_cast<ULONG>(devmode.size());
  return S_OK;
}

HRESULT PTMergeAndValidatePrintTicket(HPTPROVIDER hProvider, IStream* pBaseTicket, IStream* pDeltaTicket,
                                      EPrintTicketScope scope, IStream* pResultTicket, BSTR* pbstrErrorMessage) {
  Session* session = SessionOf(hProvider);
  if (session == nullptr) return E_HANDLE;
  if (pbstrErrorMessage != nullptr) *pbstrErrorMessage = nullptr;
  if (pBaseTicket == nullptr || pResultTicket == nullptr || scope < kPTPageScope || scope > kPTJobScope)
    return E_INVALIDARG;
  IXMLDOMDocument2* base = nullptr;
  HRESULT hr = LoadTicket(pBaseTicket, &base, pbstrErrorMessage);
  if (FAILED(hr)) return hr;
  // The base ticket is applied over the user's default, so whatever neither ticket sets comes from
  // there.
  std::vector<BYTE> start = BaseDevmode(*session, kUserDefaultDevmode);
  std::vector<BYTE> devmode;
  std::string why;
  bool resolved = false;
  hr = TicketToDevmode(*session, start.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(start.data()), base,
                       devmode, why, resolved);
  base->Release();
  // The delta is optional; without it the call validates and completes the base ticket alone.
  if (SUCCEEDED(hr) && pDeltaTicket != nullptr) {
    IXMLDOMDocument2* delta = nullptr;
    hr = LoadTicket(pDeltaTicket, &delta, pbstrErrorMessage);
    // The same format error gets a code of its own for the delta, so the caller can tell which
    // ticket was at fault. Other errors pass unchanged.
    if (FAILED(hr)) return hr == E_PRINTTICKET_FORMAT ? E_DELTA_PRINTTICKET_FORMAT : hr;
    std::vector<BYTE> merged;
    bool deltaResolved = false;
    // The delta is applied over the devmode the base produced. If the base sets A4 and two-sided
    // and the delta only Letter, the result is Letter and still two-sided.
    hr = TicketToDevmode(*session, reinterpret_cast<const DEVMODEW*>(devmode.data()), delta, merged, why,
                         deltaResolved);
    delta->Release();
    if (hr == E_PRINTTICKET_FORMAT) hr = E_DELTA_PRINTTICKET_FORMAT;
    // A conflict settled in either step is reported.
    resolved = resolved || deltaResolved;
    devmode = std::move(merged);
  }
  if (FAILED(hr)) {
    if (!why.empty()) ErrorMessage(pbstrErrorMessage, why);
    return hr;
  }
  IXMLDOMDocument2* result = nullptr;
  // The result is written afresh from the merged devmode and not by joining the XML of the two
  // tickets, so it shows the settings as the core settled them.
  hr = DevmodeToTicket(*session, reinterpret_cast<const DEVMODEW*>(devmode.data()), scope, &result);
  if (FAILED(hr)) return hr;
  if (session->plugIn) session->plugIn->Provider()->ValidatePrintTicket(result);
  hr = SaveDocument(result, pResultTicket);
  result->Release();
  if (FAILED(hr)) return hr;
  // Both codes are successes, so callers that want to know about a conflict must compare the value
  // and not just test for failure.
  return resolved ? S_PT_CONFLICT_RESOLVED : S_PT_NO_CONFLICT;
}

HRESULT PTGetPrintCapabilities(HPTPROVIDER hProvider, IStream* pPrintTicket, IStream* pCapabilities,
                               BSTR* pbstrErrorMessage) {
  Session* session = SessionOf(hProvider);
  if (session == nullptr) return E_HANDLE;
  if (pbstrErrorMessage != nullptr) *pbstrErrorMessage = nullptr;
  if (pCapabilities == nullptr) return E_INVALIDARG;
  // The ticket is optional and serves only the provider; the core's own part of the capabilities
  // does not depend on it.
  IXMLDOMDocument2* ticket = nullptr;
  if (pPrintTicket != nullptr) {
    const HRESULT loaded = LoadTicket(pPrintTicket, &ticket, pbstrErrorMessage);
    if (FAILED(loaded)) return loaded;
  }
  IPrintCoreHelper* helper = nullptr;
  HRESULT hr = MakeHelper(*session, nullptr, &helper);
  if (FAILED(hr)) {
    if (ticket != nullptr) ticket->Release();
    return hr;
  }
  xmlNsPtr psf, psk, xsi, xsd, own;
  xmlDocPtr doc = NewSchemaDocument("PrintCapabilities", *session, &psf, &psk, &xsi, &xsd, &own);
  xmlNodePtr root = xmlDocGetRootElement(doc);
  PCSTR* features = nullptr;
  DWORD count = 0;
  if (SUCCEEDED(helper->EnumFeatures(&features, &count))) {
    for (DWORD i = 0; i < count; ++i) {
      PCSTR* options = nullptr;
      DWORD optionCount = 0;
      // A feature without a list of options offers nothing to choose and is left out, as
      // CoreSelection passes over it in a ticket.
      if (FAILED(helper->EnumOptions(features[i], &options, &optionCount))) continue;
      xmlNodePtr feature = nullptr;
      for (DWORD o = 0; o < optionCount; ++o) {
        std::string featureName, optionName;
        if (!TicketNames(*session, features[i], options[o], featureName, optionName)) continue;
        // The Feature is added with its first option that has a ticket name, so a feature with no
        // such option leaves no empty element.
        if (feature == nullptr) feature = AddNamed(root, psf, "Feature", featureName);
        AddNamed(feature, psf, "Option", optionName);
      }
    }
  }
  helper->Release();
  // These entries match what DevmodeToTicket adds at job scope. The bounds for copies are the ones
  // ApplyTicket enforces, so the printer does not announce a count it would refuse.
  xmlNodePtr nup = AddNamed(root, psf, "Feature", "psk:JobNUpAllDocumentsContiguously");
  AddIntegerValue(AddNamed(AddNamed(nup, psf, "Option", ""), psf, "ScoredProperty", "psk:PagesPerSheet"), psf, xsi, 1);
  xmlNodePtr copies = AddNamed(root, psf, "ParameterDef", "psk:JobCopiesAllDocuments");
  AddIntegerValue(AddNamed(copies, psf, "Property", "psf:MinValue"), psf, xsi, 1);
  AddIntegerValue(AddNamed(copies, psf, "Property", "psf:MaxValue"), psf, xsi, kMaxCopies);
  IXMLDOMDocument2* capabilities = nullptr;
  hr = pal::msxml6::AdoptDocument(doc, &capabilities);
  if (SUCCEEDED(hr)) {
    // The provider completes the finished document before it is saved. The ticket is null here if
    // the caller gave none.
    if (session->plugIn) session->plugIn->Provider()->CompletePrintCapabilities(ticket, capabilities);
    hr = SaveDocument(capabilities, pCapabilities);
    capabilities->Release();
  }
  if (ticket != nullptr) ticket->Release();
  return hr;
}
