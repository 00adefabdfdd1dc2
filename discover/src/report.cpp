#include "discover/report.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "present/utf.h"
#include "snmp/octetstr.h"
#include "snmp/oid.h"
#include "v3check/engine_id.h"

namespace discover {
namespace {

std::string clean(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  return out;
}

std::string first_line(const std::string& text) {
  const std::size_t end = text.find_first_of("\r\n");
  return clean(text.substr(0, end));
}

const std::vector<std::string>& json_keys() {
  static const std::vector<std::string> keys{"address", "name",      "versions_text", "sys_name",
                                             "sys_descr", "sys_object_id", "vendor", "uptime",
                                             "engine_id", "reply_ms",  "sys_location"};
  return keys;
}

}  // namespace

const std::vector<std::string>& column_titles() {
  static const std::vector<std::string> titles{"Address", "Name",   "Versions",  "sysName",  "sysDescr", "sysObjectID",
                                               "Vendor",  "Uptime", "Engine ID", "Reply ms", "sysLocation"};
  return titles;
}

std::string uptime_text(std::uint32_t hundredths) {
  const std::uint32_t s = hundredths / 100;
  char text[48];
  std::snprintf(text, sizeof text, "%ud %02u:%02u:%02u", s / 86400, s / 3600 % 24, s / 60 % 60, s % 60);
  return text;
}

std::vector<std::string> row_of(const Device& d, const mib::Store& names) {
  std::vector<std::string> row(kColumns);
  row[kAddress] = d.address.text();
  row[kName] = clean(d.name);
  row[kVersions] = d.versions();
  row[kSysName] = clean(d.sys_name);
  row[kSysDescr] = first_line(d.sys_descr);
  if (!d.sys_object_id.empty()) {
    const snmp::Oid oid(d.sys_object_id);
    row[kObjectId] = oid.valid() ? names.format(oid.arcs()) : d.sys_object_id;
    const std::vector<std::uint32_t> enterprises{1, 3, 6, 1, 4, 1};
    if (oid.len() > enterprises.size() && std::equal(enterprises.begin(), enterprises.end(), oid.arcs().begin())) {
      std::vector<std::uint32_t> vendor(oid.arcs().begin(), oid.arcs().begin() + 7);
      const mib::Node* node = names.find(vendor);
      row[kVendor] = node != nullptr ? node->name : "enterprise " + std::to_string(vendor.back());
    }
  }
  if (d.uptime) row[kUptime] = uptime_text(*d.uptime);
  if (!d.engine_id.empty()) {
    const auto enterprise = [&names](std::uint32_t n) {
      const mib::Node* node = names.find(std::vector<std::uint32_t>{1, 3, 6, 1, 4, 1, n});
      return node != nullptr ? node->module + "::" + node->name : std::string();
    };
    row[kEngineId] = clean(present::utf8_lone_surrogates_replaced(v3check::describe_engine_id(snmp::OctetStr(d.engine_id), enterprise)));
  }
  if (d.engine_answered || !d.answered.empty()) row[kReplyMs] = std::to_string(d.reply_time.count());
  row[kLocation] = first_line(d.sys_location);
  return row;
}

std::string text_line(const std::vector<std::string>& row) {
  std::string out;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i != 0) out += "  ";
    out += row[i].empty() ? "-" : row[i];
  }
  return out + "\n";
}

namespace {
void csv_field(std::string& out, const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string csv_of(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) out += ',';
    csv_field(out, fields[i]);
  }
  return out + "\r\n";
}
}  // namespace

std::string csv_header() { return csv_of(column_titles()); }
std::string csv_record(const std::vector<std::string>& row) { return csv_of(row); }

std::string json_line(const Device& d, const std::vector<std::string>& row) {
  nlohmann::ordered_json j;
  for (std::size_t i = 0; i < row.size() && i < json_keys().size(); ++i) j[json_keys()[i]] = row[i];
  j["versions"] = nlohmann::json::array();
  for (const Answered& a : d.answered) j["versions"].push_back({{"set", a.set}, {"version", a.version}});
  j["snmpv3_engine"] = d.engine_answered;
  j["credentials_unknown"] = d.credentials_unknown();
  if (d.uptime) j["uptime_hundredths"] = *d.uptime;
  std::string hex;
  char two[3];
  for (const std::uint8_t b : d.engine_id) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  j["engine_id_hex"] = hex;
  if (!d.engine_answered && d.answered.empty()) j.erase("reply_ms");
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace discover
