#pragma once
// Builds a device-data file and its overlay in memory (otddc compiles its
// sources with it, and tests build their files with it): the header,
// the item area, the type directory, the record tables, and record bodies
// put together field by field (texts stored inverted or as references into
// string modules, lists, typed values).

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "render/ddd/DddStore.h"

namespace Otrender {

// The bytes of one record body (after the common head) or item element.
class DddBytes {
 public:
  DddBytes& U8(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  DddBytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  DddBytes& U32(uint32_t v) { return U16(v).U16(v >> 16); }
  DddBytes& Raw(const std::vector<uint8_t>& raw) {
    bytes.insert(bytes.end(), raw.begin(), raw.end());
    return *this;
  }
  // A text field: 16-bit length and the text stored inverted with its
  // terminator; the empty string writes length 0 (no text).
  DddBytes& Text(const std::string& text) {
    if (text.empty()) return U16(0);
    return U16(static_cast<uint32_t>(text.size() + 1)).Raw(Stored(text));
  }
  // A text field that refers to string `id` of module `module`, with
  // `filler` stored bytes ahead of the reference.
  DddBytes& Reference(uint16_t module, uint16_t id, const std::string& filler = "ab") {
    const std::vector<uint8_t> raw = ReferenceBytes(module, id, filler);
    return U16(static_cast<uint32_t>(raw.size())).Raw(raw);
  }
  DddBytes& Block(const std::vector<uint8_t>& raw) { return U16(static_cast<uint32_t>(raw.size())).Raw(raw); }
  // A list: its byte length (of the count and the elements), the count and
  // the elements, each written by the caller's bytes.
  DddBytes& List(const std::vector<DddBytes>& elements) {
    DddBytes rest;
    rest.U16(static_cast<uint32_t>(elements.size()));
    for (const DddBytes& element : elements) rest.Raw(element.bytes);
    return U32(static_cast<uint32_t>(rest.bytes.size())).Raw(rest.bytes);
  }
  DddBytes& List515(const std::vector<uint16_t>& values) {
    std::vector<DddBytes> elements;
    for (uint16_t value : values) elements.push_back(DddBytes().U16(value));
    return List(elements);
  }
  // Typed values: type, size, and what follows.
  DddBytes& NoValue(uint8_t type) { return U8(type).U16(0); }
  DddBytes& BoolValue(bool value, uint16_t size = 1) { return U8(1).U16(size).U8(value ? 1 : 0); }
  DddBytes& NumberValue(uint32_t value) { return U8(10).U16(4).U32(value); }
  DddBytes& TextValue(const std::string& text) {
    return U8(6).U16(static_cast<uint32_t>(text.size() + 1)).Raw(Stored(text));
  }
  DddBytes& RawValue(uint8_t type, const std::vector<uint8_t>& raw) {
    return U8(type).U16(static_cast<uint32_t>(raw.size())).Raw(raw);
  }

  static std::vector<uint8_t> Stored(const std::string& text) {
    std::vector<uint8_t> raw(text.begin(), text.end());
    raw.push_back(0);
    for (uint8_t& b : raw) b = static_cast<uint8_t>(~b);
    return raw;
  }
  static std::vector<uint8_t> ReferenceBytes(uint16_t module, uint16_t id, const std::string& filler) {
    std::vector<uint8_t> raw = Stored(filler);
    raw.push_back(static_cast<uint8_t>(module));
    raw.push_back(static_cast<uint8_t>(module >> 8));
    raw.push_back(static_cast<uint8_t>(id));
    raw.push_back(static_cast<uint8_t>(id >> 8));
    raw.push_back(0);
    return raw;
  }

  std::vector<uint8_t> bytes;
};

class DddWriter {
 public:
  struct Record {
    uint16_t type;
    uint16_t id;
    bool inOverlay;
    std::vector<uint8_t> body;
  };

  std::string title = "Sample device data";
  std::string version = "Ver:1.2.345";
  uint32_t level = 1280;
  std::string device = "OT Sample";
  // Elements of items whose count or size comes from the file; other items
  // are written as zeros of their fixed layout.
  std::map<uint16_t, std::vector<std::vector<uint8_t>>> items;
  std::vector<Record> records;

