/*
 * Turns the special pages in the job's settings into the XML text of a ticket. Make fetches the
 * stored value and TpifBuildBookletTicket decodes it into records. WriteTicket then loads the maps
 * from record codes to ticket words, and TicketWalk goes through the records and writes elements
 * through TpifWriter. All of them share one TpifSpecialPages, so the maps must be loaded before
 * the walk starts. Text grows in the holder's ticket and reaches the caller only when the whole
 * walk succeeds, so a failed ticket never leaves half an element in the job.
 */
#include "render/bridge/TpifMaker.h"

#include <new>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/Feature_PaperSizeCores.h"
#include "pf/model/ModelQueries.h"
#include "render/bridge/PaperUtility.h"

namespace Otrender {
namespace {

constexpr char kValueKeyword[] = "*Value:";
constexpr char kSyntaxKeyword[] = "*TPIFSyntax:";
constexpr char kTicketValueKeyword[] = "*TPIFValue:";
// Page ranges carry this inserter code: no inserter.
constexpr WORD kNoInserter = 256;

// The ticket's XML text. Names and values go in as they stand: the
// description's mapping is written without escaping, as the device reads it.
class TpifWriter {
 public:
  // Keeps a reference, so the string must outlive the writer; WriteTicket passes the holder's own
  // text.
  explicit TpifWriter(std::string& out) : m_out(out) {}

  // The tag may carry attributes, as the root's does, while EndTag takes the bare name. The caller
  // has to pair the two with the same level, since nothing here tracks open elements.
  void StartTag(int level, const std::string& tag) {
    Indent(level);
    m_out.append("<").append(tag).append(">");
  }
  void StartTag(int level, const std::string& name, const std::string& syntax) {
    StartTag(level, name + " syntax=\"" + syntax + "\"");
  }
  void EndTag(int level, const std::string& name) {
    Indent(level);
    m_out.append("</").append(name).append(">");
  }
  // Closes the element on the same line instead of calling EndTag, which would put a line break
  // and tabs inside the value.
  void ValueElement(int level, const std::string& name, const std::string& syntax, const std::string& value) {
    StartTag(level, name, syntax);
    m_out.append(value).append("</").append(name).append(">");
  }

 private:
  // The line break comes before a tag, not after it, so the root starts on the line below the XML
  // declaration and nothing follows the root's end tag.
  void Indent(int level) {
    m_out.append("\r\n");
    m_out.append(static_cast<size_t>(level), '\t');
  }

