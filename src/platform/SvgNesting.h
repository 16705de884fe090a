#pragma once

#include <QByteArray>

// Whether an SVG document from outside (an icon a desktop entry names, say) may be handed to Qt's
// SVG renderer. The renderer builds, draws and frees its tree by recursion, through nested
// elements and through what a reference (href="#id", as <use> makes) draws again, so a document
// nested past what a stack holds crashes it and one whose references fan out draws for ever.
// This reads the document once, without recursion, before any of that happens. Pure: no I/O.
namespace platform::SvgNesting {

// Far deeper than any drawing nests; far shallower than a thread's stack allows the renderer.
inline constexpr int kMaxDepth = 64;
// Elements drawn in all, counting each one a reference draws again.
inline constexpr qint64 kMaxDrawnElements = 100000;

// True for a well-formed, uncompressed document within both bounds whose references form no
// cycle. A compressed one (.svgz) is not looked into and is refused: inflate it, then check.
bool acceptable(const QByteArray& document, int maxDepth = kMaxDepth, qint64 maxDrawnElements = kMaxDrawnElements);

} // namespace platform::SvgNesting
