/*
 * Runs the layout handler over small description texts and checks its answers by item name: kinds
 * and levels, children, features, resources, sheets and errors. A test first loads a text, which
 * builds a fresh handler whose index then stays fixed, and only afterwards asks questions. The
 * fake model's options are the one input that changes between calls, so a test can switch cases
 * without loading again. Errors are compared as text made of exception kind and message, which
 * pins down the method that raised them. The last test builds its own very deep description and
 * handler to exercise the walks that use an explicit stack.
 */
#include "pf/layout/LayoutHandler.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "pf/layout/LayoutTestSupport.h"
#include "tests/support/MachineRoot.h"

namespace {

using Otpf::CLayoutHandler;
using Strings = std::list<std::string>;
using layouttest::FakeModel;

// A tab with a group of two check boxes and a combo box beside it; a
// dialog with a switch; a menu inside a tab; both sheets' hierarchies.
constexpr char kLayout[] = R"(*DefaultStringDLL: StringRes
*DefaultLayoutDLL: LayoutRes
*Feature: RESDLL
{
    *Option: StringRes
    {
        *Name: "strings.dll"
    }
    *Option: LayoutRes
    {
        *Name: "layout.dll, strings.dll"
    }
    *Option: BitmapRes
    {
        *Name: "bitmaps.dll"
    }
    *Option: NoName
    {
        *Value: 1
    }
    *Option: Again
    {
        *Name: "layout.dll, strings.dll"
    }
}
*Feature: PaperSize
{
    *Option: A4
    *Option: Letter
}
*Tab: TAB_Basic
{
    *Resource: RESDLL.LayoutRes.1001
    *Title: RESDLL.StringRes.32001
    *StaticTextWithGroup: GRP_Finish
    {
        *Resource: RESDLL.LayoutRes.2001
        *rcNameID: RESDLL.StringRes.32101
        *CheckBox: CHK_Staple
        {
            *Feature: Staple
        }
        *CheckBox: CHK_Punch
        {
            *Feature: Punch
        }
    }
    *ComboBox: CMB_Paper
    {
        *Resource: RESDLL.LayoutRes.2003
        *SubResource: RESDLL.NoName.17
        *FavoriteName: RESDLL.LayoutRes.
        *Switch: PaperSize
        {
            *Case: A4
            {
                *Feature: PaperSizeA4
                *XOffset: 10
            }
            *Case: Letter
            {
                *Feature: PaperSizeLetter
            }
            *Default:
            {
                *Feature: PaperSizeOther
                *XOffset: 30
            }
        }
    }
    *StaticText: TXT_Paper
    {
        *Resource: RESDLL.LayoutRes.2x2
        *rcNameID: 12345
        *Title: RESDLL.Missing.3
    }
    *Menu: MNU_Basic
    {
        *MenuItem: MNI_Open
        *MenuSeparator: MNS_One
    }
    *Dialog: DLG_Inside
}
*Dialog: DLG_Options
{
    *Resource: RESDLL.LayoutRes.1005
    *Feature: Direct
    *Switch: PaperSize
    {
        *Case: A4
        {
            *Feature: FromSwitch
        }
    }
    *Switch: Unknown
    {
        *Default:
        {
            *Note: "from an unknown feature"
        }
    }
    *Switch: PaperSize
    {
        *Default:
        {
            *Note: "second switch"
        }
    }
    *EditBox: EDT_Name
    {
        *Feature: UserName
    }
}
*Menu: MNU_Top
{
    *MenuItem: MNI_Top
}
*LayoutHierarchy: DOCPROP
{
    *Tab: TAB_Basic
    {
        *Dialog: DLG_Options
        {
            *Menu: MNU_Top
        }
    }
    *Tab: TAB_Second
}
*LayoutHierarchy: DEVPROP
{
    *Tab: TAB_Device
}
)";

class LayoutHandlerTest : public ottest::MachineRootTest {
 protected:
  // Can be called again within a test to start over with another text, since it replaces both
  // description and handler. It has to return void, because ASSERT_TRUE leaves the enclosing
  // function with a plain return.
  void Load(const char* text = kLayout) {
    m_description = layouttest::LoadDescription(text);
    m_handler = std::make_unique<CLayoutHandler>();
    ASSERT_TRUE(m_handler->Initialize(m_description.get(), &m_model));
  }

