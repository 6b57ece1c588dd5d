#pragma once
// GDI: the device mode (DEVMODE) that drivers, the spooler and applications
// exchange, with its field bits and value constants; logical fonts; printer
// device contexts.

#include <cstddef>

#include <wintypes.h>

constexpr int CCHDEVICENAME = 32;
constexpr int CCHFORMNAME = 32;
constexpr WORD DM_SPECVERSION = 0x0401;

// The public part is 220 bytes (UTF-16) or 156 bytes (ANSI); dmDriverExtra
// bytes of the driver's private data follow it.
struct DEVMODEW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  union {
    struct {
      SHORT dmOrientation;
      SHORT dmPaperSize;
      SHORT dmPaperLength;
      SHORT dmPaperWidth;
      SHORT dmScale;
      SHORT dmCopies;
      SHORT dmDefaultSource;
      SHORT dmPrintQuality;
    };
    struct {
      POINTL dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    };
  };
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
using PDEVMODEW = DEVMODEW*;
using LPDEVMODEW = DEVMODEW*;
using NPDEVMODEW = DEVMODEW*;
static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64 && offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70 && offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76 && offsetof(DEVMODEW, dmPaperSize) == 78);
static_assert(offsetof(DEVMODEW, dmCopies) == 86 && offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmColor) == 92 && offsetof(DEVMODEW, dmCollate) == 100);
static_assert(offsetof(DEVMODEW, dmFormName) == 102 && offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168 && offsetof(DEVMODEW, dmNup) == 180);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188 && offsetof(DEVMODEW, dmMediaType) == 196);
static_assert(offsetof(DEVMODEW, dmPanningHeight) == 216);

