/*
 * Compares a zoomed document with the area its poster sheets offer and shows a message when it
 * overflows them or leaves sheets empty. A checker works in two steps: CollectValues takes a
 * snapshot of the settings with the pending change laid over the stored ones, then ShowMessage has
 * Classify judge that snapshot. The controls reach it through their value holders: each holder is
 * made with a poster handler, whose action first applies the selection and then calls CheckPoster.
 * A holder is given a bare pointer to its handler, so it must go before the handler is replaced or
 * destroyed.
 */
#include "ui/tabs/Poster.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"
#include "pf/model/PaperInfo.h"
#include "ui/display/DspInfo.h"
#include "ui/display/DisplayServices.h"
#include "ui/tabs/PaperSize.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {
namespace poster {

// The settings a poster depends on, in the order its messages list them.
constexpr const char* kPosterFeatures[] = {"PaperSize",        "OutputPaperSize", "ApplicationZoom",
                                           "SpecifyZoomValue", "PageLayout",      "PosterMode"};

// The poster mode of 1 x 2 sheets turns them a quarter: one sheet height
// covers the document's width and two sheet widths its height.
constexpr LONG kTurnedMode = 0x102;

// A number of the description: hexadecimal after "0x", else decimal.
LONG ReadModeNumber(const std::string& text) {
  // At least one character must follow the prefix, so a bare "0x" is read as decimal and gives 0.
  // For "0x102" the parse starts at "102" in base 16 and gives 258.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  return static_cast<LONG>(std::strtol(hex ? text.c_str() + 2 : text.c_str(), nullptr, hex ? 16 : 10));
}

}  // namespace poster
}  // namespace

// Checker ------------------------------------------------------------------------------------------

bool CCstPosterChecker::CollectValues(const std::string& feature, const std::string& option) {
  if (!IsFeatureOptionEqual(*m_dataMgr, "PDLKind", "RZL")) return true;
  m_slots.clear();
  m_collected.clear();
  // Every slot is in place before the next loop takes its address; a push_back after that could
  // move the slots and leave m_collected dangling. Filling in options later is harmless, as it
  // only changes strings inside the slots.
  for (const char* name : poster::kPosterFeatures) m_slots.push_back(FeatureOptionPair{name, std::string()});
  for (const FeatureOptionPair& slot : m_slots) m_collected.push_back(&slot);
  m_opening = feature == "DocProp" && option == "OPEN";
  for (FeatureOptionPair& slot : m_slots) {
    // The changed setting takes the option passed in, so the answer is the same whether or not the
    // model already holds it. "DocProp" matches no slot, so for an opening sheet all six values
    // are read from the model.
    if (slot.feature == feature) {
      slot.option = option;
      continue;
    }
    if (FAILED(m_dataMgr->GetOptionString(slot.feature, slot.option))) return false;
  }
  return true;
}

std::string CCstPosterChecker::GetCollectedValue(const std::string& feature) const {
  for (const FeatureOptionPair* slot : m_collected)
    if (slot->feature == feature) return slot->option;
  return std::string();
}

bool CCstPosterChecker::GetImageableSize(const std::string& paper, LONG& width, LONG& height) {
  const std::unique_ptr<CPaperInfo> info = CPaperInfo::Create(m_dataMgr->GetDeviceModelMgr(), paper);
  if (!info) return false;
  width = info->GetImageableWidth();
  height = info->GetImageableHeight();
  return true;
}

