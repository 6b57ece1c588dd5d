#pragma once
// The resource compiler: turns a resource script into the resource file of
// one module (pal/kernel32/resfile.h).
//
// Statements (keywords in any case; BEGIN/END or braces around blocks):
//   LANGUAGE lang, sublang            language of the statements that follow
//   STRINGTABLE [options] BEGIN id[,] "text" ... END
//   name DIALOGEX x, y, cx, cy [, helpId] [options] BEGIN controls END
//       options: STYLE, EXSTYLE, CAPTION, FONT size, "face"[, weight[,
//       italic[, charset]]], CLASS, MENU, LANGUAGE, CHARACTERISTICS, VERSION
//       controls: CONTROL text, id, class, style, x, y, cx, cy[, exstyle[,
//       helpId]]; LTEXT, RTEXT, CTEXT, PUSHBUTTON, DEFPUSHBUTTON, CHECKBOX,
//       AUTOCHECKBOX, RADIOBUTTON, AUTORADIOBUTTON, STATE3, AUTO3STATE,
//       GROUPBOX, PUSHBOX: text, id, x, y, cx, cy[, style[, exstyle[,
//       helpId]]]; EDITTEXT, COMBOBOX, LISTBOX, SCROLLBAR: id, x, y, cx,
//       cy[, style[, exstyle[, helpId]]]; ICON text, id, x, y[, cx, cy[,
//       style[, exstyle]]]
//   name BITMAP "file.bmp"            stored without its file header
//   name ICON "file.ico"              an icon group and its images
//   name RCDATA "file" | BEGIN data END
//   name type "file" | BEGIN data END custom types, named or numbered
// Names and types are numbers (expressions of #defined ids) or names. Data
// blocks hold numbers (16-bit, 32-bit with an L suffix) and strings (narrow
// strings as their bytes, L"..." as UTF-16, neither terminated). Style
// expressions add to the control's default style; "NOT x" removes x.
// Unsupported statements (DIALOG, MENU, ACCELERATORS, VERSIONINFO, ...) are
// errors.

#include <string>
#include <vector>

#include "pal/kernel32/resfile.h"
#include "tools/otrc/RcLexer.h"

namespace otrc {

struct CompileOptions {
  std::vector<std::string> includeDirs;
  std::vector<std::pair<std::string, std::string>> defines;
};

struct CompileResult {
  std::vector<BYTE> module;               // the resource file
  std::vector<std::string> dependencies;  // every file read
  size_t resourceCount = 0;
};

// Compiles the script at `path`. RcError names the file and line of the
// first error.
CompileResult CompileResourceScript(const std::string& path, const CompileOptions& options);

}  // namespace otrc
