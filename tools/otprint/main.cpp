// otprint: the command-line front end of the driver package.
//
//   otprint install [--driver DIR] [--model DRIVER] [--name PRINTER] [--default] [--root DIR]
//   otprint describe [--printer PRINTER] [--json] [--items] [--fonts] [--root DIR]
//   otprint set [--printer PRINTER] [--scope printer|user] [--answer yes|no] [--root DIR] FEATURE=OPTION...
//   otprint header [--printer PRINTER] [--scope printer|user] [-o FILE] [--root DIR]
//   otprint caps [--printer PRINTER] [--root DIR] [CAPABILITY...]
//   otprint properties [--printer PRINTER] [--scope user|defaults|printer] [--json]
//                      [--do ACTIONS]... [--answer yes|no] [--dialogs] [--html DIR] [--root DIR]
//   otprint ticket [--printer PRINTER] [--scope printer|user] [--apply FILE] [--root DIR]
//   otprint print [--printer PRINTER] [--scope printer|user] [-o JOBFILE] [--font FACE] [--size POINTS]
//                 [--do ACTIONS]... [--answer yes|no] [--verbose] [--root DIR] FILE...
//   otprint watermark [--printer PRINTER] [--root DIR] list [--json] | save NAME | select NAME
//                     | show [NAME] [--format png|ps|pclxl] [-o FILE] | delete NAME | delete --all
//   otprint settings [--printer PRINTER] [--root DIR] list [--json] | show NAME | export NAME FILE
//                    | import FILE [--as NAME] [--answer yes|no] | remove NAME
//                    | save NAME [--comment-file FILE] [--answer yes|no] | load NAME [--answer yes|no]
//   otprint forms [--printer PRINTER] [--root DIR] list [--json] | add NAME --size WxL[mm|in|pt] [--share]
//                 [--answer yes|no] | delete NAME [--answer yes|no]
//   otprint help | --help | COMMAND --help
//
// The machine root is --root DIR, else OT_SYSROOT, else the user's own
// (pal::DefaultMachineRootPath).

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include <windows.h>
#include <winspool.h>
#include "pf/common/PrinterData.h"
#include "pf/common/PrinterInfo.h"
#include "pf/description/DXDAccess.h"
#include "pf/description/DXDSingleton.h"
#include "pf/ddm/FontSubTable.h"
#include "pf/jcl/JclEmitter.h"
#include "pf/jcl/JclText.h"
#include "tools/common/ErrorText.h"
#include "tools/common/OutputFile.h"
#include "tools/common/SecretFile.h"
#include "tools/otprint/Describe.h"
#include "tools/otprint/DeviceData.h"
#include "tools/otprint/DescribeConstraints.h"
#include "tools/otprint/DescribeItems.h"
#include "tools/otprint/Caps.h"
#include "tools/otprint/Header.h"
#include "tools/otprint/Package.h"
#include "tools/otprint/Print.h"
#include "tools/otprint/PrintTrace.h"
#include "tools/otprint/Properties.h"
#include "tools/otprint/SavedSettings.h"
#include "tools/otprint/PropertiesDo.h"
#include "tools/otprint/DescribeLayout.h"
#include "tools/otprint/PropertiesHtml.h"
#include "tools/otprint/Settings.h"
#include "tools/otprint/Ticket.h"
#include "tools/otprint/Forms.h"
#include "tools/otprint/Watermarks.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: otprint install [--driver DIR] [--model DRIVER] [--name PRINTER] [--default] [--root DIR]\n"
    "       otprint describe [--printer PRINTER] [--json] [--items] [--fonts] [--root DIR]\n"
    "       otprint set [--printer PRINTER] [--scope printer|user] [--answer yes|no] [--root DIR]\n"
    "                   FEATURE=OPTION...\n"
    "       otprint header [--printer PRINTER] [--scope printer|user] [-o FILE] [--root DIR]\n"
    "       otprint caps [--printer PRINTER] [--root DIR] [CAPABILITY...]\n"
    "       otprint properties [--printer PRINTER] [--scope user|defaults|printer] [--json]\n"
    "                          [--do ACTIONS]... [--answer yes|no] [--dialogs] [--html DIR] [--root DIR]\n"
    "       otprint ticket [--printer PRINTER] [--scope printer|user] [--apply FILE] [--root DIR]\n"
    "       otprint print [--printer PRINTER] [--scope printer|user] [-o JOBFILE] [--font FACE] [--size POINTS]\n"
    "                     [--do ACTIONS]... [--answer yes|no] [--verbose] [--root DIR] FILE...\n"
    "       otprint watermark [--printer PRINTER] [--root DIR] list [--json] | save NAME | select NAME\n"
    "                         | delete NAME | delete --all\n"
    "                         | show [NAME] [--format png|ps|pclxl] [-o FILE]\n"
    "       otprint settings [--printer PRINTER] [--root DIR] list [--json] | show NAME\n"
    "                        | export NAME FILE\n"
    "                        | import FILE [--as NAME] [--answer yes|no] | remove NAME\n"
    "                        | save NAME [--comment-file FILE] [--answer yes|no]\n"
    "                        | load NAME [--answer yes|no]\n"
    "       otprint forms [--printer PRINTER] [--root DIR] list [--json]\n"
    "                     | add NAME --size WxL[mm|in|pt] [--share] [--answer yes|no]\n"
    "                     | delete NAME [--answer yes|no]\n"
    "       otprint help | --help | COMMAND --help\n"
    "\n"
    "install   sets up the machine root with a printer on a driver of the package in DIR\n"
    "          (default: the sample family; the package's default driver; the printer\n"
    "          named after the driver). The first printer installed becomes the default\n"
    "          printer; --default makes this one the default.\n"
    "describe  loads the printer's device description and lists its features with their\n"
    "          options, defaults and locks, and the tabs, dialogs and controls of its two\n"
    "          property sheets (default: the default printer), and each feature's current\n"
    "          option in the printer's default settings and in yours, and the page a\n"
    "          device context on your settings prints on; with --items, the\n"
    "          device-data items the driver serves instead, with their current values\n"
    "set       changes options as the printing preferences do: in your own settings\n"
    "          (--scope user, the default), or in the printer's default settings and\n"
    "          properties (--scope printer, which needs the right to administer the\n"
    "          printer). Every pair is checked first; when one is wrong nothing changes.\n"
    "          Then each choice, in order, goes through the driver's constraints as in\n"
    "          the property sheets: it may be refused, change other settings too, or\n"
    "          ask first. Each message is printed; a question (Yes/No, OK/Cancel) is\n"
    "          answered with --answer (default: no), any other message with its\n"
    "          default button. The other settings each choice changed are listed\n"
    "          (\"Duplex: None -> DuplexLongEdge\"); a refused one says \"not changed\". When\n"
    "          a choice was refused nothing is saved and the exit status is 1. Before\n"
    "          saving, set takes the step the sheet's OK takes, with its messages: the\n"
    "          job type's input (a user ID, passcode or mailbox number) must be there,\n"
    "          and the output tray that the finishing needs replaces the chosen one.\n"
    "          A binary value (a BYTE(n) feature, such as SpecialPagesSummary) takes its\n"
    "          bytes as the hex describe --json shows, two digits a byte, at most n bytes\n"
    "          (zeros follow); other text is refused with the reason, and nothing is saved.\n"
    "header    shows the job header the printer would get before the first page, from\n"
    "          your settings (--scope user, the default) or the printer's default settings,\n"
    "          with control bytes written as <ESC>, <CR>, <LF>, <0xNN> and passwords\n"
    "          masked; with -o FILE, the raw bytes go to FILE (a new file or one of yours,\n"
    "          replaced whole), readable by you only; -o - writes them to standard output.\n"
    "caps      shows what an application gets from DeviceCapabilitiesW for the printer:\n"
    "          each capability named (DC_PAPERS, PAPERS, ...; default: all), its answer\n"
    "          with its entries, and who answered: the driver's plug-in or the core.\n"
    "properties opens the printer's property sheet as the printers folder does: your\n"
    "          printing preferences (--scope user, the default), the printer's Printing\n"
    "          Defaults (--scope defaults, which needs the right to administer the\n"
    "          printer) or the printer properties (--scope printer); visits every tab and\n"
    "          lists its controls with their type, id, caption, value, whether they are\n"
    "          enabled and shown, and their tool tips, a list view's rows (a selected one\n"
    "          marked \"(selected)\") and a tree tab's items (\"Advanced\")\n"
    "          nested, with their values and marks; then cancels, so nothing is saved.\n"
    "          With --html DIR it also writes each tab as a web page into DIR (made when\n"
    "          missing, readable by you only; an existing DIR must be yours and closed\n"
    "          to others' writing), index.html linking them. With --dialogs it also opens each\n"
    "          dialog that a tab's button or menu item ending in \"...\" opens (and those\n"
    "          its dialogs open in turn), lists it and draws it, and cancels it. With --do, plays\n"
    "          the actions instead (\"tab:TITLE\" selects a tab; \"CONTROL=VALUE\" chooses in the\n"
    "          control whose caption, or whose label's, is CONTROL (\"&\" and a closing \":\"\n"
    "          left out; else its tip; or its id; \"TAB/CONTROL\" on that tab, else the current\n"
    "          tab, then the others as far as the current one lets you leave it; a window\n"
    "          that leaving opens takes the action): an item of its list, on or\n"
    "          off for a check box or radio button, click for a button (with the text a\n"
    "          read-only box beside it shows afterwards, when it changed), a number or text for\n"
    "          an edit or spin box (typed, then left with Tab), a position for a slider,\n"
    "          \"type:TEXT\" for an editable combo box types TEXT even when its list\n"
    "          holds it, HH:MM for a time picker, drag:DX,DY for a watermark's preview (the\n"
    "          watermark dragged by DX, DY pixels); in a list view \"#N\" clicks row N\n"
    "          (from 1), \"#N+#M\" adds row M with Ctrl, \"key:NAME\" presses a key in it\n"
    "          (Up, Down, Home, End, PageUp, PageDown, Space, Delete ...), \"dblclick:#N\"\n"
    "          double-clicks row N; in a tree tab's items as\n"
    "          listed, \"TAB/PATH/ITEM=VALUE\" chooses or types the item's value,\n"
    "          \"TAB/PATH/ITEM+=on|off\" sets its check box, \"TAB/PATH/ITEM\" pushes its\n"
    "          button and \"TAB/PATH/ITEM+\" its extended button (a button of the tab below\n"
    "          its tree, such as Versions, is pushed as \"TAB/CAPTION\" or \"TAB/CAPTION=click\");\n"
    "          \"file:PATH\" picks that\n"
    "          file in the next file dialog (a dialog with none queued is cancelled; a\n"
    "          new file is one a save dialog writes, copied to PATH afterwards);\n"
    "          \"alt+KEY\" holds Alt and presses KEY (a letter or digit), the key a\n"
    "          caption marks with \"&\", and says where the focus is; a box typed in\n"
    "          just before is left by that key, by the Cancel of a \"cancel\" after it or\n"
    "          by the press of a click after it, instead of Tab; \"wait:SECONDS\" lets that\n"
    "          time pass on the window on top (1 to 600 seconds; its timers fire);\n"
    "          \"ok\", \"apply\" and \"cancel\" press\n"
    "          the buttons (what Apply takes is saved, even when Cancel follows), separated by \";\"; --do may be given again) and tells whether\n"
    "          the settings were saved. Choices end with OK unless the actions say\n"
    "          otherwise. A dialog that an action opens (a button's click, the sheet's\n"
    "          own OK) or a nested sheet takes the actions that follow until \"ok\" or\n"
    "          \"cancel\" closes it, then the window below goes on; it is listed where it\n"
    "          opened (\"Dialog \"CAPTION\":\", the choices made in it, its controls as it\n"
    "          closed, how it closed). A window the actions leave open, or actions left\n"
    "          when a window closes by itself, are named and nothing is saved. A password\n"
    "          box shows one mark per character, never its text: here, in --json (with\n"
    "          \"dialogs\") and in --html DIR (a page per dialog, linked from index.html).\n"
    "          Each message is printed as set prints it, questions answered with\n"
    "          --answer (default: no). A control that is missing, disabled or hidden, a\n"
    "          value it does not offer, or a typed value the box does not hold as typed\n"
    "          (with what it holds), is named and nothing is saved; a choice the sheet did\n"
    "          not take reads \"not taken\", the sheet is cancelled unless the actions end\n"
    "          with \"ok\", and the exit status is 1; when OK leaves the sheet open it\n"
    "          prints why and exits 1, nothing saved.\n"
    "ticket    prints the print ticket of your settings (--scope user, the default) or of\n"
    "          the printer's default settings, indented; with --apply FILE, merges the\n"
    "          ticket in FILE into them and saves them as the property sheet's OK does,\n"
    "          listing each setting that changed. A file that is no valid ticket of the\n"
    "          printer is refused with its line and the reason; nothing is saved.\n"
    "print     prints the PNG, JPEG and PDF files as one job (named after the first file)\n"
    "          with your settings (--scope user, the default) or the printer's default\n"
    "          settings, as an application does: each file a page (each page of a PDF\n"
    "          document a page, drawn at the printer's resolution), scaled to the printable\n"
    "          area and centred, transparent pixels left out. An encrypted or damaged PDF\n"
    "          document is named and refused. With -o JOBFILE, the spooler's job file\n"
    "          is copied to JOBFILE (a new file or one of yours, replaced whole), readable by\n"
    "          you only. A file that cannot be read or decoded is named, and the job aborted.\n"
    "          With --verbose, lists the document events of the job's device context in\n"
    "          order (those the driver did not ask for marked), indented those of a\n"
    "          context the driver opens itself (\"auxiliary job:\" once a document starts\n"
    "          on it, else \"driver's printer context:\", such as the watermark's), and\n"
    "          the job data the driver handed its renderer: each record's kind and size,\n"
    "          and the route, and what the driver left out and why (\"driver:\" lines,\n"
    "          such as an outside component that is not installed).\n"
    "          The driver's prompts at the start of the job (the user-details dialog, a\n"
    "          fax or credential dialog) take the --do actions in the grammar of\n"
    "          properties --do; a value written @FILE is read from the first line of\n"
    "          FILE, which must be a file of yours that nobody else may read, so that a\n"
    "          password never shows on a command line. A dialog that no action\n"
    "          addresses is cancelled, and the job does not start. Questions are\n"
    "          answered by --answer (default no). --verbose also lists the prompts and\n"
    "          messages (a password box by its mask only); a job that does not start\n"
    "          names the messages shown.\n"
    "watermark lists the watermarks your settings can print, the driver's predefined ones\n"
    "          first, then yours (kept for you, shared by every printer of the driver),\n"
    "          the current one marked with \"*\"; save NAME stores your current watermark\n"
    "          settings (as set left them) as your watermark NAME and makes it the current\n"
    "          one; select NAME makes a watermark current (\"\" for none); delete NAME\n"
    "          deletes one of yours, delete --all every one. A full list, a predefined or\n"
    "          an unknown name where one of yours is needed is refused by name, and nothing\n"
    "          changes. Your settings are saved as set saves them. show [NAME] draws your\n"
    "          current watermark, or NAME, on the printer's current paper as the driver\n"
    "          will: png the picture the preview shows (96 dpi), ps a one-page PostScript\n"
    "          document, pclxl the PCL XL bytes; to standard output unless -o FILE. It\n"
    "          changes nothing; an unknown name is refused by name.\n"
    "settings  lists the printer's saved settings as the edit-settings dialog does, in\n"
    "          its order: name, predefined or yours, comment. show NAME prints what one\n"
    "          holds as that dialog's tree: the document sheet's tabs, their groups and\n"
    "          each value, a value the setting holds itself marked \"*\" (its branches\n"
    "          open, \"-\"; closed ones \"+\"), lengths in your unit, secrets masked.\n"
    "          export NAME FILE writes one to a file (readable by you only) that imports\n"
    "          on a printer of the same driver; import FILE checks that the file is of\n"
    "          this driver (and of this customised driver), tells each value it leaves\n"
    "          out and each value it adjusts, and stores the file as a new saved setting\n"
    "          of yours, named as in the file or --as NAME (a name in use is refused,\n"
    "          and so is one longer than 63 UTF-16 units or holding a control\n"
    "          character, a file cut or changed by hand, and an import past the\n"
    "          number of settings of yours the save dialog lets you make). A saved setting\n"
    "          whose name the registry cannot list is told on list, never hidden.\n"
    "          Values a saved setting of this printer cannot hold are left out only\n"
    "          with --answer yes (the default is no: nothing is imported). remove NAME\n"
    "          removes one of yours. save and load open your printing preferences and\n"
    "          do what a user would on the Paper/Output tab, printing each message the\n"
    "          dialogs show as set prints it, questions answered with --answer (default:\n"
    "          no): save NAME presses Save, types NAME and closes the dialog and the\n"
    "          sheet with OK, which stores your current settings as NAME (with the\n"
    "          one line of --comment-file FILE as its comment; the PostScript core's\n"
    "          dialog has no comment, and refuses it); the PostScript core asks before\n"
    "          it saves over NAME, the Unidrv core replaces it whole. load NAME picks\n"
    "          NAME in the load dialog (PostScript core) or in the tab's list of saved\n"
    "          settings (Unidrv core) and closes with OK, which makes its values your\n"
    "          settings. A name the dialog refuses, or a list without NAME, is named\n"
    "          and nothing changes; a printer whose preferences have no Save is said so.\n"
    "forms     lists the paper forms the custom form dialog shows you: name, width and\n"
    "          length, common (shared by every user of the printer) or yours, and whether\n"
    "          you may change it. add and delete open your printing preferences, open the\n"
    "          dialog from the paper menu and do what a user would, printing each message\n"
    "          the dialog shows: add NAME --size WxL (mm by default, or in or pt) ticks a\n"
    "          new form, types it, keeps it for you (or shares it with --share), saves it\n"
    "          (a size wider than long is turned by the dialog and saved portrait)\n"
    "          and closes with OK, which makes it your paper; delete NAME chooses the form\n"
    "          and presses Delete. The dialog's questions (overwrite? delete?) get the\n"
    "          --answer, no by default; a dimmed box or button is named and nothing changes.\n"
    "\n"
    "The machine root is --root DIR, else the folder that OT_SYSROOT names, else your own\n"
    "root in $XDG_DATA_HOME/otdriver/root (default ~/.local/share/otdriver/root).\n"
    "install makes the root when it is missing; describe needs one that exists.\n";

