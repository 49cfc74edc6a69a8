// A small multicast event with subscription tokens. Raised on the main thread; handlers
// added or removed while it is raised take effect for the next raise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace wm {

template <class... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;
    using Token = uint64_t;

    // Returns the token to unsubscribe with; tokens are never reused.
    Token Subscribe(Handler h) {
        Token t = ++next_;
        subs_.push_back({t, std::move(h)});
        return t;
    }
    void Unsubscribe(Token t) {
        for (auto& s : subs_)
            if (s.token == t) s.token = 0;
        Compact();
    }
    bool HasSubscribers() const {
        for (auto& s : subs_)
            if (s.token) return true;
        return false;
    }
    int SubscriberCount() const {
        int n = 0;
        for (auto& s : subs_) n += s.token ? 1 : 0;
        return n;
    }
    // A handler may unsubscribe, subscribe, or even destroy the event's owner.
    void Invoke(Args... args) {
        std::shared_ptr<bool> alive = alive_;
        std::vector<Sub> snapshot = subs_;  // handlers added meanwhile wait for the next raise
        ++raising_;
        for (auto& s : snapshot) {
            if (!*alive) return;
            if (!IsSubscribed(s.token)) continue;
            s.handler(args...);
        }
        if (!*alive) return;
        --raising_;
        Compact();
    }
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event() { *alive_ = false; }
    void Clear() {
        for (auto& s : subs_) s.token = 0;
        Compact();
    }

  private:
    bool IsSubscribed(Token t) const {
        if (t == 0) return false;
        for (auto& s : subs_)
            if (s.token == t) return true;
        return false;
    }
    struct Sub {
        Token token;
        Handler handler;
    };
    void Compact() {
        if (raising_) return;
        std::erase_if(subs_, [](const Sub& s) { return s.token == 0; });
    }
    std::vector<Sub> subs_;
    Token next_ = 0;
    int raising_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace wm