  std::string& m_out;
};

// Sets found to false both when the query fails and when it gives an empty list. A first value
// that is itself an empty string still counts as found, so callers test the flag and not the text.
std::string FirstOptionValue(Otpf::IDeviceModelMgr* manager, const std::string& feature, const std::string& option,
                             const char* attribute, bool& found) {
  std::vector<std::string> values;
  found = SUCCEEDED(manager->GetOptionAttributeValues(feature, option, attribute, values)) && !values.empty();
  return found ? values.front() : std::string();
}

// The decimal code of a "*Value:" text, cut to 16 bits.
bool ReadCode(const std::string& text, WORD& code) {
  // Empty or non-decimal text leaves code untouched and the option is skipped. A number above
  // 65535 keeps its low 16 bits: "65537" becomes 1.
  UINT32 value = 0;
  if (text.empty() || !Otpf::ParseDecimalUInt(text.c_str(), &value)) return false;
  code = static_cast<WORD>(value);
  return true;
}

// Joins two features by option name: the record's code comes from special, the ticket's syntax and
// value from base. An option that lacks one of the three gets no entry. If two options share a
// code, the later one replaces the earlier.
void LoadValueMap(Otpf::IDeviceModelMgr* manager, const std::string& base, const std::string& special,
                  TpifValueMap& map) {
  map.clear();
  std::vector<std::string> options;
  // The map has been cleared by now, so a feature without options leaves it empty. The walk then
  // omits the matching element, or gives up the ticket if it needs a cover type.
  if (FAILED(Otpf::GetOptionNameVector(*manager, base, options, 0))) return;
  for (const std::string& option : options) {
    bool hasCode = false;
    bool hasSyntax = false;
    bool hasValue = false;
    const std::string code = FirstOptionValue(manager, special, option, kValueKeyword, hasCode);
    std::string syntax = FirstOptionValue(manager, base, option, kSyntaxKeyword, hasSyntax);
    std::string value = FirstOptionValue(manager, base, option, kTicketValueKeyword, hasValue);
    WORD key = 0;
    if (hasCode && hasSyntax && hasValue && ReadCode(code, key)) map[key] = {std::move(syntax), std::move(value)};
  }
}

// Keeps option names rather than ticket words, because the walk compares them ("On", "Before") or
// uses them to query the size's own attributes.
void LoadNameMap(Otpf::IDeviceModelMgr* manager, const std::string& feature, TpifNameMap& map) {
  map.clear();
  std::vector<std::string> options;
  if (FAILED(Otpf::GetOptionNameVector(*manager, feature, options, 0))) return;
  for (const std::string& option : options) {
    bool hasCode = false;
    const std::string code = FirstOptionValue(manager, feature, option, kValueKeyword, hasCode);
    WORD key = 0;
    if (hasCode && ReadCode(code, key)) map[key] = option;
  }
}

void LoadMaps(TpifSpecialPages& pages) {
  Otpf::IDeviceModelMgr* manager = pages.manager;
  LoadValueMap(manager, "CoverPrintingOptions", "CoverPrintingOptions", pages.coverTypes);
  // Records carry the codes of the "SP" features while the ticket words stand under the plain
  // ones, so an option must have the same name in both. Covers and sides find code and words under
  // a single feature.
  LoadValueMap(manager, "PaperType", "SPPaperType", pages.mediaTypes);
  LoadValueMap(manager, "PaperColor", "SPPaperColor", pages.mediaColors);
  LoadValueMap(manager, "Duplex", "Duplex", pages.sides);
  LoadNameMap(manager, "SPPaperSize", pages.paperSizes);
  LoadNameMap(manager, "SPTray8Inserter", pages.inserters);
  LoadNameMap(manager, "InsertOptions", pages.insertPositions);
}

// The comparison is exact, including case, and a feature that cannot be read counts as no match.
bool OptionIs(Otpf::IDeviceModelMgr* manager, const char* feature, std::initializer_list<const char*> options) {
  std::string current;
  if (FAILED(manager->GetOptionString(feature, current))) return false;
  for (const char* option : options)
    if (current == option) return true;
  return false;
}

template <class Map>
const typename Map::mapped_type* Find(const Map& map, WORD code) {
  // Null means that the code has no mapping. The pointer leads into the map and stays good during
  // the walk, as the maps are not changed after LoadMaps.
  const auto it = map.find(code);
  return it != map.end() ? &it->second : nullptr;
}

// Walks the decoded records once and writes one group element per cover and one per run of
// neighbouring inserts or page ranges. The write methods get the level of their own tags and add
// to it for children.
class TicketWalk {
 public:
  TicketWalk(const TpifSpecialPages& pages, TpifWriter& xml) : m_pages(pages), m_xml(xml) {}

  // The special pages in list order; false when a record cannot be written.
  bool WriteSpecialPages() {
    const std::vector<Otpf::SpecialPageEntry>& records = m_pages.records.entries;
    // Bounds the walk by the decoder's count and by the list itself, so neither can lead to a read
    // past the entries.
    const size_t count = std::min(m_pages.recordCount, records.size());
    size_t next = 0;
    while (next < count) {
      const Otpf::SpecialPageEntry& record = records[next];
      // Only a back cover that follows another record is skipped; one that opens the list is still
      // written in a booklet.
      if (m_pages.booklet && record.type == Otpf::kSpecialPageBackCover && next > 0) {
        ++next;  // a booklet's back cover is the folded sheet's own
        continue;
      }
      switch (record.type) {
        case Otpf::kSpecialPageFrontCover:
        case Otpf::kSpecialPageBackCover: {
          const char* group = record.type == Otpf::kSpecialPageFrontCover ? "cover-front" : "cover-back";
          m_xml.StartTag(2, group, "collection");
          if (!WriteCover(record, 3)) return false;
          m_xml.EndTag(2, group);
          ++next;
          break;
        }
        case Otpf::kSpecialPageInsert:
        case Otpf::kSpecialPageException: {
          const bool insert = record.type == Otpf::kSpecialPageInsert;
          const char* group = insert ? "insert-sheet" : "page-overrides";
          m_xml.StartTag(2, group, "1setOf");
          // Neighbouring records of one type share a group. Insert, insert, range, insert gives an
          // "insert-sheet" with two values, a "page-overrides" with one and a second
          // "insert-sheet" with one. The loop body runs at least once, so next moves on and the
          // outer loop ends.
          do {
            m_xml.StartTag(3, "value", "collection");
            if (insert)
              WriteInsert(records[next], 4);
            else
              WritePageRange(records[next], 4);
            m_xml.EndTag(3, "value");
            ++next;
          } while (next < count && records[next].type == record.type);
          m_xml.EndTag(2, group);
          break;
        }
        // An unknown type gives up the whole ticket instead of dropping the record.
        default: return false;
      }
    }
    return next == count;
  }

