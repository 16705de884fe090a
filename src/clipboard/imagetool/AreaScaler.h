#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Shrinks a picture row by row, each output pixel the mean of the source area it covers, so a
// decoder can feed it and an encoder drain it without either picture ever being held whole.
// Pure arithmetic on 8-bit samples with 1, 3 or 4 interleaved channels.
class AreaScaler {
public:
    // The output is at most the source's size on each side (a larger one is taken as equal).
    AreaScaler(int sourceWidth, int sourceHeight, int width, int height, int channels);

    // Takes the next source row, top to bottom, sourceWidth × channels samples. Returns the
    // output row it completes, valid until the next call, or nullptr while the row is pending.
    const std::uint8_t* addRow(const std::uint8_t* row);

    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    // For each output pixel along one side, the source pixels it covers and their weights,
    // which add up to exactly `total` so a flat area stays exactly flat.
    struct Axis {
        std::vector<int> first;
        std::vector<int> count;
        std::vector<std::size_t> offset; // where each output's weights start
        std::vector<std::uint32_t> weights; // all outputs' weights, one after another
        int widest = 0; // the largest count
    };
    static Axis axis(int source, int output, std::uint32_t total);
    void accumulate(int sourceRow, const std::uint8_t* row);
    void finishRow();

    int m_width;
    int m_height;
    int m_channels;
    Axis m_columns;
    Axis m_rows;
    // Where no output pixel covers more than two source pixels: each one's first sample and
    // its two weights, laid out for the inner loop.
    std::vector<std::uint32_t> m_twoTapStart;
    std::vector<std::uint32_t> m_twoTapWeights;
    std::vector<std::uint16_t> m_sums; // the pending output row's weighted source rows
    std::vector<std::uint8_t> m_out;
    int m_outRow = 0; // the pending output row
    int m_nextSource = 0;
};
