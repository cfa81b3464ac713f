// The graphics module of the script runtime library: fonts, pens, brushes,
// canvases, graphics, pictures, bitmaps and metafiles over the report's own
// drawing objects, their style enumerations and sets, and the colour names.
#pragma once

#include "script/rtti_module.h"

namespace report {

class TqdrGraphicsModule : public sq::TsqRTTIModule {
 public:
  explicit TqdrGraphicsModule(sq::TsqScript& script);
};

}  // namespace report