struct DEVMODEA {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  union {
    struct {
      SHORT dmOrientation;
      SHORT dmPaperSize;
      SHORT dmPaperLength;
      SHORT dmPaperWidth;
      SHORT dmScale;
      SHORT dmCopies;
      SHORT dmDefaultSource;
      SHORT dmPrintQuality;
    };
    struct {
      POINTL dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    };
  };
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  BYTE dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
using PDEVMODEA = DEVMODEA*;
using LPDEVMODEA = DEVMODEA*;
static_assert(sizeof(DEVMODEA) == 156);
static_assert(offsetof(DEVMODEA, dmFields) == 40 && offsetof(DEVMODEA, dmFormName) == 70);
static_assert(offsetof(DEVMODEA, dmLogPixels) == 102 && offsetof(DEVMODEA, dmPanningHeight) == 152);

using DEVMODE = DEVMODEW;
using PDEVMODE = PDEVMODEW;
using LPDEVMODE = LPDEVMODEW;

// dmFields bits.
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_SCALE = 0x00000010;
constexpr DWORD DM_POSITION = 0x00000020;
constexpr DWORD DM_NUP = 0x00000040;
constexpr DWORD DM_DISPLAYORIENTATION = 0x00000080;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLOR = 0x00000800;
constexpr DWORD DM_DUPLEX = 0x00001000;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr DWORD DM_TTOPTION = 0x00004000;
constexpr DWORD DM_COLLATE = 0x00008000;
constexpr DWORD DM_FORMNAME = 0x00010000;
constexpr DWORD DM_LOGPIXELS = 0x00020000;
constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;
constexpr DWORD DM_ICMMETHOD = 0x00800000;
constexpr DWORD DM_ICMINTENT = 0x01000000;
constexpr DWORD DM_MEDIATYPE = 0x02000000;
constexpr DWORD DM_DITHERTYPE = 0x04000000;
constexpr DWORD DM_PANNINGWIDTH = 0x08000000;
constexpr DWORD DM_PANNINGHEIGHT = 0x10000000;
constexpr DWORD DM_DISPLAYFIXEDOUTPUT = 0x20000000;

// DocumentProperties / driver devmode modes.
constexpr DWORD DM_UPDATE = 1;
constexpr DWORD DM_COPY = 2;
constexpr DWORD DM_PROMPT = 4;
constexpr DWORD DM_MODIFY = 8;
constexpr DWORD DM_IN_BUFFER = DM_MODIFY;
constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
constexpr DWORD DM_OUT_BUFFER = DM_COPY;
constexpr DWORD DM_OUT_DEFAULT = DM_UPDATE;

// Orientation.
constexpr SHORT DMORIENT_PORTRAIT = 1;
constexpr SHORT DMORIENT_LANDSCAPE = 2;

// Paper sizes.
constexpr SHORT DMPAPER_LETTER = 1;
constexpr SHORT DMPAPER_LETTERSMALL = 2;
constexpr SHORT DMPAPER_TABLOID = 3;
constexpr SHORT DMPAPER_LEDGER = 4;
constexpr SHORT DMPAPER_LEGAL = 5;
constexpr SHORT DMPAPER_STATEMENT = 6;
constexpr SHORT DMPAPER_EXECUTIVE = 7;
constexpr SHORT DMPAPER_A3 = 8;
constexpr SHORT DMPAPER_A4 = 9;
constexpr SHORT DMPAPER_A4SMALL = 10;
constexpr SHORT DMPAPER_A5 = 11;
constexpr SHORT DMPAPER_B4 = 12;
constexpr SHORT DMPAPER_B5 = 13;
constexpr SHORT DMPAPER_FOLIO = 14;
constexpr SHORT DMPAPER_QUARTO = 15;
constexpr SHORT DMPAPER_10X14 = 16;
constexpr SHORT DMPAPER_11X17 = 17;
constexpr SHORT DMPAPER_NOTE = 18;
constexpr SHORT DMPAPER_ENV_9 = 19;
constexpr SHORT DMPAPER_ENV_10 = 20;
constexpr SHORT DMPAPER_ENV_11 = 21;
constexpr SHORT DMPAPER_ENV_12 = 22;
constexpr SHORT DMPAPER_ENV_14 = 23;
constexpr SHORT DMPAPER_CSHEET = 24;
constexpr SHORT DMPAPER_DSHEET = 25;
constexpr SHORT DMPAPER_ESHEET = 26;
constexpr SHORT DMPAPER_ENV_DL = 27;
constexpr SHORT DMPAPER_ENV_C5 = 28;
constexpr SHORT DMPAPER_ENV_C3 = 29;
constexpr SHORT DMPAPER_ENV_C4 = 30;
constexpr SHORT DMPAPER_ENV_C6 = 31;
constexpr SHORT DMPAPER_ENV_C65 = 32;
constexpr SHORT DMPAPER_ENV_B4 = 33;
constexpr SHORT DMPAPER_ENV_B5 = 34;
constexpr SHORT DMPAPER_ENV_B6 = 35;
constexpr SHORT DMPAPER_ENV_ITALY = 36;
constexpr SHORT DMPAPER_ENV_MONARCH = 37;
constexpr SHORT DMPAPER_ENV_PERSONAL = 38;
constexpr SHORT DMPAPER_FANFOLD_US = 39;
constexpr SHORT DMPAPER_FANFOLD_STD_GERMAN = 40;
constexpr SHORT DMPAPER_FANFOLD_LGL_GERMAN = 41;
constexpr SHORT DMPAPER_ISO_B4 = 42;
constexpr SHORT DMPAPER_JAPANESE_POSTCARD = 43;
constexpr SHORT DMPAPER_9X11 = 44;
constexpr SHORT DMPAPER_10X11 = 45;
constexpr SHORT DMPAPER_15X11 = 46;
constexpr SHORT DMPAPER_ENV_INVITE = 47;
constexpr SHORT DMPAPER_RESERVED_48 = 48;
constexpr SHORT DMPAPER_RESERVED_49 = 49;
constexpr SHORT DMPAPER_LETTER_EXTRA = 50;
constexpr SHORT DMPAPER_LEGAL_EXTRA = 51;
constexpr SHORT DMPAPER_TABLOID_EXTRA = 52;
constexpr SHORT DMPAPER_A4_EXTRA = 53;
constexpr SHORT DMPAPER_LETTER_TRANSVERSE = 54;
constexpr SHORT DMPAPER_A4_TRANSVERSE = 55;
constexpr SHORT DMPAPER_LETTER_EXTRA_TRANSVERSE = 56;
constexpr SHORT DMPAPER_A_PLUS = 57;
constexpr SHORT DMPAPER_B_PLUS = 58;
constexpr SHORT DMPAPER_LETTER_PLUS = 59;
constexpr SHORT DMPAPER_A4_PLUS = 60;
constexpr SHORT DMPAPER_A5_TRANSVERSE = 61;
constexpr SHORT DMPAPER_B5_TRANSVERSE = 62;
constexpr SHORT DMPAPER_A3_EXTRA = 63;
constexpr SHORT DMPAPER_A5_EXTRA = 64;
constexpr SHORT DMPAPER_B5_EXTRA = 65;
constexpr SHORT DMPAPER_A2 = 66;
constexpr SHORT DMPAPER_A3_TRANSVERSE = 67;
constexpr SHORT DMPAPER_A3_EXTRA_TRANSVERSE = 68;
constexpr SHORT DMPAPER_DBL_JAPANESE_POSTCARD = 69;
constexpr SHORT DMPAPER_A6 = 70;
constexpr SHORT DMPAPER_JENV_KAKU2 = 71;
constexpr SHORT DMPAPER_JENV_KAKU3 = 72;
constexpr SHORT DMPAPER_JENV_CHOU3 = 73;
constexpr SHORT DMPAPER_JENV_CHOU4 = 74;
constexpr SHORT DMPAPER_LETTER_ROTATED = 75;
constexpr SHORT DMPAPER_A3_ROTATED = 76;
constexpr SHORT DMPAPER_A4_ROTATED = 77;
constexpr SHORT DMPAPER_A5_ROTATED = 78;
constexpr SHORT DMPAPER_B4_JIS_ROTATED = 79;
constexpr SHORT DMPAPER_B5_JIS_ROTATED = 80;
constexpr SHORT DMPAPER_JAPANESE_POSTCARD_ROTATED = 81;
constexpr SHORT DMPAPER_DBL_JAPANESE_POSTCARD_ROTATED = 82;
constexpr SHORT DMPAPER_A6_ROTATED = 83;
constexpr SHORT DMPAPER_JENV_KAKU2_ROTATED = 84;
constexpr SHORT DMPAPER_JENV_KAKU3_ROTATED = 85;
constexpr SHORT DMPAPER_JENV_CHOU3_ROTATED = 86;
constexpr SHORT DMPAPER_JENV_CHOU4_ROTATED = 87;
constexpr SHORT DMPAPER_B6_JIS = 88;
constexpr SHORT DMPAPER_B6_JIS_ROTATED = 89;
constexpr SHORT DMPAPER_12X11 = 90;
constexpr SHORT DMPAPER_JENV_YOU4 = 91;
constexpr SHORT DMPAPER_JENV_YOU4_ROTATED = 92;
constexpr SHORT DMPAPER_P16K = 93;
constexpr SHORT DMPAPER_P32K = 94;
constexpr SHORT DMPAPER_P32KBIG = 95;
constexpr SHORT DMPAPER_PENV_1 = 96;
constexpr SHORT DMPAPER_PENV_2 = 97;
constexpr SHORT DMPAPER_PENV_3 = 98;
constexpr SHORT DMPAPER_PENV_4 = 99;
constexpr SHORT DMPAPER_PENV_5 = 100;
constexpr SHORT DMPAPER_PENV_6 = 101;
constexpr SHORT DMPAPER_PENV_7 = 102;
constexpr SHORT DMPAPER_PENV_8 = 103;
constexpr SHORT DMPAPER_PENV_9 = 104;
constexpr SHORT DMPAPER_PENV_10 = 105;
constexpr SHORT DMPAPER_P16K_ROTATED = 106;
constexpr SHORT DMPAPER_P32K_ROTATED = 107;
constexpr SHORT DMPAPER_P32KBIG_ROTATED = 108;
constexpr SHORT DMPAPER_PENV_1_ROTATED = 109;
constexpr SHORT DMPAPER_PENV_2_ROTATED = 110;
constexpr SHORT DMPAPER_PENV_3_ROTATED = 111;
constexpr SHORT DMPAPER_PENV_4_ROTATED = 112;
constexpr SHORT DMPAPER_PENV_5_ROTATED = 113;
constexpr SHORT DMPAPER_PENV_6_ROTATED = 114;
constexpr SHORT DMPAPER_PENV_7_ROTATED = 115;
constexpr SHORT DMPAPER_PENV_8_ROTATED = 116;
constexpr SHORT DMPAPER_PENV_9_ROTATED = 117;
constexpr SHORT DMPAPER_PENV_10_ROTATED = 118;
constexpr SHORT DMPAPER_FIRST = DMPAPER_LETTER;
constexpr SHORT DMPAPER_LAST = DMPAPER_PENV_10_ROTATED;
constexpr SHORT DMPAPER_USER = 256;

// Paper sources.
constexpr SHORT DMBIN_UPPER = 1;
constexpr SHORT DMBIN_ONLYONE = 1;
constexpr SHORT DMBIN_LOWER = 2;
constexpr SHORT DMBIN_MIDDLE = 3;
constexpr SHORT DMBIN_MANUAL = 4;
constexpr SHORT DMBIN_ENVELOPE = 5;
constexpr SHORT DMBIN_ENVMANUAL = 6;
constexpr SHORT DMBIN_AUTO = 7;
constexpr SHORT DMBIN_TRACTOR = 8;
constexpr SHORT DMBIN_SMALLFMT = 9;
constexpr SHORT DMBIN_LARGEFMT = 10;
constexpr SHORT DMBIN_LARGECAPACITY = 11;
constexpr SHORT DMBIN_CASSETTE = 14;
constexpr SHORT DMBIN_FORMSOURCE = 15;
constexpr SHORT DMBIN_FIRST = DMBIN_UPPER;
constexpr SHORT DMBIN_LAST = DMBIN_FORMSOURCE;
constexpr SHORT DMBIN_USER = 256;

// Print quality (negative values; positive values are dots per inch).
constexpr SHORT DMRES_DRAFT = -1;
constexpr SHORT DMRES_LOW = -2;
constexpr SHORT DMRES_MEDIUM = -3;
constexpr SHORT DMRES_HIGH = -4;

constexpr SHORT DMCOLOR_MONOCHROME = 1;
constexpr SHORT DMCOLOR_COLOR = 2;

constexpr SHORT DMDUP_SIMPLEX = 1;
constexpr SHORT DMDUP_VERTICAL = 2;
constexpr SHORT DMDUP_HORIZONTAL = 3;

constexpr SHORT DMTT_BITMAP = 1;
constexpr SHORT DMTT_DOWNLOAD = 2;
constexpr SHORT DMTT_SUBDEV = 3;
constexpr SHORT DMTT_DOWNLOAD_OUTLINE = 4;

constexpr SHORT DMCOLLATE_FALSE = 0;
constexpr SHORT DMCOLLATE_TRUE = 1;

constexpr DWORD DMNUP_SYSTEM = 1;
constexpr DWORD DMNUP_ONEUP = 2;

constexpr DWORD DMICMMETHOD_NONE = 1;
constexpr DWORD DMICMMETHOD_SYSTEM = 2;
constexpr DWORD DMICMMETHOD_DRIVER = 3;
constexpr DWORD DMICMMETHOD_DEVICE = 4;
constexpr DWORD DMICMMETHOD_USER = 256;

constexpr DWORD DMICM_SATURATE = 1;
constexpr DWORD DMICM_CONTRAST = 2;
constexpr DWORD DMICM_COLORIMETRIC = 3;
constexpr DWORD DMICM_ABS_COLORIMETRIC = 4;
constexpr DWORD DMICM_USER = 256;

constexpr DWORD DMMEDIA_STANDARD = 1;
constexpr DWORD DMMEDIA_TRANSPARENCY = 2;
constexpr DWORD DMMEDIA_GLOSSY = 3;
constexpr DWORD DMMEDIA_USER = 256;

constexpr DWORD DMDITHER_NONE = 1;
constexpr DWORD DMDITHER_COARSE = 2;
constexpr DWORD DMDITHER_FINE = 3;
constexpr DWORD DMDITHER_LINEART = 4;
constexpr DWORD DMDITHER_ERRORDIFFUSION = 5;
constexpr DWORD DMDITHER_RESERVED6 = 6;
constexpr DWORD DMDITHER_RESERVED7 = 7;
constexpr DWORD DMDITHER_RESERVED8 = 8;
constexpr DWORD DMDITHER_RESERVED9 = 9;
constexpr DWORD DMDITHER_GRAYSCALE = 10;
constexpr DWORD DMDITHER_USER = 256;

// Logical-font records: 28 bytes of metrics and flags, then the face name
// (32 UTF-16 units in the wide form, 32 bytes of the ANSI code page in the
// narrow one).
constexpr int LF_FACESIZE = 32;

struct tagLOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
using LOGFONTW = tagLOGFONTW;
using PLOGFONTW = tagLOGFONTW*;
using LPLOGFONTW = tagLOGFONTW*;

struct tagLOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};
using LOGFONTA = tagLOGFONTA;
using PLOGFONTA = tagLOGFONTA*;
using LPLOGFONTA = tagLOGFONTA*;

