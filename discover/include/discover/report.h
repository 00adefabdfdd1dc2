// A discovered device as the front ends show it: the columns of its row, the
// text, CSV and JSON forms.
#pragma once

#include <string>
#include <vector>

#include "discover/scan.h"
#include "mib/store.h"

namespace discover {

enum Column : int {
  kAddress,
  kName,
  kVersions,
  kSysName,
  kSysDescr,
  kObjectId,
  kVendor,
  kUptime,
  kEngineId,
  kReplyMs,
  kLocation,
  kColumns
};

// The columns' titles: "Address", "Name", "Versions", ...
const std::vector<std::string>& column_titles();

// The row of a device: sysDescr's first line, sysObjectID by name and the
// vendor by its enterprise number where `names` knows them (else dotted),
// the uptime as "3d 04:05:06", the engine ID in words (v3check's).
// Control characters the agent sent show as "?".
std::vector<std::string> row_of(const Device& device, const mib::Store& names);

// "5d 01:02:03" for hundredths of a second.
std::string uptime_text(std::uint32_t hundredths);

// The row as one line of text, columns separated by two spaces (empty ones as "-").
std::string text_line(const std::vector<std::string>& row);
// RFC 4180 CSV records with CR LF: the header, a row.
std::string csv_header();
std::string csv_record(const std::vector<std::string>& row);
// One JSON object on a line: the row's columns by lower-case keys, plus
// "versions" as a list of {"set", "version"}, "credentials_unknown" and the
// engine ID's octets in hex ("engine_id_hex").
std::string json_line(const Device& device, const std::vector<std::string>& row);

}  // namespace discover
