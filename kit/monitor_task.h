// The coroutine type the monitor's firmware is written in.
//
// A `MonitorTask<T>` is a lazily started coroutine that can be awaited by
// another one: awaiting it starts it, and when it finishes control passes
// straight back to the awaiter (symmetric transfer, so a long chain of
// nested exchanges never grows the native stack). Destroying a task
// destroys its frame and, through the locals of that frame, every task it
// is awaiting: dropping the outermost task abandons the whole exchange.
#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace ktx::kit {

template <typename T = void>
class [[nodiscard]] MonitorTask;

namespace detail {

// What every promise of a monitor task shares: who to resume at the end.
struct TaskPromiseBase {
    std::coroutine_handle<> continuation = std::noop_coroutine();

    // Runs the task's body only when it is awaited (or started by hand).
    std::suspend_always initial_suspend() noexcept { return {}; }

    // Hands control back to the awaiter when the body ends.
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            return h.promise().continuation;
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }

    // The firmware throws nothing; an exception here is a programming error.
    void unhandled_exception() noexcept { std::terminate(); }
};

template <typename T>
struct TaskPromise : TaskPromiseBase {
    std::optional<T> value;
    MonitorTask<T> get_return_object() noexcept;
    void return_value(T v) { value = std::move(v); }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
    MonitorTask<void> get_return_object() noexcept;
    void return_void() noexcept {}
};

}  // namespace detail

template <typename T>
class [[nodiscard]] MonitorTask {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    MonitorTask() = default;
    explicit MonitorTask(Handle h) : h_(h) {}
    MonitorTask(MonitorTask&& other) noexcept : h_(std::exchange(other.h_, {})) {}
    MonitorTask& operator=(MonitorTask&& other) noexcept {
        if (this != &other) {
            reset();
            h_ = std::exchange(other.h_, {});
        }
        return *this;
    }
    MonitorTask(const MonitorTask&) = delete;
    MonitorTask& operator=(const MonitorTask&) = delete;
    ~MonitorTask() { reset(); }

    // Destroys the coroutine frame (and with it every task it awaits).
    void reset() {
        if (h_) std::exchange(h_, {}).destroy();
    }
    // Starts or continues the task from outside any coroutine.
    void start() { h_.resume(); }
    // True once the body has finished.
    bool done() const { return !h_ || h_.done(); }

    // ---- Awaiting from another task ----
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiter) noexcept {
        h_.promise().continuation = awaiter;
        return h_;
    }
    T await_resume() {
        if constexpr (!std::is_void_v<T>) return std::move(*h_.promise().value);
    }

private:
    Handle h_;
};

namespace detail {

template <typename T>
MonitorTask<T> TaskPromise<T>::get_return_object() noexcept {
    return MonitorTask<T>{std::coroutine_handle<TaskPromise<T>>::from_promise(*this)};
}

inline MonitorTask<void> TaskPromise<void>::get_return_object() noexcept {
    return MonitorTask<void>{std::coroutine_handle<TaskPromise<void>>::from_promise(*this)};
}

}  // namespace detail

}  // namespace ktx::kit
