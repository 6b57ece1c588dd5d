// The engine's font and string objects as a driver reads them: transforms
// applied to points, glyphs as bits and paths, string batches, glyph sets.

#include <gtest/gtest.h>

#include <vector>

#include <winddi.h>
#include <windows.h>

namespace {

// Checks transforms, font objects, string batches and glyph lookups against small hand-made
// inputs. The glyph source here supplies the font test: CreateFontObj receives a pointer to it,
// and FONTOBJ_cGetGlyphs then returns its bitmap or its outline depending on the kind asked for.
// The transform, font and string tests make their objects through pal functions and delete them at
// the end.
class FontObjSquare : public pal::GlyphSource {
 public:
  bool Bits(HGLYPH glyph, POINTL& origin, SIZEL& size, std::vector<BYTE>& rows) override {
    // Glyph 0 plays the glyph that cannot be drawn; the font test expects a count of 0 for it.
    if (glyph == 0) return false;
    origin = POINTL{1, -10};
    size = SIZEL{10, 10};
    // Ten one-bit pixels take two bytes a row, so ten rows take 20 bytes and aj[19] below is the
    // last one.
    rows.assign(20, 0xFF);
    return true;
  }
  bool Outline(HGLYPH, PATHOBJ* path) override {
    // Coordinates are 28.4 fixed point, so 160 is 10 pixels. One Bezier takes three points: two
    // controls, then the end.
    POINTFIX curve[] = {{160, 0}, {160, 160}, {0, 160}};
    return PATHOBJ_bMoveTo(path, POINTFIX{0, 0}) && PATHOBJ_bPolyBezierTo(path, curve, 3) &&
           PATHOBJ_bCloseFigure(path);
  }
};

TEST(FontObjTest, TransformsApplyToPointsInEveryMode) {
  XFORMOBJ* xform = pal::CreateXformObj(XFORML{2, 0, 0, 3, 10, 20});
  struct Case {
    ULONG mode;
    POINTL in, out;
  };
  // The transform is x * 2 + 10 and y * 3 + 20, so (1, 1) gives (12, 23). XF_LTOFX answers in
  // sixteenths: 12 * 16 = 192 and 23 * 16 = 368. The inverse modes lead back to (1, 1).
  const Case cases[] = {{XF_LTOL, {1, 1}, {12, 23}},
                        {XF_LTOFX, {1, 1}, {192, 368}},
                        {XF_INV_LTOL, {12, 23}, {1, 1}},
                        {XF_INV_FXTOL, {192, 368}, {1, 1}}};
  for (const Case& c : cases) {
    POINTL in = c.in, out{};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(xform, c.mode, 1, &in, &out)) << c.mode;
    EXPECT_EQ(out.x, c.out.x) << c.mode;
    EXPECT_EQ(out.y, c.out.y) << c.mode;
  }
  POINTL p{};
  EXPECT_FALSE(XFORMOBJ_bApplyXform(xform, 9, 1, &p, &p));
  EXPECT_FALSE(XFORMOBJ_bApplyXform(nullptr, XF_LTOL, 1, &p, &p));
  pal::DeleteXformObj(xform);
}

TEST(FontObjTest, GlyphsComeAsBitsAndPaths) {
  FontObjSquare source;
  IFIMETRICS ifi{};
  ifi.fwdUnitsPerEm = 2048;
  FONTOBJ fields{};
  fields.iUniq = 5;
  FONTOBJ* font = pal::CreateFontObj(fields, &ifi, sizeof ifi, XFORML{0.01f, 0, 0, 0.01f, 0, 0}, &source);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(FONTOBJ_pifi(font)->fwdUnitsPerEm, 2048);
  EXPECT_NE(FONTOBJ_pxoGetXform(font), nullptr);
  HGLYPH glyph = 'A';
  GLYPHDATA* data = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &glyph, reinterpret_cast<PVOID*>(&data)), 1u);
  EXPECT_EQ(data->gdf.pgb->sizlBitmap.cx, 10);
  EXPECT_EQ(data->gdf.pgb->aj[19], 0xFF);
  EXPECT_EQ(data->hg, glyph);
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &glyph, reinterpret_cast<PVOID*>(&data)), 1u);
  PATHDATA piece{};
  PATHOBJ_vEnumStart(data->gdf.ppo);
  PATHOBJ_bEnum(data->gdf.ppo, &piece);
  EXPECT_NE(piece.flags & PD_BEGINSUBPATH, 0u);
  HGLYPH none = 0;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &none, reinterpret_cast<PVOID*>(&data)), 0u);
  // 7 is neither of the two kinds used above, and the answer is no glyphs.
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font, 7, 1, &glyph, reinterpret_cast<PVOID*>(&data)), 0u);
  pal::DeleteFontObj(font);
  // An object the engine did not make answers nothing.
  FONTOBJ stranger{};
  EXPECT_EQ(FONTOBJ_pifi(&stranger), nullptr);
  EXPECT_EQ(FONTOBJ_cGetGlyphs(&stranger, FO_GLYPHBITS, 1, &glyph, reinterpret_cast<PVOID*>(&data)), 0u);
}

TEST(FontObjTest, StringsEnumerateInBatches) {
  std::vector<GLYPHPOS> glyphs;
  for (LONG i = 0; i < 5; ++i) glyphs.push_back(GLYPHPOS{static_cast<HGLYPH>('a' + i), nullptr, POINTL{i * 10, 0}});
  // The last argument caps a batch at two glyphs, so five glyphs come as 2, 2 and 1.
  STROBJ* string = pal::CreateStrObj(glyphs, {u'a', u'b', u'c', u'd', u'e'}, SO_HORIZONTAL, 0, RECTL{}, false, 2);
  EXPECT_EQ(string->pgp, nullptr);
  EXPECT_EQ(string->pwszOrg[4], u'e');
  STROBJ_vEnumStart(string);
  std::vector<ULONG> batches;
  for (BOOL more = TRUE; more;) {
    ULONG count = 0;
    GLYPHPOS* batch = nullptr;
    more = STROBJ_bEnum(string, &count, &batch);
    batches.push_back(count);
    if (count != 0) {
      // The current batch is already counted, and glyphs stand 10 apart, so batches start at 0, 20
      // and 40.
      EXPECT_EQ(batch[0].ptl.x, static_cast<LONG>((batches.size() - 1) * 20));
    }
  }
  EXPECT_EQ(batches, (std::vector<ULONG>{2, 2, 1}));
  pal::DeleteStrObj(string);
}

TEST(FontObjTest, MissingResourceIsNoGlyphSet) {
  ULONG size = 5;
  // The size starts at 5 so that the check for 0 proves the failed call wrote it.
  EXPECT_EQ(EngFindResource(GetModuleHandleW(nullptr), 6, 260, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(EngComputeGlyphSet(0, 200, 100), nullptr);
}

}  // namespace