static_assert(sizeof(LOGFONTW) == 92 && sizeof(LOGFONTA) == 60);
static_assert(offsetof(LOGFONTW, lfWeight) == 16 && offsetof(LOGFONTW, lfItalic) == 20);
static_assert(offsetof(LOGFONTW, lfPitchAndFamily) == 27 && offsetof(LOGFONTW, lfFaceName) == 28);
static_assert(offsetof(LOGFONTA, lfPitchAndFamily) == 27 && offsetof(LOGFONTA, lfFaceName) == 28);

constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
// Logical fonts: kept as their LOGFONTW until DeleteObject (which answers
// FALSE for a handle that is no live object). GetObjectW also answers a
// bitmap's BITMAP.
HFONT CreateFontIndirectW(const LOGFONTW* lplf);
int GetObjectW(HANDLE h, int c, LPVOID pv);
BOOL DeleteObject(HGDIOBJ ho);

// Device contexts on a printer (the printer's name as the device; the driver
// and port names are ignored) and their escapes.
HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
// An information context of a printer: what a device context of it answers
// (capabilities, fonts), made the same way; it prints nothing.
HDC CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
HDC CreateDCA(LPCSTR pszDriver, LPCSTR pszDevice, LPCSTR pszPort, const DEVMODEA* pdm);
// A printer context's devmode replaced (the driver re-enables its device for
// it); the context keeps its old one when the driver refuses. Null on failure.
HDC ResetDCW(HDC hdc, const DEVMODEW* lpdm);
int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData);

