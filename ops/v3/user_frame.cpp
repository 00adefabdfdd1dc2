#include "user_frame.h"

#include <cstdint>
#include <utility>

#include "lines.h"
#include "ops/v3/failure.h"

namespace ops {
namespace {

// The session goes before the v3MP, so that nothing of the run is left using
// it once the next run may create its own.
void release_run(UserRun& run) {
  run.session.reset();
  if (run.mp) release_usm(std::move(run.mp));
}

}  // namespace

bool begin_user_run(UserRun& run, const V3Inputs& in) {
  run.out.clear();
  start_socket_layer();
  // Only a walk may be given an empty OID text; it starts after 1.
  snmp::UdpAddress address = make_address(in.address, run.out);

  const std::optional<RequestNumbers> numbers = convert_numbers(in.port, in.timeout, run.out);
  const std::optional<snmp::Oid> oid =
      numbers ? request_oid(in.oid.empty() ? std::string_view("1") : std::string_view(in.oid), run.out)
              : std::nullopt;
  if (!numbers || !oid) {
    end_run(std::move(run.out), in.append_output, in.finish_run);
    return false;
  }
  run.numbers = *numbers;
  run.usm = derive_usm_params(in.auth_protocol, in.user_name, in.auth_password, in.priv_protocol,
                              in.priv_password);

  run.session = open_session(run.out);
  if (!run.session) {
    end_run(std::move(run.out), in.append_output, in.finish_run);
    return false;
  }
  run.mp = setup_usm(run.usm);
  if (!run.mp) {
    // The failure went to standard output; the window gets what was written
    // so far, and no USM is used.
    end_user_run(run, std::move(run.out), in);
    return false;
  }
  run.session->use_v3mp(run.mp.get());

  run.request_vb.set_oid(*oid);
  run.pdu += run.request_vb;

  address.set_port(static_cast<std::uint16_t>(run.numbers.port & 0xFFFF));
  run.target = snmp::UTarget(address);
  run.target.set_version(snmp::version3);
  run.target.set_retry(kRetries);
  run.target.set_timeout(run.numbers.timeout_hundredths);
  run.target.set_security_model(snmp::SNMP_SECURITY_MODEL_USM);
  run.target.set_security_name(run.usm.user_name);
  // The context goes out as the contextName; the contextEngineID and the
  // target's engine ID stay empty, so the engine uses the device's engine ID,
  // which it discovers in every run.
  run.pdu.set_context_name(snmp::OctetStr(in.context.c_str()));
  run.pdu.set_security_level(run.usm.security_level);
  return true;
}

void end_user_run(UserRun& run, std::u16string text, const V3Inputs& in) {
  release_socket_layer();
  (void)in.append_output(std::move(text));
  release_run(run);
  in.finish_run(u"");
}

void note_v3_outcome(const UserRun& run, int status) {
  if (status == snmp::SNMP_CLASS_SUCCESS && run.pdu.get_type() == snmp::sNMP_PDU_REPORT) {
    snmp::Vb first;
    if (run.pdu.get_vb(first, 0)) note_failure(v3_failure_sentence(first.get_oid()));
  } else if (status == snmp::SNMP_CLASS_TIMEOUT && run.usm.security_level == snmp::SNMP_SECURITY_LEVEL_AUTH_PRIV) {
    note_failure(v3_failure_sentence(std::nullopt));
  }
}

void close_user_run(UserRun& run, const V3Inputs& in) {
  release_socket_layer();
  release_run(run);
  in.finish_run(u"");
}

}  // namespace ops
