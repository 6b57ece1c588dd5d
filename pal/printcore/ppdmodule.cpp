// The PPD reader is a module of its own, loaded from beside this library the
// first time a PostScript core reads its description: it brings the CUPS
// library, which a program that never reads a PPD should not pay to load.

#include <dlfcn.h>

#include <string>

#include "pal/printcore/coredescription.h"

namespace pal::printcore {
namespace {

constexpr char kPpdReaderModule[] = "libotppd.so";
constexpr char kPpdReaderEntry[] = "OtReadPpdFile";

// The module's function as the header declares it, so that the two cannot
// differ.
using PpdReader = decltype(&OtReadPpdFile);

struct LoadedReader {
  PpdReader read = nullptr;
  std::string error;  // why it could not be loaded
};

LoadedReader LoadReader() {
  LoadedReader loaded;
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ReadPpdFile), &info) == 0 || info.dli_fname == nullptr) {
    loaded.error = "the stand-in's own folder is unknown";
    return loaded;
  }
  std::string path = info.dli_fname;
  path.erase(path.find_last_of('/') + 1);
  path += kPpdReaderModule;
  // Kept for the life of the process: the descriptions it reads hold its code.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (module == nullptr) {
    const char* why = ::dlerror();
    loaded.error = why != nullptr ? why : path + ": not loaded";
    return loaded;
  }
  loaded.read = reinterpret_cast<PpdReader>(::dlsym(module, kPpdReaderEntry));
  if (loaded.read == nullptr) loaded.error = path + ": no entry point " + kPpdReaderEntry;
  return loaded;
}

}  // namespace

std::unique_ptr<CCoreDescription> ReadPpdFile(const std::string& hostPath, std::string& error) {
  static const LoadedReader reader = LoadReader();
  if (reader.read == nullptr) {
    error = hostPath + ": the PPD reader is missing (" + reader.error + ")";
    return nullptr;
  }
  std::unique_ptr<CCoreDescription> description;
  if (!reader.read(hostPath, description, error)) return nullptr;
  return description;
}

}  // namespace pal::printcore
