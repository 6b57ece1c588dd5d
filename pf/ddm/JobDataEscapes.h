#pragma once
// The private escapes by which the user-interface plug-in's document events
// talk to the rendering plug-in of the job's device context, and the
// commands of the query escape. Both plug-ins use these numbers: the one
// sends, the other answers.

#include <windows.h>

namespace Otpf {

inline constexpr ULONG QMFESC_JOBDATA = 0x464D516A;
inline constexpr ULONG QMFESC_DOCSTART = 0x464D516C;
inline constexpr ULONG QMFESC_QUERY = 0x464D516D;
inline constexpr ULONG QMFESC_JOBINFOFILE = 0x464D516E;
inline constexpr ULONG QMFESC_HEADERFOOTER = 0x464D516F;

// QMFESC_QUERY's first input word.
inline constexpr DWORD kQueryDocStart = 2;            // 8-byte answer: 2 while only announced
inline constexpr DWORD kQueryDevmodeUnidrv = 3;       // the devmode with the plug-in's block
inline constexpr DWORD kQueryDevmodePostScript = 4;   // the same, the PostScript core's layout
inline constexpr DWORD kQuerySettings = 5;            // the job's feature and option pairs
inline constexpr DWORD kQueryStarted = 6;             // 8-byte answer: 1 while a document runs

// The page and header-footer escapes: the page's stamp information, the
// stamp and header layers, the paper offset of what is drawn next, the
// header/footer record, and the escape status, marking and job-owner data
// handed back to a reset renderer.
inline constexpr ULONG RZLESC_GETPAGEINFO = 0x5001;
inline constexpr ULONG RZLESC_GETSETSTAMPMODE = 0x5003;
inline constexpr ULONG RZLESC_SETPAPEROFFSET = 0x5004;
inline constexpr ULONG RZLESC_GETHEADERFOOTER = 0x5006;
inline constexpr ULONG RZLESC_SETHEADERFOOTER = 0x5007;
inline constexpr ULONG RZLESC_GETSETHEADERMODE = 0x5008;
inline constexpr ULONG RZLESC_GETHEADERFOOTERPAGENUM = 0x500D;
inline constexpr ULONG RZLESC_GETPESC_STATUS = 0x5028;
inline constexpr ULONG RZLESC_SETPESC_STATUS = 0x5029;
inline constexpr ULONG RZLESC_DISABLEFORMFILE = 0x502B;
inline constexpr ULONG RZLESC_GET_SWBDATA = 0x502E;
inline constexpr ULONG RZLESC_SET_JOBOWNERINFO = 0x5033;
inline constexpr ULONG RZLESC_GET_JOBOWNERINFO = 0x5034;
inline constexpr ULONG RZLESC_GET_JOBID = 0x5043;
inline constexpr ULONG RZLESC_GETSETCALLSTARTPAGE = 0x5044;

}  // namespace Otpf
