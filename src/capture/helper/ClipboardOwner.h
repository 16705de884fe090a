#pragma once

#include <QImage>

namespace ClipboardOwner {

// Puts image on the clipboard as PNG; false when this process does not hold the clipboard
// afterwards.
bool offer(const QImage& image);
// Serves the clipboard until another program takes it over.
int serveUntilReplaced();

} // namespace ClipboardOwner