  // Turns an exception into a comparable string. The std::invalid_argument handler has to stand
  // before the std::exception one, its base class, or the more specific prefix would never be
  // produced.
  template <class Fn>
  static std::string ErrorOf(Fn fn) {
    try {
      fn();
    } catch (const std::invalid_argument& error) {
      return std::string("invalid_argument: ") + error.what();
    } catch (const std::exception& error) {
      return std::string("exception: ") + error.what();
    }
    // Without an exception the result is empty, so a call that should have raised an error fails
    // the comparison instead of passing unnoticed.
    return {};
  }

  // Also expects true for an item without children: an empty list is a successful answer, not a
  // failure.
  Strings Layout(const std::string& name, bool documentOrder) {
    Strings names;
    EXPECT_TRUE(m_handler->EnumLayout(name, names, documentOrder));
    return names;
  }

  // The handler gets plain pointers to the model and the description. Members are destroyed in
  // reverse order, so m_handler stays last and goes before the two objects it was initialised
  // with.
  FakeModel m_model;
  std::unique_ptr<Otpf::CDeviceDescription_PlugIn_bin> m_description;
  std::unique_ptr<CLayoutHandler> m_handler;
};

TEST_F(LayoutHandlerTest, IndexesItemsWithTheirKindsAndLevels) {
  Load();
  struct Case {
    const char* name;
    INT32 type;
    INT32 level;
  };
  // The level is the nesting depth of the item, not a property of its keyword: MNI_Open stands in
  // a menu inside a tab and has level 3, while MNI_Top stands in a top-level menu and has level 2.
  const Case cases[] = {
      {"TAB_Basic", Otpf::LayoutType_Tab, 1},        {"GRP_Finish", Otpf::LayoutType_StaticTextWithGroup, 2},
      {"CMB_Paper", Otpf::LayoutType_ComboBox, 2},   {"CHK_Staple", Otpf::LayoutType_CheckBox, 3},
      {"CHK_Punch", Otpf::LayoutType_CheckBox, 3},   {"MNU_Basic", Otpf::LayoutType_Menu, 2},
      {"MNI_Open", Otpf::LayoutType_MenuItem, 3},    {"MNS_One", Otpf::LayoutType_MenuSeparator, 3},
      {"DLG_Options", Otpf::LayoutType_Dialog, 1},   {"EDT_Name", Otpf::LayoutType_EditBox, 2},
      {"MNU_Top", Otpf::LayoutType_Menu, 1},         {"MNI_Top", Otpf::LayoutType_MenuItem, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m_handler->GetLayoutTypeID(c.name), c.type) << c.name;
    EXPECT_EQ(m_handler->GetLayoutLevel(c.name), c.level) << c.name;
  }
  // Pins the number itself, as the comparison with the enumerator above would still hold if the
  // enumeration were renumbered.
  EXPECT_EQ(m_handler->GetLayoutTypeID("CMB_Paper"), 9);

  // A dialog written inside a tab is no item; neither is an unknown name.
  EXPECT_EQ(ErrorOf([&] { m_handler->GetLayoutLevel("DLG_Inside"); }),
            "invalid_argument: CLayoutHandler::GetInterpreter()");
  // GetLayoutTypeID looks the name up itself and needs no interpreter, so its error carries its
  // own name rather than that of GetInterpreter.
  EXPECT_EQ(ErrorOf([&] { m_handler->GetLayoutTypeID("nothing"); }),
            "invalid_argument: CLayoutHandler::GetLayoutTypeID()");
  Strings names{"kept"};
  EXPECT_EQ(ErrorOf([&] { m_handler->EnumLayout("nothing", names, false); }),
            "invalid_argument: CLayoutHandler::GetInterpreter()");
  // The lookup throws before the interpreter is asked, so the caller's list has not been touched.
  EXPECT_EQ(names, Strings{"kept"});
  std::string feature;
  EXPECT_EQ(ErrorOf([&] { m_handler->GetFeature("nothing", feature); }),
            "invalid_argument: CLayoutHandler::GetInterpreter()");
}