 private:
  bool WriteCover(const Otpf::SpecialPageEntry& record, int level) {
    const auto* coverType = Find(m_pages.coverTypes, record.printingOptions);
    // The group's start tag is already in the text here. That does no harm, because the false
    // result keeps the text from the caller.
    if (coverType == nullptr) return false;
    m_xml.ValueElement(level, "cover-type", coverType->first, coverType->second);
    WriteMedia(record, record.tray, level);
    return true;
  }

  void WriteInsert(const Otpf::SpecialPageEntry& record, int level) {
    const std::string* position = Find(m_pages.insertPositions, record.options);
    // "Before" writes 0 whatever page the record holds; another position, or a code without a
    // name, writes value2. With value1 2 and value2 5, "After" gives two sheets after page 5.
    const WORD after = position != nullptr && *position == "Before" ? 0 : record.value2;
    m_xml.ValueElement(level, "insert-after-page-number", "integer", std::to_string(after));
    m_xml.ValueElement(level, "insert-count", "integer", std::to_string(record.value1));
    WriteMedia(record, record.tray, level);
  }

  void WritePageRange(const Otpf::SpecialPageEntry& record, int level) {
    WriteRange(level, "input-documents", "1", "1");
    WriteRange(level, "pages", std::to_string(record.value1), std::to_string(record.value2));
    // Without a mapping the element is left out and the ticket goes on, unlike a cover's type.
    if (const auto* sides = Find(m_pages.sides, record.duplex))
      m_xml.ValueElement(level, "sides", sides->first, sides->second);
    // Passes kNoInserter in place of the record's tray, so a page range is described by its own
    // type, colour and size.
    WriteMedia(record, kNoInserter, level);
  }

  void WriteRange(int level, const char* name, const std::string& lower, const std::string& upper) {
    m_xml.StartTag(level, name, "1setOf");
    m_xml.StartTag(level + 1, "value", "rangeOfInteger");
    m_xml.ValueElement(level + 2, "lower-bound", "integer", lower);
    m_xml.ValueElement(level + 2, "upper-bound", "integer", upper);
    m_xml.EndTag(level + 1, "value");
    m_xml.EndTag(level, name);
  }

  void WriteMedia(const Otpf::SpecialPageEntry& record, WORD inserter, int level) {
    m_xml.StartTag(level, "media-col", "collection");
    // Codes from 256 up are not looked up at all, which is how kNoInserter works.
    const std::string* inserterName = inserter < kNoInserter ? Find(m_pages.inserters, inserter) : nullptr;
    // A sheet from the inserter is named only as "interposer"; its type, colour and size are not
    // written.
    if (inserterName != nullptr && *inserterName == "On") {
      m_xml.ValueElement(level + 1, "media-type", "name", "interposer");
    } else {
      if (const auto* type = Find(m_pages.mediaTypes, record.paperType))
        m_xml.ValueElement(level + 1, "media-type", type->first, type->second);
      if (const auto* color = Find(m_pages.mediaColors, record.paperColor))
        m_xml.ValueElement(level + 1, "media-color", color->first, color->second);
      WriteMediaSize(record, level + 1);
    }
    m_xml.EndTag(level, "media-col");
  }

