// A small multicast event with subscription tokens. Raised on the main thread; handlers
// added or removed while it is raised take effect for the next raise.
#pragma once

#include <cstdint>
#include <functional>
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
    void Invoke(Args... args) {
        ++raising_;
        size_t n = subs_.size();  // handlers added meanwhile wait for the next raise
        for (size_t i = 0; i < n; ++i) {
            if (subs_[i].token == 0) continue;
            Handler h = subs_[i].handler;  // copy: the handler may unsubscribe itself
            h(args...);
        }
        --raising_;
        Compact();
    }
    void Clear() {
        for (auto& s : subs_) s.token = 0;
        Compact();
    }

  private:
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
};

}  // namespace wm
