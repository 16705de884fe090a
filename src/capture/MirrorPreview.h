#pragma once

#include <QTimer>
#include <QWidget>

class MirrorService;

// The mirror's box: black with rounded corners; the camera's picture mirrored like a looking
// glass and filling the box while the camera runs; otherwise a spinner, or "No camera found."
// when setting the camera up failed.
class MirrorPreview : public QWidget {
    Q_OBJECT
public:
    explicit MirrorPreview(MirrorService& service, QWidget* parent = nullptr);

    // What the box shows besides the picture: the failure text, or empty.
    QString message() const;
    bool spinning() const { return m_spin.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    MirrorService& m_service;
    QTimer m_spin;
    int m_angle = 0;
};
