#pragma once

#include "clipboard/ImageFormat.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Rules of the image converter: which files it takes, what it names its outputs, what it tells
// the image tool and how it describes a result.
namespace ImageLogic {

// The picture extensions the converter takes and the shelf draws thumbnails for, lower case.
const QSet<QString>& inputExtensions();
// Whether the file's extension, in any case, is one of them.
bool isInput(const QString& path);

// The n-th output name for a source file (n from 1): "photo-converted.jpg", then
// "photo-converted-2.jpg", …; the base is the file name without its last extension.
QString outputName(const QString& sourceFileName, ImageFormat format, int n);
// The image tool's arguments: -s format F, [-s formatOptions Q], [-Z N], source, --out, output.
QStringList arguments(ImageFormat format, int quality, int maxDimension, const QString& source, const QString& output);

// The stored img_quality as a whole percentage: 80 when it is not a finite number, then 1…100.
int quality(double stored);
// The stored img_max: negative reads as 0 (keep the size).
int maxDimension(qint64 stored);

// "1023 B", "488 KB", "1.9 MB".
QString bytes(qint64 n);
// "+12%", "−75%", "0%"; empty when before is below 1.
QString change(qint64 before, qint64 after);
// "1.9 MB → 488 KB  −75%".
QString detail(qint64 before, qint64 after);

} // namespace ImageLogic
