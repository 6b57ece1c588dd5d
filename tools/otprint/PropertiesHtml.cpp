#include "tools/otprint/PropertiesHtml.h"

#include <algorithm>
#include <sstream>

#include "tools/common/OutputFile.h"
#include "tools/otprint/SheetWindows.h"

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


// The controls drawn as the stand-in's windows draw them: a grey page, the
// text in the page's font, each control in its rectangle. A caption is kept
// on its line (a static text wraps at words, as it does on the page).
constexpr char kStyle[] =
    "body{font:12px sans-serif;margin:16px}"
    ".page{position:relative;border:1px solid #888;background:#f0f0f0;line-height:1.15}"
    ".ctl{position:absolute;box-sizing:border-box;overflow:hidden;white-space:nowrap}"
    ".ctl.disabled{color:#999}"
    ".ctl.static{white-space:normal}"
    ".ctl input[type=text],.ctl input[type=password],.ctl button{width:100%;height:100%;box-sizing:border-box;"
    "font:inherit;margin:0;padding:0 2px}"
    ".ctl button img{display:block;margin:auto;max-width:100%;max-height:100%}"
    ".ctl textarea{width:100%;height:100%;box-sizing:border-box;font:inherit;margin:0;padding:0 2px;resize:none}"
    // A combo box's rectangle holds its drop-down list too; the field is
    // drawn at its own height on top.
    ".ctl select{width:100%;box-sizing:border-box;font:inherit;margin:0;height:calc(1em + 10px);padding:0}"
    ".ctl select[size]{height:100%}"
    // An editable combo box: its field with the text, and the arrow that
    // drops its list.
    ".ctl .field{display:flex;height:calc(1em + 10px)}"
    ".ctl .field input{flex:1;min-width:0;height:100%;box-sizing:border-box;font:inherit;margin:0;padding:0 2px}"
    ".ctl .field .drop{flex:none;width:16px;box-sizing:border-box;border:1px solid #999;border-left:0;"
    "background:#e6e6e6;position:relative}"
    ".ctl .field .drop::after{content:'';position:absolute;left:50%;top:50%;margin:-1px 0 0 -4px;"
    "border:4px solid transparent;border-top:4px solid #333;border-bottom:0}"
    ".ctl.disabled .field .drop::after{opacity:.4}"
    ".ctl label{display:flex;align-items:center;height:100%}"
    ".ctl label input{margin:0 4px 0 0;width:13px;height:13px;flex:none}"
    ".ctl.group .frame{position:absolute;left:0;right:0;bottom:0;top:0.5em;border:1px solid #aaa;border-radius:2px}"
    ".ctl.group .caption{position:relative;margin-left:8px;padding:0 2px;background:#f0f0f0}"
    ".ctl .arrows{display:flex;flex-direction:column;height:100%}"
    ".ctl .arrow{flex:1;border:1px solid #999;background:#e6e6e6;position:relative}"
    ".ctl .arrow::after{content:'';position:absolute;left:50%;top:50%;margin:-2px 0 0 -3px;"
    "border:3px solid transparent}"
    ".ctl .arrow.up::after{border-bottom:3px solid #333;margin-top:-5px}"
    ".ctl .arrow.down::after{border-top:3px solid #333;margin-top:-1px}"
    ".ctl.disabled .arrow::after{opacity:.4}"
    ".ctl .view{height:100%;box-sizing:border-box;overflow:auto;border:1px solid #888;background:#fff}"
    ".ctl .view .item{padding-right:4px;line-height:16px}"
    ".ctl .view .item.disabled{color:#999}"
    ".ctl .view table.rows{border-collapse:collapse;width:100%}"
    ".ctl .view table.rows td{border:1px solid #ddd;padding:0 4px;line-height:16px;white-space:nowrap}"
    ".ctl .view table.rows tr.selected td{background:#0078d7;color:#fff}"
    ".ctl input[type=range]{width:100%;margin:0}"
    ".ctl.scroll-bar{border:1px solid #aaa;background:#e6e6e6}";

// A length of the page, in CSS pixels (a 96th of an inch) from the pixels
// of a display of `dpi` dots per inch.
std::string Px(LONG pixels, int dpi) {
  if (dpi <= 0 || dpi == 96) return std::to_string(pixels) + "px";
  std::ostringstream out;
  out.precision(2);
  out << std::fixed << static_cast<double>(pixels) * 96.0 / dpi << "px";
  return out.str();
}