// DeviceCapabilities queries.
constexpr WORD DC_FIELDS = 1;
constexpr WORD DC_PAPERS = 2;
constexpr WORD DC_PAPERSIZE = 3;
constexpr WORD DC_MINEXTENT = 4;
constexpr WORD DC_MAXEXTENT = 5;
constexpr WORD DC_BINS = 6;
constexpr WORD DC_DUPLEX = 7;
constexpr WORD DC_SIZE = 8;
constexpr WORD DC_EXTRA = 9;
constexpr WORD DC_VERSION = 10;
constexpr WORD DC_DRIVER = 11;
constexpr WORD DC_BINNAMES = 12;
constexpr WORD DC_ENUMRESOLUTIONS = 13;
constexpr WORD DC_FILEDEPENDENCIES = 14;
constexpr WORD DC_TRUETYPE = 15;
constexpr WORD DC_PAPERNAMES = 16;
constexpr WORD DC_ORIENTATION = 17;
constexpr WORD DC_COPIES = 18;
constexpr WORD DC_BINADJUST = 19;
constexpr WORD DC_EMF_COMPLIANT = 20;
constexpr WORD DC_DATATYPE_PRODUCED = 21;
constexpr WORD DC_COLLATE = 22;
constexpr WORD DC_MANUFACTURER = 23;
constexpr WORD DC_MODEL = 24;
constexpr WORD DC_PERSONALITY = 25;
constexpr WORD DC_PRINTRATE = 26;
constexpr WORD DC_PRINTRATEUNIT = 27;
constexpr WORD DC_PRINTERMEM = 28;
constexpr WORD DC_MEDIAREADY = 29;
constexpr WORD DC_STAPLE = 30;
constexpr WORD DC_PRINTRATEPPM = 31;
constexpr WORD DC_COLORDEVICE = 32;
constexpr WORD DC_NUP = 33;
// What DC_TRUETYPE answers: TrueType text as bitmaps, downloaded, or in device fonts.
constexpr DWORD DCTT_BITMAP = 0x0001;
constexpr DWORD DCTT_DOWNLOAD = 0x0002;
constexpr DWORD DCTT_SUBDEV = 0x0004;
constexpr WORD DC_MEDIATYPENAMES = 34;
constexpr WORD DC_MEDIATYPES = 35;

