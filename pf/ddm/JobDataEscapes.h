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

}  // namespace Otpf
