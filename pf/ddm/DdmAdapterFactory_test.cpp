#include "pf/ddm/DdmAdapterFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "pf/ddm/DdmAdapterList.h"
#include "pf/ddm/DdmAdapter_SimpleMap.h"
#include "pf/ddm/DdmAdpt_Devmode.h"
#include "pf/ddm/DdmAdpt_Paper.h"
#include "pf/ddm/DdmTestSupport.h"
#include "tests/support/MachineRoot.h"

namespace {

using namespace Otpf;

std::string Fixture(const char* name) {
  std::ifstream in(ottest::SourceDir() + "/testdata/ddmcatalogue/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The factory over fixture descriptions of a model id and a page language.
class DdmCatalogueTest : public ottest::MachineRootTest {
 protected:
  // A fresh manager each time.
  void Build(const char* fixture) {
    m_items.reset();
    m_model = std::make_unique<ddmtest::ItemModelDouble>();
    const std::string text = Fixture(fixture);
    ASSERT_FALSE(text.empty()) << fixture;
    m_description = ddmtest::LoadDescriptionText(text);
    m_model->UseDescription(m_description.get());
    m_model->options["pfsst_ImagerType"] = "Mono";  // the negative image is the black-and-white imager's
    m_items = std::make_unique<CDdmItems>(m_model.get());
    m_model->items = &m_items->Adapters();
    m_items->CreateAdapters();
  }
  void TearDown() override { m_items.reset(); }
  CDdmAdapterList& List() { return m_items->Adapters(); }
  size_t Claims(WORD id) {
    std::vector<WORD> ids;
    List().GetDdmIds(ids);
    return static_cast<size_t>(std::count(ids.begin(), ids.end(), id));
  }

  ddmtest::ItemModelDouble& Model() { return *m_model; }

 private:
  std::unique_ptr<ddmtest::ItemModelDouble> m_model;
  std::unique_ptr<CDeviceDescription_PlugIn> m_description;
  std::unique_ptr<CDdmItems> m_items;
};

enum class Tray { kOrdinary, kKisyu, kDescribed };

struct CatalogueCase {
  const char* fixture;
  std::vector<WORD> present;
  std::vector<WORD> absent;
  Tray tray;
  bool postScriptOutput;  // 0x106 from the PostScript core's adapter
};

TEST_F(DdmCatalogueTest, ItemSetsByPageLanguageAndModelGroup) {
  // Served on every model, whatever the language.
  const std::vector<WORD> always = {0x1B3, 0x7201, 0x7208, 0x144F, 0x1105, 0x1701, 0x1728, 0x1729, 0x173C, 0x141, 0x148};
  // Rows 46 to 54 and 60.
  const std::vector<WORD> notPs = {0x14E, 0x111, 0x181, 0x167, 0x518, 0x1421, 0x1103, 0x556,
                                   0x10F, 0x526, 0x10E, 0x8,   0x17F, 0x54B};
  const CatalogueCase cases[] = {
      {"ps.dxd", {0x106, 0x721F, 0x521, 0x50B}, notPs, Tray::kOrdinary, true},
      {"pcl.dxd", {0x521, 0x50B, 0x106}, {0x721F, 0x125}, Tray::kKisyu, false},
      {"rzl.dxd", {0x125, 0x106}, {0x521, 0x50B, 0x721F}, Tray::kOrdinary, false},
      // An unreadable language counts as one other than "PS".
      {"nokind.dxd", {0x106}, {0x521, 0x50B, 0x721F, 0x125}, Tray::kKisyu, false},
      {"described.dxd", {0x125, 0x106}, {0x521}, Tray::kDescribed, false},
  };
  for (const CatalogueCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    ASSERT_NO_FATAL_FAILURE(Build(c.fixture));
    for (const WORD id : always) EXPECT_GE(Claims(id), 1u) << std::hex << id;
    std::vector<WORD> present = c.present;
    if (!c.postScriptOutput) present.insert(present.end(), notPs.begin(), notPs.end());
    for (const WORD id : present) EXPECT_GE(Claims(id), 1u) << std::hex << id;
    for (const WORD id : c.absent) EXPECT_EQ(Claims(id), 0u) << std::hex << id;
    // The model id and the language are asked once, by the factory.
    EXPECT_EQ(std::count(Model().globalReads.begin(), Model().globalReads.end(), "*ModelID:"), 1);

    CDdmAdapter* output = List().Find(0x106);
    EXPECT_EQ(dynamic_cast<CDdmAdpt_OutputPaperSize_PS*>(output) != nullptr, c.postScriptOutput);
    EXPECT_EQ(dynamic_cast<CDdmAdpt_OutputPaperSize*>(output) != nullptr, !c.postScriptOutput);
    CDdmAdapter* tray = List().Find(0x1105);
    EXPECT_EQ(dynamic_cast<CDdmAdpt_TrayModuleSelect_Kisyu*>(tray) != nullptr, c.tray == Tray::kKisyu);
    EXPECT_EQ(dynamic_cast<CDdmAdpt_TrayModuleSelect*>(tray) != nullptr, c.tray == Tray::kOrdinary);
    EXPECT_EQ(dynamic_cast<CDdmAdapter_SimpleMap*>(tray) != nullptr, c.tray == Tray::kDescribed);
    // Both tray adapters are made either way: the description's item wins.
    EXPECT_EQ(Claims(0x1105), c.tray == Tray::kDescribed ? 2u : 1u);
  }
}

// The requisite items' adapter is kept only while it serves an item: a
// description that defines all six leaves it out, and its items are the
// description's.
TEST_F(DdmCatalogueTest, RequisiteAdapterOnlyWhileItServes) {
  ASSERT_NO_FATAL_FAILURE(Build("rzl.dxd"));
  const size_t withRequisites = List().Count();
  EXPECT_NE(dynamic_cast<CDdmAdpt_RequisiteFeatures*>(List().Find(0x10F)), nullptr);
  LONG value = 0;
  ASSERT_EQ(List().GetDdmValue(nullptr, 0, 0x8, &value), S_OK);
  EXPECT_EQ(value, 9);

  ASSERT_NO_FATAL_FAILURE(Build("described.dxd"));
  EXPECT_EQ(List().Count(), withRequisites - 1);
  for (const WORD id : {0x10F, 0x526, 0x10E, 0x8, 0x17F, 0x54B}) {
    EXPECT_EQ(Claims(id), 1u) << std::hex << id;
    EXPECT_NE(dynamic_cast<CDdmAdapter_SimpleMap*>(List().Find(id)), nullptr) << std::hex << id;
  }
  ASSERT_EQ(List().GetDdmValue(nullptr, 0, 0x10F, &value), S_OK);
  EXPECT_EQ(value, 5);
}

}  // namespace
