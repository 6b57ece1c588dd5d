#include "pf/devmode/SettleOnSave.h"

#include <algorithm>
#include <string>
#include <vector>

#include "pf/common/LoadEvent.h"
#include "pf/constraint/CstHandler_OutputBin.h"
#include "pf/constraint/CstMessage.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/devmode/ModifyDevmode.h"
#include "pf/devmode/SwbInfo.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DataQueries.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/PaperGeometry.h"

namespace Otpf {

void FindRequiredOutputBins(IDataMgr& dataMgr, CFinalSolutionsInfo& solutions) {
  IDeviceModelMgr* manager = dataMgr.GetDeviceModelMgr();
  ICstHandler* constraints = dataMgr.GetConstraintHandler();
  if (manager == nullptr || constraints == nullptr) return;
  CCstHandler_OutputBin outputBin(constraints, manager);
  outputBin.FindRequiredSolutions(solutions);
}

void FollowFinishingSize(IDataMgr& dataMgr, bool length) {
  const std::string size = OptionOrEmpty(dataMgr, "FinishingSize");
  std::vector<std::string> values;
  long long first = 0;
  long long second = 0;
  // The user's own size keeps the typed numbers (the model answers a size
  // for it too, computed by the cut method), and so does a size whose
  // attribute is short of a value.
  if (size.empty() || size == "SpecifySize" ||
      FAILED(dataMgr.GetOptionAttributeValues("FinishingSize", size, "PaperDimension", values)) ||
      !ParsePaperDimensionValues(values, first, second))
    return;
  if (length)
    SetOptionInt(dataMgr, "FinishingSizeLength", static_cast<LONG>(second / 100));
  else
    SetOptionInt(dataMgr, "FinishingSizeWidth", static_cast<LONG>(first / 100));
}

SaveResult SettleBeforeSave(IDataMgr& dataMgr, HWND owner, DWORD coreKind, const CFinalSolutionsInfo* outputBins) {
  CFinalSolutionsInfo found;
  if (outputBins == nullptr) {
    FindRequiredOutputBins(dataMgr, found);
    outputBins = &found;
  }
  WString modules;
  dataMgr.GetResourceDlls("String", modules);
  const CstPairList& pairs = outputBins->GetList();
  if (pairs.size() > 1) {
    // Nothing is saved then; the person learns why and keeps the choices.
    CCstMessage_113 conflict(&dataMgr, modules, owner);
    conflict.Show();
    return SaveResult::OutputBinConflict;
  }
  if (pairs.size() == 1) {
    // Taken as a choice of the bin is taken: what follows the bin (the job
    // header's tray word) follows it here too, and the person learns of
    // the change as of any change a choice brings.
    const FeatureOptionPair& bin = pairs.front();
    const bool taken = dataMgr.GetConstraintHandler() != nullptr
                           ? dataMgr.ApplyConstraintAction(bin.feature, bin.option, dataMgr.GetConstraintHandler())
                           : SUCCEEDED(dataMgr.SetOptionString(bin.feature, bin.option));
    std::string now;
    if (!taken || FAILED(dataMgr.GetOptionString(bin.feature, now)) || now != bin.option) {
      CCstMessage_68 notSaved(&dataMgr, modules, owner);
      notSaved.Show();
      return SaveResult::OutputBinNotSet;
    }
    CCstMessage_16 changed(&dataMgr, modules, owner, pairs);
    changed.Show();
  }
  FollowFinishingSize(dataMgr, true);
  FollowFinishingSize(dataMgr, false);
  if (IDeviceModelMgr* manager = dataMgr.GetDeviceModelMgr()) {
    CModifyDevmode devmode(manager, nullptr, coreKind);
    devmode.SyncPublicDevmodeFromFeatures();
  }
  return SaveResult::Saved;
}

SaveResult SaveOnOk(IDataMgr& dataMgr, const SaveOnOkRequest& request) {
  // The user's own values of the stores outside the devmode are read back
  // only from a devmode that says the user has preferences of their own (a
  // description without the switch never reads them back either way).
  if (std::find(request.events.begin(), request.events.end(), kLoadPrintingPreferences) != request.events.end())
    dataMgr.SetOptionString("PrinterPreference", "True");
  if (!request.settled) {
    const SaveResult settled = SettleBeforeSave(dataMgr, request.owner, request.coreKind, request.outputBins);
    if (settled != SaveResult::Saved) return settled;
  }
  // The stores before the devmode: their save holds the secrets aside and
  // takes them out of the devmode, which the spooler hands to any
  // application. "Saved" must mean saved: the first store that fails ends it.
  IDeviceModelMgr* manager = dataMgr.GetDeviceModelMgr();
  for (const DWORD event : request.events) {
    if (FAILED(dataMgr.SavePreservedValues(request.printer, event))) return SaveResult::NotStored;
    if (manager != nullptr && manager->GetSwbInfo() != nullptr &&
        !manager->GetSwbInfo()->Save(request.printer, event))
      return SaveResult::NotStored;
  }
  return SaveResult::Saved;
}

}  // namespace Otpf
