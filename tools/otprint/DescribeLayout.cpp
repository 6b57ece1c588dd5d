/*
 * Builds a tree of the property sheets that a description defines and writes it as text or JSON.
 * CollectLayout runs a Collector, which follows the layout hierarchy from "Root" down: TopItem
 * handles a tab or dialog and reads its template, and Control handles the controls on it. Switches
 * in the layout are answered by DefaultOptions, so the tree is that of the default settings. Texts
 * come from string modules, the template or the feature list, in a fixed order of preference. An
 * item that fails is noted in `problems` and the walk goes on.
 */
#include "tools/otprint/DescribeLayout.h"

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "pal/user32/dlgtemplate.h"
#include "pal/base/utf.h"
#include "pf/description/DXDAccess.h"
#include "pf/layout/LayoutHandler.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/NullDeviceModelMgr.h"
#include "tools/otprint/Describe.h"

namespace otprint {
namespace {

struct SheetName {
  const char* name;
  INT32 kind;
  const char* title;
};
constexpr SheetName kSheets[] = {{"DOCPROP", 1, "document properties"}, {"DEVPROP", 2, "printer properties"}};

// A fresh printer shows each feature's default: switches are read there.
class DefaultOptions : public Otpf::CNullDeviceModelMgr {
 public:
  explicit DefaultOptions(Otpf::CDeviceDescription_PlugIn* description) : m_access(description) {}
  // Takes the feature's "*DefaultOption:", or its first "*Option:" when it has no default. A
  // feature with neither, or an unknown one, gives E_FAIL and an empty string, so no stale value
  // is left in `option`.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    Otpf::DxdNodeRef node;
    if (m_access.FindNodeByValue(nullptr, "*Feature:", feature, &node) &&
        (m_access.GetKeywordValue(&node, "*DefaultOption:", 0, option) ||
         m_access.GetKeywordValue(&node, "*Option:", 0, option)))
      return S_OK;
    option.clear();
    return E_FAIL;
  }

 private:
  Otpf::CDXDAccess m_access;
};

// "ComboBox" for the type of a "*ComboBox:" item.
std::string KindName(INT32 typeId) {
  for (const Otpf::LayoutKeyword& row : Otpf::LayoutKeywordTable) {
    if (row.typeId != typeId) continue;
    std::string keyword = row.keyword;
    if (!keyword.empty() && keyword.front() == '*') keyword.erase(0, 1);
    if (!keyword.empty() && keyword.back() == ':') keyword.pop_back();
    return keyword;
  }
  return "Item";
}

// Walks the layout for one CollectLayout call. It borrows the description, the feature list and
// `problems`, which must outlive it.
class Collector {
 public:
  Collector(Otpf::CDeviceDescription_PlugIn* description, std::vector<std::string>& problems,
            const DescriptionInfo* features)
      : m_description(description),
        m_features(features),
        m_model(description),
        m_resources(description->GetDirectory()),
        m_names(description, problems),
        m_problems(problems) {
    // m_model is declared before m_layout, so it already exists when its address is passed here
    // and is destroyed only after the handler.
    m_layout.Initialize(description, &m_model);
  }

  std::vector<LayoutSheet> Run() {
    std::vector<LayoutSheet> sheets;
    for (const SheetName& sheet : kSheets) {
      std::list<std::string> tabs;
      // A sheet whose tabs cannot be enumerated is left out altogether. The names in `tabs` are
      // not used further: the tabs come from the hierarchy entries directly under "Root".
      if (!m_layout.EnumTabs(sheet.name, tabs)) continue;
      LayoutSheet out;
      out.name = sheet.name;
      std::set<std::string> path;
      for (const Otpf::LayoutHierarchyEntry& entry : m_layout.GetHierarchy())
        if (entry.sheetKind == sheet.kind && entry.parentName == "Root") out.tabs.push_back(TopItem(entry.name, sheet.kind, path));
      sheets.push_back(std::move(out));
    }
    return sheets;
  }

 private:
  WString String(const std::string& item, const char* kind) {
    WString modules;
    UINT32 id = 0;
    WString text;
    if (m_layout.GetResource(item, kind, modules, id)) text = m_names.String(modules, id, item);
    return text;
  }

