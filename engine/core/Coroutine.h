#pragma once

// C++20 coroutines on every toolchain the game builds with. The browser build's C++ library
// (emscripten 3.1.6, clang 14's libc++) has them only as <experimental/coroutine>; the names
// are brought into std, where the engine uses them.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