// What the printer's driver can do, for the printer named by pDevice (the
// port is not used); pOutput null asks for the count. -1 when the printer
// cannot be opened or the capability is not answered.
int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput, const DEVMODEW* pDevMode);

// Raster operations: the binary mixes (R2_*), and the ternary operation of
// a plain copy.
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;
constexpr DWORD SRCCOPY = 0x00CC0020;

// Hatch styles.
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// Device-independent bitmaps.
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr DWORD BI_JPEG = 4;
constexpr DWORD BI_PNG = 5;
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

// Blending and gradients (also handed to drivers through <winddi.h>).
using COLOR16 = USHORT;
struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};
static_assert(sizeof(BLENDFUNCTION) == 4);
constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;
struct TRIVERTEX {
  LONG x;
  LONG y;
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
};
using PTRIVERTEX = TRIVERTEX*;
static_assert(sizeof(TRIVERTEX) == 16);
constexpr ULONG GRADIENT_FILL_RECT_H = 0x00000000;
constexpr ULONG GRADIENT_FILL_RECT_V = 0x00000001;
constexpr ULONG GRADIENT_FILL_TRIANGLE = 0x00000002;
struct GRADIENT_RECT {
  ULONG UpperLeft;
  ULONG LowerRight;
};
struct GRADIENT_TRIANGLE {
  ULONG Vertex1;
  ULONG Vertex2;
  ULONG Vertex3;
};