struct Arguments {
  std::string command;
  std::map<std::string, std::string> values;  // "--driver" -> DIR
  bool json = false;
  bool items = false;
  bool makeDefault = false;
  bool fonts = false;
  bool help = false;
  bool all = false;                // watermark delete --all
  bool share = false;              // forms add --share
  bool verbose = false;            // print --verbose
  bool dialogs = false;            // properties --dialogs
  std::vector<std::string> words;  // set: FEATURE=OPTION; caps: CAPABILITY; watermark: VERB NAME
  std::vector<std::string> doActions;  // properties: each --do in order
};

// A name from the command line; false when it is not UTF-8 (it would name
// another printer than the one meant).
bool WideName(const std::string& text, const char* what, WString& name) {
  bool invalid = false;
  name = pal::utf::ToUtf16(std::string_view(text), &invalid);
  if (invalid) std::cerr << "otprint: the " << what << " given is not valid UTF-8\n";
  return !invalid;
}
std::string Narrow(const WString& text) { return pal::utf::ToUtf8(WStringView(text)); }

// A listing passes over what it cannot read and says how much it left out,
// so nothing the user stored disappears without a word.
void ReportUnlisted(DWORD count, const char* what, const char* whose, const char* why) {
  if (count == 0) return;
  std::cerr << "otprint: " << count << " " << what << (count == 1 ? " " : "s ") << whose << " cannot be read (" << why
            << ") and " << (count == 1 ? "is" : "are") << " not listed\n";
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

bool ParseArguments(int argc, char** argv, Arguments& args) {
  if (argc < 2) return false;
  args.command = argv[1];
  if (IsHelp(args.command)) {
    args.help = argc == 2;
    return args.help;
  }
  struct Command {
    std::vector<std::string> valued;  // options with a value
    std::vector<std::string> flags;
  };
  const std::map<std::string, Command> commands = {
      {"install", {{"--driver", "--model", "--name", "--root"}, {"--default"}}},
      {"describe", {{"--printer", "--root"}, {"--json", "--items", "--fonts"}}},
      {"set", {{"--printer", "--scope", "--answer", "--root"}, {}}},
      {"header", {{"--printer", "--scope", "--root", "-o"}, {}}},
      {"caps", {{"--printer", "--root"}, {}}},
      {"properties", {{"--printer", "--scope", "--do", "--answer", "--html", "--root"}, {"--json", "--dialogs"}}},
      {"ticket", {{"--printer", "--scope", "--apply", "--root"}, {}}},
      {"print", {{"--printer", "--scope", "--root", "-o", "--font", "--size", "--do", "--answer"}, {"--verbose"}}},
      {"watermark", {{"--printer", "--root", "--format", "-o"}, {"--json", "--all"}}},
      {"settings", {{"--printer", "--root", "--as", "--answer", "--comment-file"}, {"--json"}}},
      {"forms", {{"--printer", "--root", "--size", "--answer"}, {"--json", "--share"}}},
  };
  const auto known = commands.find(args.command);
  if (known == commands.end()) return false;
  auto has = [](const std::vector<std::string>& list, const std::string& arg) {
    for (const std::string& item : list)
      if (item == arg) return true;
    return false;
  };
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      args.help = true;
    } else if (has(known->second.flags, arg)) {
      (arg == "--json"    ? args.json
       : arg == "--items" ? args.items
       : arg == "--fonts" ? args.fonts
       : arg == "--all"     ? args.all
       : arg == "--verbose" ? args.verbose
       : arg == "--share"   ? args.share
       : arg == "--dialogs" ? args.dialogs
                            : args.makeDefault) = true;
    } else if (has(known->second.valued, arg) && i + 1 < argc) {
      args.values[arg] = argv[++i];
      if (arg == "--do") args.doActions.push_back(args.values[arg]);
    } else if ((args.command == "set" || args.command == "caps" || args.command == "print" ||
                args.command == "watermark" || args.command == "settings" || args.command == "forms") &&
               arg.rfind("--", 0) != 0 && (args.command != "print" || arg != "-o")) {
      args.words.push_back(arg);
    } else {
      return false;
    }
  }
  return true;
}