int CCstPosterChecker::Classify() {
  if (!IsFeatureOptionEqual(*m_dataMgr, "PDLKind", "RZL")) return kPosterFits;
  std::vector<std::string> map;
  // This lookup precedes the layout test, so a mode without map data is unknown even when no
  // poster is chosen; ShowMessage stays silent either way.
  if (FAILED(m_dataMgr->GetOptionAttributeValues("PosterMode", GetCollectedValue("PosterMode"), "*DdmMap:", map)) ||
      map.empty())
    return kPosterUnknown;
  const LONG mode = poster::ReadModeNumber(map.front());
  // The second byte counts the sheets across and the lowest byte the sheets down: 0x203 means two
  // across and three down.
  const int64_t across = (mode >> 8) & 0xFF;
  const int64_t down = mode & 0xFF;
  if (GetCollectedValue("PageLayout") != "Poster" || GetCollectedValue("ApplicationZoom") != "On") return kPosterFits;
  const std::string input = GetCollectedValue("PaperSize");
  std::string output = GetCollectedValue("OutputPaperSize");
  if (output == "SameAsPaperSize") output = input;
  const int64_t zoom = std::strtol(GetCollectedValue("SpecifyZoomValue").c_str(), nullptr, 10);
  LONG inWidth = 0;
  LONG inHeight = 0;
  if (!GetImageableSize(input, inWidth, inHeight) || inWidth <= 0 || inHeight <= 0) return kPosterUnknown;
  // The output size starts as the input size, so a second paper lookup is needed only when the two
  // names differ.
  LONG outWidth = inWidth;
  LONG outHeight = inHeight;
  if (output != input && !GetImageableSize(output, outWidth, outHeight)) return kPosterUnknown;
  // Spare room across and down in hundredths of the paper unit; in 64 bits,
  // as a large paper times a large zoom leaves 32.
  const int64_t wi = inWidth, hi = inHeight, wo = outWidth, ho = outHeight;
  const bool turned = mode == poster::kTurnedMode;
  // The zoom is a percentage, so the sheet side is scaled by 100 to match. With 2000 x 3000 paper
  // on both sides and mode 0x202, zoom 200 leaves 400000 - 400000 = 0 across and fits, while zoom
  // 201 leaves -2000 and overflows.
  const int64_t dx = (turned ? ho : wo) * across * 100 - wi * zoom;
  const int64_t dy = (turned ? wo : ho) * down * 100 - hi * zoom;
  int result = dx < 0 || dy < 0 ? kPosterOverflows : kPosterFits;
  // Unturned, a full sheet must be spare in both directions: on that 2000 x 3000 poster, zoom 100
  // leaves 200000 across and 300000 down, which just reaches both limits. Turned, only the height
  // counts, and it must exceed one sheet width: zoom 66 leaves 400000 - 198000 = 202000, above
  // 200000, but zoom 67 leaves 199000 and still fits.
  if (turned ? dy > wo * 100 : dx >= wo * 100 && dy >= ho * 100) result = kPosterSpareSheets;
  return result;
}

// Needs a successful CollectValues first, since both the class and the listed settings come from
// its snapshot. The opening messages take no changed pair, because "DocProp" is not a setting the
// user picked.
void CCstPosterChecker::ShowMessage(const std::string& feature, const std::string& option) {
  const int result = Classify();
  if (result != kPosterOverflows && result != kPosterSpareSheets) return;
  CstPairList related;
  for (const FeatureOptionPair* slot : m_collected)
    if (slot->feature != "PageLayout" && slot->feature != feature) related.push_back(*slot);
  const WString modules = StringModulesOf(m_dataMgr);
  const CstMessageContext context{m_dataMgr, modules, m_owner};
  if (result == kPosterOverflows) {
    if (m_opening)
      CCstMessage_34(m_dataMgr, modules, m_owner, context).ShowWithArgs(related);
    else
      CCstMessage_25(m_dataMgr, modules, m_owner).ShowDefault(feature, option, related);
  } else {
    if (m_opening)
      CCstMessage_35(m_dataMgr, modules, m_owner, context).ShowWithArgs(related);
    else
      CCstMessage_26(m_dataMgr, modules, m_owner, context).ShowWithArgs(feature, option, related);
  }
}

void CheckPosterSettings(IDataMgr& dataMgr, const std::string& feature, const std::string& option) {
  CCstPosterChecker checker(&dataMgr, nullptr);
  if (checker.CollectValues(feature, option)) checker.ShowMessage(feature, option);
}

// Handler and action -------------------------------------------------------------------------------

