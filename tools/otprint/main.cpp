// otprint: the command-line front end of the driver package. Its commands,
// their options and usage text are the table in Commands.cpp, each command
// in its own file in commands/; `otprint --help` prints the usage.
//
// The machine root is --root DIR, else OT_SYSROOT, else the user's own
// (pal::DefaultMachineRootPath).

#include <windows.h>

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "tools/otprint/CommandSupport.h"
#include "tools/otprint/Commands.h"

namespace {

using otprint::Arguments;
using otprint::Command;
using otprint::kExitFailed;
using otprint::kExitOk;
using otprint::kExitUsage;

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

// The switch of Arguments that a flag sets.
bool* FlagOf(Arguments& args, const std::string& flag) {
  if (flag == "--json") return &args.json;
  if (flag == "--items") return &args.items;
  if (flag == "--fonts") return &args.fonts;
  if (flag == "--all") return &args.all;
  if (flag == "--verbose") return &args.verbose;
  if (flag == "--share") return &args.share;
  if (flag == "--dialogs") return &args.dialogs;
  if (flag == "--default") return &args.makeDefault;
  return nullptr;
}

// The command of the command line with its options and words; false when
// the line is no valid use of a command. A bare "help" asks for the usage
// and names no command.
bool ParseArguments(int argc, char** argv, Arguments& args, const Command*& command) {
  command = nullptr;
  if (argc < 2) return false;
  args.command = argv[1];
  if (IsHelp(args.command)) {
    args.help = argc == 2;
    return args.help;
  }
  const std::vector<Command>& commands = otprint::Commands();
  const auto known = std::find_if(commands.begin(), commands.end(),
                                  [&](const Command& command) { return args.command == command.name; });
  if (known == commands.end()) return false;
  const auto has = [](const std::vector<std::string>& list, const std::string& arg) {
    return std::find(list.begin(), list.end(), arg) != list.end();
  };
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    bool* const flag = has(known->flags, arg) ? FlagOf(args, arg) : nullptr;
    if (arg == "--help" || arg == "-h") {
      args.help = true;
    } else if (flag != nullptr) {
      *flag = true;
    } else if (has(known->valued, arg) && i + 1 < argc) {
      args.values[arg] = argv[++i];
      if (arg == "--do") args.doActions.push_back(args.values[arg]);
    } else if (known->takesWords && arg.rfind("--", 0) != 0 && !has(known->valued, arg)) {
      args.words.push_back(arg);
    } else {
      return false;
    }
  }
  command = &*known;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  const Command* command = nullptr;
  if (!ParseArguments(argc, argv, args, command)) {
    std::cerr << otprint::Usage();
    return kExitUsage;
  }
  if (args.help) {
    std::cout << otprint::Usage();
    return kExitOk;
  }
  pal::SetDatabaseWaitNotice(otprint::NoticeDatabaseWait);
  int result = kExitFailed;
  try {
    result = command->run(args);
  } catch (const std::exception& error) {
    std::cerr << "otprint: " << error.what() << "\n";
  }
  // Whatever the command made of a damaged store, it does not end as a success.
  if (otprint::ReportDamage() && result == kExitOk) result = kExitFailed;
  return result;
}
