// Serves a snapshot as if it were the device: an SNMPv2c agent on 127.0.0.1
// and a port the system picks, so that the ordinary workers, their requests
// and their lines are the same for a file as for a device.
//
// It answers Get, GetNext and GetBulk from the snapshot (a Set is refused with
// notWritable) and only to requests with its own community, which is drawn at
// random for each responder: nobody else on the host reads the file through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "snapshot/snapshot.h"

namespace replay {

class Responder {
 public:
  // Starts serving; nothing (and the reason in `error`) when no socket could
  // be opened.
  static std::unique_ptr<Responder> start(snapshot::Snapshot snapshot, std::string& error);
  ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  std::uint16_t port() const;
  // "snapshot-" and random hex digits: the masked community line shows "s*******".
  const std::string& community() const;
  // How many requests it has answered.
  std::uint64_t answered() const;

  struct Impl;

 private:
  explicit Responder(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace replay
