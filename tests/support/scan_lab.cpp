/*
 * Builds a small network of snmpd agents inside a network namespace: first the namespace, then a
 * route, then the agents, each step needing the one before. The first step to fail leaves its
 * reason in problem_ and ends the setup. name() and exec() go through ns_, which stays null when
 * namespaces are unavailable, so problem() must be checked before them.
 */
#include "scan_lab.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace testsupport {

ScanLab::ScanLab(const std::string& prefix) {
  if (!(problem_ = namespaces_unavailable()).empty()) return;
  ns_ = std::make_unique<Namespace>(prefix + "-" + std::to_string(::getpid()),
                                    "127.0.0.1 localhost\n198.18.1.10 core-sw1.test core-sw1\n", "hosts: files\n",
                                    "nameserver 127.0.0.1\n");
  if (!(problem_ = ns_->problem()).empty()) return;
  // A local route makes the whole /24 belong to this host, so snmpd can bind any address in it
  // without each being added to an interface.
  if (!ns_->run({"ip", "route", "add", "local", "198.18.1.0/24", "dev", "lo"})) {
    problem_ = ns_->problem();
    return;
  }
  // The agents start from this thread, inside the namespace.
  const InNetwork in(ns_->name());
  auto agent = [&](std::vector<std::string> endpoints, const std::string& community, const std::string& source,
                   bool users, const std::string& engine, const std::string& name) {
    SnmpdOptions o;
    o.community = community;
    o.community_source = source;
    o.endpoints = std::move(endpoints);
    o.v3_users = users;
    o.writable_system = true;
    o.extra_config = {"engineID " + engine, "sysName " + name, "sysLocation Lab row 1",
                      "sysDescr Lab agent " + name};
    agents_.push_back(std::make_unique<SnmpdAgent>(o));
  };
  try {
    agent({"198.18.1.10:161", "198.18.1.11:161"}, "public", "198.18.0.0/15", true, "i44-agent-a", "agent-a");
    agent({"198.18.1.20:161"}, "public", "", true, "i44-agent-b", "agent-b");
    agent({"198.18.1.30:161"}, "private", "198.18.0.0/15", false, "i44-agent-c", "agent-c");
    std::vector<std::string> many;
    // Both ends count: 101 to 149 is 49 endpoints for a single snmpd.
    for (int i = 101; i <= 149; ++i) many.push_back("198.18.1." + std::to_string(i) + ":161");
    agent(many, "public", "198.18.0.0/15", false, "i44-agent-d", "agent-d");
  } catch (const std::exception& e) {
    problem_ = e.what();
  }
}

ScanLab::~ScanLab() {
  agents_.clear();  // before the namespace goes
}

const V3User& ScanLab::user() {
  for (const V3User& u : snmpd_users()) {
    if (u.auth == "SHA" && u.priv == "AES") return u;
  }
  throw std::runtime_error("no SHA/AES user among snmpd's");
}

std::string ScanLab::engine_hex(const std::string& text) {
  std::string hex = "80001f8804";  // net-snmp's enterprise, format 4: text
  char two[3];
  // unsigned char keeps bytes above 0x7f from sign-extending, so each byte gives exactly two
  // digits: "i44" adds 693434.
  for (const unsigned char c : text) {
    std::snprintf(two, sizeof two, "%02x", c);
    hex += two;
  }
  return hex;
}

}  // namespace testsupport
