#pragma once

#include <QWidget>
#include <memory>

class MirrorPreview;
class MirrorService;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace platform {
class Camera;
}

// The mirror tab: the camera's picture in a box while the tab is on screen, or a prompt while
// the camera may not be used. The camera service is made when the tab is first shown.
class MirrorView : public QWidget {
    Q_OBJECT
public:
    explicit MirrorView(platform::Camera& camera, QWidget* parent = nullptr);
    ~MirrorView() override;

    // None until the tab was first shown.
    MirrorService* service() const { return m_service.get(); }
    MirrorPreview* preview() const { return m_preview; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    platform::Camera& m_camera;
    std::unique_ptr<MirrorService> m_service;
    QStackedWidget* m_pages;
    QWidget* m_prompt = nullptr;
    QLabel* m_promptText = nullptr;
    QPushButton* m_promptButton = nullptr;
    QWidget* m_mirror = nullptr;
    MirrorPreview* m_preview = nullptr;
};
