/*
 * Checks the layout of BSTRs and the conversions between integers, booleans and text made by
 * VariantChangeType. Variant tests build a source, convert it, compare the result code and the
 * value, then clear what holds text. Failed conversions are also checked for leaving the
 * destination's type alone.
 */
#include <gtest/gtest.h>

#include <oleauto.h>

namespace {

TEST(OleAutBstrTest, KeepsItsLengthBeforeTheTextAndEndsWithZero) {
  BSTR text = SysAllocString(W("Duplex"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 6u);
  EXPECT_EQ(SysStringByteLen(text), 12u);
  EXPECT_EQ(text[6], 0);
  SysFreeString(text);

  // The zero in the middle shows that the length comes from the stored count: a scan for the
  // terminator would give 1, not 3.
  const WCHAR withZero[] = {'a', 0, 'b'};
  BSTR counted = SysAllocStringLen(withZero, 3);
  EXPECT_EQ(SysStringLen(counted), 3u);
  EXPECT_EQ(counted[2], 'b');
  SysFreeString(counted);

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

// The returned variant owns its BSTR, so the caller must clear it or convert it in place.
VARIANT OleAutText(const WCHAR* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}

TEST(OleAutVariantTest, ChangesIntegersToTextAndBack) {
  struct Case {
    LONG value;
    const WCHAR* text;
  };
  // INT32_MIN has a magnitude one larger than INT32_MAX, so it covers the edge of the sign
  // handling.
  for (const Case& c : {Case{0, W("0")}, Case{42, W("42")}, Case{-7, W("-7")}, Case{INT32_MIN, W("-2147483648")}}) {
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = c.value;
    VARIANT text;
    VariantInit(&text);
    ASSERT_EQ(VariantChangeType(&text, &number, VARIANT_NOUSEROVERRIDE, VT_BSTR), S_OK);
    ASSERT_EQ(text.vt, VT_BSTR);
    EXPECT_EQ(WString(text.bstrVal), c.text);
    VARIANT back;
    VariantInit(&back);
    ASSERT_EQ(VariantChangeType(&back, &text, 0, VT_I4), S_OK);
    EXPECT_EQ(back.lVal, c.value);
    VariantClear(&text);
  }
}

TEST(OleAutVariantTest, RefusesTextThatIsNoNumberOrDoesNotFit) {
  struct Case {
    const WCHAR* text;
    VARTYPE vt;
    HRESULT expected;
  };
  const Case cases[] = {
      {W("12a"), VT_I4, DISP_E_TYPEMISMATCH}, {W(""), VT_I4, DISP_E_TYPEMISMATCH},
      {W("-"), VT_I4, DISP_E_TYPEMISMATCH},   {W("2147483648"), VT_I4, DISP_E_OVERFLOW},
      {W("-1"), VT_UI4, DISP_E_OVERFLOW},     {W("256"), VT_UI1, DISP_E_OVERFLOW},
      {W(" 255 "), VT_UI1, S_OK},             {W("99999999999999999999999"), VT_I8, DISP_E_OVERFLOW},
  };
  for (const Case& c : cases) {
    VARIANT text = OleAutText(c.text);
    VARIANT out;
    VariantInit(&out);
    // A preset type other than the requested ones makes an unwanted write to the destination
    // visible.
    out.vt = VT_I2;
    out.iVal = 5;
    EXPECT_EQ(VariantChangeType(&out, &text, 0, c.vt), c.expected) << static_cast<int>(c.vt);
    // A failed change leaves the destination as it was.
    if (FAILED(c.expected)) {
      EXPECT_EQ(out.vt, VT_I2);
    }
    VariantClear(&text);
  }
}

TEST(OleAutVariantTest, ConvertsInPlaceAndWritesBooleansAsWordsOnRequest) {
  VARIANT v = OleAutText(W("17"));
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_UI2), S_OK);
  EXPECT_EQ(v.vt, VT_UI2);
  EXPECT_EQ(v.uiVal, 17);

  VARIANT flag;
  VariantInit(&flag);
  flag.vt = VT_BOOL;
  flag.boolVal = VARIANT_TRUE;
  VARIANT text;
  VariantInit(&text);
  ASSERT_EQ(VariantChangeType(&text, &flag, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(WString(text.bstrVal), W("True"));
  VariantClear(&text);
  ASSERT_EQ(VariantChangeType(&text, &flag, 0, VT_BSTR), S_OK);
  // VARIANT_TRUE is -1, which is its text without VARIANT_ALPHABOOL.
  EXPECT_EQ(WString(text.bstrVal), W("-1"));
  VariantClear(&text);
}

}  // namespace
