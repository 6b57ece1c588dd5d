// otrc: compiles a resource script into the resource file of one module.
//
//   otrc [-I FOLDER]... [-D NAME[=VALUE]]... [--depfile FILE] -o MODULE SCRIPT
//
// The module file is what LoadLibraryExW maps as a data file and
// FindResourceW, LoadStringW and their neighbours read. With --depfile the
// files the script read are written as a make rule for the build.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/common/OutputFile.h"
#include "tools/otrc/RcCompiler.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] = "usage: otrc [-I FOLDER]... [-D NAME[=VALUE]]... [--depfile FILE] -o MODULE SCRIPT\n";

// Make escapes blanks in file names with "\".
std::string MakeEscaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

// Written beside the target and renamed, so a failed run (a full disk) leaves
// any earlier module as it was and no part of a new one.
bool WriteAll(const std::string& path, const void* data, size_t size) {
  std::string error;
  if (ottools::WriteOutputFile(path, data, size, false, error)) return true;
  std::cerr << "otrc: " << error << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  otrc::CompileOptions options;
  std::string output;
  std::string depfile;
  std::string script;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const std::string& flag) -> std::string {
      if (arg.size() > flag.size()) return arg.substr(flag.size());
      if (i + 1 >= argc) {
        std::cerr << "otrc: " << flag << " needs a value\n" << kUsage;
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg.rfind("-I", 0) == 0) {
      options.includeDirs.push_back(value("-I"));
    } else if (arg.rfind("-D", 0) == 0) {
      const std::string define = value("-D");
      const size_t equals = define.find('=');
      options.defines.emplace_back(define.substr(0, equals),
                                   equals == std::string::npos ? std::string("1") : define.substr(equals + 1));
    } else if (arg == "-o") {
      output = value("-o");
    } else if (arg == "--depfile") {
      depfile = value("--depfile");
    } else if (arg == "-h" || arg == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "otrc: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else if (script.empty()) {
      script = arg;
    } else {
      std::cerr << "otrc: one script at a time\n" << kUsage;
      return 2;
    }
  }
  if (script.empty() || output.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    const otrc::CompileResult result = otrc::CompileResourceScript(script, options);
    if (!WriteAll(output, result.module.data(), result.module.size())) return 1;
    if (!depfile.empty()) {
      std::string rule = MakeEscaped(output) + ":";
      for (const std::string& dependency : result.dependencies) rule += " \\\n  " + MakeEscaped(dependency);
      rule += "\n";
      if (!WriteAll(depfile, rule.data(), rule.size())) return 1;
    }
  } catch (const otrc::RcError& error) {
    std::cerr << error.what() << "\n";
    return 1;
  } catch (const std::exception& error) {
    std::cerr << "otrc: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
