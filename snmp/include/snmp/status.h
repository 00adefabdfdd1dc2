// Status numbers of the engine and their texts.
//
// Every engine call reports failure as one of these numbers; nothing is thrown
// across the engine's interface. The numbers and texts are those operators and
// scripts already know from the classic C++ SNMP library.
#pragma once

#include <string_view>

namespace snmp {

// Success of Snmp construction and of get / get_next / get_bulk.
inline constexpr int SNMP_CLASS_SUCCESS = 0;

// Class codes (negative).
inline constexpr int SNMP_CLASS_ERROR = -1;
inline constexpr int SNMP_CLASS_RESOURCE_UNAVAIL = -2;
inline constexpr int SNMP_CLASS_INTERNAL_ERROR = -3;
inline constexpr int SNMP_CLASS_UNSUPPORTED = -4;
inline constexpr int SNMP_CLASS_TIMEOUT = -5;
inline constexpr int SNMP_CLASS_INVALID_PDU = -11;
inline constexpr int SNMP_CLASS_INVALID_TARGET = -12;
inline constexpr int SNMP_CLASS_INVALID_OID = -17;
inline constexpr int SNMP_CLASS_INVALID_ADDRESS = -18;
inline constexpr int SNMP_CLASS_TL_UNSUPPORTED = -20;
inline constexpr int SNMP_CLASS_TL_IN_USE = -21;
inline constexpr int SNMP_CLASS_TL_FAILED = -22;
inline constexpr int SNMP_CLASS_TL_ACCESS_DENIED = -23;
// A blocking request whose wait was ended from another thread (snmp/cancel.h).
inline constexpr int SNMP_CLASS_SHUTDOWN = -24;

// Message processing (v3MP) codes.
inline constexpr int SNMPv3_MP_ERROR = -1400;
inline constexpr int SNMPv3_MP_OK = -1401;
inline constexpr int SNMPv3_MP_UNSUPPORTED_SECURITY_MODEL = -1402;
inline constexpr int SNMPv3_MP_NOT_IN_TIME_WINDOW = -1403;
inline constexpr int SNMPv3_MP_DOUBLED_MESSAGE = -1404;
inline constexpr int SNMPv3_MP_INVALID_MESSAGE = -1405;
inline constexpr int SNMPv3_MP_INVALID_ENGINEID = -1406;
inline constexpr int SNMPv3_MP_NOT_INITIALIZED = -1407;
inline constexpr int SNMPv3_MP_PARSE_ERROR = -1408;
inline constexpr int SNMPv3_MP_UNKNOWN_MSGID = -1409;
inline constexpr int SNMPv3_MP_MATCH_ERROR = -1410;
inline constexpr int SNMPv3_MP_COMMUNITY_ERROR = -1411;
inline constexpr int SNMPv3_MP_WRONG_USER_NAME = -1412;
inline constexpr int SNMPv3_MP_BUILD_ERROR = -1413;
inline constexpr int SNMPv3_MP_USM_ERROR = -1414;
inline constexpr int SNMPv3_MP_UNKNOWN_PDU_HANDLERS = -1415;
inline constexpr int SNMPv3_MP_UNAVAILABLE_CONTEXT = -1416;
inline constexpr int SNMPv3_MP_UNKNOWN_CONTEXT = -1417;
inline constexpr int SNMPv3_MP_REPORT_SENT = -1418;

// User-based security model (USM) codes (positive).
inline constexpr int SNMPv3_USM_OK = 1400;
inline constexpr int SNMPv3_USM_ERROR = 1401;
inline constexpr int SNMPv3_USM_UNSUPPORTED_SECURITY_LEVEL = 1403;
inline constexpr int SNMPv3_USM_UNKNOWN_SECURITY_NAME = 1404;
inline constexpr int SNMPv3_USM_ENCRYPTION_ERROR = 1405;
inline constexpr int SNMPv3_USM_DECRYPTION_ERROR = 1406;
inline constexpr int SNMPv3_USM_AUTHENTICATION_ERROR = 1407;
inline constexpr int SNMPv3_USM_AUTHENTICATION_FAILURE = 1408;
inline constexpr int SNMPv3_USM_PARSE_ERROR = 1409;
inline constexpr int SNMPv3_USM_UNKNOWN_ENGINEID = 1410;
inline constexpr int SNMPv3_USM_NOT_IN_TIME_WINDOW = 1411;
inline constexpr int SNMPv3_USM_UNSUPPORTED_AUTHPROTOCOL = 1412;
inline constexpr int SNMPv3_USM_UNSUPPORTED_PRIVPROTOCOL = 1413;

// Protocol error-status values an agent may answer with (RFC 3416 section 3).
inline constexpr int SNMP_ERROR_TOO_BIG = 1;
inline constexpr int SNMP_ERROR_NO_SUCH_NAME = 2;

// RFC 3416's name of an error-status: "noError" for 0, "tooBig", "noSuchName",
// ... "inconsistentName" for 18; "" for any other number.
std::string_view error_status_name(int status);

}  // namespace snmp
