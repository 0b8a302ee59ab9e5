#pragma once

// The number of processors, asked of the system once and kept for the process.
namespace corvane
{
int getCpuCount() noexcept;

// While alive, getCpuCount answers the given count (at least 1): lets tests choose how
// many bands the band drivers split a picture into.
class ScopedCpuCountOverride
{
public:
    explicit ScopedCpuCountOverride (int count) noexcept;
    ~ScopedCpuCountOverride();
    ScopedCpuCountOverride (const ScopedCpuCountOverride&) = delete;
    ScopedCpuCountOverride& operator= (const ScopedCpuCountOverride&) = delete;

private:
    int previous;
};

} // namespace corvane
