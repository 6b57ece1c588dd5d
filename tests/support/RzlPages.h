#pragma once
// An RZL job read back as the device reads it, for tests across the
// plug-ins: its items, or its pages rendered by otrzl.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "tools/otrzl/RzlRead.h"
#include "tools/otrzl/RzlRender.h"

namespace ottest {

inline std::string ReadJobBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::span<const uint8_t> JobSpan(const std::string& bytes) {
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The job file's items; false with the reader's error.
inline bool ReadRzlItems(const std::string& path, std::vector<otrzl::Item>& items, std::string& error) {
  const std::string bytes = ReadJobBytes(path);
  return otrzl::ReadAll(JobSpan(bytes), items, error);
}

// Every page of the job file rendered at `dpi`; false with the renderer's error.
inline bool RenderRzlPages(const std::string& path, int dpi, std::vector<otrzl::Page>& pages, std::string& error) {
  const std::string bytes = ReadJobBytes(path);
  std::vector<std::string> warnings;
  otrzl::RenderOptions options;
  options.dpi = dpi;
  return otrzl::Render(
      JobSpan(bytes), options,
      [&pages](const otrzl::Page& page, int, std::string&) {
        pages.push_back(page);
        return true;
      },
      error, warnings);
}

}  // namespace ottest