TEST_F(LayoutHandlerTest, ChildrenInTableOrderOrDescriptionOrder) {
  Load();
  // With documentOrder false the children are grouped by the order of the keyword rows, so the
  // menu comes first although it is written last among these four. DLG_Inside shows up in neither
  // order, because a dialog is not accepted as an item below a tab.
  EXPECT_EQ(Layout("TAB_Basic", false), (Strings{"MNU_Basic", "GRP_Finish", "TXT_Paper", "CMB_Paper"}));
  EXPECT_EQ(Layout("TAB_Basic", true), (Strings{"GRP_Finish", "CMB_Paper", "TXT_Paper", "MNU_Basic"}));
  EXPECT_EQ(Layout("GRP_Finish", true), (Strings{"CHK_Staple", "CHK_Punch"}));
  EXPECT_EQ(Layout("MNU_Basic", false), (Strings{"MNI_Open", "MNS_One"}));
  EXPECT_EQ(Layout("CHK_Staple", false), Strings{});
  // Appended to what the caller has.
  Strings names{"first"};
  m_handler->EnumLayout("GRP_Finish", names, false);
  EXPECT_EQ(names, (Strings{"first", "CHK_Staple", "CHK_Punch"}));
}

TEST_F(LayoutHandlerTest, FeaturesFollowSwitchesOnTheCurrentOption) {
  Load();
  std::string feature;
  // Set after Load and without a new Initialize: the model is asked at the time of the call, so a
  // changed option takes effect at once.
  m_model.options["PaperSize"] = "A4";
  EXPECT_TRUE(m_handler->GetFeature("CMB_Paper", feature));
  EXPECT_EQ(feature, "PaperSizeA4");
  EXPECT_EQ(m_handler->GetLayoutAttrID("*XOffset:", "CMB_Paper"), "10");
  m_model.options["PaperSize"] = "Letter";
  EXPECT_TRUE(m_handler->GetFeature("CMB_Paper", feature));
  EXPECT_EQ(feature, "PaperSizeLetter");
  // Letter has a matching case, and that settles the choice even though the case lacks the
  // attribute. The default's 30 is not used as a substitute.
  EXPECT_EQ(m_handler->GetLayoutAttrID("*XOffset:", "CMB_Paper"), "") << "the chosen case has none";
  m_model.options["PaperSize"] = "A3";
  // A3 matches neither case, which is what brings the default into play.
  EXPECT_TRUE(m_handler->GetFeature("CMB_Paper", feature));
  EXPECT_EQ(feature, "PaperSizeOther");
  EXPECT_EQ(m_handler->GetLayoutAttrID("*XOffset:", "CMB_Paper"), "30");
  // A switch on a feature the model does not know chooses nothing, not even
  // its default.
  m_model.options.clear();
  feature = "kept";
  EXPECT_FALSE(m_handler->GetFeature("CMB_Paper", feature));
  // All three switches stay silent here: both on PaperSize because the option is now unset, and
  // the one on Unknown although its default holds a note.
  EXPECT_EQ(m_handler->GetLayoutAttrID("*Note:", "DLG_Options"), "");

  std::vector<std::string> features{"ZZZ", "PaperSizeA4"};
  // GetFeatures needs no current option, which is still unset: it gathers the features of all
  // cases and the default. The result is merged with what the caller passed in, sorted and without
  // duplicates, so PaperSizeA4 appears once and ZZZ moves to the end.
  EXPECT_TRUE(m_handler->GetFeatures("CMB_Paper", features));
  EXPECT_EQ(features, (std::vector<std::string>{"PaperSizeA4", "PaperSizeLetter", "PaperSizeOther", "ZZZ"}));

  // A direct value wins over every switch.
  m_model.options["PaperSize"] = "A4";
  EXPECT_TRUE(m_handler->GetFeature("DLG_Options", feature));
  EXPECT_EQ(feature, "Direct");
  // Needed because GetFeatures keeps the entries already in the vector.
  features.clear();
  m_handler->GetFeatures("DLG_Options", features);
  EXPECT_EQ(features, std::vector<std::string>{"Direct"});
  // Each switch of an item is asked in turn, also two on one feature.
  m_model.options["PaperSize"] = "B5";
  // B5 misses the first switch, which has only a case for A4 and no default. The switch on Unknown
  // chooses nothing, and the third one then answers with its default.
  EXPECT_EQ(m_handler->GetLayoutAttrID("*Note:", "DLG_Options"), "second switch");
  EXPECT_EQ(m_handler->GetLayoutAttrID("*Resource:", "DLG_Options"), "RESDLL.LayoutRes.1005");
}

