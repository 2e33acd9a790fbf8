#pragma once

// Code-side callbacks with identity and an optional owner.
//
// A Delegate made from (object, &Class::Method) compares equal to any other made from the same
// pair, so it can be removed by naming it again; a Delegate made from a lambda is only equal to
// its copies. When an owner is given (always, for the object form), the delegate goes silent
// once the owner is destroyed, and a CallbackList drops it: nothing calls a destroyed object.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <typeindex>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

struct DelegateKey {
    const void* object = nullptr;
    std::array<unsigned char, 16> method{};
    std::uint64_t unique = 0;  // lambdas: a fresh number
    friend bool operator==(const DelegateKey&, const DelegateKey&) = default;
};

struct DelegateKeyHash {
    size_t operator()(const DelegateKey& k) const noexcept;
};

std::uint64_t NextDelegateId();

template <class Sig>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
public:
    Delegate() = default;
    // A lambda or function; `owner` (optional) silences it once destroyed.
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, Args...> &&
                                                !std::is_same_v<std::decay_t<F>, Delegate>>>
    Delegate(F&& fn, Object* owner = nullptr) : fn_(std::forward<F>(fn)) {
        key_.unique = NextDelegateId();
        if (owner) owner_ = owner, owned_ = true;
    }
    // A method on an object: equal to every delegate of the same object and method.
    template <class T>
    Delegate(T* object, R (T::*method)(Args...)) {
        static_assert(sizeof(method) <= 16);
        fn_ = [object, method](Args... args) -> R { return (object->*method)(args...); };
        key_.object = object;
        std::memcpy(key_.method.data(), &method, sizeof(method));
        if constexpr (std::is_base_of_v<Object, T>) owner_ = object, owned_ = true;
    }

    // The object that owns it (nullptr for a free lambda), and whether it has one.
    bool HasOwner() const { return owned_; }
    Object* Owner() const { return owner_.Get(); }
    // False once the owner is gone (or when empty).
    bool IsAlive() const { return fn_ && (!owned_ || owner_); }
    R operator()(Args... args) const { return fn_(std::forward<Args>(args)...); }
    const DelegateKey& Key() const { return key_; }
    friend bool operator==(const Delegate& a, const Delegate& b) { return a.key_ == b.key_; }

private:
    std::function<R(Args...)> fn_;
    DelegateKey key_;
    Ref<Object> owner_;
    bool owned_ = false;
};

// A list of callbacks run in subscription order. A callback added or removed while the list
// runs takes effect from the next call; one whose owner is gone is skipped and dropped.
template <class... Args>
class CallbackList {
public:
    using Callback = Delegate<void(Args...)>;

    void Add(Callback cb) { entries_.push_back({std::move(cb), nextSeq_++}); }
    template <class T>
    void Add(T* object, void (T::*method)(Args...)) {
        Add(Callback(object, method));
    }
    // Removes the first registration equal to cb; returns whether there was one.
    bool Remove(const Callback& cb) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.cb == cb; });
        if (it == entries_.end()) return false;
        entries_.erase(it);
        return true;
    }
    template <class T>
    bool Remove(T* object, void (T::*method)(Args...)) {
        return Remove(Callback(object, method));
    }
    void Clear() { entries_.clear(); }
    size_t Count() const { return entries_.size(); }

    void Invoke(Args... args) {
        std::vector<Entry> snapshot = entries_;
        for (const Entry& e : snapshot) {
            if (!Contains(e.seq)) continue;  // removed by an earlier callback of this call
            if (!e.cb.IsAlive()) {
                Drop(e.seq);
                continue;
            }
            e.cb(args...);
        }
    }

private:
    struct Entry {
        Callback cb;
        std::uint64_t seq;
    };
    bool Contains(std::uint64_t seq) const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.seq == seq; });
    }
    void Drop(std::uint64_t seq) {
        std::erase_if(entries_, [&](const Entry& e) { return e.seq == seq; });
    }
    std::vector<Entry> entries_;
    std::uint64_t nextSeq_ = 1;
};

}  // namespace engine
