#pragma once
// The TPIF job ticket: devices that take their special pages (covers,
// inserted sheets, page ranges with their own media or sides) from an XML
// ticket get one at the head of the job, made from the special-pages value
// of the settings and the mapping that the description gives option by
// option ("*TPIFSyntax:", "*TPIFValue:").

#include <map>
#include <memory>
#include <string>
#include <utility>

#include <windows.h>
#include "pf/ddm/SpecialPages.h"
#include "pf/jcl/JclMaker.h"

namespace Otpf {
class IDeviceModelMgr;
}

namespace Otrender {

// Code -> (syntax, value) of a ticket element.
using TpifValueMap = std::map<WORD, std::pair<std::string, std::string>>;
// Code -> option name.
using TpifNameMap = std::map<WORD, std::string>;

// The special pages of one ticket and the mappings they are written with.
struct TpifSpecialPages {
  Otpf::IDeviceModelMgr* manager = nullptr;
  Otpf::SpecialPageEntryList records;
  size_t recordCount = 0;
  TpifValueMap coverTypes;      // "CoverPrintingOptions"
  TpifValueMap mediaTypes;      // "PaperType" with "SPPaperType"
  TpifValueMap mediaColors;     // "PaperColor" with "SPPaperColor"
  TpifValueMap sides;           // "Duplex"
  TpifNameMap paperSizes;       // "SPPaperSize"
  TpifNameMap inserters;        // "SPTray8Inserter"
  TpifNameMap insertPositions;  // "InsertOptions"
  bool booklet = false;
};

struct TpifTicket {
  bool built = false;
  TpifSpecialPages pages;
  std::string text;
};

// Replaces the holder's ticket with one made from the special-pages value;
// true with the XML text when one was produced. An undecodable value, a
// cover without its cover-type mapping or a failed write give no text.
bool TpifBuildBookletTicket(std::unique_ptr<TpifTicket>& holder, Otpf::IDeviceModelMgr* manager, std::string& text,
                            size_t size, const BYTE* bytes);

// The ticket maker of a job: its header slot appends the ticket, its
// trailer slot writes nothing.
class CTPIFMaker : public Otpf::CJclMakerBase {
 public:
  explicit CTPIFMaker(Otpf::IDeviceModelMgr* manager) : m_manager(manager) {}

  // Whether the device takes its special pages as a ticket
  // ("pfsst_TPIF_SpecialPages" is "ON").
  bool IsSpecialPagesEnabled() const;
  // Appends the ticket of the settings' special pages, when there is one;
  // true in every case.
  bool Make(std::string& text);

  bool WriteJobHeader(std::string& text) override { return Make(text); }

 private:
  Otpf::IDeviceModelMgr* m_manager;
};

}  // namespace Otrender
