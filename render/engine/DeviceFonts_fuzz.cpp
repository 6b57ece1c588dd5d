// A device's font records, its "FontSubTable" value and a glyph-set
// resource come from outside the program: any bytes must build an entry or
// be refused, and every query of a built entry, every table lookup and
// every glyph-set copy must stay inside the bytes. The first input byte
// chooses the reader: 0 a type-11 record's font data, 1 a substitution
// table, 2 a glyph-set resource.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/engine/DeviceFonts.h"
#include "render/engine/FontSubstitution.h"
#include "tests/support/FontSubFuzzLookups.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Otrender;
  if (size < 1 || size > 65536) return 0;
  const uint8_t mode = data[0] % 3;
  std::vector<BYTE> bytes(data + 1, data + size);
  if (mode == 0) {
    HANDLE heap = HeapCreate(0, 0, 0);
    FontNameRecord name{};
    FontEntry* entry = FontBuildEntry(heap, bytes.data(), static_cast<DWORD>(bytes.size()), &name);
    if (entry != nullptr) {
      IFIMETRICS* ifi = FontEntryIfi(entry);
      volatile WORD sink = 0;
      for (DWORD code : {0u, 32u, 65u, 255u, 0x8140u, 0xFFFFu}) sink = sink + FontGetCharWidth(&entry->reader, code);
      sink = sink + static_cast<WORD>(ifi->cjThis + ifi->dpwszFaceName + entry->kernCount);
    }
    FontGlyphReader reader;
    if (FontInitGlyphReader(bytes.data(), &reader, static_cast<DWORD>(bytes.size())) == 0)
      for (DWORD code = 0; code < 0x10000; code += 257) FontGetCharWidth(&reader, code);
    // The record's bytes as a table of width ranges, from its start.
    for (DWORD code : {0u, 65u, 0x8140u}) {
      FontTableReader ranges{bytes.data(), static_cast<DWORD>(bytes.size()), 0, 1};
      FontFindWidthEntry(&ranges, code);
    }
    HeapDestroy(heap);
  } else if (mode == 1) {
    // The value of any length, in a block of the size the loader gives it,
    // laid out as the printer data reader leaves it.
    const DWORD capacity = FontSubTableCapacity(static_cast<DWORD>(bytes.size()));
    std::vector<BYTE> block(capacity, 0);
    if (!bytes.empty()) std::memcpy(block.data(), bytes.data(), bytes.size());
    ottest::FuzzFontSubLookups(reinterpret_cast<const WCHAR*>(block.data()));
  } else {
    if (FD_GLYPHSET* set = FontCopyGlyphSetResource(bytes.data(), static_cast<ULONG>(bytes.size()))) {
      volatile HGLYPH sink = 0;
      for (ULONG i = 0; i < set->cRuns; ++i)
        for (USHORT g = 0; g < set->awcrun[i].cGlyphs; ++g) sink = sink + set->awcrun[i].phg[g];
      EngFreeMem(set);
    }
  }
  return 0;
}
