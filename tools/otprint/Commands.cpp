// The commands of otprint, one row each: what it is called, the options it
// takes, whether it takes words after them, what runs it (each in its own
// file in commands/) and its lines of the usage text. Adding a command is a
// row here and its file.

#include "tools/otprint/Commands.h"

#include <string>
#include <vector>

namespace otprint {

// Holds the command table of otprint and builds the whole usage text from it. Commands() hands out
// one table that lasts as long as the program; Usage() walks it twice, first for the synopses and
// then for the longer help, so both parts list the commands in the order of the rows. Usage()
// itself adds only what belongs to no single row: the "usage: " prefix with its matching indent,
// the general help line and the closing note on the machine root. A new row therefore shows up in
// the usage text without a change to Usage(), provided its strings keep the line endings and
// indents of the others.
const std::vector<Command>& Commands() {
  // Built on the first call, once even when threads race for it, and then kept. Rows are filled by
  // position, so the order of the entries matters: the first list holds the options that take a
  // value (-o FILE, --scope user), the second the flags that stand alone (--json), and the bool is
  // true where words may follow, as FEATURE=OPTION does for set but nothing does for header.
  // Synopsis and help are neighbouring strings parted by one comma; without it the compiler joins
  // them into one. Further synopsis lines bring their own indent: 19 spaces for set, the length of
  // "usage: otprint set ".
  static const std::vector<Command> commands = {
      {"install",
       {"--driver", "--model", "--name", "--root"},
       {"--default"},
       false,
       InstallCommand,
       "otprint install [--driver DIR] [--model DRIVER] [--name PRINTER] [--default] [--root DIR]\n",
       "install   sets up the machine root with a printer on a driver of the package in DIR\n"
       "          (default: the sample family; the package's default driver; the printer\n"
       "          named after the driver). The first printer installed becomes the default\n"
       "          printer; --default makes this one the default.\n"},
      {"describe",
       {"--printer", "--root"},
       {"--json", "--items", "--fonts"},
       false,
       DescribeCommand,
       "otprint describe [--printer PRINTER] [--json] [--items] [--fonts] [--root DIR]\n",
       "describe  loads the printer's device description and lists its features with their\n"
       "          options, defaults and locks, and the tabs, dialogs and controls of its two\n"
       "          property sheets (default: the default printer), and each feature's current\n"
       "          option in the printer's default settings and in yours, and the page a\n"
       "          device context on your settings prints on; with --items, the\n"
       "          device-data items the driver serves instead, with their current values\n"},
      {"set",
       {"--printer", "--scope", "--answer", "--root"},
       {},
       true,
       SetCommand,
       "otprint set [--printer PRINTER] [--scope printer|user] [--answer yes|no] [--root DIR]\n"
       "                   FEATURE=OPTION...\n",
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
       "          (zeros follow); other text is refused with the reason, and nothing is saved.\n"},
      {"header",
       {"--printer", "--scope", "--root", "-o"},
       {},
       false,
       HeaderCommand,
       "otprint header [--printer PRINTER] [--scope printer|user] [-o FILE] [--root DIR]\n",
       "header    shows the job header the printer would get before the first page, from\n"
       "          your settings (--scope user, the default) or the printer's default settings,\n"
       "          with control bytes written as <ESC>, <CR>, <LF>, <0xNN> and passwords\n"
       "          masked; with -o FILE, the raw bytes go to FILE (a new file or one of yours,\n"
       "          replaced whole), readable by you only; -o - writes them to standard output.\n"},
      {"caps",
       {"--printer", "--root"},
       {},
       true,
       CapsCommand,
       "otprint caps [--printer PRINTER] [--root DIR] [CAPABILITY...]\n",
       "caps      shows what an application gets from DeviceCapabilitiesW for the printer:\n"
       "          each capability named (DC_PAPERS, PAPERS, ...; default: all), its answer\n"
       "          with its entries, and who answered: the driver's plug-in or the core.\n"},
      {"properties",
       {"--printer", "--scope", "--do", "--answer", "--html", "--root"},
       {"--json", "--dialogs"},
       false,
       PropertiesCommand,
       "otprint properties [--printer PRINTER] [--scope user|defaults|printer] [--json]\n"
       "                          [--do ACTIONS]... [--answer yes|no] [--dialogs] [--html DIR] [--root DIR]\n",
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
       "          the buttons (what Apply takes is saved, even when Cancel follows), separated by \";\"; --do may be "
       "given again) and tells whether\n"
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
       "          prints why and exits 1, nothing saved.\n"},
      {"ticket",
       {"--printer", "--scope", "--apply", "--root"},
       {},
       false,
       TicketCommand,
       "otprint ticket [--printer PRINTER] [--scope printer|user] [--apply FILE] [--root DIR]\n",
       "ticket    prints the print ticket of your settings (--scope user, the default) or of\n"
       "          the printer's default settings, indented; with --apply FILE, merges the\n"
       "          ticket in FILE into them and saves them as the property sheet's OK does,\n"
       "          listing each setting that changed. A file that is no valid ticket of the\n"
       "          printer is refused with its line and the reason; nothing is saved.\n"},
      {"print",
       {"--printer", "--scope", "--root", "-o", "--font", "--size", "--do", "--answer"},
       {"--verbose"},
       true,
       PrintCommand,
       "otprint print [--printer PRINTER] [--scope printer|user] [-o JOBFILE] [--font FACE] [--size POINTS]\n"
       "                     [--do ACTIONS]... [--answer yes|no] [--verbose] [--root DIR] FILE...\n",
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
       "          names the messages shown.\n"},
      {"watermark",
       {"--printer", "--root", "--format", "-o"},
       {"--json", "--all"},
       true,
       WatermarkCommand,
       "otprint watermark [--printer PRINTER] [--root DIR] list [--json] | save NAME | select NAME\n"
       "                         | delete NAME | delete --all\n"
       "                         | show [NAME] [--format png|ps|pclxl] [-o FILE]\n",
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
       "          changes nothing; an unknown name is refused by name.\n"},
      {"settings",
       {"--printer", "--root", "--as", "--answer", "--comment-file"},
       {"--json"},
       true,
       SettingsCommand,
       "otprint settings [--printer PRINTER] [--root DIR] list [--json] | show NAME\n"
       "                        | export NAME FILE\n"
       "                        | import FILE [--as NAME] [--answer yes|no] | remove NAME\n"
       "                        | save NAME [--comment-file FILE] [--answer yes|no]\n"
       "                        | load NAME [--answer yes|no]\n",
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
       "          and nothing changes; a printer whose preferences have no Save is said so.\n"},
      {"forms",
       {"--printer", "--root", "--size", "--answer"},
       {"--json", "--share"},
       true,
       FormsCommand,
       "otprint forms [--printer PRINTER] [--root DIR] list [--json]\n"
       "                     | add NAME --size WxL[mm|in|pt] [--share] [--answer yes|no]\n"
       "                     | delete NAME [--answer yes|no]\n",
       "forms     lists the paper forms the custom form dialog shows you: name, width and\n"
       "          length, common (shared by every user of the printer) or yours, and whether\n"
       "          you may change it. add and delete open your printing preferences, open the\n"
       "          dialog from the paper menu and do what a user would, printing each message\n"
       "          the dialog shows: add NAME --size WxL (mm by default, or in or pt) ticks a\n"
       "          new form, types it, keeps it for you (or shares it with --share), saves it\n"
       "          (a size wider than long is turned by the dialog and saved portrait)\n"
       "          and closes with OK, which makes it your paper; delete NAME chooses the form\n"
       "          and presses Delete. The dialog's questions (overwrite? delete?) get the\n"
       "          --answer, no by default; a dimmed box or button is named and nothing changes.\n"},
  };
  // Returns a reference to the static table, so no row is copied and a caller may keep a pointer
  // or reference to a row while the program runs. The table is const: nothing can add, drop or
  // reorder rows after it is built, which is why Usage() can walk it twice and meet the same rows
  // in the same order. The one limit is program exit, when statics are destroyed in the reverse
  // order of their construction: the destructor of a static object that was complete before the
  // first call here must not use the table.
  return commands;
}

// Builds the text by appending in a fixed order: one synopsis per command, the general help line,
// a blank line, the help of each command, another blank line and the note on the machine root. It
// prints nothing and reads neither the arguments nor the environment, so it gives the same text on
// each call and can be used before a root is selected or a printer opened. The strings of the rows
// go in as they stand, without wrapping or aligning, so the layout a user sees is the one typed in
// the table.
std::string Usage() {
  std::string usage;
  // The string is empty only before the first append, so install gets "usage: " and each later row
  // gets seven spaces, the same width, which puts every "otprint" in one column. The parentheses
  // around the choice are needed because + binds tighter than ?: and without them the first pass
  // would append "usage: " alone and lose the synopsis of install. The std::string gives + a
  // string operand, since two plain character arrays cannot be added. No line end is added here:
  // each synopsis must end with its own, or the next command would run on behind it.
  for (const Command& command : Commands())
    usage += (usage.empty() ? "usage: " : "       ") + std::string(command.synopsis);
  // Written by hand because no row is named help and no row lists --help among its options. It has
  // to follow the loop: text appended earlier would make the emptiness test fail on the first row,
  // and no line would get the "usage: " prefix. Its seven leading spaces are the same indent the
  // loop gives to later rows, so a change of the prefix must be made in both places. The first
  // line end closes this line, and the second leaves the blank line that parts the synopses from
  // the help texts.
  usage += "       otprint help | --help | COMMAND --help\n\n";
  // A second pass, because joining it to the first would mix each long help text in between the
  // short synopses. Nothing is put between two help texts, so each must end with a line end, as
  // they all do now; otherwise the name of the next command would land at the end of the last
  // sentence. The text itself carries the columns: the name is padded to ten characters ("set" and
  // seven spaces) and the following lines start with ten spaces. Only "properties" fills the ten
  // by itself, so its first line starts one column further right.
  for (const Command& command : Commands()) usage += command.help;
  // Said once at the end because it holds for the whole table: each row takes --root. The leading
  // line end makes a blank line after the help of the last command. The order given, --root before
  // OT_SYSROOT before the user's own root, is the one stated for UseRoot, so the two must change
  // together. The variable and the tilde are plain text here and are not expanded: a user with
  // XDG_DATA_HOME set to /data still reads "$XDG_DATA_HOME/otdriver/root" and has to work out
  // /data/otdriver/root, so the text does not tell which root a run really uses.
  usage +=
      "\n"
      "The machine root is --root DIR, else the folder that OT_SYSROOT names, else your own\n"
      "root in $XDG_DATA_HOME/otdriver/root (default ~/.local/share/otdriver/root).\n"
      "install makes the root when it is missing; describe needs one that exists.\n";
  // Returned by value, so the caller owns its copy and may change it without touching the table.
  // Unlike the table, the text is not kept between calls; each call puts it together again, which
  // matters little for something shown once in a run. It already ends with a line end, so a caller
  // that adds another would print an empty line after it. Where it goes, standard output when help
  // was asked for or standard error after a wrong command line, is left to the caller.
  return usage;
}

}  // namespace otprint
