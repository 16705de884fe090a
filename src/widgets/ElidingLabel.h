#pragma once

#include <QLabel>
#include <QString>

// A one-line label that shortens its text with an ellipsis to the width it is given, instead of
// asking for more room. text() is what is shown; fullText() what was set.
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_full;
};