std::string Value(const Arguments& args, const char* name) {
  const auto it = args.values.find(name);
  return it == args.values.end() ? std::string() : it->second;
}

// Selects the machine root before the stand-in is first used: --root, else
// OT_SYSROOT, else the user's own. Only install may make it.
bool UseRoot(const Arguments& args, bool make) {
  std::string root = Value(args, "--root");
  if (root.empty()) {
    const char* env = std::getenv("OT_SYSROOT");
    root = env != nullptr && *env != 0 ? env : pal::DefaultMachineRootPath();
  }
  if (root.empty()) {
    std::cerr << "otprint: no machine root: pass --root DIR, set OT_SYSROOT or HOME\n";
    return false;
  }
  std::error_code ec;
  const fs::file_status status = fs::status(root, ec);
  if (fs::exists(status) && !fs::is_directory(status)) {
    std::cerr << "otprint: the machine root " << root << " is not a folder\n";
    return false;
  }
  if (!fs::exists(status)) {
    if (!make) {
      std::cerr << "otprint: there is no machine root at " << root << "; run otprint install first\n";
      return false;
    }
    if (!fs::create_directories(root, ec) && ec) {
      std::cerr << "otprint: cannot make the machine root " << root << ": " << ec.message() << "\n";
      return false;
    }
  }
  root = fs::absolute(root, ec).string();
  setenv("OT_SYSROOT", root.c_str(), 1);
  if (pal::MachineRoot().empty()) {
    std::cerr << "otprint: the machine root " << root << " cannot be used\n";
    return false;
  }
  return true;
}

// Whether this run has said that the machine root's database is corrupt.
bool g_damageSaid = false;

// A root the user cannot write: set and install cannot work there (false,
// said); describe and header answer from what they can read, with a warning.
bool CheckWritableRoot(bool needed) {
  const std::string why = ottools::UnwritableRootText();
  if (why.empty()) return true;
  if (needed) {
    std::cerr << "otprint: " << why << "; nothing was changed\n";
    return false;
  }
  std::cerr << "otprint: warning: " << why << ": nothing can be saved or cached there\n";
  return true;
}

// The database's own errors, said with its path.
std::string StoreErrorText(DWORD error) {
  if (error == ERROR_REGISTRY_CORRUPT) g_damageSaid = true;
  return ottools::StoreErrorText(error);
}

std::string ErrorText(DWORD error) {
  const char* text = nullptr;
  switch (error) {
    case ERROR_PRINTER_ALREADY_EXISTS: text = "a printer of that name is installed already"; break;
    case ERROR_INVALID_PRINTER_NAME: text = "the printer name is not valid"; break;
    case ERROR_FILE_NOT_FOUND: text = "a file that the package names is missing in the driver folder"; break;
    case ERROR_PATH_NOT_FOUND: text = "the driver folder does not exist"; break;
    case ERROR_INVALID_PARAMETER: text = "the package names a file that cannot be installed"; break;
    default: break;
  }
  if (text != nullptr) return std::string(text) + " (" + ottools::Win32ErrorText(error) + ")";
  const std::string store = StoreErrorText(error);
  return store.empty() ? ottools::Win32ErrorText(error) : store;
}

// True when a call of this run found the machine root's database damaged:
// what the run read may be a damaged value taken for a missing one, so it
// is not shown or saved. Said once.
bool ReportDamage() {
  if (pal::DamagedDatabasePath().empty()) return false;
  if (!g_damageSaid) std::cerr << "otprint: " << ErrorText(ERROR_REGISTRY_CORRUPT) << "\n";
  return true;
}

void NoticeDatabaseWait(const std::string& path) {
  std::cerr << "otprint: waiting for the machine root's database " << path << ", locked by another process\n";
}

// The files of the driver that are not in the package's folder.
std::vector<std::string> MissingFiles(const otprint::Package& package, const otprint::PackageDriver& driver) {
  std::vector<WString> names = driver.dependentFiles;
  for (const WString& name : {driver.driverPath, driver.configFile, driver.dataFile, driver.helpFile})
    if (!name.empty()) names.push_back(name);
  std::vector<std::string> missing;
  for (const WString& name : names)
    if (!pal::DriverFileExists(package.folder, name)) missing.push_back(Narrow(name));
  return missing;
}

// The printers installed; false with the last error when the store cannot
// list them (a corrupt or locked database is not "no printer").
bool InstalledPrinters(std::vector<WString>& names) {
  names.clear();
  DWORD needed = 0;
  DWORD returned = 0;
  std::vector<BYTE> buffer;
  // Another process may install a printer between the size and the data.
  for (;;) {
    if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), static_cast<DWORD>(buffer.size()), &needed,
                      &returned)) {
      break;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size()) return false;
    buffer.resize(needed);
  }
  if (returned == 0) return true;
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) names.emplace_back(info[i].pPrinterName);
  return true;
}

WString DefaultPrinter() {
  DWORD size = 0;
  GetDefaultPrinterW(nullptr, &size);
  if (size == 0) return {};
  std::vector<WCHAR> name(size);
  if (!GetDefaultPrinterW(name.data(), &size)) return {};
  return name.data();
}

int Install(const Arguments& args) {
  std::string folder = Value(args, "--driver");
  if (folder.empty()) folder = otprint::SampleFamilyFolder();
  otprint::Package package;
  std::string error;
  if (!otprint::ReadPackage(folder, package, error)) {
    std::cerr << "otprint: " << error << "\n";
    return kExitFailed;
  }
  const std::string model = Value(args, "--model");
  WString driverName = package.defaultDriver;
  if (!model.empty() && !WideName(model, "driver name", driverName)) return kExitFailed;
  const otprint::PackageDriver* driver = package.FindDriver(driverName);
  if (driver == nullptr) {
    std::cerr << "otprint: the package has no driver \"" << Narrow(driverName) << "\"\n";
    return kExitFailed;
  }
  if (const std::vector<std::string> missing = MissingFiles(package, *driver); !missing.empty()) {
    std::cerr << "otprint: the package names files that are not in " << package.folder << ":";
    for (const std::string& name : missing) std::cerr << " " << name;
    std::cerr << "\n";
    return kExitFailed;
  }
  const std::string name = Value(args, "--name");
  WString printerName = driver->name;
  if (!name.empty() && !WideName(name, "printer name", printerName)) return kExitFailed;
  if (!UseRoot(args, true) || !CheckWritableRoot(true)) return kExitFailed;
  // Damaged device data would install and then fail every job without a
  // cause: it is refused here by name.
  if (const std::string damage = otprint::PackageDeviceDataDamage(package, *driver); !damage.empty()) {
    std::cerr << "otprint: cannot install the driver \"" << Narrow(driver->name) << "\": " << damage
              << "; nothing was installed\n";
    return kExitFailed;
  }

  // The spooler sends the driver's initialisation event, which gives the
  // printer's stored settings their first values for this user's country;
  // the printer stays installed when it fails.
  std::string initError;
  const DWORD result = pal::InstallPrinter(otprint::MakePrinterSetup(package, *driver, printerName), &initError);
  if (result != ERROR_SUCCESS) {
    std::cerr << "otprint: cannot install \"" << Narrow(printerName) << "\": " << ErrorText(result) << "\n";
    return kExitFailed;
  }
  if (!initError.empty())
    std::cerr << "otprint: \"" << Narrow(printerName) << "\" keeps the description's settings: " << initError
              << "\n";
  // As Windows does: the first printer becomes the default.
  const bool makeDefault = args.makeDefault || DefaultPrinter().empty();
  if (makeDefault && !SetDefaultPrinterW(printerName.c_str())) {
    std::cerr << "otprint: cannot make \"" << Narrow(printerName) << "\" the default printer\n";
    return kExitFailed;
  }
  std::cout << "Installed printer \"" << Narrow(printerName) << "\" on driver \"" << Narrow(driver->name)
            << "\" in " << pal::MachineRoot() << (makeDefault ? " (the default printer)" : "") << "\n";
  for (const std::string& lack : otprint::MissingPlugIns(*driver))
    std::cerr << "otprint: warning: \"" << Narrow(printerName) << "\" has " << lack << "\n";
  return kExitOk;
}

