// otdxd: compiles device description sources into a binary image, and shows
// the merged tree of sources or images as text.
//
//   otdxd compile SOURCE... -o IMAGE
//   otdxd dump FILE...
//
// Sources are text or images, merged in the order given. Paths are host
// paths. The framework reads Windows paths inside a machine root, so the
// tool runs in a private root of its own in which drive Z: is the host's
// file system: /home/x/a.dxd is read as Z:\home\x\a.dxd, and includes
// resolve against the including file's host folder as they would on Windows.

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/common/HostRoot.h"
#include "tools/common/OutputFile.h"
#include <windows.h>
#include "pf/common/OtFile.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DxdImage.h"
#include "pf/description/DxdTree.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "usage: otdxd compile SOURCE... -o IMAGE\n"
    "       otdxd dump FILE...\n";

using ottools::WindowsPathOf;

// Messages name Windows paths; show them as the host paths the user gave.
std::string HostMessage(std::string message) {
  if (message.rfind("Z:\\", 0) != 0) return message;
  const size_t end = message.find(" is ");
  for (size_t i = 0; i < end && i < message.size(); ++i) {
    if (message[i] == '\\') message[i] = '/';
  }
  return message.substr(2);
}

// Merges the sources in their order (a damaged image is an error).
std::unique_ptr<Otpf::CDxdTree> ReadSources(const std::vector<std::string>& sources) {
  std::unique_ptr<Otpf::CDxdTree> tree;
  for (const std::string& source : sources) {
    const WString path = WindowsPathOf(source);
    if (!tree) {
      tree = std::make_unique<Otpf::CDxdTree>(path);
    } else {
      tree->AddFile(path);
    }
  }
  return tree;
}

int Compile(const std::vector<std::string>& sources, const std::string& output) {
  const std::unique_ptr<Otpf::CDxdTree> tree = ReadSources(sources);
  const std::vector<BYTE> bytes = Otpf::DxdImage(*tree).GetBytes();
  // Written beside the target and renamed, so a failure (a full disk) leaves
  // any earlier image as it was and no part of a new one.
  std::string error;
  if (!ottools::WriteOutputFile(output, bytes.data(), bytes.size(), false, error)) {
    std::cerr << "otdxd: " << error << "\n";
    return 1;
  }
  return 0;
}

int Dump(const std::vector<std::string>& files) {
  const std::unique_ptr<Otpf::CDxdTree> tree = ReadSources(files);
  std::cout << Otpf::FormatParseTree(tree->GetRoot());
  return std::cout.good() ? 0 : 1;
}

int Run(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string command = argv[1];
  std::vector<std::string> files;
  std::string output;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (command == "compile" && arg == "-o") {
      if (i + 1 >= argc || !output.empty()) {
        std::cerr << kUsage;
        return 2;
      }
      output = argv[++i];
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty() || (command == "compile" && output.empty()) || (command != "compile" && command != "dump")) {
    std::cerr << kUsage;
    return 2;
  }
  ottools::HostRoot root("otdxd");
  return command == "compile" ? Compile(files, output) : Dump(files);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::invalid_argument& error) {
    std::cerr << "otdxd: " << HostMessage(error.what()) << "\n";
  } catch (const std::exception& error) {
    std::cerr << "otdxd: " << error.what() << "\n";
  }
  return 1;
}
