#pragma once
// Static multicast event: handlers are added with a token and removed by it; raising calls a snapshot,
// so a handler may remove itself (or others) while the event is raised.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using EventToken = uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  EventToken Add(Handler handler) {
    EventToken token = ++lastToken_;
    handlers_.push_back({token, std::make_shared<Handler>(std::move(handler))});
    return token;
  }
  // Removes the handler; returns whether it was there.
  bool Remove(EventToken token) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
      if (it->token == token) {
        handlers_.erase(it);
        return true;
      }
    }
    return false;
  }
  bool HasHandlers() const { return !handlers_.empty(); }
  size_t Count() const { return handlers_.size(); }
  void Clear() { handlers_.clear(); }

  void Raise(Args... args) const {
    auto snapshot = handlers_;
    for (const auto& entry : snapshot) (*entry.handler)(args...);
  }

 private:
  struct Entry {
    EventToken token;
    std::shared_ptr<Handler> handler;
  };
  std::vector<Entry> handlers_;
  EventToken lastToken_ = 0;
};

}  // namespace engine