  // `id` is a result of its own: it keeps the template's id for the node even when the template
  // cannot be read and nullopt comes back.
  std::optional<pal::dlg::DialogTemplate> Template(const std::string& item, UINT32& id) {
    WString modules;
    id = 0;
    if (!m_layout.GetResource(item, "Resource", modules, id)) return std::nullopt;
    HMODULE module = m_resources.FindModule(modules, id, RT_DIALOG);
    if (module == nullptr) {
      // A missing module is named once (through its strings' report), not
      // for every template it would hold.
      if (!m_names.ReportMissing(modules)) {
        m_problems.push_back(item + ": template " + std::to_string(id) + " is not in " + Narrow(modules));
      }
      return std::nullopt;
    }
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), RT_DIALOG);
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    auto dialog = pal::dlg::ReadDialogTemplateEx(std::span(data, SizeofResource(module, found)));
    if (!dialog) m_problems.push_back(item + ": template " + std::to_string(id) + " is broken");
    return dialog;
  }

  // The display name of a feature, as the feature list shows it.
  std::string FeatureText(const std::string& feature) {
    // The list holds the description's features in its order, so the first
    // of a name is the node a lookup finds.
    if (m_features != nullptr) {
      for (const std::vector<FeatureInfo>* list : {&m_features->features, &m_features->internalFeatures})
        for (const FeatureInfo& known : *list)
          if (known.name == feature) return known.displayName;
    }
    // Reached when there is no list or the feature is not in it; a feature unknown to the
    // description as well gives an empty text.
    Otpf::CDXDAccess access(m_description);
    Otpf::DxdNodeRef node;
    if (!access.FindNodeByValue(nullptr, "*Feature:", feature, &node)) return {};
    return m_names.Of(node);
  }

  void Describe(const std::string& name, LayoutNode& node) {
    node.name = name;
    node.kind = KindName(m_layout.GetLayoutTypeID(name));
    m_layout.GetFeature(name, node.feature);
    std::vector<std::string> features;
    m_layout.GetFeatures(name, features);
    if (features.size() > 1) node.features = features;
  }

  // Controls nested in a control are looked up in the same template, that of the tab or dialog
  // around them. The text is the first one found of three: the control's own string, its caption
  // in the template, its feature's display name. Exceptions are caught at this level, so a failing
  // child is noted and its siblings are still collected.
  LayoutNode Control(const std::string& name, const std::optional<pal::dlg::DialogTemplate>& dialog) {
    LayoutNode node;
    try {
      Describe(name, node);
      WString modules;
      m_layout.GetResource(name, "Resource", modules, node.resourceId);
      node.text = Narrow(String(name, "Name"));
      if (node.text.empty() && dialog) {
        if (const pal::dlg::DialogItem* item = dialog->FindItem(node.resourceId)) {
          // An ordinal title is a resource number and no text to show, so the feature's name is
          // tried next.
          if (!item->title.isOrdinal) node.text = Narrow(item->title.text);
        } else if (node.resourceId != 0) {
          m_problems.push_back(name + ": control " + std::to_string(node.resourceId) + " is not in the template");
        }
      }
      if (node.text.empty() && !node.feature.empty()) node.text = FeatureText(node.feature);
      std::list<std::string> children;
      m_layout.EnumLayout(name, children, true);
      for (const std::string& child : children) node.children.push_back(Control(child, dialog));
    } catch (const std::exception& error) {
      if (node.kind.empty()) node.kind = "Undefined";
      m_problems.push_back(name + ": " + error.what());
    }
    return node;
  }

  // `path` holds the items from the sheet's root down to this one. A name already in it would
  // recurse without end, as with A under B under A, so the walk stops there. Each item leaves the
  // path when it is done, so a dialog under two different parents is no loop and is listed in both
  // places.
  LayoutNode TopItem(const std::string& name, INT32 sheetKind, std::set<std::string>& path) {
    LayoutNode node;
    node.name = name;
    if (!path.insert(name).second) {
      m_problems.push_back(name + ": nested inside itself");
      return node;
    }
    try {
      Describe(name, node);
      const auto dialog = Template(name, node.resourceId);
      node.text = Narrow(String(name, "Title"));
      if (node.text.empty() && dialog) node.text = Narrow(dialog->title);
      std::list<std::string> children;
      m_layout.EnumLayout(name, children, true);
      for (const std::string& child : children) node.children.push_back(Control(child, dialog));
    } catch (const std::exception& error) {
      // A hierarchy may name an item that the description does not define.
      if (node.kind.empty()) node.kind = "Undefined";
      m_problems.push_back(name + ": " + error.what());
    }
    // Stands outside the try, so that dialogs nested under an item are collected even when the
    // item itself could not be described.
    for (const Otpf::LayoutHierarchyEntry& entry : m_layout.GetHierarchy())
      if (entry.sheetKind == sheetKind && entry.parentName == name)
        node.children.push_back(TopItem(entry.name, sheetKind, path));
    path.erase(name);
    return node;
  }

  Otpf::CDeviceDescription_PlugIn* m_description;
  const DescriptionInfo* m_features;
  DefaultOptions m_model;
  Otpf::CResourceHandler m_resources;
  CDisplayNames m_names;
  Otpf::CLayoutHandler m_layout;
  std::vector<std::string>& m_problems;
};

