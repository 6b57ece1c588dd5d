// The PostScript core's watermark: its PostScript texts, sent at each
// page's start for the core to inject at the document setup, the page
// setup and before showpage.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include <windows.h>
#include "pf/ddm/JobDataEscapes.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"
#include "pf/model/PaperInfo.h"
#include "ui/printtime/DocEvent.h"
#include "ui/printtime/WMJobGenerator.h"

namespace Otui {

namespace {

// The header is 12 bytes: a continuation flag at 0, the version at 4, the injection point at 8 and
// the page counter at 10; the text starts right after it.
constexpr size_t kBlockHeader = 12;
constexpr size_t kMostBlockText = 65535;
constexpr DWORD kInjectionVersion = 0x10000;

}  // namespace

int CDocEventPS::OnStartDocPre(ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  // Each document is a job of its own: its first page defines the procedure.
  m_pageCounter = 0;
  return CDocEvent::OnStartDocPre(inSize, in, outSize, out);
}

int CDocEventPS::OnStartPage(ULONG, PVOID, ULONG, PVOID) {
  // The devmode is fetched before the model is set up, and both before the stamping below, which
  // reads m_devmode and m_model.
  if (m_refreshPending) {
    FetchRendererDevmode(false);
    SetUpDeviceModel();
    m_refreshPending = false;
  }
  FetchRendererJobData();
  StampPostScriptPage();
  // Counted only after stamping, so a document's first page is stamped with 0, the value that
  // makes StampPostScriptPage send the procedure.
  ++m_pageCounter;
  return 1;
}

std::string CDocEventPS::EmitBackgroundWatermark(const WMJobParams& params) {
  return Otui::EmitBackgroundWatermark(params);
}
std::string CDocEventPS::EmitWatermarkProcedure(const WMJobParams& params) {
  return Otui::EmitWatermarkProcedure(params);
}
std::string CDocEventPS::EmitForegroundWatermark(const WMJobParams& params) {
  return Otui::EmitForegroundWatermark(params);
}

// Gathers what the watermark texts depend on and sends them. Where the model, the watermark's
// name, the devmode or the paper is lacking, it returns without sending, and the page still
// prints, because OnStartPage answers 1 regardless.
void CDocEventPS::StampPostScriptPage() {
  Otpf::IDeviceModelMgr* model = m_modelOpen ? m_model.get() : nullptr;
  WString name;
  if (model == nullptr || FAILED(Otpf::GetOptionWide(*model, "wmName", name)) || name.empty()) return;
  // The size is checked before the cast, since the fields of the public part are read through this
  // pointer below.
  if (m_devmode.size() < kPublicDevmodeSize) return;
  const auto* devmode = reinterpret_cast<const DEVMODEW*>(m_devmode.data());
  const char* paper = nullptr;
  RECT area{};
  if (FAILED(model->GetOptionFromDevmode(devmode, static_cast<DWORD>(m_devmode.size()), "PaperSize", &paper)) ||
      paper == nullptr || !ReadImageableMicrons(model, paper, area))
    return;
  WMJobParams params;
  params.generator = std::make_unique<CWMJobGenerator>();
  params.model = model;
  params.nupCount = GetNupCount(params);
  params.resolution = devmode->dmPrintQuality;
  params.devmode = devmode;
  params.landscape = devmode->dmOrientation == 2 ? 1 : 0;
  params.paperLength = devmode->dmPaperLength;
  params.paperWidth = devmode->dmPaperWidth;
  // One missing dimension is enough to replace both, so width and length come from the same
  // source.
  if (params.paperLength <= 0 || params.paperWidth <= 0) {
    // A devmode that names its paper by number alone: the paper's own size,
    // without which the watermark would be placed around the sheet's corner.
    const std::unique_ptr<Otpf::CPaperInfo> info = Otpf::CPaperInfo::Create(model, paper);
    if (!info || info->GetPaperWidth() <= 0 || info->GetPaperHeight() <= 0) return;
    // Adding 50 before dividing rounds microns to the nearest tenth of a millimetre: 210000 gives
    // 2100 and 104775 gives 1048. The cap keeps a very long paper from overflowing the 16-bit
    // field.
    params.paperWidth = static_cast<INT16>(std::min<LONG>((info->GetPaperWidth() + 50) / 100, INT16_MAX));
    params.paperLength = static_cast<INT16>(std::min<LONG>((info->GetPaperHeight() + 50) / 100, INT16_MAX));
  }
  params.imageableArea[0] = area.left;
  params.imageableArea[1] = area.top;
  params.imageableArea[2] = area.right;
  params.imageableArea[3] = area.bottom;
  params.printer = m_printer;
  params.pageCounter = m_pageCounter;
  SendInjectionText(kInjectPageSetup, EmitBackgroundWatermark(params), m_pageCounter);
  if (m_pageCounter == 0) SendInjectionText(kInjectDocumentSetup, EmitWatermarkProcedure(params), m_pageCounter);
  SendInjectionText(kInjectBeforeShowpage, EmitForegroundWatermark(params), m_pageCounter);
}

// Cuts the text into blocks of at most 65535 bytes; 65536 bytes go as 65535 and 1, the second
// marked as a continuation. The loop tests at its end, so an empty text still sends one block.
void CDocEventPS::SendInjectionText(WORD point, const std::string& text, WORD pageCounter) {
  if (m_escapeBlock.empty()) m_escapeBlock.assign(kBlockHeader + kMostBlockText + 1, 0);
  size_t sent = 0;
  bool first = true;
  do {
    const size_t piece = std::min(kMostBlockText, text.size() - sent);
    // Clearing the whole block leaves no bytes of a longer earlier piece behind a shorter one. The
    // one byte beyond the largest piece keeps even a full block zero-terminated.
    std::fill(m_escapeBlock.begin(), m_escapeBlock.end(), BYTE{0});
    const INT32 continuation = first ? 0 : 1;
    std::memcpy(m_escapeBlock.data(), &continuation, 4);
    std::memcpy(m_escapeBlock.data() + 4, &kInjectionVersion, 4);
    std::memcpy(m_escapeBlock.data() + 8, &point, 2);
    std::memcpy(m_escapeBlock.data() + 10, &pageCounter, 2);
    if (piece != 0) std::memcpy(m_escapeBlock.data() + kBlockHeader, text.data() + sent, piece);
    SendEscape(Otpf::QMFESC_HEADERFOOTER, static_cast<ULONG>(m_escapeBlock.size()), m_escapeBlock.data(), 0, nullptr);
    sent += piece;
    first = false;
  } while (sent < text.size());
}

}  // namespace Otui
