#pragma once

#include "ImageToolCommand.h"

// The common case of the image converter, a JPEG photo to a smaller JPEG, done straight with
// libjpeg: decoded at the nearest larger DCT scale, shrunk by area averaging and encoded row by
// row, in a process that never loads Qt. Other pictures are left to the general path.
namespace JpegRecode {

enum class Outcome {
    Done, // the JPEG was written to the descriptor
    Failed, // the source could not be read or converted
    NotHandled, // not a picture for this path; nothing was written
    TooLarge, // more pixels than ImageToolCommand::kMaxPixels
    Refused, // more pixels than ImageToolCommand::kMaxSourcePixels at any size; said so
};

// Converts request.source into a JPEG at request.maxSide with request.quality (Qt's 75 when
// none), turned upright, keeping its colour profile and pixel density, written to `output`.
Outcome convert(const ImageToolRequest& request, int output);

} // namespace JpegRecode