TEST_F(LayoutHandlerTest, ResourceReferencesNameTheModuleListAndTheId) {
  Load();
  struct Case {
    const char* item;
    const char* kind;
    bool ok;
    const WCHAR* module;
    UINT32 id;
  };
  // The module list is stored before the number is parsed, so 2x2 fails with the module already
  // replaced. A reference that ends after the dot counts as id 0 and succeeds. Kind "Name" reads
  // the *rcNameID: statement.
  const Case cases[] = {
      {"TAB_Basic", "Resource", true, W("layout.dll, strings.dll"), 1001},
      {"TAB_Basic", "Title", true, W("strings.dll"), 32001},
      {"GRP_Finish", "Name", true, W("strings.dll"), 32101},
      {"CMB_Paper", "SubResource", true, W("caller's"), 17},  // the option has no "*Name:"
      {"CMB_Paper", "FavoriteName", true, W("layout.dll, strings.dll"), 0},
      {"TXT_Paper", "Resource", false, W("layout.dll, strings.dll"), 0},  // a letter among the digits
      {"TXT_Paper", "Name", false, W("caller's"), 0},                     // no "RESDLL."
      {"TXT_Paper", "Title", false, W("caller's"), 0},                    // no such option
      {"CHK_Staple", "Resource", false, W("caller's"), 0},                // no statement
  };
  for (const Case& c : cases) {
    // Both start with values no lookup yields, which shows what was written: the id is set to 0 on
    // failure as well, while the module keeps its old text when no list was found.
    WString module = W("caller's");
    UINT32 id = 99;
    EXPECT_EQ(m_handler->GetResource(c.item, c.kind, module, id), c.ok) << c.item << " " << c.kind;
    EXPECT_EQ(module, c.module) << c.item << " " << c.kind;
    EXPECT_EQ(id, c.id) << c.item << " " << c.kind;
  }
  WString module;
  UINT32 id = 0;
  // An unsupported kind raises an error, unlike a supported kind whose statement is absent, which
  // just returns false.
  EXPECT_EQ(ErrorOf([&] { m_handler->GetResource("TAB_Basic", "Bitmap", module, id); }),
            "invalid_argument: CDXDInterpreter::GetResource");
}

TEST_F(LayoutHandlerTest, SheetsTheirTabsAndTheItemsBelowThem) {
  Load();
  Strings tabs;
  EXPECT_TRUE(m_handler->EnumTabs("DOCPROP", tabs));
  // TAB_Second has no *Tab: block of its own in the text. Sheet answers come from the hierarchy
  // statements, so a name there needs no indexed item.
  EXPECT_EQ(tabs, (Strings{"TAB_Basic", "TAB_Second"}));
  Strings top;
  EXPECT_TRUE(m_handler->EnumTopLevels("DOCPROP", top));
  // Items nested below a tab count too, and the names come in alphabetical rather than hierarchy
  // order.
  EXPECT_EQ(top, (Strings{"DLG_Options", "MNU_Top", "TAB_Basic", "TAB_Second"}));
  Strings device;
  EXPECT_TRUE(m_handler->EnumTabs("DEVPROP", device));
  EXPECT_EQ(device, Strings{"TAB_Device"});
  // "Root" is a valid start for FindLayouts but not a sheet name here. Sheet names are also
  // case-sensitive, as the next check shows.
  EXPECT_EQ(ErrorOf([&] { m_handler->EnumTopLevels("Root", top); }),
            "invalid_argument: CRootInterpreter::EnumTopLevels");
  EXPECT_EQ(ErrorOf([&] { m_handler->EnumTabs("docprop", top); }), "invalid_argument: CRootInterpreter::EnumTabs");

  Strings below;
  EXPECT_TRUE(m_handler->FindLayouts("TAB_Basic", below, false));
  // The starting item itself is not part of the answer.
  EXPECT_EQ(below, (Strings{"DLG_Options", "MNU_Top"}));
  Strings all;
  EXPECT_TRUE(m_handler->FindLayouts("Root", all, false));
  // DOCPROP comes before DEVPROP because the handler indexes the sheets in that fixed order, and
  // each item is followed by what is nested in it.
  EXPECT_EQ(all, (Strings{"TAB_Basic", "DLG_Options", "MNU_Top", "TAB_Second", "TAB_Device"}));
  all.clear();
  m_handler->FindLayouts("Root", all, true);
  EXPECT_EQ(all, (Strings{"DLG_Options", "MNU_Top", "TAB_Basic", "TAB_Device", "TAB_Second"}));
  ASSERT_EQ(m_handler->GetHierarchy().size(), 5u);
  // Entries are stored parent first: index 0 is TAB_Basic, index 1 the dialog inside it, and index
  // 4 the only entry of DEVPROP.
  EXPECT_EQ(m_handler->GetHierarchy()[1].parentName, "TAB_Basic");
  EXPECT_EQ(m_handler->GetHierarchy()[4].sheetKind, 2);

  Strings modules;
  EXPECT_TRUE(m_handler->EnumResourceDlls(modules));
  // Five options give three entries: NoName has no *Name: to contribute, and LayoutRes and Again
  // hold the same list, which is reported once.
  EXPECT_EQ(modules, (Strings{"bitmaps.dll", "layout.dll, strings.dll", "strings.dll"}));
  WString list;
  // Resolved in two steps: *DefaultLayoutDLL: names the option LayoutRes, and that option's *Name:
  // in RESDLL holds the list.
  EXPECT_TRUE(m_handler->GetDefaultResourceDll("Layout", list));
  EXPECT_EQ(list, W("layout.dll, strings.dll"));
}

