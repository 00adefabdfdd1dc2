/*
 * Builds the text of each built-in MIB module, as a map from module name to SMI source. Five base
 * modules have fixed texts; the others are written out from the conventions and nodes of the
 * compiled table. builtin_module_texts gathers one body per module, conventions before objects,
 * then puts a header with imports in front and END behind. The helpers above it turn away names
 * the grammar would not take and reduce a stored syntax to one that can stand by itself. What a
 * filter turns away is dropped without a report.
 */
#include "base_modules.h"

#include <set>

#include "builtin.h"

namespace mib::detail {

namespace {

// The macros have empty bodies: they are here so that their names can be imported. The OIDs build
// on each other from iso down, so enterprises comes out as 1.3.6.1.4.1 through private, internet,
// dod and org.
constexpr const char* snmpv2_smi = R"(SNMPv2-SMI DEFINITIONS ::= BEGIN

org            OBJECT IDENTIFIER ::= { iso 3 }
dod            OBJECT IDENTIFIER ::= { org 6 }
internet       OBJECT IDENTIFIER ::= { dod 1 }
directory      OBJECT IDENTIFIER ::= { internet 1 }
mgmt           OBJECT IDENTIFIER ::= { internet 2 }
mib-2          OBJECT IDENTIFIER ::= { mgmt 1 }
transmission   OBJECT IDENTIFIER ::= { mib-2 10 }
experimental   OBJECT IDENTIFIER ::= { internet 3 }
private        OBJECT IDENTIFIER ::= { internet 4 }
enterprises    OBJECT IDENTIFIER ::= { private 1 }
security       OBJECT IDENTIFIER ::= { internet 5 }
snmpV2         OBJECT IDENTIFIER ::= { internet 6 }
snmpDomains    OBJECT IDENTIFIER ::= { snmpV2 1 }
snmpProxys     OBJECT IDENTIFIER ::= { snmpV2 2 }
snmpModules    OBJECT IDENTIFIER ::= { snmpV2 3 }
zeroDotZero    OBJECT IDENTIFIER ::= { 0 0 }

MODULE-IDENTITY MACRO ::= BEGIN END
OBJECT-IDENTITY MACRO ::= BEGIN END
OBJECT-TYPE MACRO ::= BEGIN END
NOTIFICATION-TYPE MACRO ::= BEGIN END

ObjectName ::= OBJECT IDENTIFIER
NotificationName ::= OBJECT IDENTIFIER
ObjectSyntax ::= CHOICE { simple SimpleSyntax, application-wide ApplicationSyntax }
SimpleSyntax ::= CHOICE { integer-value INTEGER (-2147483648..2147483647),
    string-value OCTET STRING (SIZE (0..65535)), objectID-value OBJECT IDENTIFIER }
ApplicationSyntax ::= CHOICE { ipAddress-value IpAddress, counter-value Counter32,
    timeticks-value TimeTicks, arbitrary-value Opaque, big-counter-value Counter64,
    unsigned-integer-value Unsigned32 }
Integer32 ::= INTEGER (-2147483648..2147483647)
IpAddress ::= [APPLICATION 0] IMPLICIT OCTET STRING (SIZE (4))
Counter32 ::= [APPLICATION 1] IMPLICIT INTEGER (0..4294967295)
Gauge32 ::= [APPLICATION 2] IMPLICIT INTEGER (0..4294967295)
Unsigned32 ::= [APPLICATION 2] IMPLICIT INTEGER (0..4294967295)
TimeTicks ::= [APPLICATION 3] IMPLICIT INTEGER (0..4294967295)
Opaque ::= [APPLICATION 4] IMPLICIT OCTET STRING
Counter64 ::= [APPLICATION 6] IMPLICIT INTEGER (0..18446744073709551615)

END
)";

constexpr const char* snmpv2_conf = R"(SNMPv2-CONF DEFINITIONS ::= BEGIN

OBJECT-GROUP MACRO ::= BEGIN END
NOTIFICATION-GROUP MACRO ::= BEGIN END
MODULE-COMPLIANCE MACRO ::= BEGIN END
AGENT-CAPABILITIES MACRO ::= BEGIN END

END
)";

