/*
 * Flattens many API calls into raw bytes appended one after another, meant for comparison and not
 * for parsing, since nothing separates the fields. A failing call does not stop the run: its code
 * goes in, followed by the buffer as it was left. Buffers are zeroed before each call so that
 * unwritten bytes cannot make two equal reads differ. The bytes follow the platform's integer and
 * structure layout, so strings are comparable only within one build.
 */
#pragma once
// Everything a full `ndq show` reads through the exported API, in the front
// end's order, as one byte string: every call's code, the option values and
// every record. Two contexts that read the same device alike give equal
// strings.

#include <cstdint>
#include <cstring>
#include <string>

#include "mgmt/ndq/NDQ.h"

namespace ndqtest {

inline std::string ReadAll(NDQHANDLE context) {
  std::string all;
  auto add = [&all](const void* data, size_t size) { all.append(static_cast<const char*>(data), size); };
  auto code = [&add](int32_t rc) { add(&rc, sizeof(rc)); };

  code(NDQRefreshOptions(context));
  struct Key {
    const char* name;
    int kind;  // 0 text, 1 integer, 2 boolean
    // Number of indexes to ask for, counted from 0.
    uint16_t indexes;
  };
  static const Key kKeys[] = {
      {"SysName", 0, 1},           {"PrinterRomVersion", 0, 1},     {"NetWareSAPUnitName", 0, 1},
      {"InputTrayName", 0, 4},     {"InputTrayDescription", 0, 4},  {"InputTrayMediaType", 0, 4},
      {"OutputTrayName", 0, 3},    {"MemorySizeInKByte", 1, 1},     {"PrinterRomVersionMajor", 1, 1},
      {"NumberOfInputTray", 1, 1}, {"NumberOfOutputTray", 1, 1},    {"InputTrayMediaSize", 1, 4},
      {"InputTrayMediaDirection", 1, 4}, {"InputTrayMaxCapacityInSheets", 1, 4},
      {"InputTrayCurrentLevelInPercent", 1, 4}, {"FinisherBookletImpression", 1, 1}, {"FAXMaxSpeedDial", 1, 1},
      {"DuplexModule", 2, 1},      {"OffsetCatch", 2, 1},           {"InTrayMSI", 2, 1},
      {"OutTrayMailBox", 2, 1},    {"OutputOffsetStacking", 2, 3},  {"Finisher", 2, 1},
      {"Scanner", 2, 1},           {"FAXUnit", 2, 1},               {"HardDisk", 2, 1},
  };
  for (const Key& key : kKeys) {
    for (uint16_t i = 0; i < key.indexes; ++i) {
      if (key.kind == 0) {
        char text[256] = {};
        code(NDQGetOptionValueString(context, key.name, i, text));
        // The whole buffer goes in, not just the text up to its terminator, so each text option
        // has a fixed size. InputTrayName, with 4 indexes, adds 4 times 4 + 256 bytes, 1040 in
        // all.
        add(text, sizeof(text));
      } else if (key.kind == 1) {
        int32_t number = 0;
        code(NDQGetOptionValueInteger(context, key.name, i, &number));
        add(&number, sizeof(number));
      } else {
        int16_t flag = 0;
        code(NDQGetOptionValueBoolean(context, key.name, i, &flag));
        add(&flag, sizeof(flag));
      }
    }
  }

  // Reads one counted table. n starts at 0, so a count call that fails without writing leaves the
  // loop empty, and the code and the 0 still go in.
  auto table = [&](auto count, auto get, auto record) {
    int32_t n = 0;
    code(count(context, &n));
    add(&n, sizeof(n));
    for (int32_t i = 0; i < n; ++i) {
      // The one record is reused for every row, so it is cleared to keep the previous row's bytes
      // out of this one.
      std::memset(&record, 0, sizeof(record));
      code(get(context, static_cast<uint32_t>(i), &record));
      add(&record, sizeof(record));
    }
  };
  table(NDQGetNumberOfInputTrayInfo, NDQGetInputTrayInfo, NDQInputTrayInfo{});
  table(NDQGetNumberOfInputTrayInfoEx, NDQGetInputTrayInfoEx, NDQInputTrayInfoEx{});
  table(NDQGetNumberOfOutputTrayInfo, NDQGetOutputTrayInfo, NDQOutputTrayInfo{});
  table(NDQGetNumberOfStorageInfo, NDQGetStorageInfo, NDQStorageInfo{});
  table(NDQGetNumberOfDeviceInfo, NDQGetDeviceInfo, NDQDeviceInfo{});
  NDQPrinterInfo printer = {};
  code(NDQGetPrinterInfo(context, &printer));
  add(&printer, sizeof(printer));
  table(NDQGetNumberOfTonerInfo, NDQGetTonerInfo, NDQTonerInfo{});
  table(NDQGetNumberOfAlertInfo, NDQGetAlertInfo, NDQAlertInfo{});
  // The job count takes an extra argument, fixed at 0 here to give it the same shape as the other
  // count functions.
  table([](NDQHANDLE c, int32_t* n) { return NDQGetNumberOfJobInfo(c, 0, n); }, NDQGetJobInfo, NDQJobInfo{});
  for (uint32_t selector = 0; selector < 2; ++selector) {
    int32_t charSet = 0;
    code(NDQGetCharSet(context, selector, &charSet));
    add(&charSet, sizeof(charSet));
  }
  return all;
}

}  // namespace ndqtest
