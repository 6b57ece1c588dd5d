/*
 * Turns a compile-time table of numbered rows into registered adapters for one manager.
 * BuildAdapters reads the model group and page language once into a context, then for each row
 * tests the condition, calls the maker and, where the row has one, the keep test, before handing
 * the adapter to the list. Because the list gives an id to the first adapter that claims it, row
 * order is behaviour, and static assertions guard the numbering. BuildSwbAdapters puts two
 * adapters of its own in front of the same walk.
 */
#include "pf/ddm/DdmAdapterFactory.h"

#include "pf/ddm/DdmAdapter.h"
#include "pf/ddm/DdmAdapterList.h"
#include "pf/ddm/DdmAdapter_SimpleMap.h"
#include "pf/ddm/DdmAdpt_Devmode.h"
#include "pf/ddm/DdmAdpt_Finishing.h"
#include "pf/ddm/DdmAdpt_Job.h"
#include "pf/ddm/DdmAdpt_MultiIDs.h"
#include "pf/ddm/DdmAdpt_Paper.h"
#include "pf/ddm/DdmAdpt_PaperInDevice.h"
#include "pf/ddm/DdmAdpt_Quality.h"
#include "pf/ddm/DdmCodeTable.h"
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

namespace {

// Maker for adapters constructed from the manager alone. Each instantiation is a plain function
// whose address fits the table's make field and can be compared at compile time, as
// SwbLeavesOutOutputPaperSize does.
template <class Adapter>
std::unique_ptr<CDdmAdapter> Make(const DdmFactoryContext& context) {
  return std::make_unique<Adapter>(context.manager);
}

std::unique_ptr<CDdmAdapter> MakeSimpleMap(const DdmFactoryContext& context) {
  // This adapter also takes the description's item table, which the context only points to; the
  // caller of BuildAdapters keeps ownership.
  return std::make_unique<CDdmAdapter_SimpleMap>(context.manager, context.items);
}

// The models with two fixed tray compositions have a tray adapter of their
// own.
std::unique_ptr<CDdmAdapter> MakeTrayModuleSelect(const DdmFactoryContext& context) {
  // One row covers both tray adapters, so a model gets one or the other and never both. The group
  // tested has its low four bits cleared: model id 0x1234 would be looked up as 0x1230.
  if (CDdmAdpt_TrayModuleSelect_Kisyu::ServesGroup(context.modelGroup)) {
    return std::make_unique<CDdmAdpt_TrayModuleSelect_Kisyu>(context.manager);
  }
  return std::make_unique<CDdmAdpt_TrayModuleSelect>(context.manager);
}

// The requisite items are kept only while the description leaves one out.
bool KeepRequisites(CDdmAdapter& adapter) { return static_cast<CDdmAdpt_RequisiteFeatures&>(adapter).HasIds(); }

using enum DdmRowCondition;

// Rows are numbered as the catalogue numbers them.
constexpr DdmCatalogueRow kCatalogue[] = {
    {1, MakeSimpleMap, kAlways},
    {2, Make<CDdmAdpt_OffsetCatch>, kAlways},
    {3, Make<CDdmAdpt_WatermarkOptions>, kAlways},
    {4, Make<CDdmAdpt_EnableWKT>, kAlways},
    {5, Make<CDdmAdpt_NupType>, kAlways},
    {6, Make<CDdmAdpt_DMFields>, kAlways},
    {7, Make<CDdmAdpt_FormName>, kAlways},
    {8, Make<CDdmAdpt_PunchHoleSetting>, kAlways},
    {9, Make<CDdmAdpt_FoldingType>, kAlways},
    {10, Make<CDdmAdpt_ResolutionPQYR>, kAlways},
    {11, Make<CDdmAdpt_PrintQuality>, kAlways},
    {12, Make<CDdmAdpt_PaperWidthLength>, kAlways},
    {13, Make<CDdmAdpt_DriverVersion>, kAlways},
    {14, Make<CDdmAdpt_DMDriverVersion>, kAlways},
    {15, Make<CDdmAdpt_DMStructVersion>, kAlways},
    {16, Make<CDdmAdpt_ModelName>, kAlways},
    {17, Make<CDdmAdpt_StampNameList>, kAlways},
    {18, Make<CDdmAdpt_StampColor>, kAlways},
    {19, Make<CDdmAdpt_MixStaple>, kAlways},
    {20, Make<CDdmAdpt_MixPunch>, kAlways},
    {21, Make<CDdmAdpt_Password>, kAlways},
    {22, Make<CDdmAdpt_NetworkAddress>, kAlways},
    {23, Make<CDdmAdpt_ModelID>, kAlways},
    {24, Make<CDdmAdpt_DelayedPrintTime>, kAlways},
    {25, Make<CDdmAdpt_UseTabCoatPaper>, kAlways},
    {26, Make<CDdmAdpt_DeviceName>, kAlways},
    {27, Make<CDdmAdpt_SpecVersion>, kAlways},
    {28, Make<CDdmAdpt_PunchEdge>, kAlways},
    {29, Make<CDdmAdpt_StapleEdge>, kAlways},
    {30, Make<CDdmAdpt_MarginEdge>, kAlways},
    {31, Make<CDdmAdpt_QuillcaseNo>, kAlways},
    {32, Make<CDdmAdpt_PasswordWithEncrypting>, kAlways},
    {33, Make<CDdmAdpt_ConfigEnableBidi>, kAlways},
    {34, Make<CDdmAdpt_TonerSave>, kAlways},
    {35, Make<CDdmAdpt_ColorTemperature>, kAlways},
    {36, Make<CDdmAdpt_GammaCorrection>, kAlways},
    {37, MakeTrayModuleSelect, kAlways},
    {38, Make<CDdmAdpt_PaperInDevice>, kAlways},
    {39, Make<CDdmAdpt_FixedQuality>, kAlways},
    {40, Make<CDdmAdpt_CustomPaperSize>, kAlways},
    {41, Make<CDdmAdpt_CustomPaperName>, kAlways},
    {42, Make<CDdmAdpt_StampScale>, kAlways},
    {43, Make<CDdmAdpt_PageComposeType>, kAlways},
    {44, Make<CDdmAdpt_MixPageOrientation>, kAlways},
    {45, Make<CDdmAdpt_PaperSize_PerfectBinding>, kAlways},
    {46, Make<CDdmAdpt_OutputPaperSize>, kNotPs},
    {47, Make<CDdmAdpt_ProfileInputImage>, kNotPs},
    {48, Make<CDdmAdpt_FewColorPrint>, kNotPs},
    {49, Make<CDdmAdpt_PrintType>, kNotPs},
    {50, Make<CDdmAdpt_AdjustObject>, kNotPs},
    {51, Make<CDdmAdpt_DefaultFontSize>, kNotPs},
    {52, Make<CDdmAdpt_HeaderLFHeight>, kNotPs},
    {53, Make<CDdmAdpt_MemorySelect>, kNotPs},
    {54, Make<CDdmAdpt_GradationEnhance>, kNotPs},
    {55, Make<CDdmAdpt_SeparatorOptions>, kPsOrPcl},
    {56, Make<CDdmAdpt_CenterMargin>, kPsOrPcl},
    {57, Make<CDdmAdpt_OutputPaperSize_PS>, kPs},
    {58, Make<CDdmAdpt_NegativeImage>, kPs},
    {59, Make<CDdmAdpt_ICMMode>, kRzl},
    {60, Make<CDdmAdpt_RequisiteFeatures>, kNotPs, KeepRequisites},
};

// Strict ascent rejects duplicates as well as misplaced rows: 1, 2, 2 fails at the third row
// because 2 <= 2. Gaps are allowed, but the first row must be number 1.
constexpr bool NumbersAscend() {
  for (size_t i = 1; i < std::size(kCatalogue); ++i) {
    if (kCatalogue[i].number <= kCatalogue[i - 1].number) return false;
  }
  return kCatalogue[0].number == 1;
}
static_assert(NumbersAscend(), "the catalogue is walked in number order, the description's items first");

}  // namespace

