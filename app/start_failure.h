#pragma once

// What the user reads when the program cannot start: in Italian, naming the file concerned and
// what to do about it, with the engine's own text as the detail. Owns the wording only; the
// program entry shows it.

#include <QString>
#include <exception>
#include <filesystem>
#include <string>

#include "app/datamodule.h"

namespace app {

// The message for a start that failed in `step` (the upgrade script that was running, when
// there was one) with `failure`.
QString StartFailureText(StartStep step, const std::filesystem::path& programDir, const std::string& script,
                         const std::exception& failure);

}  // namespace app
