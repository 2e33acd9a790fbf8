#pragma once

// Listeners kept under the tokens their registration returned, for the systems whose listeners
// are plain functions (the pause, the raw input events, scene loads). A call reaches the
// listeners registered before it began, in registration order; one removed during the call
// (by an earlier listener, or by itself) is not called, one added during it waits for the next
// call. A call allocates nothing beyond the copy of the listener it is running.

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class TokenListeners {
public:
    // Returns the token for Remove; tokens are never reused.
    int Add(std::function<void(Args...)> fn) {
        entries_.emplace_back(nextToken_, std::move(fn));
        return nextToken_++;
    }
    void Remove(int token) {
        std::erase_if(entries_, [&](const Entry& e) { return e.first == token; });
    }
    size_t Count() const { return entries_.size(); }

    void Invoke(Args... args) {
        const int end = nextToken_;  // added from here on wait for the next call
        int last = 0;
        for (;;) {
            // Tokens grow along the list, so the next one to call is the first past the last.
            auto it = std::upper_bound(entries_.begin(), entries_.end(), last,
                                       [](int token, const Entry& e) { return token < e.first; });
            if (it == entries_.end() || it->first >= end) return;
            last = it->first;
            const std::function<void(Args...)> fn = it->second;  // it may remove itself
            fn(args...);
        }
    }

private:
    using Entry = std::pair<int, std::function<void(Args...)>>;
    std::vector<Entry> entries_;
    int nextToken_ = 1;
};

}  // namespace engine
