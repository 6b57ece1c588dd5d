// The control states and tool tips that `otprint properties` lists, checked
// against what `describe` says of each control's feature, and the --html
// pages as a real browser builds them.

#include "tools/otprint/PropertiesHtml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pal/base/utf.h"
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

// The page the browser loads: the given tab pages, each in a section
// under its page's own style, and a script that records where the browser
// put each control relative to its page and what a person would see wrong:
// a caption cut by its control's box, two controls drawn over each other.
// A control that draws nothing (an empty static) holds no place of its own;
// a group box's caption does, and its frame holds the controls inside it
// off its lines.
std::string HtmlCombinedPage(const std::vector<std::string>& files) {
  std::ostringstream page;
  std::string style;
  std::ostringstream sections;
  for (size_t t = 0; t < files.size(); ++t) {
    std::ifstream file(files[t]);
    std::stringstream content;
    content << file.rdbuf();
    const std::string html = content.str();
    const size_t styleStart = html.find("<style>");
    const size_t styleEnd = html.find("</style>");
    if (style.empty() && styleStart != std::string::npos && styleEnd != std::string::npos)
      style = html.substr(styleStart, styleEnd + 8 - styleStart);
    const size_t start = html.find("<div class=\"page\"");
    const size_t end = html.rfind("</body>");
    sections << "<section data-tab=\"" << t + 1 << "\">"
             << (start != std::string::npos && end != std::string::npos ? html.substr(start, end - start) : "")
             << "</section>\n";
  }
  page << "<!DOCTYPE html><html><head><meta charset=\"utf-8\">" << style << "</head><body>\n"
       << sections.str()
       << "<script>"
          "const inside = (a, b) => a.left >= b.left - 0.5 && a.right <= b.right + 0.5 &&"
          " a.top >= b.top - 0.5 && a.bottom <= b.bottom + 0.5;"
          "const meet = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 0.5 &&"
          " Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 0.5;"
          "for (const page of document.querySelectorAll('.page')) {"
          " const p = page.getBoundingClientRect(); const x = p.left + page.clientLeft, y = p.top + page.clientTop;"
          " const drawn = []; const frames = [];"
          " for (const c of page.querySelectorAll(':scope > .ctl')) {"
          "  const r = c.getBoundingClientRect();"
          "  c.dataset.box = [Math.round(r.left - x), Math.round(r.top - y),"
          "   Math.round(r.width), Math.round(r.height)].join(',');"
          "  const caption = c.querySelector('.caption');"
          "  if (caption && caption.textContent && !inside(caption.getBoundingClientRect(), r)) c.dataset.clipped = 'yes';"
          "  if (c.classList.contains('group')) {"
          "   frames.push([c, c.querySelector('.frame').getBoundingClientRect()]);"
          "   if (caption) drawn.push([c, caption.getBoundingClientRect()]); }"
          "  else if (c.querySelector('select:not([size]), .field'))"
          "   drawn.push([c, c.querySelector('select, .field').getBoundingClientRect()]);"
          "  else if (c.childElementCount > 0 || c.textContent.trim() !== '') drawn.push([c, r]);"
          " }"
          " for (let i = 0; i < drawn.length; ++i) for (let j = i + 1; j < drawn.length; ++j)"
          "  if (meet(drawn[i][1], drawn[j][1])) {"
          "   drawn[i][0].dataset.overlaps = (drawn[i][0].dataset.overlaps || '') + drawn[j][0].dataset.id + ' ';"
          "   drawn[j][0].dataset.overlaps = (drawn[j][0].dataset.overlaps || '') + drawn[i][0].dataset.id + ' '; }"
          // A control within a group's frame stays off its lines.
          " for (const [g, f] of frames) for (const [c, r] of drawn) {"
          "  const within = {left: f.left + 1, right: f.right - 1, top: f.top + 1, bottom: f.bottom - 1};"
          "  if (c !== g && meet(r, f) && !inside(r, within))"
          "   c.dataset.overlaps = (c.dataset.overlaps || '') + g.dataset.id + ' '; }"
          // How tall the page is drawn, and where the lowest thing drawn on
          // it ends.
          " let low = 0; for (const [, r] of drawn.concat(frames)) low = Math.max(low, r.bottom - y);"
          " page.dataset.extent = [Math.round(page.clientHeight), Math.round(low)].join(',');"
          "}"
          "document.body.dataset.ran = 'yes';"
          "</script></body></html>\n";
  return page.str();
}