WString DriverNameOf(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 1, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(printer, nullptr, 1, buffer.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const DRIVER_INFO_1W*>(buffer.data());
  return info->pName != nullptr ? WString(info->pName) : WString();
}

// The device-data items of the printer's default settings.
int DescribeItems(const Arguments& args, HANDLE printer, const WString& printerName) {
  otprint::CSettingsSession session(printer, otprint::SettingsScope::Printer, otprint::ItemManagerFactory());
  std::string error;
  if (!session.Open(error)) {
    std::cerr << "otprint: the items of \"" << Narrow(printerName) << "\" cannot be read: " << error << "\n";
    return kExitFailed;
  }
  const std::vector<otprint::ItemInfo> items = otprint::CollectItems(session.Manager());
  if (ReportDamage()) return kExitFailed;
  if (args.json) {
    std::cout << "{\n  \"printer\": " << otprint::JsonString(Narrow(printerName)) << ",\n";
    otprint::WriteItemsJson(std::cout, items, 2);
    std::cout << "\n}\n";
  } else {
    std::cout << "Printer      " << Narrow(printerName) << "\n\n";
    otprint::WriteItemsText(std::cout, items);
  }
  return kExitOk;
}

// Opens the printer that --printer names, else the default printer, else
// the first one installed, with the access asked (0: the right to use it).
bool OpenChosenPrinter(const Arguments& args, DWORD access, Otpf::COwnedPrinter& printer, WString& printerName) {
  const std::string name = Value(args, "--printer");
  if (!name.empty() && !WideName(name, "printer name", printerName)) return false;
  std::vector<WString> installed;
  if (!InstalledPrinters(installed)) {
    std::cerr << "otprint: cannot list the printers: " << ErrorText(GetLastError()) << "\n";
    return false;
  }
  if (printerName.empty()) printerName = DefaultPrinter();
  if (printerName.empty() && !installed.empty()) printerName = installed.front();
  if (printerName.empty()) {
    std::cerr << "otprint: no printer is installed in " << pal::MachineRoot() << "; run otprint install first\n";
    return false;
  }
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  if (!OpenPrinterW(printerName.data(), printer.Address(), access != 0 ? &defaults : nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_INVALID_PRINTER_NAME) {
      std::cerr << "otprint: there is no printer \"" << Narrow(printerName) << "\"; installed:";
      for (const WString& known : installed) std::cerr << " \"" << Narrow(known) << "\"";
      if (installed.empty()) std::cerr << " none";
      std::cerr << "\n";
    } else if (error == ERROR_ACCESS_DENIED && access == PRINTER_ACCESS_ADMINISTER) {
      std::cerr << "otprint: changing the default settings of printer \"" << Narrow(printerName)
                << "\" needs the right to administer it, which you do not have\n";
    } else {
      std::cerr << "otprint: cannot open printer \"" << Narrow(printerName) << "\": " << ErrorText(error) << "\n";
    }
    return false;
  }
  return true;
}

// The description of an open printer; null, said on standard error, when it
// does not load.
Otpf::CDeviceDescription_PlugIn* LoadDescription(HANDLE printer, const WString& printerName) {
  try {
    return Otpf::CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const std::invalid_argument& error) {
    std::cerr << "otprint: the description of \"" << Narrow(printerName) << "\" does not load: " << error.what()
              << "\n";
    return nullptr;
  }
}

// Opens the settings a command reads with their constraints; one that
// changes them first takes their lock, held from the read to the save, so
// another process's change of the same settings waits and is not written
// over (the wait is told). False with the reason.
bool OpenCommandSettings(otprint::CSettingsSession& session, bool change, const WString& printerName,
                         std::string& error) {
  const auto waiting = [&printerName] {
    std::cerr << "otprint: waiting for another process that is changing the same settings of \""
              << Narrow(printerName) << "\"\n";
  };
  if (change && !session.Lock(error, waiting)) return false;
  return session.Open(error) && session.OpenConstraints(error);
}

struct FontListing {
  std::set<std::string> lines;
  // TrueType face -> the device face that prints it, from the printer's
  // font substitution table.
  std::map<WString, WString> substitutes;
};

int ListFontFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  auto* listing = reinterpret_cast<FontListing*>(param);
  const WString face(font->lfFaceName);
  std::string line = std::string(type == DEVICE_FONTTYPE ? "0device font: " : "1TrueType face: ") + Narrow(face);
  if (type != DEVICE_FONTTYPE) {
    const auto it = listing->substitutes.find(face);
    if (it != listing->substitutes.end()) line += " (printed as device font " + Narrow(it->second) + ")";
  }
  listing->lines.insert(line);
  return 1;
}

// The printer's resident fonts and the installed TrueType faces, one a line,
// each face with the device font that the substitution table prints it in.
int DescribeFonts(HANDLE printer, const WString& printerName) {
  HDC hdc = CreateDCW(nullptr, printerName.c_str(), nullptr, nullptr);
  if (hdc == nullptr) {
    std::cerr << "otprint: no device context on \"" << Narrow(printerName) << "\"\n";
    return kExitFailed;
  }
  FontListing listing;
  std::vector<BYTE> table;
  if (Otpf::ReadPrinterDataBinary(printer, nullptr, W("FontSubTable"), table))
    for (auto& [trueType, device] : Otpf::ParseFontSubTable(table)) listing.substitutes.emplace(trueType, device);
  LOGFONTW all{};
  EnumFontFamiliesExW(hdc, &all, &ListFontFamily, reinterpret_cast<LPARAM>(&listing), 0);
  DeleteDC(hdc);
  for (const std::string& line : listing.lines) std::cout << line.substr(1) << "\n";
  return kExitOk;
}

int Describe(const Arguments& args) {
  if (!UseRoot(args, false) || !CheckWritableRoot(false)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args, 0, printer, printerName)) return kExitFailed;

  Otpf::CDeviceDescription_PlugIn* description = LoadDescription(printer.Get(), printerName);
  if (description == nullptr) return kExitFailed;

  if (args.items) return DescribeItems(args, printer.Get(), printerName);
  if (args.fonts) return DescribeFonts(printer.Get(), printerName);

  otprint::DescriptionInfo info;
  info.printer = Narrow(printerName);
  info.driver = Narrow(DriverNameOf(printer.Get()));
  Otpf::CDXDAccess access(description);
  access.GetKeywordValue(nullptr, "*ModelName:", 0, info.model);
  access.GetKeywordValue(nullptr, "*ModelID:", 0, info.modelId);
  info.directory = Narrow(description->GetDirectory());
  info.hostDirectory = pal::MapPath(description->GetDirectory().c_str());
  info.stamp = description->GetStamp();
  otprint::AddRenderPlugIn(printer.Get(), info);
  otprint::AddPageGeometry(printer.Get(), printerName, info);
  std::vector<std::string> problems;
  if (const std::string damage = otprint::PrinterDeviceDataDamage(printer.Get()); !damage.empty())
    problems.push_back(damage + ": the printer cannot print, and its page is the core's, not the driver's");
  otprint::CollectFeatures(description, info, problems);
  // The current settings as the two sheets would show them, one session at
  // a time: the printer's default settings are read whole and closed before
  // the user's are set up. The layout is collected after both, in the memory
  // they leave; its problems are said before theirs.
  std::vector<std::string> settingsProblems;
  // (A build without a device model manager shows the description alone.)
  if (Otpf::MakeUiDeviceModelMgr() != nullptr) {
    std::string why;
    bool read = false;
    bool constraints = false;
    {
      otprint::CSettingsSession printerDefault(printer.Get(), otprint::SettingsScope::Printer);
      if (printerDefault.Open(why)) {
        otprint::AddPrinterDefaultOptions(printerDefault.Manager(), info);
        // The constraint marks of the printing defaults.
        constraints = otprint::AddConstraintStates(description, printerDefault.Manager(), info);
        read = true;
      }
    }
    if (read) {
      otprint::CSettingsSession user(printer.Get(), otprint::SettingsScope::User);
      read = user.Open(why);
      if (read) otprint::AddUserOptions(user.Manager(), info);
    }
    if (!read) {
      otprint::ClearCurrentSettings(info);
      settingsProblems.push_back("the current options cannot be read: " + why);
    } else if (!constraints) {
      settingsProblems.push_back("the constraint states are not shown: no constraint handler");
    }
  }
  info.layout = otprint::CollectLayout(description, problems, &info);
  problems.insert(problems.end(), settingsProblems.begin(), settingsProblems.end());
  // The feature list and the layout read the same modules: a problem that
  // both meet is said once.
  std::vector<std::string> said;
  for (const std::string& problem : problems) {
    if (std::find(said.begin(), said.end(), problem) != said.end()) continue;
    said.push_back(problem);
    std::cerr << "otprint: warning: " << problem << "\n";
  }
  if (ReportDamage()) return kExitFailed;
  otprint::CFileOutputBuffer output(stdout);
  std::ostream listing(&output);
  if (args.json) {
    otprint::WriteJson(listing, info);
  } else {
    otprint::WriteText(listing, info);
  }
  listing.flush();
  return kExitOk;
}

// The --scope given; false, said on standard error, for another word.
bool ChosenScope(const Arguments& args, otprint::SettingsScope& scope) {
  const std::string scopeName = Value(args, "--scope");
  if (!scopeName.empty() && scopeName != "user" && scopeName != "printer") {
    std::cerr << "otprint: the scope \"" << scopeName << "\" is neither \"user\" nor \"printer\"\n";
    return false;
  }
  scope = scopeName == "printer" ? otprint::SettingsScope::Printer : otprint::SettingsScope::User;
  return true;
}
// Answers each message box as the user asked (a question with the answer
// given, any other box with its default button) and keeps its caption, text
// and answer for the report of the choice that showed it.
class CBoxPresenter {
 public:
  explicit CBoxPresenter(bool yes) {
    m_previous = pal::SetMessageBoxPresenter([this, yes](const pal::MessageBoxRecord& box, bool&) {
      return otprint::AnswerMessageBox(box, yes, m_lines);
    });
  }
  ~CBoxPresenter() { pal::SetMessageBoxPresenter(std::move(m_previous)); }
  CBoxPresenter(const CBoxPresenter&) = delete;
  CBoxPresenter& operator=(const CBoxPresenter&) = delete;

  // The lines of the boxes shown since the last call.
  std::vector<std::string> TakeLines() { return std::exchange(m_lines, {}); }

