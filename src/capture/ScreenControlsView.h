#pragma once

#include <QList>
#include <QTimer>
#include <QWidget>

class CaptureButton;
class CaptureService;
class QCheckBox;
class QLabel;
class QVBoxLayout;
class RecentCaptureRow;

namespace platform {
class Defaults;
}

// The screen capture tab: a button per capture mode and the record button with its clock, the
// save-or-copy switch (stored as "shot_save"), the permission notice, the last action's status
// and the five newest recent captures.
class ScreenControlsView : public QWidget {
    Q_OBJECT
public:
    ScreenControlsView(CaptureService& capture, platform::Defaults& defaults, QWidget* parent = nullptr);

    // Selection, window, screen, then record.
    const QList<CaptureButton*>& buttons() const { return m_buttons; }
    QCheckBox* saveSwitch() const { return m_save; }
    QWidget* accessNotice() const { return m_notice; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* emptyLabel() const { return m_empty; }
    const QList<RecentCaptureRow*>& rows() const { return m_rows; }

private:
    void refresh();
    void rebuildRows();

    CaptureService& m_capture;
    platform::Defaults& m_defaults;
    QList<CaptureButton*> m_buttons;
    QCheckBox* m_save;
    QWidget* m_notice;
    QLabel* m_status;
    QLabel* m_empty;
    QVBoxLayout* m_rowsLayout;
    QList<RecentCaptureRow*> m_rows;
    QStringList m_shown;
    QTimer m_accessTimer;
};