// Printing on a device context ----------------------------------------------
struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};
static_assert(sizeof(DOCINFOW) == 40 && offsetof(DOCINFOW, lpszDocName) == 8 && offsetof(DOCINFOW, fwType) == 32);
constexpr int SP_ERROR = -1;
// StartDocW answers the spooler's job id (SP_ERROR on failure); the others
// a positive number, or SP_ERROR (StartPage, EndPage, EndDoc, AbortDoc) with
// the last error set.
int StartDocW(HDC hdc, const DOCINFOW* lpdi);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);

// GDI objects ------------------------------------------------------------------
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF rgb) { return static_cast<BYTE>(rgb); }
constexpr BYTE GetGValue(COLORREF rgb) { return static_cast<BYTE>(rgb >> 8); }
constexpr BYTE GetBValue(COLORREF rgb) { return static_cast<BYTE>(rgb >> 16); }

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr UINT BS_DIBPATTERNPT = 6;

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;

constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
static_assert(sizeof(BITMAPINFO) == 44);

HGDIOBJ GetStockObject(int i);
HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int iHatch, COLORREF color);
// A brush of a packed DIB (the header, its colour table and the bits).
HBRUSH CreateDIBPatternBrushPt(const VOID* lpPackedDIB, UINT iUsage);
// A brush of a DIB section's bitmap, copied when made.
HBRUSH CreatePatternBrush(HBITMAP hbm);
// A bitmap of the DIB's format whose bits the caller writes; 1, 4, 8, 16,
// 24 and 32 bits per pixel, BI_RGB (or BI_BITFIELDS for 16 and 32 bits).
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits, HANDLE hSection,
                         DWORD offset);
