#pragma once

#include <QByteArrayView>

namespace platform::Ical {

// How deep the components of a calendar file may nest. A calendar nests three deep (an alarm in
// an event in the calendar), a participant's location four; the calendar library frees, copies
// and writes its trees by recursion, so a file of hundreds of thousands of nested components
// would overflow the stack of whatever thread let go of it.
constexpr int kMaxNesting = 16;

// How deep the components of text nest, counted as the calendar library will read them, and
// never less: a line that may open a component is counted as opening one, and only a line that
// surely closes one is counted as closing it. Reads the text once, without recursion.
int nestingDepth(QByteArrayView text);

// Whether text must not be handed to the calendar library.
inline bool nestsTooDeeply(QByteArrayView text)
{
    return nestingDepth(text) > kMaxNesting;
}

} // namespace platform::Ical
