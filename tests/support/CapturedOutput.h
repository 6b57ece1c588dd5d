#pragma once
// A test double's output captured: its stream writes into a file of the
// machine root, a writer stands over it, and the bytes so far can be read
// back. The machine root must exist (ScopedMachineRoot) while it is used.

#include <fstream>
#include <iterator>
#include <string>

#include "pal/base/machine.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "tests/support/OutputEngineDouble.h"
#include <windows.h>

namespace ottest {

class CapturedOutput {
 public:
  // Properties the writer reads at its creation: the PDL version, no add-in.
  CapturedOutput(OutputEngineDouble& engine, const WCHAR* file) : m_engine(engine), m_file(file) {
    CreateDirectoryW(W("C:\\"), nullptr);
    engine.properties[1343] = 0;
    engine.properties[8205] = 0x01020018;
    engine.stream = Otrender::OutCreateStream(engine, engine);
    Otrender::OutOpenFile(engine.stream.get(), file);
    engine.writer = Otrender::RzlCreateWriter(engine, engine, 4096);
  }
  ~CapturedOutput() { Otrender::OutClose(m_engine.stream.get()); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::string Bytes() {
    Otrender::OutFlush(m_engine.stream.get());
    std::ifstream in(pal::MapPath(m_file.c_str()), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  OutputEngineDouble& m_engine;
  WString m_file;
};

}  // namespace ottest