// Display and memory contexts draw into pixels (pal/gdi32/raster.h): a
// bitmap compatible with a display context has 32 bits, one compatible with
// a memory context the format of the bitmap selected into it (1 bit until
// one is). CreateBitmap makes empty 1- and 32-bit bitmaps only.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
// The mode StretchBlt shrinks with; the mode before, 0 (and
// ERROR_INVALID_PARAMETER) for an unknown mode or context.
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const VOID* lpBits);
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// Nearest-neighbour stretching between display and memory contexts, except
// that HALFTONE shrinks colour to colour by averaging each target pixel's
// block of source pixels; a mirrored blit is refused.
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
static_assert(sizeof(BITMAP) == 32 && offsetof(BITMAP, bmBits) == 24);
// Puts the object into the context and answers the one it replaces (for a
// region: the region kind); null when either handle is not valid.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// FALSE for a stock object, an object selected into a context, or an
// unknown handle.
BOOL DeleteObject(HGDIOBJ ho);

constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
// The context's clip becomes a copy of the region; null removes it.
int SelectClipRgn(HDC hdc, HRGN hrgn);

// Drawing, in device units ------------------------------------------------------
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;
int SetPolyFillMode(HDC hdc, int mode);
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
// A path bracket: the figures drawn between BeginPath and EndPath are kept
// instead of drawn, then stroked with the pen, filled with the brush, or
// both; each of these ends the path.
BOOL BeginPath(HDC hdc);
BOOL EndPath(HDC hdc);
BOOL CloseFigure(HDC hdc);
BOOL StrokePath(HDC hdc);
BOOL FillPath(HDC hdc);
BOOL StrokeAndFillPath(HDC hdc);

// A Bezier run from the current position: three points per curve.
BOOL PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt);
// The points of the path that EndPath closed, in logical units: with cpt 0
// the number of points; else the points and their PT_ types when cpt holds
// them all (-1 when it does not, or when no closed path is there). Text
// (TextOutW, ExtTextOutW), ellipses and rectangles drawn inside the bracket
// add their outlines.
constexpr BYTE PT_CLOSEFIGURE = 0x01;
constexpr BYTE PT_LINETO = 0x02;
constexpr BYTE PT_BEZIERTO = 0x04;
constexpr BYTE PT_MOVETO = 0x06;
int GetPath(HDC hdc, LPPOINT apt, LPBYTE aj, int cpt);

// World transforms. The mapping mode is MM_TEXT; the world transform maps
// points through LPtoDP (drawing calls take their points in device units).
struct XFORM {
  FLOAT eM11;
  FLOAT eM12;
  FLOAT eM21;
  FLOAT eM22;
  FLOAT eDx;
  FLOAT eDy;
};
using LPXFORM = XFORM*;
static_assert(sizeof(XFORM) == 24);
constexpr int GM_COMPATIBLE = 1;
constexpr int GM_ADVANCED = 2;
// The mode before; 0 for an unknown context or mode.
int SetGraphicsMode(HDC hdc, int iMode);
int GetGraphicsMode(HDC hdc);
// Refused (FALSE) outside GM_ADVANCED, as Windows refuses it.
BOOL SetWorldTransform(HDC hdc, const XFORM* lpxf);
BOOL GetWorldTransform(HDC hdc, LPXFORM lpxf);
// lpxfOut = lpxf1 followed by lpxf2 (a point is mapped by lpxf1 first);
// lpxfOut may be one of the inputs.
BOOL CombineTransform(LPXFORM lpxfOut, const XFORM* lpxf1, const XFORM* lpxf2);
// Logical to device points, rounded to the nearest.
BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c);
// The mapping mode, the viewport and window origins are kept and given
// back; only MM_TEXT is taken, and drawing calls take device units, so the
// origins the product sets (0, 0) change nothing drawn.
constexpr int MM_TEXT = 1;
int SetMapMode(HDC hdc, int iMode);
int GetMapMode(HDC hdc);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt);
BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppt);
// The binary raster operation of pens (R2_*); the one before, 0 for an
// unknown context or operation.
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
// Saves the context's selected objects, clip, colours, modes, transform and
// origins on its stack: the new depth, 0 on failure. RestoreDC with a
// positive depth returns to that saved state, with a negative one to the
// state that many saves back; the states above it are dropped.
int SaveDC(HDC hdc);
BOOL RestoreDC(HDC hdc, int nSavedDC);

// Palettes: accepted and kept, but the stand-in's contexts draw in direct
// colour, so selecting and realising one changes nothing.
struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
static_assert(sizeof(LOGPALETTE) == 8);
HPALETTE CreatePalette(const LOGPALETTE* plpal);
HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL bForceBkgd);
UINT RealizePalette(HDC hdc);

