// The control states and tool tips that `otprint properties` lists, checked
// against what `describe` says of each control's feature, and the --html
// pages as a real browser builds them.

#include "tools/otprint/PropertiesHtml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pf/description/DXDSingleton.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/Describe.h"
#include "tools/otprint/DescribeConstraints.h"
#include "tools/otprint/DescribeLayout.h"
#include "tools/otprint/Properties.h"
#include "tools/otprint/Settings.h"
#include <winspool.h>

namespace {

class PropertiesHtmlTest : public ottest::MachineRootTest {};

// What `describe` says of the printer's settings: per sheet and tab title,
// each control id with the constraint mark of its feature.
using HtmlTabMarks = std::map<std::string, std::map<int, std::string>>;

std::map<std::string, HtmlTabMarks> HtmlDescribedMarks(HANDLE printer) {
  Otpf::CDeviceDescription_PlugIn* description = Otpf::CDXDSingleton::GetInstance()->GetDescription(printer);
  otprint::DescriptionInfo info;
  std::vector<std::string> problems;
  otprint::CollectFeatures(description, info, problems);
  std::string error;
  {
    otprint::CSettingsSession session(printer, otprint::SettingsScope::Printer);
    EXPECT_TRUE(session.Open(error)) << error;
    otprint::AddPrinterDefaultOptions(session.Manager(), info);
    EXPECT_TRUE(otprint::AddConstraintStates(description, session.Manager(), info));
  }
  info.layout = otprint::CollectLayout(description, problems, &info);
  std::map<std::string, std::string> marks;
  for (const otprint::FeatureInfo& feature : info.features) marks[feature.name] = feature.constraint;
  std::map<std::string, HtmlTabMarks> sheets;
  for (const otprint::LayoutSheet& sheet : info.layout)
    for (const otprint::LayoutNode& tab : sheet.tabs) {
      std::map<int, std::string>& controls = sheets[sheet.name][tab.text];
      std::vector<const otprint::LayoutNode*> stack;
      for (const otprint::LayoutNode& child : tab.children) stack.push_back(&child);
      while (!stack.empty()) {
        const otprint::LayoutNode* node = stack.back();
        stack.pop_back();
        // The dialogs opened from the tab are pages of their own.
        if (node->kind == "Dialog" || node->kind == "PropSheet") continue;
        if (node->resourceId != 0 && !node->feature.empty() && marks.count(node->feature) != 0)
          controls[static_cast<int>(node->resourceId)] = marks[node->feature];
        for (const otprint::LayoutNode& child : node->children) stack.push_back(&child);
      }
    }
  return sheets;
}

TEST_F(PropertiesHtmlTest, EveryControlShowsTheStateDescribeGivesItsFeature) {
  int dimmed = 0;
  int hidden = 0;
  for (const WCHAR* driver : {ottest::kSampleDriver, ottest::kSampleMonoDriver, ottest::kSampleA3Driver,
                              ottest::kSamplePsDriver, ottest::kSampleSiteDriver}) {
    const WString name = driver;
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    ASSERT_EQ(ottest::InstallSamplePrinter(name, driver), ERROR_SUCCESS);
    ottest::ScopedPrinter printer(name, PRINTER_ALL_ACCESS);
    const std::map<std::string, HtmlTabMarks> described = HtmlDescribedMarks(printer.Get());
    struct Case {
      otprint::PropertiesScope scope;
      const char* sheet;
    };
    for (const Case& c : {Case{otprint::PropertiesScope::Defaults, "DOCPROP"},
                          Case{otprint::PropertiesScope::Printer, "DEVPROP"}}) {
      otprint::SheetView view;
      std::string error;
      ASSERT_TRUE(otprint::ShowProperties(printer.Get(), c.scope, view, error)) << error;
      const auto sheet = described.find(c.sheet);
      ASSERT_NE(sheet, described.end());
      for (const otprint::TabView& tab : view.tabs) {
        const auto marks = sheet->second.find(tab.title);
        ASSERT_NE(marks, sheet->second.end()) << tab.title;
        for (const otprint::ControlView& control : tab.controls) {
          const auto mark = marks->second.find(control.id);
          if (mark == marks->second.end()) continue;
          SCOPED_TRACE(tab.title + " control " + std::to_string(control.id) + " " + mark->second);
          if (mark->second == "DIMOUT") {
            EXPECT_STREQ(otprint::ControlState(control), "disabled");
            ++dimmed;
          } else if (mark->second == "HIDE") {
            EXPECT_STREQ(otprint::ControlState(control), "hidden");
            ++hidden;
          }
        }
      }
    }
  }
  // The sample family dims and hides some controls at its defaults; a
  // comparison that met none of them would prove nothing.
  EXPECT_GT(dimmed + hidden, 0);
}

TEST_F(PropertiesHtmlTest, ListsToolTipsAndPlacesEachControl) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Office"), ottest::kSampleDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("Office"), PRINTER_ACCESS_USE);
  otprint::SheetView view;
  std::string error;
  ASSERT_TRUE(otprint::ShowProperties(printer.Get(), otprint::PropertiesScope::User, view, error)) << error;
  bool tipped = false;
  for (const otprint::TabView& tab : view.tabs)
    for (const otprint::ControlView& control : tab.controls) {
      EXPECT_LE(control.rect.left, control.rect.right);
      EXPECT_LE(control.rect.top, control.rect.bottom);
      if (!control.tip.empty()) tipped = true;
    }
  EXPECT_TRUE(tipped) << "no control gave a tool tip";
  std::ostringstream text;
  std::ostringstream json;
  otprint::WriteSheetText(text, view);
  otprint::WriteSheetJson(json, view);
  EXPECT_NE(text.str().find(" [tip: "), std::string::npos);
  EXPECT_NE(json.str().find("\"state\": \"normal\", \"tip\": "), std::string::npos);
  EXPECT_NE(json.str().find("\"rect\": ["), std::string::npos);
}