 private:
  pal::MessageBoxPresenter m_previous;
  std::vector<std::string> m_lines;
};

// Two texts of the same whole number ("007" and "7").
bool SameNumber(const std::string& left, const std::string& right) {
  char* leftEnd = nullptr;
  char* rightEnd = nullptr;
  errno = 0;
  const long long a = std::strtoll(left.c_str(), &leftEnd, 10);
  const long long b = std::strtoll(right.c_str(), &rightEnd, 10);
  return errno == 0 && !left.empty() && !right.empty() && *leftEnd == '\0' && *rightEnd == '\0' && a == b;
}

// A choice that the driver sets again whenever the settings are read (the
// units follow the user's country) was saved but does not last: say so
// rather than let the line above stand as the setting.
void ReportNotKept(HANDLE printer, otprint::SettingsScope scope, const std::vector<otprint::Assignment>& taken) {
  otprint::CSettingsSession reread(printer, scope);
  std::string error;
  if (taken.empty() || !reread.Open(error)) return;
  Otpf::IDeviceModelMgr& manager = reread.Manager();
  for (const otprint::Assignment& pair : taken) {
    std::string now;
    if (FAILED(manager.GetOptionString(pair.first, now)) || now == pair.second ||
        (manager.GetInputTypeString(pair.first) == otprint::kInputTypeInteger && SameNumber(now, pair.second)))
      continue;
    std::cout << "  " << pair.first << " = " << otprint::VisibleText(otprint::ShownValue(manager, pair.first, pair.second))
              << ": saved, but the driver sets it again when the settings are read; it reads "
              << otprint::VisibleText(otprint::ShownValue(manager, pair.first, now)) << "\n";
  }
}

int Set(const Arguments& args) {
  std::vector<otprint::Assignment> pairs;
  std::string error;
  if (!otprint::ParseAssignments(args.words, pairs, error)) {
    std::cerr << "otprint: " << error << "\n" << kUsage;
    return kExitUsage;
  }
  otprint::SettingsScope scope = otprint::SettingsScope::User;
  if (!ChosenScope(args, scope)) return kExitUsage;
  const std::string answer = Value(args, "--answer");
  if (!answer.empty() && answer != "yes" && answer != "no") {
    std::cerr << "otprint: the answer \"" << answer << "\" is neither \"yes\" nor \"no\"\n";
    return kExitUsage;
  }
  if (!UseRoot(args, false) || !CheckWritableRoot(true)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args, scope == otprint::SettingsScope::Printer ? PRINTER_ACCESS_ADMINISTER : PRINTER_ACCESS_USE,
                         printer, printerName))
    return kExitFailed;
  if (LoadDescription(printer.Get(), printerName) == nullptr) return kExitFailed;
  otprint::CSettingsSession session(printer.Get(), scope);
  const auto fail = [](const std::string& why) {
    std::istringstream lines(why);
    for (std::string line; std::getline(lines, line);) std::cerr << "otprint: " << line << "\n";
    std::cerr << "otprint: nothing was changed\n";
    return kExitFailed;
  };
  if (!OpenCommandSettings(session, true, printerName, error)) return fail(error);
  std::string problems;
  for (const otprint::Assignment& pair : pairs) {
    const std::string problem = session.CheckChoice(pair);
    if (!problem.empty()) problems += (problems.empty() ? "" : "\n") + problem;
  }
  if (!problems.empty()) return fail(problems);

  const char* whose = scope == otprint::SettingsScope::Printer ? "the printer's default settings" : "your settings";
  std::cout << "Printer \"" << Narrow(printerName) << "\", " << whose << ":\n";
  Otpf::IDeviceModelMgr& manager = session.Manager();
  const auto shown = [&manager](const std::string& feature, const std::string& value) {
    return otprint::VisibleText(otprint::ShownValue(manager, feature, value));
  };
  bool refused = false;
  bool written = false;
  bool printerProperties = false;
  // The choices taken, as they read once made.
  std::vector<otprint::Assignment> taken;
  {
    CBoxPresenter presenter(answer == "yes");
    for (const otprint::Assignment& pair : pairs) {
      std::vector<otprint::SettingChange> changes;
      bool made = session.Choose(pair, changes);
      std::string now;
      manager.GetOptionString(pair.first, now);
      // A choice is made only when the option reads back: an option the
      // model did not keep is not reported as taken.
      const DWORD inputType = manager.GetInputTypeString(pair.first);
      const bool kept = now == pair.second ||
                        (inputType == otprint::kInputTypeInteger ? SameNumber(now, pair.second)
                                                                 : inputType != otprint::kInputTypePickOne);
      if (made && kept) {
        std::cout << "  " << pair.first << " = " << shown(pair.first, now) << "\n";
        taken.emplace_back(pair.first, now);
      } else if (made) {
        made = false;
        std::cout << "  " << pair.first << " = " << shown(pair.first, pair.second) << ": not taken, it reads "
                  << shown(pair.first, now) << "\n";
      } else {
        std::cout << "  " << pair.first << " = " << shown(pair.first, pair.second) << ": not changed\n";
      }
      refused = refused || !made;
      for (const std::string& line : presenter.TakeLines()) std::cout << "    " << line << "\n";
      for (const otprint::SettingChange& change : changes) {
        written = true;
        printerProperties = printerProperties || session.NeedsPrinterProperties(change.feature);
        // The choice itself has its line; a refused choice's paper-size
        // fallback is a change like any other.
        if (made && change.feature == pair.first) continue;
        std::cout << "    " << change.feature << ": " << shown(change.feature, change.before) << " -> "
                  << shown(change.feature, change.after) << "\n";
      }
    }
    // What the sheet's OK does before it saves is done here too, with the
    // same messages: the tray the finishing needs, and what follows it.
    if (written && !refused) {
      std::vector<otprint::SettingChange> settled;
      const bool ready = session.Settle(settled, error);
      // Its messages stand where the sheet's OK shows them.
      for (const std::string& line : presenter.TakeLines()) std::cout << "  " << line << "\n";
      if (!settled.empty()) std::cout << "  On saving:\n";
      for (const otprint::SettingChange& change : settled)
        std::cout << "    " << change.feature << ": " << shown(change.feature, change.before) << " -> "
                  << shown(change.feature, change.after) << "\n";
      if (!ready) return fail(error);
    }
  }
  if (ReportDamage()) {
    std::cerr << "otprint: nothing was changed\n";
    return kExitFailed;
  }
  // A refused choice leaves the settings as they were, as the sheet then
  // is not confirmed.
  if (refused) return fail("a choice was refused");
  if (written && !session.Save(printerProperties, error)) {
    std::istringstream lines(error);
    for (std::string line; std::getline(lines, line);) std::cerr << "otprint: " << line << "\n";
    return kExitFailed;
  }
  if (written) ReportNotKept(printer.Get(), scope, taken);
  return kExitOk;
}

int Header(const Arguments& args) {
  otprint::SettingsScope scope = otprint::SettingsScope::User;
  if (!ChosenScope(args, scope)) return kExitUsage;
  const auto output = args.values.find("-o");
  if (output != args.values.end() && output->second.empty()) {
    std::cerr << "otprint: -o needs a file name\n";
    return kExitUsage;
  }
  if (!UseRoot(args, false) || !CheckWritableRoot(false)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args, 0, printer, printerName)) return kExitFailed;
  if (LoadDescription(printer.Get(), printerName) == nullptr) return kExitFailed;
  otprint::CSettingsSession session(printer.Get(), scope);
  std::string error;
  std::string header;
  // The header may hold scrambled passwords: no copy outlives the run.
  const Otpf::CWipeOnExit wipe(header);
  if (!session.Open(error) || !otprint::BuildJobHeader(printer.Get(), session.Manager(), header, error)) {
    std::cerr << "otprint: the header of \"" << Narrow(printerName) << "\" cannot be made: " << error << "\n";
    return kExitFailed;
  }
  if (ReportDamage()) return kExitFailed;
  if (output != args.values.end()) {
    if (!ottools::WriteOutputFile(output->second, header.data(), header.size(), true, error)) {
      std::cerr << "otprint: " << error << "\n";
      return kExitFailed;
    }
    return kExitOk;
  }
  std::cout << Otpf::VisibleJclBytes(otprint::MaskHeaderSecrets(header));
  return kExitOk;
}

int Caps(const Arguments& args) {
  if (!UseRoot(args, false) || !CheckWritableRoot(false)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args, 0, printer, printerName)) return kExitFailed;
  std::vector<otprint::CapabilityLine> lines;
  std::string error;
  if (!otprint::QueryCapabilities(printer.Get(), printerName, args.words, lines, error)) {
    std::cerr << "otprint: " << error << "\n";
    return kExitUsage;
  }
  std::cout << otprint::FormatCapabilities(lines);
  return kExitOk;
}

