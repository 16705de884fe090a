#pragma once

#include <QObject>

// The clipboard history. Its pasteboard poll belongs to the clipboard feature; until that is
// built, starting it does nothing.
class ClipboardStore : public QObject {
    Q_OBJECT
public:
    static ClipboardStore& shared();

    // Starts watching the clipboard; does nothing when it already runs.
    void start();
};