void WriteNodeText(std::ostream& out, const LayoutNode& node, int depth) {
  out << std::string(static_cast<size_t>(depth) * 2, ' ') << node.kind << " " << node.name;
  if (!node.text.empty()) out << "  " << JsonString(node.text);
  if (!node.feature.empty()) out << "  [" << node.feature;
  // An item with feature A that may show A and B ends in "[A; may show A, B]"; without a feature
  // of its own it ends in "[may show A, B]".
  if (!node.features.empty()) {
    out << (node.feature.empty() ? "  [" : "; ") << "may show ";
    for (size_t i = 0; i < node.features.size(); ++i) out << (i == 0 ? "" : ", ") << node.features[i];
  }
  if (!node.feature.empty() || !node.features.empty()) out << "]";
  out << "\n";
  for (const LayoutNode& child : node.children) WriteNodeText(out, child, depth + 1);
}

// `pad` is the node's own indentation, two blanks more at each level. A node without children
// closes its array on the same line.
void WriteNodeJson(std::ostream& out, const LayoutNode& node, const std::string& pad) {
  out << pad << "{\"name\": " << JsonString(node.name) << ", \"kind\": " << JsonString(node.kind)
      << ", \"text\": " << JsonString(node.text) << ", \"feature\": " << JsonString(node.feature);
  if (!node.features.empty()) {
    out << ", \"features\": [";
    for (size_t i = 0; i < node.features.size(); ++i) out << (i == 0 ? "" : ", ") << JsonString(node.features[i]);
    out << "]";
  }
  out << ", \"resourceId\": " << node.resourceId << ", \"children\": [";
  for (size_t i = 0; i < node.children.size(); ++i) {
    out << (i == 0 ? "\n" : ",\n");
    WriteNodeJson(out, node.children[i], pad + "  ");
  }
  if (!node.children.empty()) out << "\n" << pad;
  out << "]}";
}

}  // namespace

std::vector<LayoutSheet> CollectLayout(Otpf::CDeviceDescription_PlugIn* description,
                                       std::vector<std::string>& problems, const DescriptionInfo* features) {
  // Checked before the Collector is made, as its constructor already calls the description.
  if (description == nullptr) return {};
  Collector collector(description, problems, features);
  return collector.Run();
}

void WriteLayoutText(std::ostream& out, const std::vector<LayoutSheet>& sheets) {
  for (const LayoutSheet& sheet : sheets) {
    const char* title = "";
    for (const SheetName& known : kSheets)
      if (sheet.name == known.name) title = known.title;
    out << "\nLayout of " << sheet.name << " (" << title << "):\n";
    for (const LayoutNode& tab : sheet.tabs) WriteNodeText(out, tab, 1);
  }
}

// Writes the member with no comma or line break after it, so the caller adds what must follow.
// Without sheets the result is an empty object on one line.
void WriteLayoutJson(std::ostream& out, const std::vector<LayoutSheet>& sheets, int indent) {
  const std::string pad(static_cast<size_t>(indent), ' ');
  out << pad << "\"layout\": {";
  for (size_t s = 0; s < sheets.size(); ++s) {
    out << (s == 0 ? "\n" : ",\n") << pad << "  " << JsonString(sheets[s].name) << ": [";
    for (size_t t = 0; t < sheets[s].tabs.size(); ++t) {
      out << (t == 0 ? "\n" : ",\n");
      WriteNodeJson(out, sheets[s].tabs[t], pad + "    ");
    }
    out << "\n" << pad << "  ]";
  }
  if (!sheets.empty()) out << "\n" << pad;
  out << "}";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace otprint
