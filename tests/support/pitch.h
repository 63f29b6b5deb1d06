// The pitch of rendered sound, measured apart from the code that made it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace test_support {

// The fundamental of a rich tone in s[from, to), from the autocorrelation peak between 300 and
// 600 Hz, refined between samples by a parabola through the peak and its neighbours.
inline double Fundamental(const std::vector<int16_t>& s, uint32_t rate, size_t from, size_t to) {
    auto corr = [&](size_t lag) {
        double sum = 0;
        for (size_t i = from; i + lag < to; ++i) sum += static_cast<double>(s[i]) * s[i + lag];
        return sum;
    };
    size_t lo = rate / 600, hi = rate / 300, best = lo;
    std::vector<double> c(hi + 2);
    for (size_t lag = lo - 1; lag <= hi + 1; ++lag) c[lag] = corr(lag);
    for (size_t lag = lo; lag <= hi; ++lag)
        if (c[lag] > c[best]) best = lag;
    double shift = 0.5 * (c[best - 1] - c[best + 1]) / (c[best - 1] - 2 * c[best] + c[best + 1]);
    return rate / (best + shift);
}

}  // namespace test_support