  DddWriter& Add(uint16_t type, uint16_t id, const DddBytes& body, bool inOverlay = false) {
    records.push_back(Record{type, id, inOverlay, body.bytes});
    return *this;
  }
  // Item 35: the string modules' names, stored texts.
  DddWriter& StringModules(const std::vector<std::string>& names) {
    auto& elements = items[Otrender::kDddItemStringModules];
    elements.clear();
    for (const std::string& name : names) elements.push_back(DddBytes::Stored(name));
    return *this;
  }

  // The ".ddd" bytes and the ".cdd" bytes.
  std::pair<std::vector<uint8_t>, std::vector<uint8_t>> Build() const {
    DddBytes base;
    Header(base);
    // The directory follows the header; its rows point at the tables
    // written after the records.
    const size_t directory = base.bytes.size();
    for (size_t row = 0; row < Otrender::kDddDirectoryRows; ++row) base.U8(0).U16(0).U32(0);
    DddBytes overlay;
    Header(overlay);
    // Records by type, in the order they were added; offsets patched below.
    std::map<uint16_t, std::vector<const Record*>> byType;
    for (const Record& record : records) byType[record.type].push_back(&record);
    std::map<const Record*, uint32_t> offsets;
    for (const Record& record : records) {
      DddBytes& file = record.inOverlay ? overlay : base;
      offsets[&record] = static_cast<uint32_t>(file.bytes.size());
      file.U32(0).U16(record.id).Raw(record.body);
    }
    for (size_t row = 0; row < Otrender::kDddDirectoryRows; ++row) {
      const uint16_t type = Otrender::kDddDirectoryOrder[row];
      const uint32_t table = static_cast<uint32_t>(base.bytes.size());
      Patch32(base.bytes, directory + row * 7 + 3, table);
      const auto found = byType.find(type);
      const size_t count = found == byType.end() ? 0 : found->second.size();
      base.U32(0).U16(static_cast<uint32_t>(count));
      for (size_t i = 0; i < count; ++i) {
        const Record* record = found->second[i];
        base.U8(record->inOverlay ? 1 : Otrender::kDddLocationBase).U16(record->id).U32(offsets[record]);
      }
    }
    return {base.bytes, overlay.bytes};
  }

  // Writes NAME.ddd and NAME.cdd at the host path `stem` (without extension).
  void WriteFiles(const std::string& stem, const char* dddExtension = ".ddd") const {
    const auto files = Build();
    std::ofstream(stem + dddExtension, std::ios::binary)
        .write(reinterpret_cast<const char*>(files.first.data()), static_cast<std::streamsize>(files.first.size()));
    std::ofstream(stem + ".cdd", std::ios::binary)
        .write(reinterpret_cast<const char*>(files.second.data()), static_cast<std::streamsize>(files.second.size()));
  }

  static void Patch32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }

 private:
  static void Fixed(DddBytes& out, const std::string& text, size_t size) {
    std::vector<uint8_t> field(size, 0);
    std::memcpy(field.data(), text.data(), text.size() < size ? text.size() : size);
    out.Raw(field);
  }

  // Header, items and the six-byte gap: the directory follows.
  void Header(DddBytes& out) const {
    Fixed(out, title, 64);
    Fixed(out, version, 24);
    out.U32(0);
    out.U8(level >> 24).U8(level >> 16).U8(level >> 8).U8(level);
    Fixed(out, device, 64);
    Fixed(out, "", 64);
    DddBytes area;
    for (uint16_t key = 1; key < Otrender::kDddItemEnd; ++key) {
      const Otrender::DddItemLayout layout = Otrender::kDddItemLayout[key];
      const auto given = items.find(key);
      if (layout.count == Otrender::kDddFromFile) {
        const size_t count = given == items.end() ? 0 : given->second.size();
        area.U16(static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) Element(area, layout, given->second[i]);
      } else {
        for (uint16_t i = 0; i < layout.count; ++i)
          Element(area, layout, given != items.end() && i < given->second.size() ? given->second[i] : std::vector<uint8_t>());
      }
    }
    out.U32(static_cast<uint32_t>(area.bytes.size())).Raw(area.bytes);
    Fixed(out, "", 6);
  }

  static void Element(DddBytes& out, const Otrender::DddItemLayout& layout, std::vector<uint8_t> bytes) {
    if (layout.size == Otrender::kDddFromFile) {
      out.U16(static_cast<uint32_t>(bytes.size())).Raw(bytes);
    } else {
      bytes.resize(layout.size, 0);
      out.Raw(bytes);
    }
  }
};

}  // namespace Otrender
