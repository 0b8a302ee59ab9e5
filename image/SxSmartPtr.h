#pragma once

#include <atomic>
#include <memory>

// Intrusive reference count shared by the picture types. A new object holds one
// reference for its creator; the release that drops the last one deletes it.
// Pictures cross the render, save and thumbnail threads, so the count is atomic.
class SxSmartPtr
{
public:
    virtual ~SxSmartPtr() = default;

    virtual void retain() noexcept { refCount.fetch_add (1, std::memory_order_relaxed); }

    virtual void release() noexcept
    {
        if (refCount.fetch_sub (1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    int getReferenceCount() const noexcept { return refCount.load (std::memory_order_relaxed); }

protected:
    SxSmartPtr() noexcept = default;

    // A copy is a new object with its own single reference.
    SxSmartPtr (const SxSmartPtr&) noexcept {}
    SxSmartPtr& operator= (const SxSmartPtr&) = delete;

private:
    std::atomic<int> refCount { 1 };
};

namespace corvane
{
struct SxReleaser
{
    void operator() (SxSmartPtr* object) const noexcept
    {
        if (object != nullptr)
            object->release();
    }
};

// Holds one reference and releases it on scope exit.
template <typename T>
using Retained = std::unique_ptr<T, SxReleaser>;

// Takes a further reference for the holder.
template <typename T>
Retained<T> retainShared (T* object) noexcept
{
    if (object != nullptr)
        object->retain();

    return Retained<T> (object);
}

} // namespace corvane