int Properties(const Arguments& args) {
  otprint::PropertiesScope scope = otprint::PropertiesScope::User;
  const std::string scopeText = Value(args, "--scope");
  if (!scopeText.empty() && !otprint::ParsePropertiesScope(scopeText, scope)) {
    std::cerr << "otprint: --scope is user, defaults or printer\n";
    return kExitUsage;
  }
  if (args.dialogs && args.values.count("--do") != 0) {
    std::cerr << "otprint: --dialogs opens the dialogs itself; --do opens those it names\n";
    return kExitUsage;
  }
  if (!UseRoot(args, false) || !CheckWritableRoot(false)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  const DWORD access = scope == otprint::PropertiesScope::Defaults ? PRINTER_ACCESS_ADMINISTER : 0;
  if (!OpenChosenPrinter(args, access, printer, printerName)) return kExitFailed;
  // The printers folder opens the printer properties with the right to
  // change them when the user has it, and to look at them otherwise.
  if (scope == otprint::PropertiesScope::Printer) {
    PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    Otpf::COwnedPrinter full;
    if (OpenPrinterW(printerName.data(), full.Address(), &administer)) printer = std::move(full);
  }
  std::string error;
  if (args.values.count("--do") != 0) {
    std::vector<std::string> actions;
    for (const std::string& text : args.doActions) {
      std::vector<std::string> some;
      if (!otprint::ParsePropertiesActions(text, some, error)) {
        std::cerr << "otprint: --do: " << otprint::VisibleText(error, otprint::LineBreaks::Kept) << "\n";
        return kExitUsage;
      }
      actions.insert(actions.end(), some.begin(), some.end());
    }
    const std::string answer = Value(args, "--answer");
    if (!answer.empty() && answer != "yes" && answer != "no") {
      std::cerr << "otprint: the answer \"" << answer << "\" is neither \"yes\" nor \"no\"\n";
      return kExitUsage;
    }
    otprint::PropertiesOutcome outcome;
    const bool played = otprint::RunProperties(printer.Get(), scope, actions, outcome, error, answer == "yes");
    // The dialogs the actions opened, as they closed.
    otprint::SheetView opened;
    opened.name = scope == otprint::PropertiesScope::Printer ? "DEVPROP" : "DOCPROP";
    opened.caption = outcome.caption;
    opened.dialogs = outcome.dialogs;
    if (args.values.count("--html") != 0) {
      const std::string folder = Value(args, "--html");
      std::string htmlError;
      if (!ottools::PrepareOutputFolder(folder, htmlError) || !otprint::WriteSheetHtml(folder, opened, htmlError))
        std::cerr << "otprint: --html: " << htmlError << "\n";
    }
    const bool saved = played && outcome.confirmed;
    if (args.json) {
      std::cout << "{\n  \"printer\": " << otprint::JsonString(Narrow(printerName)) << ",\n  \"lines\": [";
      for (size_t i = 0; i < outcome.lines.size(); ++i)
        std::cout << (i == 0 ? "\n    " : ",\n    ") << otprint::JsonString(outcome.lines[i]);
      std::cout << (outcome.lines.empty() ? "]" : "\n  ]") << ",\n  \"saved\": " << (saved ? "true" : "false")
                << ",\n  \"dialogs\": ";
      otprint::WriteDialogsJson(std::cout, outcome.dialogs);
      std::cout << "\n}\n";
    } else {
      std::cout << "Printer \"" << Narrow(printerName) << "\":\n";
      for (const std::string& line : outcome.lines) std::cout << line << "\n";
    }
    if (!outcome.unwritten.empty()) std::cerr << "otprint: " << outcome.unwritten << "\n";
    if (!played) {
      std::cerr << "otprint: the property sheet of \"" << Narrow(printerName)
                << "\": " << otprint::VisibleText(error, otprint::LineBreaks::Kept) << "\n";
      std::cerr << "otprint: nothing was saved\n";
      return kExitFailed;
    }
    if (!outcome.notPlayed.empty())
      std::cerr << "otprint: " << otprint::VisibleText(outcome.notPlayed, otprint::LineBreaks::Kept) << "\n";
    const bool failed = outcome.refused || !outcome.notPlayed.empty() || !outcome.unwritten.empty();
    // Apply took the settings even when the sheet was cancelled after it.
    if (outcome.confirmed || outcome.applied) {
      if (!args.json) std::cout << "The settings were saved.\n";
      if (outcome.refused) std::cerr << "otprint: a choice was refused; what was accepted is saved\n";
      return failed ? kExitFailed : kExitOk;
    }
    if (!args.json) std::cout << "Nothing was saved.\n";
    return outcome.pressedOk || failed ? kExitFailed : kExitOk;
  }
  otprint::SheetView view;
  if (!otprint::ShowProperties(printer.Get(), scope, view, error, args.dialogs)) {
    std::cerr << "otprint: the property sheet of \"" << Narrow(printerName) << "\": " << error << "\n";
    return kExitFailed;
  }
  if (args.values.count("--html") != 0) {
    const std::string folder = Value(args, "--html");
    if (!ottools::PrepareOutputFolder(folder, error) || !otprint::WriteSheetHtml(folder, view, error)) {
      std::cerr << "otprint: --html: " << error << "\n";
      return kExitFailed;
    }
  }
  if (args.json)
    otprint::WriteSheetJson(std::cout, view);
  else
    otprint::WriteSheetText(std::cout, view);
  return kExitOk;
}

// What the user did in the property sheet and the messages its dialogs
// showed; not the controls as each dialog closed.
void PrintPlayedSteps(const WString& printerName, const otprint::PropertiesOutcome& outcome) {
  std::cout << "Printer \"" << Narrow(printerName) << "\":\n";
  bool controls = false;
  for (const std::string& line : outcome.lines) {
    const size_t indent = line.find_first_not_of(' ');
    if (line.compare(indent == std::string::npos ? 0 : indent, 9, "controls:") == 0) {
      controls = true;
      continue;
    }
    if (controls && indent != std::string::npos && indent > 4) continue;
    controls = false;
    // The lines quote the sheet's texts, stored names among them.
    std::cout << otprint::VisibleText(line, otprint::LineBreaks::Kept) << "\n";
  }
}

// The paper forms: listed from the stores the custom form dialog shows,
// added and deleted by playing that dialog in your printing preferences, so
// every check of the dialog applies and each of its messages is printed.
int Forms(const Arguments& args) {
  otprint::FormsRequest request;
  std::string error;
  if (!otprint::ParseFormsWords(args.words, Value(args, "--size"), args.share, request, error)) {
    std::cerr << "otprint: " << error << "\n" << kUsage;
    return kExitUsage;
  }
  const std::string answer = Value(args, "--answer");
  if (!answer.empty() && answer != "yes" && answer != "no") {
    std::cerr << "otprint: the answer \"" << answer << "\" is neither \"yes\" nor \"no\"\n";
    return kExitUsage;
  }
  const bool change = request.verb != otprint::FormsVerb::List;
  if (!UseRoot(args, false) || !CheckWritableRoot(change)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args, PRINTER_ACCESS_USE, printer, printerName)) return kExitFailed;
  if (!change) {
    if (LoadDescription(printer.Get(), printerName) == nullptr) return kExitFailed;
    otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
    if (!OpenCommandSettings(session, false, printerName, error)) {
      std::cerr << "otprint: " << error << "\n";
      return kExitFailed;
    }
    otprint::WriteFormList(otprint::ListForms(session.Facade()), Narrow(printerName), args.json, std::cout);
    ReportUnlisted(otprint::UnreadableForms(session.Facade()), "form", "of yours",
                   "a key name longer than the registry allows, one that holds no form's name, or no size");
    return ReportDamage() ? kExitFailed : kExitOk;
  }
  const auto play = [&](const std::vector<std::string>& actions, otprint::PropertiesOutcome& outcome) {
    return otprint::RunProperties(printer.Get(), otprint::PropertiesScope::User, actions, outcome, error,
                                  answer == "yes");
  };
  int row = 0;
  if (request.verb == otprint::FormsVerb::Delete) {
    // A look at the list first, to find the form's row.
    otprint::PropertiesOutcome looked;
    if (!play(otprint::FormsDialogActions(otprint::FormsRequest{}, 0), looked)) {
      std::cerr << "otprint: the property sheet of \"" << Narrow(printerName)
                << "\": " << otprint::VisibleText(error, otprint::LineBreaks::Kept) << "\n";
      return kExitFailed;
    }
    row = otprint::FindFormRow(looked, request.name);
    if (row == 0) {
      std::cerr << "otprint: \"" << Narrow(printerName) << "\" lists no form \"" << otprint::VisibleText(request.name)
                << "\"\n";
      std::cerr << "otprint: nothing was changed\n";
      return kExitFailed;
    }
  }
  otprint::PropertiesOutcome outcome;
  const bool played = play(otprint::FormsDialogActions(request, row), outcome);
  PrintPlayedSteps(printerName, outcome);
  if (!played) {
    std::cerr << "otprint: the property sheet of \"" << Narrow(printerName)
              << "\": " << otprint::VisibleText(error, otprint::LineBreaks::Kept) << "\n";
    std::cerr << "otprint: nothing was changed\n";
    return kExitFailed;
  }
  if (outcome.confirmed) std::cout << "The settings were saved.\n";
  return outcome.refused ? kExitFailed : kExitOk;
}

// A ticket file is a small text; a larger one is refused unread.
constexpr std::uintmax_t kTicketFileLimit = 4u << 20;

int Ticket(const Arguments& args) {
  otprint::SettingsScope scope = otprint::SettingsScope::User;
  if (!ChosenScope(args, scope)) return kExitUsage;
  const bool printerScope = scope == otprint::SettingsScope::Printer;
  const auto apply = args.values.find("--apply");
  std::string ticketText;
  if (apply != args.values.end()) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(apply->second, ec);
    if (ec || size > kTicketFileLimit) {
      std::cerr << "otprint: the ticket file " << apply->second
                << (ec ? " cannot be read: " + ec.message() : std::string(" is larger than 4 MiB")) << "\n";
      return kExitUsage;
    }
    std::ifstream in(apply->second, std::ios::binary);
    ticketText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
      std::cerr << "otprint: the ticket file " << apply->second << " cannot be read\n";
      return kExitUsage;
    }
  }
  if (!UseRoot(args, false) || !CheckWritableRoot(apply != args.values.end())) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  const DWORD access = apply == args.values.end() ? 0 : printerScope ? PRINTER_ACCESS_ADMINISTER : PRINTER_ACCESS_USE;
  if (!OpenChosenPrinter(args, access, printer, printerName)) return kExitFailed;
  if (LoadDescription(printer.Get(), printerName) == nullptr) return kExitFailed;
  otprint::CSettingsSession session(printer.Get(), scope);
  std::string error;
  if (apply == args.values.end()) {
    std::string ticket;
    if (!session.Open(error) || !otprint::TicketOfDevmode(printerName, session.Devmode(), printerScope, ticket, error)) {
      std::cerr << "otprint: " << error << "\n";
      return kExitFailed;
    }
    std::cout << ticket;
    return kExitOk;
  }
  const auto fail = [](const std::string& why) {
    std::cerr << "otprint: " << why << "\notprint: nothing was changed\n";
    return kExitFailed;
  };
  if (!session.Lock(error) || !session.Open(error)) return fail(error);
  std::vector<BYTE> devmode;
  if (!otprint::DevmodeOfTicket(printerName, ticketText, printerScope, devmode, error))
    return fail("the ticket " + apply->second + " is refused: " + error);
  const std::vector<otprint::Assignment> before = session.CurrentOptions();
  // Saved as the sheet's OK saves: the devmode, and the values kept outside
  // it in the stores the scope's events name.
  otprint::CSettingsSession given(printer.Get(), scope);
  if (!given.OpenGivenDevmode(devmode, error)) return fail(error);
  const std::vector<otprint::Assignment> merged = given.CurrentOptions();
  // The printer's installable options and properties are the printer's:
  // your settings' ticket does not change them.
  if (!printerScope) {
    std::string problems;
    for (size_t i = 0; i < before.size() && i < merged.size(); ++i)
      if (before[i].first == merged[i].first && before[i].second != merged[i].second &&
          given.Manager().GetFeatureTypeString(merged[i].first) == otprint::kFeatureTypePrinterProperty)
        problems += (problems.empty() ? "" : "; ") + ("\"" + otprint::VisibleText(merged[i].first) +
                                                      "\" is a property of the printer: only --scope printer "
                                                      "changes it");
    if (!problems.empty()) return fail("the ticket " + apply->second + " is refused: " + problems);
  }
  bool printerProperties = false;
  for (size_t i = 0; i < before.size() && i < merged.size(); ++i) {
    if (before[i].first == merged[i].first && before[i].second != merged[i].second)
      printerProperties = printerProperties || given.NeedsPrinterProperties(merged[i].first);
  }
  if (!given.Save(printerProperties, error)) return fail(error);
  otprint::CSettingsSession saved(printer.Get(), scope);
  if (!saved.Open(error)) {
    std::cerr << "otprint: the saved settings cannot be read back: " << error << "\n";
    return kExitFailed;
  }
  const std::vector<otprint::Assignment> after = saved.CurrentOptions();
  const char* whose = printerScope ? "the printer's default settings" : "your settings";
  std::cout << "Printer \"" << Narrow(printerName) << "\", " << whose << ":\n";
  Otpf::IDeviceModelMgr& manager = saved.Manager();
  bool changed = false;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    if (before[i].first != after[i].first || before[i].second == after[i].second) continue;
    changed = true;
    std::cout << "  " << after[i].first << ": "
              << otprint::VisibleText(otprint::ShownValue(manager, before[i].first, before[i].second)) << " -> "
              << otprint::VisibleText(otprint::ShownValue(manager, after[i].first, after[i].second)) << "\n";
  }
  if (!changed) std::cout << "  nothing changed\n";
  return kExitOk;
}

