#include "tools/otprint/PropertiesHtml.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace otprint {
namespace {

std::string Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Drops the accelerator marks of a caption ("&&" keeps one "&").
std::string Shown(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}

constexpr char kStyle[] =
    "body{font:12px sans-serif;margin:16px}"
    ".page{position:relative;border:1px solid #888;background:#f0f0f0}"
    ".ctl{position:absolute;box-sizing:border-box;overflow:hidden;white-space:nowrap}"
    ".ctl.disabled{color:#999}"
    ".ctl input[type=text],.ctl button{width:100%;height:100%;box-sizing:border-box;font:inherit}"
    // A combo box's rectangle holds its drop-down list too; the field is
    // drawn at its own height on top.
    ".ctl select{width:100%;box-sizing:border-box;font:inherit}"
    ".ctl.group{border:1px solid #aaa}";

// The element that shows one control, by its kind.
std::string Inner(const ControlView& c) {
  const std::string disabled = c.enabled ? "" : " disabled";
  const std::string caption = Escape(Shown(c.caption));
  const std::string value = Escape(c.value);
  if (c.type == "push button") return "<button type=\"button\"" + disabled + ">" + caption + "</button>";
  if (c.type == "check box" || c.type == "radio button") {
    const std::string input = c.type == "check box" ? "checkbox" : "radio";
    return "<label><input type=\"" + input + "\"" + (c.value == "checked" ? " checked" : "") + disabled + ">" +
           caption + "</label>";
  }
  if (c.type == "list box") {
    // Every row shows, the current one selected.
    std::string options;
    for (size_t i = 0; i < c.items.size(); ++i)
      options += std::string("<option") + (static_cast<int>(i) == c.current ? " selected" : "") + ">" +
                 Escape(c.items[i]) + "</option>";
    return "<select size=\"" + std::to_string(std::max<size_t>(c.items.size(), 2)) + "\"" + disabled + ">" + options +
           "</select>";
  }
  if (c.type == "combo box") return "<select" + disabled + "><option selected>" + value + "</option></select>";
  // A secret edit's value is its mask already: the page never holds the text.
  if (c.type == "edit")
    return std::string("<input type=\"") + (c.secret ? "password" : "text") + "\" value=\"" + value + "\"" + disabled +
           ">";
  if (c.type == "group box") return "<span class=\"caption\">" + caption + "</span>";
  if (!c.picture.empty()) {
    std::string ids;
    for (const UINT id : c.bitmaps) ids += (ids.empty() ? "" : " ") + std::to_string(id);
    return "<img class=\"picture\" alt=\"bitmaps " + ids + "\" data-bitmaps=\"" + ids + "\" src=\"" + c.picture + "\">";
  }
  std::string text = caption;
  if (!value.empty()) text += (text.empty() ? "" : " ") + value;
  return "<span>" + text + "</span>";
}

std::string ClassName(const std::string& type) {
  std::string out;
  for (const char c : type) out += c == ' ' ? '-' : c;
  return out;
}

std::string TabFile(size_t tab) { return "tab-" + std::to_string(tab + 1) + ".html"; }

// "dialog-N.html", or "dialog-N-P.html" for the pages of a nested sheet.
std::string DialogFile(size_t dialog, size_t page, size_t pages) {
  return "dialog-" + std::to_string(dialog + 1) + (pages > 1 ? "-" + std::to_string(page + 1) : std::string()) +
         ".html";
}

bool WriteFile(const std::string& path, const std::string& text, std::string& error) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

std::string TabPageHtml(const SheetView& view, size_t tab) { return PageHtml(view.caption, view.tabs.at(tab)); }

std::string PageHtml(const std::string& owner, const TabView& page) {
  LONG width = 0;
  LONG height = 0;
  for (const ControlView& c : page.controls) {
    width = std::max(width, c.rect.right);
    height = std::max(height, c.rect.bottom);
  }
  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" << Escape(page.title) << " - "
      << Escape(owner) << "</title><style>" << kStyle << "</style></head>\n<body>\n<h1>" << Escape(page.title)
      << "</h1>\n<p><a href=\"index.html\">" << Escape(owner) << "</a></p>\n<div class=\"page\" style=\"width:"
      << width + 8 << "px;height:" << height + 8 << "px\">\n";
  for (const ControlView& c : page.controls) {
    if (!c.shown) continue;
    out << "<div class=\"ctl " << ClassName(c.type) << (c.enabled ? "" : " disabled") << (c.type == "group box" ? " group" : "")
        << "\" data-id=\"" << c.id << "\" data-state=\"" << ControlState(c) << "\"";
    if (!c.tip.empty()) out << " title=\"" << Escape(c.tip) << "\"";
    out << " style=\"left:" << c.rect.left << "px;top:" << c.rect.top << "px;width:" << (c.rect.right - c.rect.left)
        << "px;height:" << (c.rect.bottom - c.rect.top) << "px\">" << Inner(c) << "</div>\n";
  }
  out << "</div>\n</body></html>\n";
  return out.str();
}

bool WriteSheetHtml(const std::string& folder, const SheetView& view, std::string& error) {
  std::ostringstream index;
  index << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" << Escape(view.caption)
        << "</title></head>\n<body>\n<h1>" << Escape(view.caption) << "</h1>\n<ol class=\"tabs\">\n";
  for (size_t t = 0; t < view.tabs.size(); ++t) {
    index << "<li><a href=\"" << TabFile(t) << "\">" << Escape(view.tabs[t].title) << "</a></li>\n";
    if (!WriteFile(folder + "/" + TabFile(t), TabPageHtml(view, t), error)) return false;
  }
  index << "</ol>\n";
  if (!view.dialogs.empty()) index << "<ol class=\"dialogs\">\n";
  for (size_t d = 0; d < view.dialogs.size(); ++d) {
    const DialogView& dialog = view.dialogs[d];
    for (size_t p = 0; p < dialog.pages.size(); ++p) {
      const std::string file = DialogFile(d, p, dialog.pages.size());
      const std::string title = dialog.nestedSheet ? dialog.caption + " / " + dialog.pages[p].title : dialog.caption;
      index << "<li><a href=\"" << file << "\">" << Escape(title) << "</a></li>\n";
      if (!WriteFile(folder + "/" + file, PageHtml(view.caption, dialog.pages[p]), error)) return false;
    }
  }
  if (!view.dialogs.empty()) index << "</ol>\n";
  index << "</body></html>\n";
  return WriteFile(folder + "/index.html", index.str(), error);
}

}  // namespace otprint
