#pragma once

#include <cstdint>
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
// The picture has more than kMaxPixels pixels at the size asked.
constexpr int kTooLarge = 3;

// The most pixels either path decodes: phone and camera photos of up to 128 megapixels, about
// 512 MiB as Qt holds them.
constexpr std::uint64_t kMaxPixels = 128ull << 20;
// The most pixels a source's header may claim for it to be decoded at all, at any size (the
// program's bound on every picture it decodes): a file that claims more is refused unread.
constexpr std::uint64_t kMaxSourcePixels = 256ull << 20;
// The largest source file read: more than any picture within kMaxSourcePixels takes.
constexpr std::uint64_t kMaxSourceBytes = kMaxSourcePixels * 4;
constexpr const char* kTooManyPixelsText = "the picture has too many pixels to convert";
constexpr const char* kTooLargeText = "the picture is too large to convert at this size; choose a smaller size";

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

// Why the source cannot be converted before anything is read from it (it is missing, or not a
// regular file: a FIFO would hang the reader until the converter gives up); none when it can be.
std::optional<std::string> sourceProblem(const std::string& path);
// Writes "orvinta-imagetool: " and the text, on a line, to standard error.
void complain(const std::string& text);

} // namespace ImageToolCommand
