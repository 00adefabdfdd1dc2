// A big walk for window tests and tools: n objects of an interface table
// (ifDescr "GigabitEthernet0/K" and three Counter32 columns), served on
// 127.0.0.1 from a snapshot by the responder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "replay/responder.h"
#include "snapshot/snapshot.h"

namespace testsupport {

inline std::unique_ptr<replay::Responder> serve_interface_walk(std::uint32_t n, std::string& error) {
  snapshot::Snapshot walk;
  walk.bindings.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    snapshot::Binding b;
    b.oid = {1, 3, 6, 1, 2, 1, 2, 2, 1, 2 + i % 4, 1 + i / 4};
    if (i % 4 == 0) {
      b.type = snapshot::Type::kOctetString;
      b.bytes = "GigabitEthernet0/" + std::to_string(i / 4);
    } else {
      b.type = snapshot::Type::kCounter32;
      b.number = i * 7919u;
    }
    walk.bindings.push_back(std::move(b));
  }
  snapshot::sort_bindings(walk.bindings);
  return replay::Responder::start(std::move(walk), error);
}

}  // namespace testsupport
