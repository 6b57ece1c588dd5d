#pragma once
// What a drawing call of page output (a brush, a rectangle, an image) asks
// of the engine context: the job's records it writes through, the page
// code that starts the page and draws the stamp layer, and the colour
// steps. The engine context is all three, and passes where they are asked
// for; a test or benchmark hands in a double of each.

#include "render/output/rzl/EngineColorSteps.h"
#include "render/output/rzl/EnginePageControl.h"
#include "render/output/rzl/JobRecords.h"
#include "render/output/rzl/OutputEngine.h"

namespace Otrender {

struct DrawingRoles {
  DrawingRoles(JobRecords& records, EnginePageControl& pages, EngineColorSteps& colors)
      : records(records), pages(pages), colors(colors) {}
  DrawingRoles(OutputEngine& engine) : records(engine), pages(engine), colors(engine) {}  // not explicit
  JobRecords& records;
  EnginePageControl& pages;
  EngineColorSteps& colors;
};

}  // namespace Otrender
