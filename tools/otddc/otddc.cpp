// otddc: compiles the text form of a printer model's device data into its
// ".ddd" file with the ".cdd" overlay beside it, and dumps such a pair.
//
//   otddc compile SOURCE -o NAME.ddd
//   otddc dump FILE.ddd
//
// Paths are host paths; the tool reads them through a private machine root
// in which drive Z: is the host's file system. A dump resolves texts that
// refer to string modules from the modules beside the file.

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <windows.h>
#include "render/plugin/ModuleState.h"
#include "tools/common/HostRoot.h"
#include "tools/common/OutputFile.h"
#include "tools/otddc/DddDump.h"
#include "tools/otddc/DddSource.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "usage: otddc compile SOURCE -o NAME.ddd\n"
    "       otddc dump FILE.ddd\n";

int Compile(const std::string& source, const std::string& output) {
  if (fs::path(output).extension() != ".ddd") {
    std::cerr << "otddc: the output must be named NAME.ddd\n";
    return 2;
  }
  std::ifstream in(source);
  if (!in) {
    std::cerr << "otddc: cannot read " << source << "\n";
    return 1;
  }
  Otrender::DddWriter writer;
  std::string error;
  if (!ottools::ParseDddSource(in, writer, error)) {
    std::cerr << "otddc: " << source << ":" << error << "\n";
    return 1;
  }
  const auto files = writer.Build();
  const std::string overlay = fs::path(output).replace_extension(".cdd").string();
  for (const auto& [path, bytes] : {std::pair{output, &files.first}, std::pair{overlay, &files.second}}) {
    if (!ottools::WriteOutputFile(path, bytes->data(), bytes->size(), false, error)) {
      std::cerr << "otddc: " << error << "\n";
      return 1;
    }
  }
  return 0;
}

int Dump(const std::string& file) {
  ottools::HostRoot root("otddc");
  // The string modules are looked for beside the file, as the engine looks
  // for them beside itself.
  HMODULE anchor = nullptr;
  for (const auto& entry : fs::directory_iterator(fs::absolute(file).parent_path(), fs::directory_options::skip_permission_denied)) {
    if (entry.path().extension() != ".dll") continue;
    anchor = LoadLibraryExW(ottools::WindowsPathOf(entry.path().string()).c_str(), nullptr,
                            LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (anchor != nullptr) break;
  }
  Otrender::AttachModule(anchor);
  std::string error;
  const bool dumped = ottools::DumpDeviceData(ottools::WindowsPathOf(file).c_str(), std::cout, error);
  Otrender::AttachModule(nullptr);
  if (anchor != nullptr) FreeLibrary(anchor);
  if (!dumped) std::cerr << "otddc: " << file << ": " << error << "\n";
  return dumped ? 0 : 1;
}

int Run(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "compile" && argc == 5 && std::string(argv[3]) == "-o") return Compile(argv[2], argv[4]);
  if (command == "dump" && argc == 3) return Dump(argv[2]);
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "otddc: " << error.what() << "\n";
  }
  return 1;
}