std::string Caption(const std::string& caption) {
  return "<span class=\"caption\">" + Escape(WithoutAccelerators(caption)) + "</span>";
}

std::string Option(const std::string& text, bool selected, int indent = 0, bool icon = false) {
  return std::string("<option") + (selected ? " selected" : "") +
         (indent != 0 ? " style=\"padding-left:" + std::to_string(indent) + "px\"" : "") +
         (icon ? " data-icon" : "") + ">" + Escape(text) + "</option>";
}


// A tree view's items, or a list view's rows, one line each, indented by
// level.
std::string ViewLines(const std::vector<TreeItemView>& tree, const std::vector<ViewItemView>& items) {
  std::string out = "<div class=\"view\">";
  const auto line = [&out](int level, const std::string& text, bool enabled) {
    out += "<div class=\"item" + std::string(enabled ? "" : " disabled") + "\" data-level=\"" + std::to_string(level) +
           "\" style=\"padding-left:" + std::to_string(4 + 19 * level) + "px\">" + Escape(text) + "</div>";
  };
  std::vector<const TreeItemView*> pending;
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) pending.push_back(&*it);
  while (!pending.empty()) {
    const TreeItemView* item = pending.back();
    pending.pop_back();
    line(item->level, item->value.empty() ? item->name : item->name + ": " + item->value, item->enabled);
    for (auto it = item->children.rbegin(); it != item->children.rend(); ++it) pending.push_back(&*it);
  }
  for (const ViewItemView& item : items) line(item.level, item.text, true);
  return out + "</div>";
}

// A list view's rows as a table of their cells; a selected row is marked.
std::string ListRows(const std::vector<ViewItemView>& rows) {
  std::string out = "<div class=\"view\"><table class=\"rows\">";
  for (const ViewItemView& row : rows) {
    out += row.selected ? "<tr class=\"selected\">" : "<tr>";
    for (const std::string& cell : row.columns) out += "<td>" + Escape(cell) + "</td>";
    out += "</tr>";
  }
  return out + "</table></div>";
}

// The element that shows one control, by its kind; `tree` is the page's
// option tree, which its tree view shows.
std::string Inner(const ControlView& c, const std::vector<TreeItemView>& tree) {
  const std::string disabled = c.enabled ? "" : " disabled";
  const std::string value = Escape(c.value);
  // A button that draws a picture over its face shows it in place of a
  // caption.
  if (c.type == "push button")
    return "<button type=\"button\"" + disabled + ">" +
           (c.picture.empty() ? Caption(c.caption) : "<img class=\"picture\" alt=\"picture\" src=\"" + c.picture + "\">") +
           "</button>";
  if (c.type == "check box" || c.type == "radio button") {
    const std::string input = c.type == "check box" ? "checkbox" : "radio";
    return "<label><input type=\"" + input + "\"" + (c.value == "checked" ? " checked" : "") +
           (c.value == "indeterminate" ? " data-indeterminate" : "") + disabled + ">" + Caption(c.caption) + "</label>";
  }
  if (c.type == "combo box" && c.editable) {
    // The field shows its text, typed or picked; the list waits behind the
    // arrow.
    std::string options;
    for (size_t i = 0; i < c.items.size(); ++i) options += Option(RowText(c, i), static_cast<int>(i) == c.current);
    return "<span class=\"field\"><input type=\"text\" value=\"" + value + "\"" + disabled +
           "><span class=\"drop\"></span></span><datalist>" + options + "</datalist>";
  }
  if (c.type == "combo box" || c.type == "list box") {
    std::string options;
    for (size_t i = 0; i < c.items.size(); ++i)
      options += Option(RowText(c, i), static_cast<int>(i) == c.current, ItemIndent(c, i), ItemIcon(c, i));
    // A field that shows a text no item holds (an edit combo).
    if (c.current < 0 && !c.value.empty()) options = Option(c.value, true) + options;
    // A list box with nothing current selects nothing.
    const std::string none = c.current < 0 && c.value.empty() ? " data-none" : "";
    const std::string size = c.type == "list box" ? " size=\"" + std::to_string(std::max<size_t>(c.items.size(), 2)) + "\"" : "";
    return "<select" + size + none + disabled + ">" + options + "</select>";
  }
  // A secret edit's value is its mask already: the page never holds the text.
  if (c.multiline) return "<textarea readonly" + disabled + ">" + value + "</textarea>";
  if (c.type == "edit" || c.type == "spin box" || c.type == "time picker")
    return std::string("<input type=\"") + (c.secret ? "password" : "text") + "\" value=\"" + value + "\"" + disabled +
           ">";
  if (c.type == "up-down")
    return "<span class=\"arrows\" data-value=\"" + value + "\"><span class=\"arrow up\"></span>"
           "<span class=\"arrow down\"></span></span>";
  if (c.type == "tree view") return ViewLines(tree, c.viewItems);
  if (c.type == "list view") return ListRows(c.viewItems);
  if (c.type == "trackbar")
    return "<input type=\"range\" min=\"" + std::to_string(c.rangeMin) + "\" max=\"" + std::to_string(c.rangeMax) +
           "\" value=\"" + value + "\"" + disabled + ">";
  if (c.type == "group box") return "<div class=\"frame\"></div>" + Caption(c.caption);
  if (!c.picture.empty()) {
    std::string ids;
    for (const UINT id : c.bitmaps) ids += (ids.empty() ? "" : " ") + std::to_string(id);
    const std::string alt = ids.empty() ? std::string("picture") : "bitmaps " + ids;
    return "<img class=\"picture\" alt=\"" + alt + "\" data-bitmaps=\"" + ids + "\" src=\"" + c.picture + "\">";
  }
  if (c.caption.empty() && c.value.empty()) return std::string();
  std::string text = Caption(c.caption);
  if (!value.empty()) text += (c.caption.empty() ? "" : " ") + value;
  return text;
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

// Replaced whole, never through a link or into another user's file.
bool WriteFile(const std::string& path, const std::string& text, std::string& error) {
  return ottools::WriteOutputFile(path, text.data(), text.size(), true, error);
}

}  // namespace

