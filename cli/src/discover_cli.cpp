#include "cli/discover_cli.h"

#include <signal.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "cli/devices_cli.h"
#include "cli/interrupts.h"
#include "discover/report.h"
#include "discover/scan.h"
#include "discover/targets.h"
#include "mib/load.h"
#include "ops/v3/usm_setup.h"

namespace cli {
namespace {

constexpr int kRefused = 2;
constexpr int kUsage = 64;

struct Options {
  std::string targets;
  std::vector<std::string> sets;
  bool v1 = false;
  bool insist = false;
  bool csv = false;
  bool json = false;
  discover::ScanOptions scan;
};

int usage(std::FILE* err, const std::string& why) {
  std::fprintf(err,
               "snmp-browser-cli: %s\n\n"
               "Usage: snmp-browser-cli --discover TARGETS [--credentials NAME]... [--snmp-version v1]\n"
               "                        [--rate N] [--timeout SECONDS] [--retries N] [--port N]\n"
               "                        [--insist] [--no-names] [--no-v3] [--csv | --json]\n",
               why.c_str());
  return kUsage;
}

std::optional<long> whole(const std::string& text, long low, long high) {
  long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return std::nullopt;
  return v;
}

// Seconds with up to three decimals, 0.01 to 200.
std::optional<std::chrono::milliseconds> seconds(const std::string& text) {
  const std::size_t dot = text.find('.');
  const auto units = whole(text.substr(0, dot), 0, 200);
  long ms = 0;
  if (dot != std::string::npos) {
    std::string fraction = text.substr(dot + 1);
    if (fraction.empty() || fraction.size() > 3) return std::nullopt;
    fraction.resize(3, '0');
    const auto f = whole(fraction, 0, 999);
    if (!f) return std::nullopt;
    ms = *f;
  }
  if (!units) return std::nullopt;
  const long total = *units * 1000 + ms;
  if (total < 10 || total > 200'000) return std::nullopt;
  return std::chrono::milliseconds(total);
}

// "" when parsed, else the usage error.
std::string parse(const std::vector<std::string>& args, Options& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (const auto eq = name.find('='); eq != std::string::npos && name.starts_with("--")) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const auto flag = [&](bool& b) {
      b = true;
      return value ? name + " takes no value" : std::string();
    };
    if (name == "--insist") {
      if (auto e = flag(o.insist); !e.empty()) return e;
      continue;
    }
    if (name == "--csv" || name == "--json") {
      if (auto e = flag(name == "--csv" ? o.csv : o.json); !e.empty()) return e;
      continue;
    }
    if (name == "--no-names" || name == "--no-v3") {
      bool off = false;
      if (auto e = flag(off); !e.empty()) return e;
      (name == "--no-names" ? o.scan.reverse_names : o.scan.engine_discovery) = false;
      continue;
    }
    static const char* const kValued[] = {"--discover", "--credentials", "--snmp-version", "--rate",
                                          "--timeout",  "--retries",     "--port"};
    if (std::find_if(std::begin(kValued), std::end(kValued), [&](const char* v) { return name == v; }) ==
        std::end(kValued))
      return "--discover does not go with " + name;
    if (!value) {
      if (i + 1 >= args.size()) return name + " needs a value";
      value = args[++i];
    }
    if (name == "--discover") {
      o.targets += (o.targets.empty() ? "" : " ") + *value;
    } else if (name == "--credentials") {
      if (value->empty()) return "--credentials needs a name";
      o.sets.push_back(*value);
    } else if (name == "--snmp-version") {
      if (*value != "v1" && *value != "v2c") return "--snmp-version: with --discover, v1 (also try SNMPv1) or v2c";
      o.v1 = *value == "v1";
    } else if (name == "--rate") {
      const auto r = whole(*value, 1, discover::kMostRate);
      if (!r) return "--rate: 1 to " + std::to_string(discover::kMostRate) + " requests a second";
      o.scan.rate = static_cast<int>(*r);
    } else if (name == "--timeout") {
      const auto t = seconds(*value);
      if (!t) return "--timeout: seconds, 0.01 to 200";
      o.scan.timeout = *t;
    } else if (name == "--retries") {
      const auto r = whole(*value, 0, 10);
      if (!r) return "--retries: 0 to 10";
      o.scan.retries = static_cast<int>(*r);
    } else if (name == "--port") {
      const auto p = whole(*value, 1, 65535);
      if (!p) return "--port: 1 to 65535";
      o.scan.port = static_cast<std::uint16_t>(*p);
    }
  }
  if (o.targets.empty()) return "--discover needs TARGETS";
  if (o.csv && o.json) return "--csv and --json do not go together";
  return {};
}

// The probes of the credential sets (and of SNMP_COMMUNITY); "" or why not.
std::string probes_of(Options& o, const EnvLookup& env, std::FILE* in, std::FILE* err) {
  auto community = [&](const std::string& set, const std::string& text) {
    o.scan.communities.push_back({set, snmp::version2c, text});
    if (o.v1) o.scan.communities.push_back({set, snmp::version1, text});
  };
  if (std::optional<std::string> c = env("SNMP_COMMUNITY")) {
    community("SNMP_COMMUNITY", *c);
    ::explicit_bzero(c->data(), c->size());
  }
  for (const std::string& name : o.sets) {
    std::optional<SavedSet> saved = saved_set(name, in, err);
    if (!saved) return "-";
    const devices::CredentialSet& s = saved->set;
    if (!s.is_v3()) {
      const std::string text = s.context.empty() ? saved->secrets.community.text()
                                                 : s.context + "@" + saved->secrets.community.text();
      if (s.version == "v1") {
        o.scan.communities.push_back({s.name, snmp::version1, text});
      } else {
        community(s.name, text);
      }
      continue;
    }
    discover::UserProbe u;
    u.set = s.name;
    u.context = s.context;
    u.usm = ops::derive_usm_params(s.auth_protocol, s.user, saved->secrets.auth_password.text(), s.priv_protocol,
                                   saved->secrets.priv_password.text());
    o.scan.users.push_back(std::move(u));
  }
  return {};
}

class Printer final : public discover::ScanSink {
 public:
  Printer(const Options& o, std::FILE* out) : o_(o), out_(out), names_(mib::builtin()) {}
  void header() {
    if (o_.json) return;
    write(o_.csv ? discover::csv_header() : discover::text_line(discover::column_titles()));
  }
  void found(const discover::Device& d) override {
    const std::vector<std::string> row = discover::row_of(d, *names_);
    write(o_.json ? discover::json_line(d, row) : o_.csv ? discover::csv_record(row) : discover::text_line(row));
  }
  bool ok() const { return ok_; }