void SecureWipe(std::string& text) {
  if (!text.empty()) SecureZeroMemory(text.data(), text.size());
  text.clear();
}

// A --do value written "@FILE" is the first line of FILE, which must be a
// regular file of this user that nobody else may read or write: a password
// then never shows on a command line or in a process list. The values read
// are added to `secrets`, which no output shows.
bool ReadActionFiles(std::vector<std::string>& actions, std::vector<std::string>& secrets, std::string& error) {
  for (std::string& action : actions) {
    const size_t equals = action.find('=');
    if (equals == std::string::npos || action.compare(equals + 1, 1, "@") != 0) continue;
    const std::string path = action.substr(equals + 2);
    std::string line;
    if (!ottools::ReadSecretFile(path, line, error)) return false;
    action = action.substr(0, equals + 1) + line;
    if (!line.empty()) secrets.push_back(line);
    SecureWipe(line);
  }
  return true;
}

// The text with every value read from a value file masked: a message that
// quotes an action (one not played, a value refused) shows no password.
std::string Masked(std::string text, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets)
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 8))
      text.replace(at, secret.size(), "********");
  return text;
}

int Print(const Arguments& args) {
  otprint::SettingsScope scope = otprint::SettingsScope::User;
  if (!ChosenScope(args, scope)) return kExitUsage;
  if (args.words.empty()) {
    std::cerr << "otprint: print needs a file to print\n" << kUsage;
    return kExitUsage;
  }
  const auto output = args.values.find("-o");
  if (output != args.values.end()) {
    const std::string refusal = output->second.empty() || output->second == "-"
                                    ? std::string("-o needs a file name")
                                    : ottools::OutputRefusal(output->second);
    if (!refusal.empty()) {
      std::cerr << "otprint: " << refusal << "\n";
      return kExitUsage;
    }
  }
  if (!UseRoot(args, false) || !CheckWritableRoot(true)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args, 0, printer, printerName)) return kExitFailed;
  if (LoadDescription(printer.Get(), printerName) == nullptr) return kExitFailed;
  if (const std::string damage = otprint::PrinterDeviceDataDamage(printer.Get()); !damage.empty()) {
    std::cerr << "otprint: \"" << Narrow(printerName) << "\" cannot print: " << damage << "; nothing was printed\n";
    return kExitFailed;
  }
  std::vector<BYTE> devmode;
  std::string error;
  {
    otprint::CSettingsSession session(printer.Get(), scope);
    if (!session.Open(error)) {
      std::cerr << "otprint: the settings of \"" << Narrow(printerName) << "\" cannot be read: " << error << "\n";
      return kExitFailed;
    }
    devmode = session.Devmode();
  }
  if (ReportDamage()) return kExitFailed;
  otprint::TextOptions text;
  text.face = pal::utf::ToUtf16(std::string_view(Value(args, "--font")));
  if (const std::string size = Value(args, "--size"); !size.empty()) {
    char* end = nullptr;
    const long points = std::strtol(size.c_str(), &end, 10);
    if (end == size.c_str() || *end != 0 || points < 1 || points > 999) {
      std::cerr << "otprint: --size takes a whole number of points from 1 to 999\n";
      return kExitUsage;
    }
    text.points = static_cast<int>(points);
  }
  const std::string answer = Value(args, "--answer");
  if (!answer.empty() && answer != "yes" && answer != "no") {
    std::cerr << "otprint: the answer \"" << answer << "\" is neither \"yes\" nor \"no\"\n";
    return kExitUsage;
  }
  std::vector<std::string> actions;
  std::vector<std::string> secrets;
  for (const std::string& text : args.doActions) {
    std::vector<std::string> parsed;
    if (!otprint::ParsePropertiesActions(text, parsed, error) || !ReadActionFiles(parsed, secrets, error)) {
      for (std::string& secret : secrets) SecureWipe(secret);
      std::cerr << "otprint: " << error << "\n";
      return kExitUsage;
    }
    actions.insert(actions.end(), parsed.begin(), parsed.end());
  }
  otprint::PrintOutcome outcome;
  otprint::PropertiesOutcome prompts;
  std::unique_ptr<otprint::CDocumentEventTrace> trace;
  if (args.verbose) trace = std::make_unique<otprint::CDocumentEventTrace>(std::cout);
  bool printed = false;
  std::string playError;
  const bool played = otprint::RunWithDialogActions(
      actions, answer == "yes", prompts,
      [&] { printed = otprint::PrintFiles(printerName, devmode, args.words, outcome, error, text); }, playError);
  for (std::string& action : actions) SecureWipe(action);
  trace.reset();
  if (args.verbose && (!prompts.caption.empty() || !prompts.lines.empty())) {
    std::cout << "Prompts:\n";
    if (!prompts.caption.empty()) std::cout << "  Dialog \"" << prompts.caption << "\":\n";
    for (const std::string& line : prompts.lines) std::cout << "  " << Masked(line, secrets) << "\n";
  }
  if (!printed || !played) {
    if (!args.verbose)
      for (const std::string& message : prompts.messages)
        std::cerr << "otprint: the driver said: " << Masked(message, secrets) << "\n";
    std::cerr << "otprint: "
              << otprint::VisibleText(Masked(!played ? playError : error, secrets), otprint::LineBreaks::Kept) << "\n";
    SecureWipe(playError);
    for (std::string& secret : secrets) SecureWipe(secret);
    return kExitFailed;
  }
  SecureWipe(playError);
  for (std::string& secret : secrets) SecureWipe(secret);
  // The job is copied as a stream: a job of many pages is never held whole.
  std::uintmax_t size = 0;
  if (!outcome.jobFile.empty()) {
    std::error_code ec;
    size = std::filesystem::file_size(outcome.jobFile, ec);
    if (ec) size = 0;
  }
  std::cout << "Printed " << outcome.pages << (outcome.pages == 1 ? " page" : " pages") << " on \""
            << Narrow(printerName) << "\" as job " << outcome.jobId << " (" << size << " bytes)\n";
  if (output != args.values.end()) {
    if (outcome.jobFile.empty()) {
      std::cerr << "otprint: the spooler kept no file of job " << outcome.jobId << "\n";
      return kExitFailed;
    }
    if (!ottools::CopyOutputFile(output->second, outcome.jobFile, true, error)) {
      std::cerr << "otprint: " << error << "\n";
      return kExitFailed;
    }
  }
  return kExitOk;
}

