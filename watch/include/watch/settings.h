// The front ends' request settings (the window's fields, the command line's
// options) as the target of a watch.
#pragma once

#include "run/settings.h"
#include "watch/target.h"

namespace watch {

// Settings that run control has accepted (see run::validate_v2c / validate_v3):
// version "v1", "v2c" or anything else for v3; the community as sent
// (context@community) for v1 and v2c, the context as the contextName for v3.
Target target_from_settings(const run::RequestSettings& settings);

}  // namespace watch
