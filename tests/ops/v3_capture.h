// Runs an SNMPv3 worker on the calling thread with callbacks that keep every
// handed block exactly as written (the Captured record of v2c_capture.h).
#pragma once

#include <string>

#include "ops/worker.h"
#include "v2c_capture.h"

namespace opstest {

// The security inputs of a run, in the window's spellings.
struct V3Security {
  std::string auth_protocol;  // "MD5", "SHA1", ...
  std::string user;
  std::string auth_password;
  std::string priv_protocol;  // "None", "DES", "3DES", "AES128", ...
  std::string priv_password;
};

// The n-th append_output call (1-based) answers "stop requested"; 0: never.
Captured run_v3(ops::V3Worker worker, const std::string& port, const std::string& oid, const V3Security& security,
                int stop_on_call = 0, const std::string& timeout = "1",
                const std::u16string& masked = u"*******");

}  // namespace opstest