TEST_F(LayoutHandlerTest, ASheetWithoutItsHierarchyHasNoEntries) {
  Load(R"(*Tab: TAB_A
{
    *CheckBox: CHK_A
}
*LayoutHierarchy: DOCPROP
{
    *Tab: TAB_A
}
)");
  Strings names;
  EXPECT_FALSE(m_handler->EnumTabs("DEVPROP", names));
  EXPECT_FALSE(m_handler->EnumTopLevels("DEVPROP", names));
  EXPECT_TRUE(names.empty());
  // A missing sheet is skipped without giving up on the other, so TAB_A of DOCPROP is still
  // indexed.
  EXPECT_EQ(m_handler->GetHierarchy().size(), 1u);
  EXPECT_FALSE(m_handler->EnumResourceDlls(names)) << "no RESDLL feature";
}

TEST_F(LayoutHandlerTest, TheFirstItemOfANameWinsAndTakesItsOwnChildren) {
  Load(R"(*Dialog: SAME
{
    *ComboBox: CMB_OfDialog
    *StaticTextWithGroup: GRP_OfDialog
    {
        *CheckBox: CHK_OfDialog
    }
}
*Tab: SAME
{
    *CheckBox: CHK_OfTab
}
*Tab: TAB_Other
{
    *CheckBox: CHK_OfTab
    {
        *Feature: Second
    }
}
)");
  // The dialog is written first, yet top-level items are queued in keyword order and the tab gets
  // the name. When the dialog's turn comes it is discarded, then its combo box and group, and then
  // the check box within that group.
  EXPECT_EQ(m_handler->GetLayoutTypeID("SAME"), Otpf::LayoutType_Tab) << "the tab's row comes first";
  EXPECT_EQ(Layout("SAME", false), Strings{"CHK_OfTab"});
  EXPECT_EQ(m_handler->GetLayoutLevel("CHK_OfTab"), 2);
  // The discarded dialog's items are not left naming it as their parent.
  for (const char* gone : {"CMB_OfDialog", "GRP_OfDialog", "CHK_OfDialog"})
    EXPECT_EQ(ErrorOf([&] { m_handler->GetLayoutLevel(gone); }), "invalid_argument: CLayoutHandler::GetInterpreter()")
        << gone;
  std::string feature;
  EXPECT_FALSE(m_handler->GetFeature("CHK_OfTab", feature)) << "the first CHK_OfTab has no feature";
}

TEST_F(LayoutHandlerTest, NestingThatComesBackToItselfEndsWithAnError) {
  Load(R"(*Tab: TAB_A
*Dialog: DLG_B
*LayoutHierarchy: DOCPROP
{
    *Tab: TAB_A
    {
        *Dialog: DLG_B
    }
}
*LayoutHierarchy: DEVPROP
{
    *Dialog: DLG_B
    {
        *Tab: TAB_A
    }
    *Tab: TAB_C
    {
        *Dialog: DLG_B
    }
}
)");
  Strings names{"kept"};
  // Neither sheet loops alone. Children are kept by parent name across both sheets, so DOCPROP
  // leads from TAB_A to DLG_B and DEVPROP from DLG_B back to TAB_A, which is already on the path.
  EXPECT_EQ(ErrorOf([&] { m_handler->FindLayouts("TAB_A", names, true); }),
            "invalid_argument: CLayoutHandler::CollectLayouts()");
  EXPECT_EQ(ErrorOf([&] { m_handler->CollectLayouts("Root", names); }),
            "invalid_argument: CLayoutHandler::CollectLayouts()");
  // Names are gathered in a separate list that is spliced in only after a complete walk, so the
  // names found before the error are dropped.
  EXPECT_EQ(names, Strings{"kept"});
  // An item under two parents is no loop.
  Load(R"(*LayoutHierarchy: DOCPROP
{
    *Tab: TAB_A
    {
        *Dialog: DLG_X
    }
    *Tab: TAB_B
    {
        *Dialog: DLG_X
    }
}
*LayoutHierarchy: DEVPROP
{
    *Tab: TAB_A
    {
        *Dialog: DLG_Y
    }
}
)");
  names.clear();
  EXPECT_TRUE(m_handler->FindLayouts("Root", names, false));
  // Six entries give eight names. TAB_A owns DLG_X from one sheet and DLG_Y from the other, and it
  // is listed under Root twice, so both children appear each time. DLG_X may recur because a name
  // leaves the path once its subtree is done.
  EXPECT_EQ(names, (Strings{"TAB_A", "DLG_X", "DLG_Y", "TAB_B", "DLG_X", "TAB_A", "DLG_X", "DLG_Y"}));
}