constexpr const char* rfc1155_smi = R"(RFC1155-SMI DEFINITIONS ::= BEGIN

EXPORTS internet, directory, mgmt, experimental, private, enterprises,
    OBJECT-TYPE, ObjectName, ObjectSyntax, SimpleSyntax, ApplicationSyntax,
    NetworkAddress, IpAddress, Counter, Gauge, TimeTicks, Opaque;

internet      OBJECT IDENTIFIER ::= { iso org(3) dod(6) 1 }
directory     OBJECT IDENTIFIER ::= { internet 1 }
mgmt          OBJECT IDENTIFIER ::= { internet 2 }
experimental  OBJECT IDENTIFIER ::= { internet 3 }
private       OBJECT IDENTIFIER ::= { internet 4 }
enterprises   OBJECT IDENTIFIER ::= { private 1 }

OBJECT-TYPE MACRO ::= BEGIN END

ObjectName ::= OBJECT IDENTIFIER
ObjectSyntax ::= CHOICE { simple SimpleSyntax, application-wide ApplicationSyntax }
SimpleSyntax ::= CHOICE { number INTEGER, string OCTET STRING, object OBJECT IDENTIFIER, empty NULL }
ApplicationSyntax ::= CHOICE { address NetworkAddress, counter Counter, gauge Gauge,
    ticks TimeTicks, arbitrary Opaque }
NetworkAddress ::= CHOICE { internet IpAddress }
IpAddress ::= [APPLICATION 0] IMPLICIT OCTET STRING (SIZE (4))
Counter ::= [APPLICATION 1] IMPLICIT INTEGER (0..4294967295)
Gauge ::= [APPLICATION 2] IMPLICIT INTEGER (0..4294967295)
TimeTicks ::= [APPLICATION 3] IMPLICIT INTEGER (0..4294967295)
Opaque ::= [APPLICATION 4] IMPLICIT OCTET STRING

END
)";

constexpr const char* rfc_1212 = R"(RFC-1212 DEFINITIONS ::= BEGIN

OBJECT-TYPE MACRO ::= BEGIN END

END
)";

constexpr const char* rfc_1215 = R"(RFC-1215 DEFINITIONS ::= BEGIN

TRAP-TYPE MACRO ::= BEGIN END

END
)";

