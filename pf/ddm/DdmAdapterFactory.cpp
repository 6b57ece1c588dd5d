#include "pf/ddm/DdmAdapterFactory.h"

#include "pf/common/TextHelpers.h"
#include "pf/ddm/DdmAdapter.h"
#include "pf/ddm/DdmAdapterList.h"
#include "pf/ddm/DdmAdapter_SimpleMap.h"
#include "pf/ddm/DdmAdpt_MultiIDs.h"
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

namespace {

template <class Adapter>
std::unique_ptr<CDdmAdapter> Make(const DdmFactoryContext& context) {
  return std::make_unique<Adapter>(context.manager);
}

std::unique_ptr<CDdmAdapter> MakeSimpleMap(const DdmFactoryContext& context) {
  return std::make_unique<CDdmAdapter_SimpleMap>(context.manager, context.items);
}

using enum DdmRowCondition;

// Rows are numbered as the catalogue numbers them; adapters still to come
// take their place by number.
constexpr DdmCatalogueRow kCatalogue[] = {
    {1, MakeSimpleMap, kAlways},
    {2, Make<CDdmAdpt_OffsetCatch>, kAlways},
    {3, Make<CDdmAdpt_WatermarkOptions>, kAlways},
    {4, Make<CDdmAdpt_EnableWKT>, kAlways},
    {9, Make<CDdmAdpt_FoldingType>, kAlways},
    {47, Make<CDdmAdpt_ProfileInputImage>, kNotPs},
    {55, Make<CDdmAdpt_SeparatorOptions>, kPsOrPcl},
    {56, Make<CDdmAdpt_CenterMargin>, kPsOrPcl},
};

constexpr bool NumbersAscend() {
  for (size_t i = 1; i < std::size(kCatalogue); ++i) {
    if (kCatalogue[i].number <= kCatalogue[i - 1].number) return false;
  }
  return kCatalogue[0].number == 1;
}
static_assert(NumbersAscend(), "the catalogue is walked in number order, the description's items first");

}  // namespace

std::span<const DdmCatalogueRow> GetDdmCatalogue() { return kCatalogue; }

bool DdmRowApplies(DdmRowCondition condition, const std::string& pdlKind) {
  switch (condition) {
    case kAlways:
      return true;
    case kNotPs:
      return pdlKind != "PS";
    case kPsOrPcl:
      return pdlKind == "PS" || pdlKind == "PCL";
    case kPs:
      return pdlKind == "PS";
    case kRzl:
      return pdlKind == "RZL";
  }
  return false;
}

void BuildAdapters(IDeviceModelMgr* manager, CDdmFeature* items, CDdmAdapterList& list) {
  DdmFactoryContext context;
  context.manager = manager;
  context.items = items;
  if (manager != nullptr) {
    std::string modelId;
    if (SUCCEEDED(manager->GetGlobalAttributeString("*ModelID:", modelId))) {
      context.modelGroup = static_cast<WORD>(ParseNumberString(modelId) & 0xFFF0);
    }
    if (FAILED(manager->GetOptionString("PDLKind", context.pdlKind))) context.pdlKind.clear();
  }
  for (const DdmCatalogueRow& row : kCatalogue) {
    if (!DdmRowApplies(row.condition, context.pdlKind)) continue;
    std::unique_ptr<CDdmAdapter> adapter = row.make(context);
    if (adapter == nullptr || (row.keep != nullptr && !row.keep(*adapter))) continue;
    list.Register(std::move(adapter));
  }
}

}  // namespace Otpf
