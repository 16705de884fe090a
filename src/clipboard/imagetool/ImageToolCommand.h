#pragma once

#include <optional>
#include <string>
#include <vector>

// What the image tool is asked: -s format F [-s formatOptions Q] [-Z N] SOURCE --out OUTPUT.
// Plain C++: the tool's fast path runs without Qt loaded.
struct ImageToolRequest {
    std::string format;
    std::optional<int> quality;
    int maxSide = 0;
    std::string source;
    std::string output;

    bool operator==(const ImageToolRequest&) const = default;
};

namespace ImageToolCommand {

// Exit statuses: done, the picture could not be converted, the arguments are wrong.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr const char* kUsageText = "usage: orvinta-imagetool -s format jpeg|png|heic|pdf|tiff [-s formatOptions 1-100] "
                                   "[-Z pixels] /absolute/source --out /absolute/output\n";

// The request of exactly that argument list (without the program's name): a known format, a
// quality of 1…100, a size above 0 and absolute paths; none for anything else.
std::optional<ImageToolRequest> parse(const std::vector<std::string>& arguments);

// The size a picture of `width`×`height` is brought to so its longer side is at most `maxSide`
// (0: no cap), keeping its proportions; a smaller picture keeps its size.
struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};
Size capped(Size size, int maxSide);

} // namespace ImageToolCommand