// The rows of a bitmap as a DIB: 24 or 32 bits per pixel, BI_RGB, rows
// bottom-up (top-down for a negative height). With no buffer the header's
// biSizeImage is filled. Answers the rows copied, 0 on failure.
int GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi, UINT usage);
// Sets rows of a bitmap from a DIB of the bitmap's width (any bit count the
// blits draw, its colour table with DIB_RGB_COLORS): DIB scan lines start
// to start + cLines - 1, counted as the DIB counts them (from the bottom
// for a bottom-up DIB of the bitmap's height). Answers the lines set, 0
// on failure.
int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits, const BITMAPINFO* lpbmi,
              UINT ColorUse);

// Raster operations of the blits.
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
constexpr int GDI_ERROR = -1;

// The blits answer the scan lines drawn (StretchDIBits: the source's
// height), 0 on failure.
int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const VOID* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop);
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                      UINT cLines, const VOID* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse);
// The source is a memory context with a DIB section selected.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
BOOL GdiAlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                   int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn);
BOOL GdiTransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                       int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent);
BOOL GdiGradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nCount, ULONG ulMode);

// Fonts and text -------------------------------------------------------------
// A logical font's pitch (low bits) and family (high nibble).
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;
// Character sets.
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE OEM_CHARSET = 255;

struct tagTEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
using TEXTMETRICW = tagTEXTMETRICW;
using LPTEXTMETRICW = tagTEXTMETRICW*;
static_assert(sizeof(TEXTMETRICW) == 60);

struct tagENUMLOGFONTEXW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[64];
  WCHAR elfStyle[32];
  WCHAR elfScript[32];
};
using ENUMLOGFONTEXW = tagENUMLOGFONTEXW;

constexpr DWORD RASTER_FONTTYPE = 0x0001;
constexpr DWORD DEVICE_FONTTYPE = 0x0002;
constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;
// TEXTMETRIC's tmPitchAndFamily bits beside the family.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;
constexpr BYTE TMPF_DEVICE = 0x08;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;

// The font selected into the context, realised as GDI does: on a printer
// context a device font of the driver (DrvQueryFont) whose face the logical
// font names, else a TrueType face of the machine root's Fonts folder (read
// with FreeType; the host's fonts are linked in when the folder has none).
// Text lands with its cell's top left at (x, y).
BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
// The background behind text; the mode before, 0 for an unknown context.
int SetBkMode(HDC hdc, int mode);
// Text at (x, y), as ExtTextOutW without options.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
// Where (x, y) lies on the text: TA_LEFT, TA_TOP by default. A font with
// an escapement lays its characters out along that angle (counter-clockwise,
// tenths of a degree) from the aligned point.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
// The alignment before; GDI_ERROR for an unknown context or TA_UPDATECP,
// which the stand-in does not keep.
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
// Calls the procedure with each font family (an ENUMLOGFONTEXW, its metrics
// and its kind: DEVICE_FONTTYPE or TRUETYPE_FONTTYPE) whose face matches the
// logical font's (all for an empty face); the last answer of the procedure.
using FONTENUMPROCW = int (*)(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM);
int EnumFontFamiliesExW(HDC hdc, LPLOGFONTW lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam, DWORD dwFlags);

// What EnumFontFamiliesW hands its procedure: the family's logical font with
// its full name and style, and its metrics with the NTM_ flags.
struct tagENUMLOGFONTW {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[64];
  WCHAR elfStyle[32];
};
using ENUMLOGFONTW = tagENUMLOGFONTW;
static_assert(sizeof(ENUMLOGFONTW) == 284);
struct tagNEWTEXTMETRICW : tagTEXTMETRICW {
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};
using NEWTEXTMETRICW = tagNEWTEXTMETRICW;
static_assert(sizeof(NEWTEXTMETRICW) == 76);
constexpr DWORD NTM_PS_OPENTYPE = 0x00020000;
// With no face (null or empty): one call per font family, its first face;
// with a face: one call per face of that family. The printer's device fonts
// come first on a printer context.
int EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam);
