// The engine's whole public interface.
#pragma once

#include "snmp/address.h"
#include "snmp/octetstr.h"
#include "snmp/oid.h"
#include "snmp/pdu.h"
#include "snmp/snmp.h"
#include "snmp/status.h"
#include "snmp/target.h"
#include "snmp/v3.h"
#include "snmp/vb.h"
