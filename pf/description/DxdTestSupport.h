#pragma once
// Helpers of the description tests: source files in the test's machine root
// and the tree of a source as text.

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "pal/base/machine.h"
#include <windows.h>
#include "pf/description/DxdTree.h"

namespace dxdtest {

// Writes the bytes to a Windows path in the current machine root.
inline void WriteFile(const WString& path, std::string_view bytes) {
  const std::string host = pal::MapPath(path.c_str());
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const WString& path) {
  std::ifstream in(pal::MapPath(path.c_str()), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Dump(Otpf::CDxdTree& tree) { return Otpf::FormatParseTree(tree.GetRoot()); }

// Parses one text source and answers its tree as text.
inline std::string ParseText(std::string_view text, const WString& path = W("C:\\dxd\\main.dxd")) {
  WriteFile(path, text);
  Otpf::CDxdTree tree(path);
  return Dump(tree);
}

// The message of the std::invalid_argument that parsing the text throws;
// empty when it parses.
inline std::string ParseError(std::string_view text, const WString& path = W("C:\\dxd\\main.dxd")) {
  WriteFile(path, text);
  try {
    Otpf::CDxdTree tree(path);
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
  return {};
}

// A "*LayoutHierarchy:" of the sheet whose tabs nest `depth` deep, each
// inside the one before; their names repeat after `names` (an image holds
// at most 65534 distinct strings).
inline std::string NestedHierarchy(size_t depth, const char* sheet = "DOCPROP", size_t names = 1000) {
  std::string text = std::string("*LayoutHierarchy: ") + sheet + "\n{\n";
  for (size_t i = 0; i < depth; ++i) text += "*Tab: T" + std::to_string(i % names) + "\n{\n";
  for (size_t i = 0; i <= depth; ++i) text += "}\n";
  return text;
}

}  // namespace dxdtest
