/*
 * Keeps count of the open sockets under one mutex and decides which of them give way when a limit
 * is passed. open() enters a connection as untrusted, trust() takes it out of reach of being
 * pushed out, and close() drops it. The counts go down in uncount(), which must see an entry once
 * while it is still counted. An entry pushed out is no longer counted but stays in the map until
 * close().
 */
#include "app/serve/connections.h"

#include <sys/socket.h>

namespace tolvan::app::serve {

Connections::Connections(ConnectionLimits limits) : limits_(limits) {}

void Connections::uncount(const Entry& e) {
  --counts_.open;
  if (e.trusted) return;
  --counts_.untrusted;
  auto it = untrusted_by_address_.find(e.address);
  if (it != untrusted_by_address_.end() && --it->second == 0) untrusted_by_address_.erase(it);
}

bool Connections::push_out_oldest(Clock::time_point before, const std::string* address, Id spare) {
  for (auto& [id, e] : entries_) {
    if (e.opened > before || id == spare) return false;  // the rest are younger still
    if (e.trusted || e.pushed_out) continue;
    if (address && e.address != *address) continue;
    ::shutdown(e.socket, SHUT_RDWR);
    e.pushed_out = true;
    uncount(e);
    ++counts_.pushed_out;
    return true;
  }
  return false;
}

std::optional<Connections::Id> Connections::open(int socket, const std::string& address, Clock::time_point now) {
  std::lock_guard hold(mutex_);
  const Id id = next_++;
  entries_.emplace(id, Entry{socket, address, now, false, false});
  ++counts_.open;
  ++counts_.untrusted;
  const Clock::time_point old = now - limits_.grace;
  // The new id is passed as the one to spare, so a connection never pushes itself out. When the
  // address has none older than the grace, its cap is exceeded for the moment.
  if (++untrusted_by_address_[address] > limits_.per_client) push_out_oldest(old, &address, id);
  while (counts_.untrusted > limits_.untrusted && push_out_oldest(old, nullptr, id)) {
  }
  if (counts_.open > limits_.total && !push_out_oldest(old, nullptr, id)) {
    // Every other connection has shown the token or has only just come:
    // this one waits for none.
    auto it = entries_.find(id);
    uncount(it->second);
    entries_.erase(it);
    return std::nullopt;
  }
  return id;
}
void Connections::trust(Id id) {
  std::lock_guard hold(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end() || it->second.trusted || it->second.pushed_out) return;
  // uncount() leaves the untrusted counts alone once the flag is set, so it runs before it. It
  // also lowers the open count, which is put back below.
  uncount(it->second);
  it->second.trusted = true;
  ++counts_.open;
}

bool Connections::pushed_out(Id id) const {
  std::lock_guard hold(mutex_);
  auto it = entries_.find(id);
  return it != entries_.end() && it->second.pushed_out;
}

void Connections::close(Id id) {
  std::lock_guard hold(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  // A pushed out entry was uncounted when its socket was shut down; a second time would wrap the
  // unsigned counts.
  if (!it->second.pushed_out) uncount(it->second);
  entries_.erase(it);
}

Connections::Counts Connections::counts() const {
  std::lock_guard hold(mutex_);
  return counts_;
}

}  // namespace tolvan::app::serve
