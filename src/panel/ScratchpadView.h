#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace platform {
class Defaults;
}

// One always-saved plain-text note ("scratchpad_text") with its word count; its first line can
// be pinned to the closed notch (live mode "scratch").
class ScratchpadView : public QWidget {
    Q_OBJECT
public:
    explicit ScratchpadView(platform::Defaults& defaults, QWidget* parent = nullptr);

    // Pieces left when the text is split at every white-space character, empty ones dropped.
    static qint64 wordCount(const QString& text);

    QPlainTextEdit* editor() const { return m_editor; }
    QLabel* countLabel() const { return m_count; }
    QPushButton* pinButton() const { return m_pin; }

private:
    void reload(const QString& key);

    platform::Defaults& m_defaults;
    QPlainTextEdit* m_editor;
    QLabel* m_count;
    QPushButton* m_pin;
};