// The form of an ASN.1 value name. Characters are compared as ASCII ranges, so the locale has no
// say: "mib-2" passes, while "Foo", "a_b" and an empty name do not.
bool is_lower_identifier(const std::string& s) {
  if (s.empty() || !(s[0] >= 'a' && s[0] <= 'z')) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// The form of an ASN.1 type name, which differs from a value name only in its upper-case first
// letter.
bool is_type_name(const std::string& s) {
  if (s.empty() || !(s[0] >= 'A' && s[0] <= 'Z')) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Starts with a space so that it can follow the type word directly, as in " { up(1), down(2) }".
// With no usable label it returns an empty string instead of empty braces, and the callers then
// choose another type.
std::string named_list(const std::vector<NamedNumber>& named) {
  std::string out = " { ";
  bool first = true;
  for (const NamedNumber& n : named) {
    if (!is_lower_identifier(n.label)) continue;
    if (!first) out += ", ";
    out += n.label + "(" + std::to_string(n.value) + ")";
    first = false;
  }
  return first ? std::string() : out + " }";
}

// Without a usable label, INTEGER becomes Integer32 and BITS, which needs its names, becomes OCTET
// STRING. A size is kept for octet types only: "OCTET STRING" with "SIZE (6)" gives "OCTET STRING
// (SIZE (6))".
std::string convention_syntax(const Convention& c) {
  if (c.syntax == "INTEGER") {
    const std::string named = named_list(c.named_numbers);
    return named.empty() ? "Integer32" : "INTEGER" + named;
  }
  if (c.syntax == "BITS") {
    const std::string named = named_list(c.named_numbers);
    return named.empty() ? "OCTET STRING" : "BITS" + named;
  }
  if ((c.syntax == "OCTET STRING" || c.syntax == "Opaque") && !c.size.empty()) return c.syntax + " (" + c.size + ")";
  return c.syntax;
}

// "{ iso 3 6 1 ... }" for an OID, by its root's name.
std::string oid_value(const Arcs& oid) {
  static const char* roots[] = {"ccitt", "iso", "joint-iso-ccitt"};
  std::string out = "{ ";
  // The first arc is used as an array index unchecked, so the caller must have made sure that the
  // OID is not empty and starts with 0, 1 or 2.
  out += roots[oid[0]];
  for (std::size_t i = 1; i < oid.size(); ++i) out += " " + std::to_string(oid[i]);
  return out + " }";
}

// Objects are written without their named numbers, so the types that go with a list of names are
// replaced by plain ones. The other type names in the table are either in smi_imports or ASN.1's
// own.
std::string object_syntax(const std::string& syntax) {
  if (syntax == "INTEGER" || syntax.empty()) return "Integer32";
  if (syntax == "BITS") return "OCTET STRING";
  return syntax;
}

// Has no closing semicolon: builtin_module_texts either ends the list or adds one more import to
// it.
constexpr const char* smi_imports =
    "IMPORTS OBJECT-TYPE, Integer32, Unsigned32, Counter32, Counter64, Gauge32,\n"
    "    TimeTicks, IpAddress, Opaque FROM SNMPv2-SMI";

}  // namespace

std::map<std::string, std::string> builtin_module_texts() {
  std::map<std::string, std::string> texts;
  texts["SNMPv2-SMI"] = snmpv2_smi;
  texts["SNMPv2-CONF"] = snmpv2_conf;
  texts["RFC1155-SMI"] = rfc1155_smi;
  texts["RFC-1212"] = rfc_1212;
  texts["RFC-1215"] = rfc_1215;

  std::map<std::string, std::string> bodies;
  std::map<std::string, std::set<std::string>> names;
  for (const Convention& c : builtin_conventions()) {
    // Modules already in `texts` have a fixed text and are not written again, which is why those
    // five are stored first. insert() reports a repeated name, as a type may be defined only once
    // in a module.
    if (texts.count(c.module) != 0 || !is_type_name(c.name) || !names[c.module].insert(c.name).second) continue;
    std::string& body = bodies[c.module];
    body += c.name + " ::= TEXTUAL-CONVENTION\n";
    // A double quote inside the hint would end the quoted string early, so such a hint is left
    // out.
    if (!c.display_hint.empty() && c.display_hint.find('"') == std::string::npos) {
      body += "    DISPLAY-HINT \"" + c.display_hint + "\"\n";
    }
    body += "    STATUS current\n    DESCRIPTION \"\"\n    SYNTAX " + convention_syntax(c) + "\n\n";
  }
  for (const Node& n : builtin_nodes()) {
    // The last two tests are what oid_value relies on.
    if (texts.count(n.module) != 0 || !is_lower_identifier(n.name) || n.oid.empty() || n.oid[0] > 2) continue;
    if (!names[n.module].insert(n.name).second) continue;
    std::string& body = bodies[n.module];
    // Only scalars and columns hold a value and need a syntax. Tables, rows and the rest are
    // written as bare OIDs, which keeps their names and places without a SEQUENCE type or an INDEX
    // clause.
    if (n.kind == Kind::scalar || n.kind == Kind::column) {
      body += n.name + " OBJECT-TYPE SYNTAX " + object_syntax(n.syntax) +
              " MAX-ACCESS read-only STATUS current DESCRIPTION \"\" ::= " + oid_value(n.oid) + "\n";
    } else {
      body += n.name + " OBJECT IDENTIFIER ::= " + oid_value(n.oid) + "\n";
    }
  }
  for (auto& [module, body] : bodies) {
    std::string text = module + " DEFINITIONS ::= BEGIN\n\n" + smi_imports;
    // SNMPv2-TC is the module the others import TEXTUAL-CONVENTION from, so it declares the macro
    // itself and ends its import list first.
    if (module == "SNMPv2-TC") {
      text += ";\n\nTEXTUAL-CONVENTION MACRO ::= BEGIN END\n\n";
    } else {
      text += "\n    TEXTUAL-CONVENTION FROM SNMPv2-TC;\n\n";
    }
    texts[module] = text + body + "\nEND\n";
  }
  return texts;
}

}  // namespace mib::detail
