// The piece of `otprint header` that is not the header itself: the masks of
// its secrets.

#include <gtest/gtest.h>

#include <string>

#include "tools/otprint/Header.h"

namespace {

TEST(HeaderTest, MasksThePasswordValuesOnly) {
  const std::string header =
      "\x1B%-12345X@PJL SET STRINGCODESET=UTF8\r\n"
      "@PJL SET JOBATTR=\"@JOEP=c2VjcmV0\"\r\n"
      "@PJL SET JOBATTR=\"@JOEP=\"\r\n"
      "@PJL SET JOBATTR=\"@ACID=acct\"\r\n"
      "@PJL SET JOBATTR=\"@ACEP=YmlsbDE=\"\r\n"
      "@PJL SET HOLDENCRYPTKEY=\"WuAKkA==\"\n"
      "@PJL SET BOXENCRYPTKEY=\"Cb1BiRul\"\n"
      "@PJL SET USERNAME=\"u1\"\n"
      "@PJL COMMENT @PJL SET HOLDENCRYPTKEY=\"x\"\n"
      "@PJL SET HOLDENCRYPTKEY=\"cut";
  EXPECT_EQ(otprint::MaskHeaderSecrets(header),
            "\x1B%-12345X@PJL SET STRINGCODESET=UTF8\r\n"
            "@PJL SET JOBATTR=\"@JOEP=********\"\r\n"
            "@PJL SET JOBATTR=\"@JOEP=\"\r\n"
            "@PJL SET JOBATTR=\"@ACID=acct\"\r\n"
            "@PJL SET JOBATTR=\"@ACEP=********\"\r\n"
            "@PJL SET HOLDENCRYPTKEY=\"********\"\n"
            "@PJL SET BOXENCRYPTKEY=\"********\"\n"
            "@PJL SET USERNAME=\"u1\"\n"
            "@PJL COMMENT @PJL SET HOLDENCRYPTKEY=\"x\"\n"
            "@PJL SET HOLDENCRYPTKEY=\"********");
}

}  // namespace
