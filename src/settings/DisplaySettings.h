#pragma once

#include "platform/Screens.h"
#include "settings/DisplayPictureLogic.h"
#include "settings/SettingsForm.h"

#include <optional>
#include <vector>

class QComboBox;
namespace platform {
class Defaults;
}

// The connected displays as the system arranges them; a click on one puts the notch on it.
class DisplayPicture : public QWidget {
    Q_OBJECT
public:
    DisplayPicture(std::vector<platform::ScreenInfo> screens, std::optional<size_t> automatic,
        platform::Defaults& defaults, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Where each display's tile lies in this widget.
    QRectF tileRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF origin() const;

    std::vector<platform::ScreenInfo> m_screens;
    std::optional<size_t> m_automatic;
    platform::Defaults& m_defaults;
    DisplayPictureLogic::Picture m_picture;
};

// Which display carries the notch and how large the panel is on each.
class DisplaySettings : public SettingsForm::Page {
    Q_OBJECT
public:
    DisplaySettings(platform::Defaults& defaults, platform::Screens& screens, QWidget* parent = nullptr);

    DisplayPicture* picture() const { return m_picture; }
    QComboBox* displayPicker() const { return m_choice; }

private:
    void refreshChoice();

    platform::Defaults& m_defaults;
    std::vector<platform::ScreenInfo> m_screens;
    DisplayPicture* m_picture;
    QComboBox* m_choice;
};
