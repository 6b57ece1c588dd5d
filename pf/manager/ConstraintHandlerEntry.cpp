/*
 * Makes constraint handlers through two replaceable function objects, each built with the engine's
 * maker on first use. The create functions answer null for an empty maker and for a null
 * description or handler, without calling the maker; a null manager is passed on. The set
 * functions swap the stored maker and hand back the old one, so a test can restore it.
 */
#include "pf/manager/ConstraintHandlerEntry.h"

#include <utility>

#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstHandler_OutputBin.h"

namespace Otpf {
namespace {

// Returned by reference, so the exchange in the setter changes the one object that
// CreateConstraintHandler reads.
ConstraintHandlerMaker& HandlerMaker() {
  // The engine's handler, unless a test installs another maker.
  static ConstraintHandlerMaker maker = [](CDeviceDescription_PlugIn* description,
                                           IDeviceModelMgr* manager) -> std::unique_ptr<ICstHandler> {
    return CCstHandler::Create(description, manager);
  };
  return maker;
}

OutputBinHandlerMaker& OutputBinMaker() {
  // The engine's finishing rules, unless a test installs another maker.
  static OutputBinHandlerMaker maker = [](ICstHandler* handler,
                                          IDeviceModelMgr* manager) -> std::unique_ptr<ICstHandler> {
    return std::make_unique<CCstHandler_OutputBin>(handler, manager);
  };
  return maker;
}

}  // namespace

std::unique_ptr<ICstHandler> CreateConstraintHandler(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager) {
  const ConstraintHandlerMaker& maker = HandlerMaker();
  if (!maker || description == nullptr) return nullptr;
  return maker(description, manager);
}

std::unique_ptr<ICstHandler> CreateOutputBinHandler(ICstHandler* handler, IDeviceModelMgr* manager) {
  const OutputBinHandlerMaker& maker = OutputBinMaker();
  if (!maker || handler == nullptr) return nullptr;
  return maker(handler, manager);
}

ConstraintHandlerMaker SetConstraintHandlerMaker(ConstraintHandlerMaker maker) {
  return std::exchange(HandlerMaker(), std::move(maker));
}

OutputBinHandlerMaker SetOutputBinHandlerMaker(OutputBinHandlerMaker maker) {
  return std::exchange(OutputBinMaker(), std::move(maker));
}

}  // namespace Otpf
