// The coroutine library types as std:: names: <coroutine> where the standard library has it;
// otherwise (libc++ 13, the web build's) the Coroutines TS types of <experimental/coroutine>,
// which clang 14 takes for the compiler's coroutine support just the same.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>

namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace std
#endif