  void WriteMediaSize(const Otpf::SpecialPageEntry& record, int level) {
    const std::string* name = Find(m_pages.paperSizes, record.paperSize);
    // Each early return comes before the start tag, so an unusable size leaves out "media-size"
    // altogether and keeps the tags balanced.
    if (name == nullptr) return;
    std::string syntax;
    std::string x;
    std::string y;
    if (*name == kSpecifySize) {
      // The list keeps tenths of a millimetre; the ticket hundredths.
      syntax = "integer";
      // Width becomes x and length y: 2100 by 2970 is written as 21000 by 29700.
      x = std::to_string(static_cast<unsigned>(record.customWidth) * 10);
      y = std::to_string(static_cast<unsigned>(record.customLength) * 10);
    } else {
      bool hasSyntax = false;
      bool hasValue = false;
      syntax = FirstOptionValue(m_pages.manager, "SPPaperSize", *name, kSyntaxKeyword, hasSyntax);
      const std::string value = FirstOptionValue(m_pages.manager, "SPPaperSize", *name, kTicketValueKeyword, hasValue);
      // The description gives both dimensions in one text, such as "(21000,29700)", which has to
      // split into x and y.
      if (!hasSyntax || !hasValue || !Otpf::SplitUnitPair(value, x, y)) return;
    }
    m_xml.StartTag(level, "media-size", "collection");
    m_xml.ValueElement(level + 1, "x-dimension", syntax, x);
    m_xml.ValueElement(level + 1, "y-dimension", syntax, y);
    m_xml.EndTag(level, "media-size");
  }

  const TpifSpecialPages& m_pages;
  TpifWriter& m_xml;
};

bool WriteTicket(TpifSpecialPages& pages, std::string& out) {
  TpifWriter xml(out);
  out.append("<?xml ").append("version=\"1.0\" encoding=\"UTF-8\"").append("?>");
  xml.StartTag(0, "tpif version=\"1.0\" cpss-version=\"2.06\" xml:lang=\"en-US\"");
  xml.StartTag(1, "job-template-attributes");
  // Writes no text itself, but has to run before the walk, which looks up every code in these
  // maps.
  LoadMaps(pages);
  if (!TicketWalk(pages, xml).WriteSpecialPages()) return false;
  xml.EndTag(1, "job-template-attributes");
  xml.EndTag(0, "tpif");
  return true;
}

}  // namespace

bool TpifBuildBookletTicket(std::unique_ptr<TpifTicket>& holder, Otpf::IDeviceModelMgr* manager, std::string& text,
                            size_t size, const BYTE* bytes) {
  try {
    // Frees the old ticket first. If the new one cannot be allocated the holder stays null; after
    // the other failures it holds a ticket whose built is false.
    holder.reset();
    holder = std::make_unique<TpifTicket>();
    if (manager == nullptr) return false;
    TpifSpecialPages& pages = holder->pages;
    pages.manager = manager;
    pages.booklet = OptionIs(manager, "BookletLayout", {"On"}) ||
                    OptionIs(manager, "BookletFinishing", {"FoldAndStaple", "Fold"});
    if (bytes == nullptr || size <= 4) return false;
    pages.recordCount = Otpf::DecodeSpecialPagesRecords(pages.records, bytes, size);
    if (pages.recordCount == 0) return false;
    if (!WriteTicket(pages, holder->text)) return false;
    holder->built = true;
    // A copy, so the holder keeps its own text. The caller's string is replaced, not extended, and
    // stays as it was on every earlier return.
    text = holder->text;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CTPIFMaker::IsSpecialPagesEnabled() const {
  // Wants "ON" exactly, where the booklet options use "On". Make does not ask this itself.
  std::string option;
  return m_manager != nullptr && SUCCEEDED(m_manager->GetOptionString("pfsst_TPIF_SpecialPages", option)) &&
         option == "ON";
}

bool CTPIFMaker::Make(std::string& text) {
  if (m_manager == nullptr) return true;
  try {
    DWORD size = 0;
    // Asks for the size only. The result is not looked at: a size still 0 means that there is
    // nothing to write.
    m_manager->GetBinaryValue("SpecialPagesSummary", nullptr, &size);
    if (size == 0) return true;
    std::vector<BYTE> value(size);
    // The second call may change size, and a size above the buffer's is refused because the
    // decoder is told to read that many bytes.
    if (FAILED(m_manager->GetBinaryValue("SpecialPagesSummary", value.data(), &size)) || size > value.size())
      return true;
    std::unique_ptr<TpifTicket> ticket;
    // Built apart and then appended, because TpifBuildBookletTicket overwrites its text argument
    // and would wipe the header collected so far.
    std::string ticketText;
    if (TpifBuildBookletTicket(ticket, m_manager, ticketText, size, value.data())) text += ticketText;
  } catch (const std::bad_alloc&) {
    // No ticket: the job goes on with its header alone.
  }
  return true;
}

}  // namespace Otrender