// A caption as the browser writes the text back: the accelerator marks
// dropped, the markup characters escaped.
std::string HtmlShownCaption(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    switch (caption[i]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += caption[i];
    }
  }
  return out;
}

// A value as the browser writes an attribute back.
std::string HtmlAttribute(const std::string& value) {
  std::string out;
  for (const char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

size_t HtmlTreeItems(const std::vector<otprint::TreeItemView>& items) {
  size_t count = items.size();
  for (const otprint::TreeItemView& item : items) count += HtmlTreeItems(item.children);
  return count;
}

// Every tab of each sample printer's document and device sheets, and every
// dialog their buttons open, drawn by a real browser in one run: each shown
// control is there, in order, where its rectangle puts it, with its caption
// whole, and over no other control.
TEST_F(PropertiesHtmlTest, EverySampleTabAndDialogDrawsEachShownControlWhole) {
  struct Page {
    std::string label;
    otprint::TabView tab;
  };
  std::vector<Page> pages;
  std::vector<std::string> files;
  size_t dialogPages = 0;
  const std::string folder = m_root.Path() + "/html";
  // The doors a fresh sheet greys (each job type's details, the binding
  // settings) open on settings of the user's that enable them, and the
  // dialogs a choice or a tree row opens on the actions that open them: one
  // more walk each, of which only the dialogs not yet drawn are kept. The
  // list is the one the screenshots script walks.
  struct DoorWalk {
    std::vector<otprint::Assignment> state;
    std::vector<std::string> actions;  // when set, played instead of opening every button
  };
  std::map<WString, std::vector<DoorWalk>> doorStates;
  {
    std::ifstream list(ottest::SourceDir() + "/testdata/otprint/sheet-doors.txt");
    ASSERT_TRUE(list) << "sheet-doors.txt";
    for (std::string line; std::getline(list, line);) {
      const size_t bar = line.find(" | ");
      if (line.empty() || line[0] == '#' || bar == std::string::npos) continue;
      DoorWalk walk;
      std::string error;
      if (line.compare(bar + 3, 3, "do ") == 0) {
        ASSERT_TRUE(otprint::ParsePropertiesActions(line.substr(bar + 6), walk.actions, error)) << line << ": " << error;
        ASSERT_FALSE(walk.actions.empty()) << line;
      } else {
        std::istringstream words(line.substr(bar + 3));
        std::vector<std::string> assignments{std::istream_iterator<std::string>(words), {}};
        ASSERT_TRUE(otprint::ParseAssignments(assignments, walk.state, error)) << line << ": " << error;
      }
      doorStates[pal::utf::ToUtf16(std::string_view(line.substr(0, bar)))].push_back(walk);
    }
  }
  std::set<std::string> doorDialogs;
  std::set<std::string> openedByDoors;
  std::map<std::string, std::set<std::string>> doorDrawnOn;  // a dialog first drawn behind a door, per printer
  size_t sheets = 0;
  for (const WCHAR* driver : {ottest::kSampleDriver, ottest::kSampleMonoDriver, ottest::kSampleA3Driver,
                              ottest::kSamplePsDriver, ottest::kSampleSiteDriver}) {
    const WString name = driver;
    ASSERT_EQ(ottest::InstallSamplePrinter(name, driver), ERROR_SUCCESS);
    ottest::ScopedPrinter printer(name, PRINTER_ALL_ACCESS);
    std::set<std::string> drawn;
    const auto states = doorStates.find(name);
    const size_t walks = 2 + (states != doorStates.end() ? states->second.size() : 0);
    for (size_t walk = 0; walk < walks; ++walk) {
      const bool doors = walk >= 2;
      const otprint::PropertiesScope scope =
          walk == 1 ? otprint::PropertiesScope::Printer : otprint::PropertiesScope::User;
      std::string error;
      otprint::SheetView view;
      if (doors && !states->second[walk - 2].actions.empty()) {
        otprint::PropertiesOutcome outcome;
        ASSERT_TRUE(otprint::RunProperties(printer.Get(), scope, states->second[walk - 2].actions, outcome, error))
            << error;
        // Every action played, and the sheet cancelled at the end.
        EXPECT_TRUE(outcome.notPlayed.empty()) << outcome.notPlayed;
        EXPECT_FALSE(outcome.confirmed || outcome.applied);
        view.name = "DOCPROP";
        view.dialogs = outcome.dialogs;
      } else {
        if (doors) {
          otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
          ASSERT_TRUE(session.Open(error)) << error;
          ASSERT_TRUE(session.Apply(states->second[walk - 2].state, error)) << error;
        }
        ASSERT_TRUE(otprint::ShowProperties(printer.Get(), scope, view, error, true)) << error;
      }
      const std::string sheetFolder = folder + "/" + std::to_string(sheets++);
      std::filesystem::create_directories(sheetFolder);
      ASSERT_TRUE(otprint::WriteSheetHtml(sheetFolder, view, error)) << error;
      std::ifstream index(sheetFolder + "/index.html");
      std::stringstream indexText;
      indexText << index.rdbuf();
      for (size_t t = 0; t < view.tabs.size() && !doors; ++t) {
        const std::string file = "tab-" + std::to_string(t + 1) + ".html";
        EXPECT_NE(indexText.str().find("href=\"" + file + "\""), std::string::npos) << file;
        files.push_back(sheetFolder + "/" + file);
        pages.push_back({std::string(name.begin(), name.end()) + " " + view.name + " " + view.tabs[t].title,
                         view.tabs[t]});
      }
      // Each dialog page, as index.html links it.
      for (size_t d = 0; d < view.dialogs.size(); ++d) {
        const otprint::DialogView& dialog = view.dialogs[d];
        if (doors) openedByDoors.insert(dialog.caption);
        if (!drawn.insert(dialog.caption).second && doors) continue;
        if (doors) {
          doorDialogs.insert(dialog.caption);
          doorDrawnOn[dialog.caption].insert(std::string(name.begin(), name.end()));
        }
        for (size_t p = 0; p < dialog.pages.size(); ++p) {
          const std::string file = "dialog-" + std::to_string(d + 1) +
                                   (dialog.pages.size() > 1 ? "-" + std::to_string(p + 1) : std::string()) + ".html";
          EXPECT_NE(indexText.str().find("href=\"" + file + "\""), std::string::npos) << file;
          files.push_back(sheetFolder + "/" + file);
          pages.push_back({std::string(name.begin(), name.end()) + " " + view.name + " " + dialog.opener + " " +
                               dialog.caption + " / " + dialog.pages[p].title,
                           dialog.pages[p]});
        }
      }
      if (!doors) dialogPages += view.dialogs.size();
    }
  }
  // The walk reached the dialogs behind the tabs' buttons, and those behind
  // the doors a fresh sheet greys.
  EXPECT_GT(dialogPages, 40u);
  for (const char* dialog : {"Secure Print", "Sample Print", "Delayed Print", "Store in Mailbox", "Binding Settings", "Cover Tray",
                             "Custom Paper Size", "E-mail Notification", "Web Page after Printing", "Add Inserts",
                             "Cover Paper Size", "Back Cover Paper Size"})
    EXPECT_EQ(doorDialogs.count(dialog), 1u) << dialog;
  // Reached on each printer that has them, where no tab's button opens them.
  for (const char* dialog : {"Custom Paper Size", "E-mail Notification", "Web Page after Printing"})
    EXPECT_EQ(doorDrawnOn[dialog].size(), 5u) << dialog;
  EXPECT_EQ(doorDrawnOn["Save Setting"], std::set<std::string>{"OT MultiOffice 6500"});
  EXPECT_EQ(doorDrawnOn["Edit Saved Settings"], std::set<std::string>{"OT MultiOffice 6500"});
  EXPECT_EQ(doorDrawnOn["Watermark"], (std::set<std::string>{"OT LaserOffice 3200", "OT LaserOffice 3200 Site"}));
    // Form registration's details are a dialog another door opens as well.
  EXPECT_EQ(openedByDoors.count("Background Form"), 1u);

  if (system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "chromium is not installed";
  const std::string combined = folder + "/all.html";
  std::ofstream(combined) << HtmlCombinedPage(files);
  // One browser run for every page, on a file only, with its profile in the
  // test's root.
  const std::string command = "timeout 120 chromium --headless --disable-gpu --no-first-run --no-default-browser-check "
                              "--disable-extensions --disable-background-networking --no-proxy-server " +
                              std::string(geteuid() == 0 ? "--no-sandbox " : "") + "--user-data-dir=" +
                              ottest::ShellQuote(m_root.Path() + "/chromium") + " --dump-dom " +
                              ottest::ShellQuote("file://" + combined);
  const ottest::ProgramResult dom = ottest::RunProgram(command, m_root.Path() + "/chromium.err");
  ASSERT_EQ(dom.status, 0) << dom.err;
  ASSERT_NE(dom.out.find("data-ran=\"yes\""), std::string::npos) << "the page's script did not run to its end";

  // Per tab: the controls the browser built, in order, each with what its
  // element holds up to the next control.
  struct Built {
    std::smatch tag;
    std::string content;
  };
  const std::regex start("<section data-tab=\"(\\d+)\">|<div class=\"ctl ([^\"]*)\" data-id=\"(-?\\d+)\"[^>]*>");
  const std::regex box("data-box=\"(-?\\d+),(-?\\d+),(\\d+),(\\d+)\"");
  std::map<size_t, std::vector<Built>> built;
  size_t tab = 0;
  for (auto it = std::sregex_iterator(dom.out.begin(), dom.out.end(), start); it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched) {
      tab = std::stoul((*it)[1].str());
      continue;
    }
    auto next = std::next(it);
    const size_t from = static_cast<size_t>(it->position() + it->length());
    const size_t to = next != std::sregex_iterator() ? static_cast<size_t>(next->position()) : dom.out.size();
    built[tab].push_back({*it, dom.out.substr(from, to - from)});
  }
  ASSERT_EQ(built.size(), pages.size());
  // Each page's drawn height and the bottom of the lowest thing drawn on it.
  std::map<size_t, std::pair<int, int>> extents;
  const std::regex extent("<section data-tab=\"(\\d+)\"><div class=\"page\"[^>]*? data-extent=\"(\\d+),(\\d+)\"");
  for (auto it = std::sregex_iterator(dom.out.begin(), dom.out.end(), extent); it != std::sregex_iterator(); ++it)
    extents[std::stoul((*it)[1].str())] = {std::stoi((*it)[2].str()), std::stoi((*it)[3].str())};
  ASSERT_EQ(extents.size(), pages.size());
  for (size_t t = 0; t < pages.size(); ++t) {
    SCOPED_TRACE(pages[t].label);
    // A page is as tall as its window, or as what it draws when that
    // reaches lower: never a blank band below both (a closed list is not
    // drawn).
    const auto [drawnHeight, lowest] = extents[t + 1];
    EXPECT_LE(drawnHeight, std::max<int>(pages[t].tab.size.cy, lowest) + 1) << "an empty band at the page's foot";
    std::vector<const otprint::ControlView*> shown;
    for (const otprint::ControlView& control : pages[t].tab.controls)
      if (control.shown) shown.push_back(&control);
    const std::vector<Built>& elements = built[t + 1];
    ASSERT_EQ(elements.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      const otprint::ControlView& control = *shown[i];
      SCOPED_TRACE(control.type + " " + std::to_string(control.id) + " \"" + control.caption + "\"");
      const std::string tag = elements[i].tag.str();
      EXPECT_EQ(std::stoi(elements[i].tag[3].str()), control.id);
      std::smatch at;
      ASSERT_TRUE(std::regex_search(tag, at, box));
      EXPECT_EQ(std::stoi(at[1].str()), control.rect.left);
      EXPECT_EQ(std::stoi(at[2].str()), control.rect.top);
      EXPECT_EQ(std::stoi(at[3].str()), control.rect.right - control.rect.left);
      EXPECT_EQ(std::stoi(at[4].str()), control.rect.bottom - control.rect.top);
      EXPECT_EQ(elements[i].tag[2].str().find("disabled") != std::string::npos, !control.enabled);
      if (!control.caption.empty()) {
        EXPECT_NE(elements[i].content.find("<span class=\"caption\">" + HtmlShownCaption(control.caption) + "</span>"),
                  std::string::npos);
      }
      EXPECT_EQ(tag.find("data-clipped"), std::string::npos) << "caption cut";
      const size_t overlaps = tag.find("data-overlaps=\"");
      EXPECT_EQ(overlaps, std::string::npos) << "drawn over " << tag.substr(overlaps == std::string::npos ? 0 : overlaps);
      // A tree view shows every item of the page's tree, by level.
      if (control.type == "tree view") {
        size_t items = 0;
        for (size_t at = 0; (at = elements[i].content.find("data-level=\"", at)) != std::string::npos; ++at) ++items;
        EXPECT_EQ(items, HtmlTreeItems(pages[t].tab.tree) + control.viewItems.size());
        EXPECT_GT(items, 0u);
      }
      // Nothing a person looks for is missing: a box's value, a slider's
      // range, a picture, a summary's text.
      const std::string& content = elements[i].content;
      if (control.type == "combo box") {
        for (const std::string& item : control.items)
          EXPECT_NE(content.find(">" + HtmlShownCaption(item)), std::string::npos) << item;
        if (control.editable) {
          EXPECT_NE(content.find("<input type=\"text\" value=\"" + HtmlAttribute(control.value) + "\""),
                    std::string::npos)
              << "the field without its text";
        } else if (!control.items.empty()) {
          // A drop-down list shows one of its items: a blank field over a
          // full list says nothing of the setting.
          EXPECT_TRUE(control.current >= 0 || !control.value.empty()) << "a list showing none of its items";
          EXPECT_NE(content.find("<option selected"), std::string::npos) << "the list without its choice";
        }
      }
      if (control.type == "spin box" || control.type == "edit") {
        if (control.type == "spin box") {
          EXPECT_FALSE(control.value.empty()) << "a spin box without its number";
        }
        if (!control.multiline) {
          EXPECT_NE(content.find(" value=\"" + HtmlAttribute(control.value) + "\""), std::string::npos);
        }
      }
      if (control.multiline) {
        EXPECT_FALSE(control.value.empty()) << "an empty summary";
      }
      // A button says what it does by its caption or by the picture drawn
      // over its face.
      if (control.type == "push button") {
        EXPECT_TRUE(!control.caption.empty() || !control.picture.empty()) << "a button with neither caption nor picture";
        if (!control.picture.empty()) {
          EXPECT_NE(content.find("<img class=\"picture\""), std::string::npos);
        }
      }
      // The Paper/Output tab's second finishing picture shows the holes
      // only: with none punched it draws nothing beside the first.
      constexpr int kPunchPicture = 5804;
      if (control.pictureBox && control.id != kPunchPicture) {
        EXPECT_FALSE(control.blank) << "a picture that shows nothing";
      }
      if (control.type == "trackbar") {
        EXPECT_LT(control.rangeMin, control.rangeMax);
        EXPECT_NE(content.find("min=\"" + std::to_string(control.rangeMin) + "\" max=\"" +
                               std::to_string(control.rangeMax) + "\" value=\"" + control.value + "\""),
                  std::string::npos)
            << "a slider without its range";
      }

      // A list box shows every row in order (the watermarks: the predefined
      // ones first) as it draws it, with the columns an owner-drawn row
      // paints beside its name, the current one selected.
      if (control.type == "list box") {
        EXPECT_FALSE(control.items.empty());
        size_t at = 0;
        for (size_t row = 0; row < control.items.size() && at != std::string::npos; ++row) {
          const std::string option = ">" + HtmlShownCaption(otprint::RowText(control, row)) + "</option>";
          at = elements[i].content.find(option, at);
          ASSERT_NE(at, std::string::npos) << option;
          const size_t tag = elements[i].content.rfind("<option", at);
          ASSERT_NE(tag, std::string::npos);
          EXPECT_EQ(elements[i].content.substr(tag, at - tag).find(" selected") != std::string::npos,
                    static_cast<int>(row) == control.current)
              << option;
        }
      }
    }
  }
}

}  // namespace
