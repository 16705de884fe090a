#pragma once

#include <QWidget>

// Stands in for a tool whose view is not available yet: a quiet card with the tool's name.
class PlaceholderToolView : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderToolView(const QString& name, QWidget* parent = nullptr);

    const QString& name() const { return m_name; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
};
