#include "platform/process.h"

#include <sys/prctl.h>

namespace platform {

std::vector<std::string> child_environment() { return {"PATH=/usr/bin:/bin", "LC_ALL=C"}; }

bool keep_out_of_core_dumps() { return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0; }

bool dumpable() { return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 1; }

}  // namespace platform