std::string RowText(const ControlView& c, size_t item) {
  std::string text = ItemText(c, item);
  std::string beside;
  for (const std::string& column : ItemColumns(c, item))
    if (!column.empty()) beside += (beside.empty() ? "" : ", ") + column;
  if (!beside.empty()) text += " (" + beside + ")";
  return text;
}

std::string TabPageHtml(const SheetView& view, size_t tab) { return PageHtml(view.caption, view.tabs.at(tab)); }

std::string PageHtml(const std::string& owner, const TabView& page) {
  const int dpi = page.dpi;
  const int fontPixels = page.fontPixels > 0 ? page.fontPixels : 16;
  // The page's own size; a page read without one is as large as its
  // controls. A combo box's rectangle holds its closed list as well, so only
  // its field (as the style draws it: a line of the font and 10 pixels)
  // reaches down the page.
  const LONG field = fontPixels + MulDiv(10, dpi > 0 ? dpi : 96, 96);
  LONG width = page.size.cx;
  LONG height = page.size.cy;
  for (const ControlView& c : page.controls) {
    if (!c.shown) continue;
    width = std::max(width, c.rect.right);
    height = std::max(height, c.type == "combo box" ? std::min(c.rect.bottom, c.rect.top + field) : c.rect.bottom);
  }
  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" << Escape(page.title) << " - "
      << Escape(owner) << "</title><style>" << kStyle << "</style></head>\n<body>\n<h1>" << Escape(page.title)
      << "</h1>\n<p><a href=\"index.html\">" << Escape(owner) << "</a></p>\n<div class=\"page\" style=\"width:"
      << Px(width, dpi) << ";height:" << Px(height, dpi);
  // The page's font first; faces of its width after it, so that a caption
  // the page's font fits is not cut where that face is missing.
  out << ";font-size:" << Px(fontPixels, dpi) << ";font-family:";
  if (!page.fontFace.empty()) out << "&quot;" << Escape(page.fontFace) << "&quot;,";
  out << "Tahoma,&quot;Liberation Sans&quot;,Arial,sans-serif\">\n";
  for (const ControlView& c : page.controls) {
    if (!c.shown) continue;
    out << "<div class=\"ctl " << ClassName(c.type) << (c.enabled ? "" : " disabled")
        << (c.type == "group box" ? " group" : "") << "\" data-id=\"" << c.id << "\" data-state=\"" << ControlState(c)
        << "\"";
    if (!c.tip.empty()) out << " title=\"" << Escape(c.tip) << "\"";
    out << " style=\"left:" << Px(c.rect.left, dpi) << ";top:" << Px(c.rect.top, dpi)
        << ";width:" << Px(c.rect.right - c.rect.left, dpi) << ";height:" << Px(c.rect.bottom - c.rect.top, dpi)
        << "\">" << Inner(c, page.tree) << "</div>\n";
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