std::span<const DdmCatalogueRow> GetDdmCatalogue() { return kCatalogue; }

// The comparison is exact and case-sensitive. "PCL" satisfies kNotPs and kPsOrPcl; an empty kind
// satisfies only kAlways and kNotPs.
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

void BuildAdapters(IDeviceModelMgr* manager, CDdmFeature* items, CDdmAdapterList& list, int leftOutRow) {
  DdmFactoryContext context;
  context.manager = manager;
  context.items = items;
  // Without a manager the group stays 0 and the kind empty, so the kAlways and kNotPs rows are
  // still made, with a null manager.
  if (manager != nullptr) {
    context.modelGroup = GetDescriptionModelGroup(manager);
    if (FAILED(manager->GetOptionString("PDLKind", context.pdlKind))) context.pdlKind.clear();
  }
  for (const DdmCatalogueRow& row : kCatalogue) {
    // A row left out here is never constructed. Row numbers start at 1, so a leftOutRow of 0
    // matches none.
    if (row.number == leftOutRow || !DdmRowApplies(row.condition, context.pdlKind)) continue;
    std::unique_ptr<CDdmAdapter> adapter = row.make(context);
    // The keep test needs a finished adapter, since it asks the object itself; one that is turned
    // down is destroyed at the end of this pass without having claimed an id.
    if (adapter == nullptr || (row.keep != nullptr && !row.keep(*adapter))) continue;
    list.Register(std::move(adapter));
  }
}

// The security-marking list answers the output paper size with its own
// adapter.
constexpr int kSwbLeftOutRow = 46;

// Ties the left-out number to the maker it is meant to skip. If the rows are renumbered and 46
// becomes another adapter, or disappears, the build stops instead of the wrong item being dropped.
constexpr bool SwbLeavesOutOutputPaperSize() {
  for (const DdmCatalogueRow& row : kCatalogue) {
    if (row.number == kSwbLeftOutRow) return row.make == &Make<CDdmAdpt_OutputPaperSize>;
  }
  return false;
}
static_assert(SwbLeavesOutOutputPaperSize(), "the security-marking list leaves out the output paper size row");

void BuildSwbAdapters(IDeviceModelMgr* manager, CDdmFeature* items, CDdmAdapterList& list) {
  // These two go in before the catalogue, so they keep their ids even against the description's
  // items in row 1. Only row 46 is skipped: for "PS", row 57 is still made, but it cannot take
  // over an id already claimed here.
  list.Register(std::make_unique<CDdmAdpt_PaperSizeForSWB>(manager));
  list.Register(std::make_unique<CDdmAdpt_OutputPaperSizeForSWB>(manager));
  BuildAdapters(manager, items, list, kSwbLeftOutRow);
}

}  // namespace Otpf
