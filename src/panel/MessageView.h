#pragma once

#include "panel/PanelHold.h"

#include <QPointer>
#include <QWidget>

class DotMatrixScroller;
class LiveActivityCenter;
class QColorDialog;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace platform {
class Defaults;
}

// Types the notch message, picks its colour and animation, previews it scrolling, flashes the
// pill and puts the message on the closed notch or takes it off. All state is in the settings.
class MessageView : public QWidget {
    Q_OBJECT
public:
    MessageView(platform::Defaults& defaults, LiveActivityCenter& center, QWidget* parent = nullptr);

    QLineEdit* textField() const { return m_field; }
    QComboBox* animationPicker() const { return m_picker; }
    QPushButton* colorWell() const { return m_well; }
    QPushButton* flashButton() const { return m_flash; }
    QPushButton* liveButton() const { return m_live; }
    DotMatrixScroller* preview() const { return m_preview; }

private:
    void reload(const QString& key);
    void openColorDialog();

    platform::Defaults& m_defaults;
    LiveActivityCenter& m_center;
    QLineEdit* m_field;
    DotMatrixScroller* m_preview;
    QComboBox* m_picker;
    QPushButton* m_well;
    QPushButton* m_flash;
    QPushButton* m_live;
    QPointer<QColorDialog> m_dialog;
    // The panel stays open while the colour window is up.
    PanelHold m_hold;
};
