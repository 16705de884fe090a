#include "AreaScaler.h"

#include <algorithm>

namespace {

// Weights in fixed point. Rows add up to 2^8, so a column's weighted sum, at most 255 × 2^8,
// fits 16 bits and the row loop vectorises with plain SSE2; columns add up to 2^15, so the
// final sums stay within 32 bits.
constexpr std::uint32_t kRowTotal = 1u << 8;
constexpr std::uint32_t kColumnTotal = 1u << 15;
constexpr int kShift = 8 + 15;
constexpr std::uint32_t kHalf = 1u << (kShift - 1);

template <int C>
void shrinkRowGeneral(const std::uint16_t* sums, const std::vector<int>& first, const std::vector<int>& count,
    const std::uint32_t* weight, int width, std::uint8_t* out)
{
    for (int x = 0; x < width; ++x, out += C) {
        const int n = count[std::size_t(x)];
        const std::uint16_t* sample = sums + std::size_t(first[std::size_t(x)]) * C;
        std::uint32_t total[C] = {};
        for (int i = 0; i < n; ++i, sample += C) {
            for (int k = 0; k < C; ++k)
                total[k] += weight[i] * sample[k];
        }
        for (int k = 0; k < C; ++k)
            out[k] = std::uint8_t((total[k] + kHalf) >> kShift);
        weight += n;
    }
}

// The usual case after a DCT scale: no output pixel covers more than two source pixels, so
// each takes two samples a pixel apart, the second with weight 0 where it covers only one (the
// sums carry a zero pixel past their end for that).
template <int C>
void shrinkRowTwoTaps(const std::uint16_t* __restrict sums, const std::uint32_t* __restrict start,
    const std::uint32_t* __restrict weights, int width, std::uint8_t* __restrict out)
{
    for (int x = 0; x < width; ++x, out += C) {
        const std::uint16_t* sample = sums + start[x];
        const std::uint32_t w0 = weights[2 * x], w1 = weights[2 * x + 1];
        std::uint32_t value[C];
        for (int k = 0; k < C; ++k)
            value[k] = (w0 * sample[k] + w1 * sample[k + C] + kHalf) >> kShift;
        for (int k = 0; k < C; ++k)
            out[k] = std::uint8_t(value[k]);
    }
}

} // namespace

AreaScaler::Axis AreaScaler::axis(int source, int output, std::uint32_t total)
{
    Axis a;
    a.first.resize(std::size_t(output));
    a.count.resize(std::size_t(output));
    a.offset.resize(std::size_t(output));
    // In units of 1/output source pixels, output pixel o covers [o × source, (o + 1) × source).
    for (int o = 0; o < output; ++o) {
        const std::int64_t from = std::int64_t(o) * source, to = std::int64_t(o + 1) * source;
        const int first = int(from / output), last = int((to - 1) / output);
        a.first[std::size_t(o)] = first;
        a.count[std::size_t(o)] = last - first + 1;
        a.widest = std::max(a.widest, last - first + 1);
        const std::size_t start = a.weights.size();
        a.offset[std::size_t(o)] = start;
        std::uint32_t sum = 0;
        for (int s = first; s <= last; ++s) {
            const std::int64_t covered = std::min(to, std::int64_t(s + 1) * output) - std::max(from, std::int64_t(s) * output);
            const auto w = std::uint32_t((covered * total + source / 2) / source);
            a.weights.push_back(w);
            sum += w;
        }
        // Rounding leaves the sum a little off; the largest share takes the difference.
        auto largest = std::max_element(a.weights.begin() + std::ptrdiff_t(start), a.weights.end());
        *largest = *largest + total - sum;
    }
    return a;
}

AreaScaler::AreaScaler(int sourceWidth, int sourceHeight, int width, int height, int channels)
    : m_width(std::clamp(width, 1, std::max(sourceWidth, 1)))
    , m_height(std::clamp(height, 1, std::max(sourceHeight, 1)))
    , m_channels(channels == 1 || channels == 3 ? channels : 4)
    , m_columns(axis(std::max(sourceWidth, 1), m_width, kColumnTotal))
    , m_rows(axis(std::max(sourceHeight, 1), m_height, kRowTotal))
    , m_sums(std::size_t(std::max(sourceWidth, 1) + 1) * std::size_t(m_channels))
    , m_out(std::size_t(m_width) * std::size_t(m_channels))
{
    if (m_columns.widest > 2)
        return;
    m_twoTapStart.resize(std::size_t(m_width));
    m_twoTapWeights.resize(2 * std::size_t(m_width));
    for (std::size_t x = 0; x < std::size_t(m_width); ++x) {
        m_twoTapStart[x] = std::uint32_t(m_columns.first[x] * m_channels);
        m_twoTapWeights[2 * x] = m_columns.weights[m_columns.offset[x]];
        m_twoTapWeights[2 * x + 1] = m_columns.count[x] > 1 ? m_columns.weights[m_columns.offset[x] + 1] : 0;
    }
}

const std::uint8_t* AreaScaler::addRow(const std::uint8_t* row)
{
    if (m_outRow >= m_height)
        return nullptr;
    const int y = m_nextSource++;
    accumulate(y, row);
    const std::size_t o = std::size_t(m_outRow);
    if (y < m_rows.first[o] + m_rows.count[o] - 1)
        return nullptr;
    finishRow();
    // An output border inside this row: the next output row starts with it too. That row spans
    // more than one source row (the source is at least as large), so it is never complete here.
    if (m_outRow < m_height && m_rows.first[std::size_t(m_outRow)] == y)
        accumulate(y, row);
    return m_out.data();
}

void AreaScaler::accumulate(int y, const std::uint8_t* row)
{
    const std::size_t o = std::size_t(m_outRow);
    const int i = y - m_rows.first[o];
    const auto w = std::uint16_t(m_rows.weights[m_rows.offset[o] + std::size_t(i)]);
    std::uint16_t* sums = m_sums.data();
    // The padding pixel at the end stays zero.
    const std::size_t n = m_sums.size() - std::size_t(m_channels);
    if (i == 0) {
        for (std::size_t k = 0; k < n; ++k)
            sums[k] = std::uint16_t(w * row[k]);
    } else {
        for (std::size_t k = 0; k < n; ++k)
            sums[k] = std::uint16_t(sums[k] + w * row[k]);
    }
}

void AreaScaler::finishRow()
{
    const std::uint16_t* sums = m_sums.data();
    std::uint8_t* out = m_out.data();
    if (!m_twoTapStart.empty()) {
        switch (m_channels) {
        case 1: shrinkRowTwoTaps<1>(sums, m_twoTapStart.data(), m_twoTapWeights.data(), m_width, out); break;
        case 3: shrinkRowTwoTaps<3>(sums, m_twoTapStart.data(), m_twoTapWeights.data(), m_width, out); break;
        default: shrinkRowTwoTaps<4>(sums, m_twoTapStart.data(), m_twoTapWeights.data(), m_width, out); break;
        }
    } else {
        const std::uint32_t* w = m_columns.weights.data();
        const auto& first = m_columns.first;
        const auto& count = m_columns.count;
        switch (m_channels) {
        case 1: shrinkRowGeneral<1>(sums, first, count, w, m_width, out); break;
        case 3: shrinkRowGeneral<3>(sums, first, count, w, m_width, out); break;
        default: shrinkRowGeneral<4>(sums, first, count, w, m_width, out); break;
        }
    }
    ++m_outRow;
}
