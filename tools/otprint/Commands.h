#pragma once
// The commands of otprint: the arguments a command line gives them and the
// table that names each command, its options and its usage text.

#include <map>
#include <string>
#include <vector>

namespace otprint {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct Arguments {
  std::string command;
  std::map<std::string, std::string> values;  // "--driver" -> DIR
  bool json = false;
  bool items = false;
  bool makeDefault = false;
  bool fonts = false;
  bool help = false;
  bool all = false;                    // watermark delete --all
  bool share = false;                  // forms add --share
  bool verbose = false;                // print --verbose
  bool dialogs = false;                // properties --dialogs
  std::vector<std::string> words;      // set: FEATURE=OPTION; caps: CAPABILITY; watermark: VERB NAME
  std::vector<std::string> doActions;  // properties: each --do in order
};

struct Command {
  const char* name;
  std::vector<std::string> valued;  // options with a value
  std::vector<std::string> flags;
  bool takesWords;  // words after the options (set: FEATURE=OPTION; print: FILE...)
  int (*run)(const Arguments& args);
  const char* synopsis;  // its lines of the usage's synopsis, from "otprint"
  const char* help;      // its paragraph of the usage
};

// The commands in the order the usage lists them.
const std::vector<Command>& Commands();

// The usage text: every command's synopsis, then every command's paragraph.
std::string Usage();

int InstallCommand(const Arguments& args);
int DescribeCommand(const Arguments& args);
int SetCommand(const Arguments& args);
int HeaderCommand(const Arguments& args);
int CapsCommand(const Arguments& args);
int PropertiesCommand(const Arguments& args);
int TicketCommand(const Arguments& args);
int PrintCommand(const Arguments& args);
int WatermarkCommand(const Arguments& args);
int SettingsCommand(const Arguments& args);
int FormsCommand(const Arguments& args);

}  // namespace otprint