// The watermarks of your settings, and the changes to them; a change holds
// the lock of your settings, as set does, and saves them as set does.
int Watermark(const Arguments& args) {
  otprint::WatermarkRequest request;
  std::string error;
  if (!otprint::ParseWatermarkWords(args.words, args.all, request, error)) {
    std::cerr << "otprint: " << error << "\n" << kUsage;
    return kExitUsage;
  }
  const bool show = request.verb == otprint::WatermarkVerb::Show;
  otprint::WatermarkFormat format = otprint::WatermarkFormat::Png;
  const auto output = args.values.find("-o");
  if (show && args.values.count("--format") != 0 && !otprint::ParseWatermarkFormat(Value(args, "--format"), format)) {
    std::cerr << "otprint: --format is png, ps or pclxl, not \"" << otprint::VisibleText(Value(args, "--format")) << "\"\n";
    return kExitUsage;
  }
  if (!show && (output != args.values.end() || args.values.count("--format") != 0)) {
    std::cerr << "otprint: --format and -o go with watermark show only\n" << kUsage;
    return kExitUsage;
  }
  if (output != args.values.end() && output->second.empty()) {
    std::cerr << "otprint: -o needs a file name\n";
    return kExitUsage;
  }
  const bool change = request.verb != otprint::WatermarkVerb::List && !show;
  if (!UseRoot(args, false) || !CheckWritableRoot(change)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args, PRINTER_ACCESS_USE, printer, printerName)) return kExitFailed;
  if (LoadDescription(printer.Get(), printerName) == nullptr) return kExitFailed;
  otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
  const auto fail = [](const std::string& why) {
    std::cerr << "otprint: " << why << "\n";
    std::cerr << "otprint: nothing was changed\n";
    return kExitFailed;
  };
  if (!OpenCommandSettings(session, change, printerName, error)) return fail(error);
  if (show) {
    std::vector<BYTE> drawing;
    {
      CBoxPresenter presenter(false);
      if (!otprint::DrawWatermark(session.Facade(), request.name, format, drawing, error)) {
        std::cerr << "otprint: " << error << "\n";
        return kExitFailed;
      }
    }
    if (ReportDamage()) return kExitFailed;
    if (output != args.values.end()) {
      if (!ottools::WriteOutputFile(output->second, drawing.data(), drawing.size(), true, error)) {
        std::cerr << "otprint: " << error << "\n";
        return kExitFailed;
      }
      return kExitOk;
    }
    std::cout.write(reinterpret_cast<const char*>(drawing.data()), static_cast<std::streamsize>(drawing.size()));
    return std::cout.flush() ? kExitOk : kExitFailed;
  }
  if (!change) {
    if (ReportDamage()) return kExitFailed;
    otprint::WriteWatermarkList(session.Facade(), Narrow(printerName), args.json, std::cout);
    ReportUnlisted(otprint::UnreadableWatermarks(session.Facade()), "watermark", "of yours",
                   "a key name longer than the registry allows, or one that holds no watermark's name");
    return kExitOk;
  }
  otprint::WatermarkOutcome outcome;
  {
    CBoxPresenter presenter(false);
    if (!otprint::RunWatermarkRequest(session.Facade(), request, outcome, error)) return fail(error);
  }
  if (ReportDamage()) return fail("the machine root's database is damaged");
  if (outcome.settingsChanged && !session.Save(false, error)) {
    std::cerr << "otprint: " << error << "\n";
    return kExitFailed;
  }
  std::cout << "Printer \"" << Narrow(printerName) << "\": " << outcome.said << "\n";
  return kExitOk;
}

// Saves the current settings as a saved setting, or loads one, through the
// dialogs of your printing preferences, printing each message they show.
int PlaySavedSetting(HANDLE printer, const WString& printerName, const otprint::SavedSettingsRequest& request,
                     const std::string* comment, bool yes) {
  // The PostScript core saves and loads through dialogs of its own.
  std::string pdl;
  std::string error;
  {
    otprint::CSettingsSession session(printer, otprint::SettingsScope::User);
    // The layout tells whether the sheet has the buttons to press.
    if (!session.Open(error) || !session.OpenConstraints(error)) {
      std::cerr << "otprint: the settings of \"" << Narrow(printerName) << "\" cannot be read: " << error << "\n";
      return kExitFailed;
    }
    session.Manager().GetOptionString("PDLKind", pdl);
    if (!otprint::SheetSavesSettings(session.Facade())) {
      std::cerr << "otprint: the printing preferences of \"" << Narrow(printerName)
                << "\" have no Save or Load of saved settings; list, show, export, import and remove serve its "
                   "saved settings\n";
      std::cerr << "otprint: nothing was changed\n";
      return kExitFailed;
    }
  }
  const bool postScript = pdl == "PS";
  if (postScript && comment != nullptr) {
    std::cerr << "otprint: \"" << Narrow(printerName)
              << "\" saves through the PostScript core's dialog, which keeps no comment: --comment-file is refused\n";
    std::cerr << "otprint: nothing was changed\n";
    return kExitUsage;
  }
  otprint::PropertiesOutcome outcome;
  const bool played =
      otprint::RunProperties(printer, otprint::PropertiesScope::User,
                             otprint::SavedSettingsDialogActions(request, postScript, comment), outcome, error, yes);
  PrintPlayedSteps(printerName, outcome);
  if (!played) {
    std::cerr << "otprint: the property sheet of \"" << Narrow(printerName) << "\": " << error << "\n";
    std::cerr << "otprint: nothing was changed\n";
    return kExitFailed;
  }
  if (outcome.confirmed) std::cout << "The settings were saved.\n";
  return outcome.refused || !outcome.confirmed ? kExitFailed : kExitOk;
}

// The saved settings of the printer for this user; a change holds the lock
// of your settings, as set does.
int SavedSettings(const Arguments& args) {
  otprint::SavedSettingsRequest request;
  std::string error;
  if (!otprint::ParseSavedSettingsWords(args.words, request, error)) {
    std::cerr << "otprint: " << error << "\n" << kUsage;
    return kExitUsage;
  }
  const bool import = request.verb == otprint::SavedSettingsVerb::Import;
  otprint::ImportChoices choices;
  const std::string answer = Value(args, "--answer");
  if (!answer.empty() && answer != "yes" && answer != "no") {
    std::cerr << "otprint: the answer \"" << otprint::VisibleText(answer) << "\" is neither \"yes\" nor \"no\"\n";
    return kExitUsage;
  }
  choices.accept = answer == "yes";
  if (args.values.count("--as") != 0) {
    choices.hasAs = true;
    if (!WideName(Value(args, "--as"), "name", choices.asName)) return kExitUsage;
  }
  const bool played = request.verb == otprint::SavedSettingsVerb::Save ||
                      request.verb == otprint::SavedSettingsVerb::Load;
  if (!import && choices.hasAs) {
    std::cerr << "otprint: --as goes with settings import only\n" << kUsage;
    return kExitUsage;
  }
  if (!import && !played && !answer.empty()) {
    std::cerr << "otprint: --answer goes with settings import, save and load only\n" << kUsage;
    return kExitUsage;
  }
  const bool hasCommentFile = args.values.count("--comment-file") != 0;
  if (hasCommentFile && request.verb != otprint::SavedSettingsVerb::Save) {
    std::cerr << "otprint: --comment-file goes with settings save only\n" << kUsage;
    return kExitUsage;
  }
  std::string comment;
  if (hasCommentFile && !otprint::ReadCommentFile(Value(args, "--comment-file"), comment, error)) {
    std::cerr << "otprint: " << error << "\n";
    return kExitUsage;
  }
  if (args.json && request.verb != otprint::SavedSettingsVerb::List) {
    std::cerr << "otprint: --json goes with settings list only\n" << kUsage;
    return kExitUsage;
  }
  const bool change = import || request.verb == otprint::SavedSettingsVerb::Remove;
  if (!UseRoot(args, false) || !CheckWritableRoot(true)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args, PRINTER_ACCESS_USE, printer, printerName)) return kExitFailed;
  if (LoadDescription(printer.Get(), printerName) == nullptr) return kExitFailed;
  if (played) return PlaySavedSetting(printer.Get(), printerName, request, hasCommentFile ? &comment : nullptr,
                                      answer == "yes");
  otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
  const auto fail = [](const std::string& why) {
    std::cerr << "otprint: " << why << "\n";
    std::cerr << "otprint: nothing was changed\n";
    return kExitFailed;
  };
  if (!OpenCommandSettings(session, change, printerName, error)) return fail(error);
  const std::string printerShown = "Printer \"" + Narrow(printerName) + "\": ";
  switch (request.verb) {
    case otprint::SavedSettingsVerb::List:
      if (ReportDamage()) return kExitFailed;
      otprint::WriteSavedSettingsList(session.Facade(), args.json, std::cout);
      ReportUnlisted(otprint::UnreadableSavedSettings(session.Facade()), "saved setting", "of this printer",
                     "a name longer than the registry allows");
      return kExitOk;
    case otprint::SavedSettingsVerb::Show:
      if (ReportDamage()) return kExitFailed;
      if (!otprint::ShowSavedSetting(session.Facade(), request.name, std::cout, error)) {
        std::cerr << "otprint: " << error << "\n";
        return kExitFailed;
      }
      return kExitOk;
    case otprint::SavedSettingsVerb::Export:
      if (!otprint::ExportSavedSetting(session.Facade(), request.name, request.file, error)) {
        std::cerr << "otprint: " << error << "\n";
        return kExitFailed;
      }
      std::cout << printerShown << "the saved setting \"" << otprint::VisibleText(Narrow(request.name))
                << "\" was exported to \"" << otprint::VisibleText(request.file) << "\"\n";
      return ReportDamage() ? kExitFailed : kExitOk;
    case otprint::SavedSettingsVerb::Import: {
      WString imported;
      if (!otprint::ImportSavedSetting(session.Facade(), request.file, choices, std::cout, imported, error))
        return fail(error);
      if (ReportDamage()) return kExitFailed;
      std::cout << printerShown << "\"" << otprint::VisibleText(request.file)
                << "\" was imported as your saved setting \"" << otprint::VisibleText(Narrow(imported)) << "\"\n";
      return kExitOk;
    }
    case otprint::SavedSettingsVerb::Remove: {
      bool settingsChanged = false;
      if (!otprint::RemoveSavedSetting(session.Facade(), request.name, settingsChanged, error)) return fail(error);
      if (ReportDamage()) return fail("the machine root's database is damaged");
      if (settingsChanged && !session.Save(false, error)) {
        std::cerr << "otprint: " << error << "\n";
        return kExitFailed;
      }
      std::cout << printerShown << "the saved setting \"" << otprint::VisibleText(Narrow(request.name))
                << "\" was removed\n";
      return kExitOk;
    }
    case otprint::SavedSettingsVerb::Save:
    case otprint::SavedSettingsVerb::Load:
      break;  // played above
  }
  return kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!ParseArguments(argc, argv, args)) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  if (args.help) {
    std::cout << kUsage;
    return kExitOk;
  }
  pal::SetDatabaseWaitNotice(NoticeDatabaseWait);
  int result = kExitFailed;
  try {
    if (args.command == "install") {
      result = Install(args);
    } else if (args.command == "header") {
      result = Header(args);
    } else if (args.command == "caps") {
      result = Caps(args);
    } else if (args.command == "properties") {
      result = Properties(args);
    } else if (args.command == "ticket") {
      result = Ticket(args);
    } else if (args.command == "print") {
      result = Print(args);
    } else if (args.command == "watermark") {
      result = Watermark(args);
    } else if (args.command == "settings") {
      result = SavedSettings(args);
    } else if (args.command == "forms") {
      result = Forms(args);
    } else {
      result = args.command == "set" ? Set(args) : Describe(args);
    }
  } catch (const std::exception& error) {
    std::cerr << "otprint: " << error.what() << "\n";
  }
  // Whatever the verb made of a damaged store, it does not end as a success.
  if (ReportDamage() && result == kExitOk) result = kExitFailed;
  return result;
}
