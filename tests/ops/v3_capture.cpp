#include "v3_capture.h"

#include <mutex>

namespace opstest {
namespace {

std::mutex g_mutex;
Captured g_captured;
int g_stop_on_call = 0;

bool capture_append(std::u16string block) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_captured.finish_calls > 0) g_captured.call_after_finish = true;
  g_captured.blocks.push_back(std::move(block));
  return static_cast<int>(g_captured.blocks.size()) == g_stop_on_call;
}

void capture_finish(std::u16string) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_captured.finish_calls > 0) g_captured.call_after_finish = true;
  ++g_captured.finish_calls;
}

}  // namespace

Captured run_v3(ops::V3Worker worker, const std::string& port, const std::string& oid, const V3Security& security,
                int stop_on_call, const std::string& timeout, const std::u16string& masked) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_captured = Captured{};
    g_stop_on_call = stop_on_call;
  }
  worker("127.0.0.1", port, "", timeout, oid, &capture_append, &capture_finish, masked, security.auth_protocol,
         security.user, security.auth_password, security.priv_protocol, security.priv_password);
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_captured;
}

}  // namespace opstest
