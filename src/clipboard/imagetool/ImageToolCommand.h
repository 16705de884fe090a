#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the image tool is asked: -s format F [-s formatOptions Q] [-Z N] SOURCE --out OUTPUT.
struct ImageToolRequest {
    QString format;
    std::optional<int> quality;
    int maxSide = 0;
    QString source;
    QString output;

    bool operator==(const ImageToolRequest&) const = default;
};

namespace ImageToolCommand {

// Exit statuses: done, the picture could not be converted, the arguments are wrong.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// The request of exactly that argument list (without the program's name): a known format, a
// quality of 1…100, a size above 0 and absolute paths; none for anything else.
std::optional<ImageToolRequest> parse(const QStringList& arguments);
// Converts the picture. The output is written beside its final name and moved onto it only
// once complete; an output name that holds anything but an empty file is never replaced.
int run(const ImageToolRequest& request);

} // namespace ImageToolCommand