TEST_F(LayoutHandlerTest, HandlersAreUsableOnlyAfterInitialize) {
  CLayoutHandler handler;
  Strings names;
  EXPECT_FALSE(handler.Initialize(nullptr, &m_model));
  // Without an interpreter the sheet queries return false, whereas queries by item name find an
  // empty index and throw.
  EXPECT_FALSE(handler.EnumTabs("DOCPROP", names));
  EXPECT_FALSE(handler.EnumResourceDlls(names));
  EXPECT_EQ(ErrorOf([&] { handler.GetLayoutLevel("TAB_A"); }), "invalid_argument: CLayoutHandler::GetInterpreter()");
  Load();
  // A second Initialize keeps the index.
  auto other = layouttest::LoadDescription("*Tab: TAB_Other\n");
  // Returns true although the new description is ignored, because the handler already has its
  // index.
  EXPECT_TRUE(m_handler->Initialize(other.get(), &m_model));
  EXPECT_EQ(m_handler->GetLayoutLevel("TAB_Basic"), 1);
}

// Hierarchies and switches nest as deep as the description does: the walks
// cost no machine stack per level.
TEST(LayoutHandlerDepthTest, DeepNestingIsWalkedWithoutRecursion) {
  ottest::ScopedMachineRoot root;
  // Tab names are distinct (an item inside one of its own name is an
  // error), and an image numbers at most 65534 strings.
  constexpr size_t kDepth = 50000;
  std::string text = dxdtest::NestedHierarchy(kDepth, "DOCPROP", kDepth);
  // A combo box whose feature stands at the end of a chain of switches, each
  // chosen by the current paper size.
  text += "*Tab: TAB_Deep\n{\n*ComboBox: CMB_Deep\n{\n";
  // Each round opens two blocks, the switch and its case, so the closing loop has to write two
  // braces per round.
  for (size_t i = 0; i < kDepth; ++i) text += "*Switch: PaperSize\n{\n*Case: A4\n{\n";
  text += "*Feature: Deepest\n";
  for (size_t i = 0; i < kDepth; ++i) text += "}\n}\n";
  text += "}\n}\n";
  auto description = layouttest::LoadDescription(text);
  FakeModel model;
  model.options["PaperSize"] = "A4";
  CLayoutHandler handler;
  ASSERT_TRUE(handler.Initialize(description.get(), &model));
  EXPECT_EQ(handler.GetHierarchy().size(), kDepth);
  Strings below;
  handler.FindLayouts("T0", below, false);
  // One less than the depth, since the walk starts at T0 and does not report it.
  ASSERT_EQ(below.size(), kDepth - 1);
  EXPECT_EQ(below.front(), "T1");
  EXPECT_EQ(below.back(), "T" + std::to_string(kDepth - 1));
  std::string feature;
  EXPECT_TRUE(handler.GetFeature("CMB_Deep", feature));
  EXPECT_EQ(feature, "Deepest");
  std::vector<std::string> features;
  handler.GetFeatures("CMB_Deep", features);
  EXPECT_EQ(features, std::vector<std::string>{"Deepest"});
  // The outermost switch has no case for Letter and no default, so the feature at the bottom is
  // out of reach.
  model.options["PaperSize"] = "Letter";
  EXPECT_FALSE(handler.GetFeature("CMB_Deep", feature));
}

}  // namespace