// The page the browser loads: every tab page of the folder, each in a
// section, and a script that records where the browser placed each control
// relative to its page and marks the end of a run without errors.
std::string HtmlCombinedPage(const std::string& folder, size_t tabs) {
  std::ostringstream page;
  page << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
          "body{margin:0}.page{position:relative}.ctl{position:absolute}</style></head><body>\n";
  for (size_t t = 0; t < tabs; ++t) {
    std::ifstream file(folder + "/tab-" + std::to_string(t + 1) + ".html");
    std::stringstream content;
    content << file.rdbuf();
    const std::string html = content.str();
    const size_t start = html.find("<div class=\"page\"");
    const size_t end = html.rfind("</body>");
    page << "<section data-tab=\"" << t + 1 << "\">"
         << (start != std::string::npos && end != std::string::npos ? html.substr(start, end - start) : "")
         << "</section>\n";
  }
  page << "<script>"
          "for (const c of document.querySelectorAll('.ctl')) {"
          " const p = c.parentElement.getBoundingClientRect(); const r = c.getBoundingClientRect();"
          " c.dataset.box = [Math.round(r.left - p.left), Math.round(r.top - p.top),"
          " Math.round(r.width), Math.round(r.height)].join(','); }"
          "document.body.dataset.ran = 'yes';"
          "</script></body></html>\n";
  return page.str();
}

TEST_F(PropertiesHtmlTest, TheTabPagesOpenInABrowser) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Office"), ottest::kSampleDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("Office"), PRINTER_ACCESS_USE);
  otprint::SheetView view;
  std::string error;
  ASSERT_TRUE(otprint::ShowProperties(printer.Get(), otprint::PropertiesScope::User, view, error)) << error;
  const std::string folder = m_root.Path() + "/html";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(otprint::WriteSheetHtml(folder, view, error)) << error;
  std::ifstream index(folder + "/index.html");
  std::stringstream indexText;
  indexText << index.rdbuf();
  for (size_t t = 0; t < view.tabs.size(); ++t) {
    const std::string file = "tab-" + std::to_string(t + 1) + ".html";
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + file)) << file;
    EXPECT_NE(indexText.str().find("href=\"" + file + "\""), std::string::npos) << file;
  }

  if (system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
  const std::string combined = folder + "/all.html";
  std::ofstream(combined) << HtmlCombinedPage(folder, view.tabs.size());
  // One browser run for the whole sheet, on a file only, with its profile
  // in the test's root.
  const std::string command = "timeout 120 chromium --headless --disable-gpu --no-first-run --no-default-browser-check "
                              "--disable-extensions --disable-background-networking --no-proxy-server " +
                              std::string(geteuid() == 0 ? "--no-sandbox " : "") + "--user-data-dir=" +
                              ottest::ShellQuote(m_root.Path() + "/chromium") + " --dump-dom " +
                              ottest::ShellQuote("file://" + combined);
  const ottest::ProgramResult dom = ottest::RunProgram(command, m_root.Path() + "/chromium.err");
  ASSERT_EQ(dom.status, 0) << dom.err;
  EXPECT_NE(dom.out.find("data-ran=\"yes\""), std::string::npos) << "the page's script did not run to its end";

  // Per tab: the elements the browser built, in order, with where it put
  // them.
  const std::regex element("<section data-tab=\"(\\d+)\">|<div class=\"ctl ([^\"]*)\" data-id=\"(-?\\d+)\"[^>]*data-box=\"(-?\\d+),(-?\\d+),(\\d+),(\\d+)\"");
  std::map<size_t, std::vector<std::smatch>> built;
  size_t tab = 0;
  for (auto it = std::sregex_iterator(dom.out.begin(), dom.out.end(), element); it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched)
      tab = std::stoul((*it)[1].str());
    else
      built[tab].push_back(*it);
  }
  for (size_t t = 0; t < view.tabs.size(); ++t) {
    SCOPED_TRACE(view.tabs[t].title);
    std::vector<const otprint::ControlView*> shown;
    for (const otprint::ControlView& control : view.tabs[t].controls)
      if (control.shown) shown.push_back(&control);
    const std::vector<std::smatch>& elements = built[t + 1];
    ASSERT_EQ(elements.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      const otprint::ControlView& control = *shown[i];
      const std::smatch& e = elements[i];
      EXPECT_EQ(std::stoi(e[3].str()), control.id);
      EXPECT_EQ(std::stoi(e[4].str()), control.rect.left) << control.id;
      EXPECT_EQ(std::stoi(e[5].str()), control.rect.top) << control.id;
      EXPECT_EQ(std::stoi(e[6].str()), control.rect.right - control.rect.left) << control.id;
      EXPECT_EQ(std::stoi(e[7].str()), control.rect.bottom - control.rect.top) << control.id;
      EXPECT_EQ(e[2].str().find("disabled") != std::string::npos, !control.enabled) << control.id;
    }
  }
}

}  // namespace
