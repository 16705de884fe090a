// orvinta-imagetool: converts one picture for the image converter, in its own process so a
// picture that crashes a decoder cannot take the panel with it.
//   orvinta-imagetool -s format FORMAT [-s formatOptions QUALITY] [-Z MAXSIDE] SOURCE --out OUTPUT
// Exits 0 only when OUTPUT holds the complete picture.
//
// The converter starts one of these per picture, so its start-up counts as much as the work.
// A JPEG to JPEG is done here with libjpeg alone, in a program linked statically so starting
// it maps one file; anything else is handed to orvinta-imagetool-qt, beside it, with the same
// arguments.
#include "ImageToolCommand.h"
#include "JpegRecode.h"
#include "ReservedOutput.h"

#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The exit status, or none when the picture is not this path's.
std::optional<int> convertJpeg(const ImageToolRequest& request)
{
    ReservedOutput output;
    if (!output.open(request.output))
        return ImageToolCommand::kFailed;
    switch (JpegRecode::convert(request, output.descriptor())) {
    case JpegRecode::Outcome::Done:
        return output.commit() ? ImageToolCommand::kDone : ImageToolCommand::kFailed;
    case JpegRecode::Outcome::Failed:
        ImageToolCommand::complain(request.source + ": could not be converted; the file may be damaged");
        return ImageToolCommand::kFailed;
    case JpegRecode::Outcome::TooLarge:
        return ImageToolCommand::kTooLarge;
    case JpegRecode::Outcome::Refused:
        return ImageToolCommand::kFailed;
    case JpegRecode::Outcome::NotHandled:
        break;
    }
    return std::nullopt;
}

std::string besideThisProgram(const char* name)
{
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string program = n > 0 ? std::string(self, std::size_t(n)) : std::string();
    return program.substr(0, program.rfind('/') + 1) + name;
}

} // namespace

int main(int argc, char** argv)
{
    const auto request = ImageToolCommand::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!request) {
        std::fputs(ImageToolCommand::kUsageText, stderr);
        return ImageToolCommand::kUsage;
    }
    if (const auto problem = ImageToolCommand::sourceProblem(request->source)) {
        ImageToolCommand::complain(*problem);
        return ImageToolCommand::kFailed;
    }
    if (request->format == "jpeg") {
        if (const auto status = convertJpeg(*request))
            return *status;
    }
    const std::string general = besideThisProgram("orvinta-imagetool-qt");
    ::execv(general.c_str(), argv);
    std::perror(general.c_str());
    return ImageToolCommand::kFailed;
}
