/*
 * Converts the text fields of the request settings into a Target, with UTF-8 strings and parsed
 * numbers. Port and timeout text that does not parse falls back to 161 and 1 second.
 */
#include "watch/settings.h"

#include <algorithm>

namespace watch {

Target target_from_settings(const run::RequestSettings& s) {
  Target t;
  t.address = run::to_utf8(s.address);
  const int port = run::parse_int(std::u16string_view(s.port)).value_or(161);
  t.port = static_cast<std::uint16_t>(port & 0xFFFF);
  if (s.version == u"v1") {
    t.version = Version::v1;
  } else if (s.version == u"v2c") {
    t.version = Version::v2c;
  } else {
    // Any other version text, including an empty one, selects v3.
    t.version = Version::v3;
  }
  // A community_sent already filled in wins over one derived from context and community.
  const std::u16string sent = s.community_sent.empty() ? run::community_sent(s.context, s.community) : s.community_sent;
  t.community = run::to_utf8(sent);
  t.context = run::to_utf8(s.context);
  t.auth_protocol = run::to_utf8(s.auth_protocol);
  t.user = run::to_utf8(s.auth_user);
  t.auth_password = run::to_utf8(s.auth_password);
  t.priv_protocol = run::to_utf8(s.priv_protocol);
  t.priv_password = run::to_utf8(s.priv_password);
  const int timeout = run::parse_int(std::u16string_view(s.timeout)).value_or(1);
  // Raised to 1 before the cast, since a negative number would become a huge unsigned timeout.
  t.timeout_seconds = static_cast<unsigned>(std::max(timeout, 1));
  return t;
}

}  // namespace watch