CConstraintAction* CCstHandler_Poster::CreateAction(const std::string& feature, const std::string& option,
                                                     CWhyCstInfo& why) {
  ICstHandler* wrapped = GetWrappedHandler();
  // The wrapped handler gets to work on `why` before its action code is read below; the other
  // order would build the action from a code set before the check.
  if (wrapped != nullptr) wrapped->CheckSelectionAndReset(0, 0, feature, option, why);
  return new (std::nothrow) CConstraintAction_Poster(why.GetActionCode());
}

bool CCstHandler_Poster::CheckPoster(const std::string& feature, const std::string& option) {
  CCstPosterChecker checker(m_dataMgr, m_owner);
  if (!checker.CollectValues(feature, option)) return false;
  checker.ShowMessage(feature, option);
  return true;
}

bool CConstraintAction_Poster::Execute(const std::string& feature, const std::string& option,
                                       IDeviceModelMgr* manager, CWhyCstInfo& why, ICstHandler* handler,
                                       CCstMessageCreator* creator) {
  bool done = false;
  // With neither causes nor targets there is no conflict to settle and the option is stored
  // directly. Otherwise the action made for the code does the work, with the same handler and
  // creator.
  if (why.GetCauses().empty() && why.GetTargets().empty()) {
    done = manager != nullptr && SUCCEEDED(Otpf::SetOptionString(*manager, feature, option));
  } else {
    const std::unique_ptr<CConstraintAction> action = CConstraintAction::Create(why.GetActionCode());
    done = action != nullptr && action->Execute(feature, option, manager, why, handler, creator);
  }
  if (!done) return false;
  // Runs only after a successful set, so the checker reads the other settings as that set left
  // them. A handler of another type simply skips the check.
  if (auto* poster = dynamic_cast<CCstHandler_Poster*>(handler)) poster->CheckPoster(feature, option);
  return true;
}

// Controls -----------------------------------------------------------------------------------------

namespace {
namespace poster {

// The poster handler of a control and the value holder of its feature made
// with it.
void GivePosterHandler(CCtrlBase& ctrl, const std::string& feature, std::unique_ptr<CCstHandler_Poster>& handler) {
  IDataMgr* dataMgr = ctrl.GetDataMgr();
  // The holder made with the old handler goes before it.
  ctrl.SetInfo(nullptr);
  // The new handler wraps the data manager's constraint handler, and the control's window becomes
  // the owner of its messages, which is why callers run the base Create first.
  handler = std::make_unique<CCstHandler_Poster>(dataMgr->GetConstraintHandler(), dataMgr, ctrl.GetWnd());
  ctrl.SetInfo(CDspInfo::Create(dataMgr, feature, handler.get()));
}

}  // namespace poster
}  // namespace

// Members are destroyed before the base class, so without this the base would still have a holder
// pointing to a deleted m_handler. The two combo boxes below do the same.
CRadioButtons_PageLayoutRZL::~CRadioButtons_PageLayoutRZL() { SetInfo(nullptr); }

bool CRadioButtons_PageLayoutRZL::Create(CToolTip* toolTip) {
  // A control that already has its holder keeps it along with its handler, so a repeated Create
  // does nothing.
  if (m_info) return true;
  if (!CRadioButtons::Create(toolTip)) return false;
  poster::GivePosterHandler(*this, LayoutFeature(), m_handler);
  return true;
}

CComboBox_PaperSizeRZL::~CComboBox_PaperSizeRZL() { SetInfo(nullptr); }

bool CComboBox_PaperSizeRZL::Create(CToolTip* toolTip) {
  if (m_info) return true;
  if (!CComboBox::Create(toolTip)) return false;
  poster::GivePosterHandler(*this, LayoutFeature(), m_handler);
  return true;
}

LRESULT CComboBox_PaperSizeRZL::OnSelChange(CMsgInfo* msg) { return PaperSizeSelChange(*this, msg); }

CIconicComboBox_PosterMode::~CIconicComboBox_PosterMode() { SetInfo(nullptr); }

bool CIconicComboBox_PosterMode::Create(CToolTip* toolTip) {
  if (m_info) return true;
  if (!CIconicComboBox::Create(toolTip)) return false;
  poster::GivePosterHandler(*this, LayoutFeature(), m_handler);
  return true;
}

}  // namespace Otpf
