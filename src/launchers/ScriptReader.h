#pragma once

#include <QPointer>
#include <QString>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class PrompterStore;

// The scrolling script of a teleprompter reader. The script is laid out once per text, size and
// width and only shifted per frame; frames run only while the store runs and the reader is
// shown. Vertical drags move the shared position.
class ScriptReader : public QWidget {
    Q_OBJECT
public:
    struct Look {
        double sideMargin; // each side
        double verticalMargin; // above and below the text
        double endRoom; // room left under the text at the end of the script
        double fadeEnd; // where the bottom fade begins, as a fraction of the height
        bool shadow;
    };

    ScriptReader(PrompterStore& store, Look look, QWidget* parent = nullptr);

    void setScript(const QString& text);
    void setFontSize(double px);
    void setSpeed(double pointsPerSecond) { m_speed = pointsPerSecond; }
    // Extra height the limit is measured against, beyond the reader's own (margins under it).
    void setLimitExtra(double extra) { m_limitExtra = extra; }

    double speed() const { return m_speed; }
    // Height of the laid-out text block, margins included (laid out on demand).
    double textHeight() const;
    double maxOffset() const;
    bool animating() const { return m_frames.isActive(); }
    // Paints so far, for checking that a paused reader stays still.
    int paintCount() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void updateFrames();
    void ensureLayout() const;
    void invalidate();

    PrompterStore& m_store;
    Look m_look;
    QString m_script;
    double m_fontSize = 22;
    double m_speed = 40;
    double m_limitExtra = 0;
    QTimer m_frames;
    int m_paints = 0;

    // Drag state: where it began and the translation already applied.
    std::optional<double> m_pressY;
    bool m_dragging = false;
    double m_dragLast = 0;

    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable std::vector<double> m_lineBottoms;
    mutable double m_textHeight = 0;
};
