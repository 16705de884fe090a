/*
 * Turns the converter's argument list into a request, and holds the size arithmetic, source check
 * and error line the conversion code calls. Parsing is one pass in a fixed order with no
 * backtracking, and the first mismatch ends it with no request. Nothing is kept between calls.
 */
#include "ImageToolCommand.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <sys/stat.h>

namespace ImageToolCommand {

namespace {

constexpr std::array<std::string_view, 5> kFormats { "jpeg", "png", "heic", "pdf", "tiff" };

std::optional<int> number(const std::string& text, int low, int high)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "80x" stops before the end, and an empty or overflowing
    // one sets the error.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

bool absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

} // namespace

std::optional<ImageToolRequest> parse(const std::vector<std::string>& args)
{
    ImageToolRequest request;
    std::size_t i = 0;
    // Moves on only when the argument matches, so i never passes args.size() and the unsigned
    // subtraction below cannot wrap.
    auto take = [&](std::string_view expected) {
        if (i < args.size() && args[i] == expected) {
            ++i;
            return true;
        }
        return false;
    };
    if (!take("-s") || !take("format") || i >= args.size()
        || std::find(kFormats.begin(), kFormats.end(), args[i]) == kFormats.end())
        return std::nullopt;
    request.format = args[i++];
    if (i + 1 < args.size() && args[i] == "-s" && args[i + 1] == "formatOptions") {
        i += 2;
        if (i >= args.size() || !(request.quality = number(args[i++], 1, 100)))
            return std::nullopt;
    }
    if (take("-Z")) {
        const auto side = i < args.size() ? number(args[i++], 1, std::numeric_limits<int>::max()) : std::nullopt;
        if (!side)
            return std::nullopt;
        request.maxSide = *side;
    }
    // Absolute paths only: no file name can then read as an option.
    if (args.size() - i != 3 || args[i + 1] != "--out" || !absolute(args[i]) || !absolute(args[i + 2]))
        return std::nullopt;
    request.source = args[i];
    request.output = args[i + 2];
    return request;
}

Size capped(Size size, int maxSide)
{
    if (maxSide <= 0 || std::max(size.width, size.height) <= maxSide || size.width <= 0 || size.height <= 0)
        return size;
    // Worked out as Qt's QSize::scaled does, rounding down, so every way to a picture agrees
    // on its size.
    const std::int64_t w = size.width, h = size.height, side = maxSide;
    // 4000×3000 capped at 1000 gives 1333, too wide, so the width becomes 1000 and the height 750;
    // 3000×4000 gives 750, which fits. The products need 64 bits.
    const std::int64_t byHeight = side * w / h;
    Size out = byHeight <= side ? Size { int(byHeight), maxSide } : Size { maxSide, int(side * h / w) };
    // A very thin picture rounds down to nothing: 10000×1 capped at 100 would be 100×0.
    out.width = std::max(out.width, 1);
    out.height = std::max(out.height, 1);
    return out;
}

std::optional<std::string> sourceProblem(const std::string& path)
{
    struct stat info {};
    // Follows symbolic links, so a link to a regular file passes.
    if (::stat(path.c_str(), &info) != 0)
        return path + ": " + std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return path + ": not a regular file";
    return std::nullopt;
}

void complain(const std::string& text)
{
    // The text is an argument, not the format, so a percent sign in a path prints as it is.
    std::fprintf(stderr, "orvinta-imagetool: %s\n", text.c_str());
}

} // namespace ImageToolCommand
