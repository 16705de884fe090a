#pragma once

#include <QWidget>
#include <QPainterPath>
#include <functional>
#include <optional>

class PrompterCircleButton;
class PrompterStore;
class ScriptReader;
class ThinSlider;

namespace platform {
class Defaults;
}

// The floating reader's window content: the script in white over an adjustable dark background,
// a control bar while the pointer is over it and a handle at the bottom edge to resize it.
class PrompterFloatingView : public QWidget {
    Q_OBJECT
public:
    PrompterFloatingView(platform::Defaults& defaults, PrompterStore& store, std::function<void(double)> resize,
        std::function<void()> close, QWidget* parent = nullptr);

    ScriptReader* reader() const { return m_reader; }
    QWidget* controlBar() const { return m_bar; }
    QWidget* resizeHandle() const { return m_handle; }
    // The shape it draws: square top corners, rounded bottom ones.
    QPainterPath shape() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadSettings();
    void layoutParts();
    void setHovering(bool on);
    double setting(const QString& key, double fallback) const;

    platform::Defaults& m_defaults;
    PrompterStore& m_store;
    std::function<void(double)> m_resize;
    std::function<void()> m_close;
    bool m_hovering = false;
    std::optional<double> m_resizeStart;
    double m_resizePressY = 0;

    ScriptReader* m_reader;
    QWidget* m_bar;
    PrompterCircleButton* m_play;
    ThinSlider* m_speed;
    ThinSlider* m_background;
    QWidget* m_handle;
};
