#pragma once
// The engine context as page output sees it, one interface per role: its
// properties, the machine around the job, the job's records, the engine's
// job and page code, the printer's device records and the colour steps. The
// engine implements them all; a function takes the role it uses, so a test
// double serves only the roles its tests exercise.

#include "render/output/rzl/DeviceRecords.h"
#include "render/output/rzl/EngineColorSteps.h"
#include "render/output/rzl/EngineHost.h"
#include "render/output/rzl/EngineJobControl.h"
#include "render/output/rzl/EnginePageControl.h"
#include "render/output/rzl/EngineProperties.h"
#include "render/output/rzl/JobRecords.h"

namespace Otrender {

class OutputEngine : public EngineProperties,
                     public EngineHost,
                     public JobRecords,
                     public EngineJobControl,
                     public EnginePageControl,
                     public DeviceRecords,
                     public EngineColorSteps {};

}  // namespace Otrender
