#pragma once

// The label print's engine over the program's PDF engine: one API object per run, freed (with
// every document it opened) when the run's engine goes.

#include <memory>

#include "app/label_engine.h"

namespace app {

std::unique_ptr<LabelEngine> MakeFennicLabelEngine();

}  // namespace app
