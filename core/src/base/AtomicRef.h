// Atomic access to a plain integer that lives in an ordinary array (the
// tables' stripe marks): the part of std::atomic_ref the core uses, on the
// compilers' __atomic built-ins, which libstdc++'s atomic_ref is made of too.
// Not std::atomic_ref itself: older libc++ (LLVM 14, and Apple's until
// recently) has none.
#pragma once

#include <atomic>
#include <type_traits>

template <class T>
class TAtomicRef {
    static_assert(std::is_integral_v<T> && __atomic_always_lock_free(sizeof(T), 0));

public:
    explicit TAtomicRef(T& Object) : Object(&Object) {}

    [[gnu::always_inline]] T load(std::memory_order Order) const noexcept
    {
        return __atomic_load_n(Object, Built(Order));
    }
    [[gnu::always_inline]] void store(T Value, std::memory_order Order) const noexcept
    {
        __atomic_store_n(Object, Value, Built(Order));
    }
    // As std::atomic_ref's: the failure's order is Order without its release part.
    [[gnu::always_inline]] bool compare_exchange_strong(T& Expected, T Desired, std::memory_order Order) const noexcept
    {
        return __atomic_compare_exchange_n(Object, &Expected, Desired, false, Built(Order), Built(OnFailure(Order)));
    }

private:
    static constexpr int Built(std::memory_order Order)
    {
        switch (Order) {
        case std::memory_order_relaxed: return __ATOMIC_RELAXED;
        case std::memory_order_consume: return __ATOMIC_CONSUME;
        case std::memory_order_acquire: return __ATOMIC_ACQUIRE;
        case std::memory_order_release: return __ATOMIC_RELEASE;
        case std::memory_order_acq_rel: return __ATOMIC_ACQ_REL;
        default: return __ATOMIC_SEQ_CST;
        }
    }
    static constexpr std::memory_order OnFailure(std::memory_order Order)
    {
        return Order == std::memory_order_acq_rel   ? std::memory_order_acquire
               : Order == std::memory_order_release ? std::memory_order_relaxed
                                                    : Order;
    }

    T* Object;
};
