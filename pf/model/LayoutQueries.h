#pragma once
// Layout questions that tolerate names the layout does not hold. The layout
// throws for such a name; these answer it as not there.

#include <string>

#include <windows.h>

namespace Otpf {

class IDataMgr;

// The layout kind of an item (a LayoutTypeID); -1 for an unknown name.
INT32 QueryLayoutType(IDataMgr* dataMgr, const std::string& name);
// The feature a layout item binds; empty for an unknown name or none.
std::string QueryLayoutFeature(IDataMgr* dataMgr, const std::string& name);

}  // namespace Otpf
