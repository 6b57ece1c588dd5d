#pragma once
// The one entry through which the device model manager makes its constraint
// handlers: the plain handler over a description and a manager, and the
// output-bin decorator that wraps a handler with the finishing rules: the
// constraint engine's `CCstHandler` and `CCstHandler_OutputBin`. Tests
// install doubles.

#include <functional>
#include <memory>

namespace Otpf {

class CDeviceDescription_PlugIn;
class ICstHandler;
class IDeviceModelMgr;

// (description, manager) -> a new handler that has loaded its constraint
// arrays, owned by the caller; null when it cannot be made.
using ConstraintHandlerMaker = std::function<std::unique_ptr<ICstHandler>(CDeviceDescription_PlugIn*, IDeviceModelMgr*)>;
// (wrapped handler, manager) -> a new output-bin decorator over the handler
// (borrowed), owned by the caller; null when it cannot be made.
using OutputBinHandlerMaker = std::function<std::unique_ptr<ICstHandler>(ICstHandler*, IDeviceModelMgr*)>;

std::unique_ptr<ICstHandler> CreateConstraintHandler(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager);
std::unique_ptr<ICstHandler> CreateOutputBinHandler(ICstHandler* handler, IDeviceModelMgr* manager);

// Replace the maker and return the one replaced (an empty maker: no handler).
// Process-wide: set before any manager asks.
ConstraintHandlerMaker SetConstraintHandlerMaker(ConstraintHandlerMaker maker);
OutputBinHandlerMaker SetOutputBinHandlerMaker(OutputBinHandlerMaker maker);

}  // namespace Otpf