 private:
  void write(const std::string& text) {
    if (!ok_) return;
    ok_ = std::fwrite(text.data(), 1, text.size(), out_) == text.size() && std::fflush(out_) == 0;
    // Output that cannot be written stops the scan.
    if (!ok_ && o_.scan.cancel) o_.scan.cancel->trigger();
  }
  const Options& o_;
  std::FILE* out_;
  std::shared_ptr<const mib::Store> names_;
  bool ok_ = true;
};

}  // namespace

bool is_discover_command(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a == "--discover" || a.starts_with("--discover="); });
}

int run_discover(const std::vector<std::string>& args, const EnvLookup& env, std::FILE* in, std::FILE* out,
                 std::FILE* err) {
  Options o;
  if (const std::string why = parse(args, o); !why.empty()) return usage(err, why);
  std::string error;
  const std::optional<discover::Targets> targets = discover::parse_targets(o.targets, o.insist, error);
  if (!targets) {
    std::fprintf(err, "snmp-browser-cli: --discover: %s\n", error.c_str());
    return kRefused;
  }
  if (const std::string why = probes_of(o, env, in, err); !why.empty()) return kRefused;
  if (const std::string why = discover::check_options(o.scan); !why.empty()) {
    std::fprintf(err, "snmp-browser-cli: --discover: %s\n", why.c_str());
    return kRefused;
  }
  o.scan.cancel = snmp::Cancel::make();
  InterruptWatcher::block_signals();
  const std::shared_ptr<snmp::Cancel> cancel = o.scan.cancel;
  const InterruptWatcher interrupts([cancel] {
    if (cancel) cancel->trigger();
  });
  ::signal(SIGPIPE, SIG_IGN);
  Printer printer(o, out);
  printer.header();
  const discover::Summary s = discover::scan(*targets, o.scan, printer);
  if (!s.error.empty()) {
    std::fprintf(err, "snmp-browser-cli: --discover: %s\n", s.error.c_str());
    return 1;
  }
  for (const std::string& u : s.unresolved) std::fprintf(err, "snmp-browser-cli: --discover: %s\n", u.c_str());
  for (const std::string& n : s.not_tried) std::fprintf(err, "snmp-browser-cli: --discover: not tried: %s\n", n.c_str());
  std::fprintf(err, "%zu addresses scanned in %.1f s%s: %zu devices found (%zu SNMPv3, credentials unknown), "
                    "%zu requests, %zu datagrams sent\n",
               s.addresses, static_cast<double>(s.took.count()) / 1000.0, s.stopped ? " (stopped)" : "", s.found,
               s.credentials_unknown, s.requests, s.datagrams);
  if (!printer.ok()) {
    std::fprintf(err, "snmp-browser-cli: the output could not be written: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace cli
