#pragma once

namespace corvane::platform
{
// Buffers of pictures and planes can be refused on purpose, so that a test sees memory
// run out at each place where an operation asks for one, on any machine and under the
// sanitizers (whose allocators end the process where the system refuses memory). Off
// unless a test turns it on.
//
// While one is alive, the first `allowed` buffers asked for are given as usual and every
// later one is refused, as a system without memory left would.
class ScopedBufferRefusal
{
public:
    explicit ScopedBufferRefusal (int allowed) noexcept;
    ~ScopedBufferRefusal();

    // How many buffers were asked for since it began, the refused ones included.
    int getRequests() const noexcept;
    int getRefusals() const noexcept;

    ScopedBufferRefusal (const ScopedBufferRefusal&) = delete;
    ScopedBufferRefusal& operator= (const ScopedBufferRefusal&) = delete;
};

// Asked by every allocator of picture and plane buffers before it allocates, and by the
// picture writers before they make a band's buffers.
bool isBufferRefused() noexcept;

} // namespace corvane::platform
