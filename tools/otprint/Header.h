#pragma once
// `otprint header`: the bytes the printer would get before the first page
// (the special-pages ticket when the device takes one, then the job
// header), built over a settings session by the rendering plug-in's
// job-control bridge as at the start of a job (stored values loaded, final
// solutions applied in memory, nothing saved), with a job record made for
// the printer as the rendering plug-in makes one when no record came with
// the job.

#include <string>

#include <windows.h>
#include "pf/model/DeviceModelMgr.h"

namespace otprint {

// The document name the header's record carries.
inline constexpr char kHeaderDocumentName[] = "otprint header";

// Builds the header for the printer over the manager; false with the reason.
bool BuildJobHeader(HANDLE printer, Otpf::IDeviceModelMgr& manager, std::string& header, std::string& error);

// The header with the values of JOEP, ACEP, HOLDENCRYPTKEY and
// BOXENCRYPTKEY replaced by a fixed mask (an empty value stays empty).
std::string MaskHeaderSecrets(const std::string& header);

}  // namespace otprint
