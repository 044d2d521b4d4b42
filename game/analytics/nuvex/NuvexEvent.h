// An event of NuvexAnalytics: a list of handlers that every change replaces whole.
//
// Subscribe and Unsubscribe build a new list and swap it in with a compare-and-swap
// loop; Raise calls the list it read at the start, so a handler that subscribes or
// unsubscribes (itself or another) while being raised changes the next raise only.
// Handlers run in the order they subscribed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Nuvex {

template <class... Args>
class NuvexEvent {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;  // names one subscription; 0 names none

    NuvexEvent() : _list(std::make_shared<const List>()) {}
    NuvexEvent(const NuvexEvent&) = delete;
    NuvexEvent& operator=(const NuvexEvent&) = delete;

    Token Subscribe(Handler handler) {
        const Token token = _nextToken.fetch_add(1);
        Replace([&](List& list) { list.push_back({token, handler}); });
        return token;
    }
    // Unknown or spent tokens (and 0) are ignored.
    void Unsubscribe(Token token) {
        if (token == 0) return;
        Replace([&](List& list) { std::erase_if(list, [&](const Entry& e) { return e.token == token; }); });
    }

    // Unsubscribes when it goes (or is reset). The event must outlive it.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(NuvexEvent& event, Token token) : _event(&event), _token(token) {}
        Subscription(Subscription&& o) noexcept : _event(o._event), _token(o._token) { o._event = nullptr; }
        Subscription& operator=(Subscription&& o) noexcept {
            if (this != &o) {
                Reset();
                _event = o._event;
                _token = o._token;
                o._event = nullptr;
            }
            return *this;
        }
        ~Subscription() { Reset(); }
        void Reset() {
            if (_event) _event->Unsubscribe(_token);
            _event = nullptr;
        }

    private:
        NuvexEvent* _event = nullptr;
        Token _token = 0;
    };
    [[nodiscard]] Subscription Subscribed(Handler handler) { return Subscription(*this, Subscribe(std::move(handler))); }

    bool HasSubscribers() const { return !_list.load()->empty(); }
    std::size_t Count() const { return _list.load()->size(); }

    void Raise(Args... args) const {
        const std::shared_ptr<const List> snapshot = _list.load();
        for (const Entry& e : *snapshot) e.handler(args...);
    }

private:
    struct Entry {
        Token token;
        Handler handler;
    };
    using List = std::vector<Entry>;

    template <class Edit>
    void Replace(Edit edit) {
        std::shared_ptr<const List> seen = _list.load();
        while (true) {
            auto next = std::make_shared<List>(*seen);
            edit(*next);
            if (_list.compare_exchange_weak(seen, std::shared_ptr<const List>(std::move(next)))) return;
        }
    }

    std::atomic<std::shared_ptr<const List>> _list;
    std::atomic<Token> _nextToken{1};
};

}  // namespace Nuvex
