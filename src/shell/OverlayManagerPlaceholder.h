#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Stands in for the overlay manager until the real one is part of the program: it keeps the
// open state, answers the open and close requests and the global shortcut, and shows a plain
// pill at the top centre of the primary screen. The application delegate names it only
// through its alias AppOverlayManager.
class OverlayManagerPlaceholder : public QObject {
    Q_OBJECT
public:
    OverlayManagerPlaceholder();
    ~OverlayManagerPlaceholder() override;

    // Whether the panel is meant to be open, and whether it was opened by a request.
    bool isOverlayVisible = false;
    bool forcedOpen = false;

    void showOverlay(bool show);
    void toggleFromShortcut();

    QWidget* pillWindow() const { return m_pill; }

private:
    QPointer<QWidget> m_pill;
};
