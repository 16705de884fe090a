#pragma once

#include <QString>
#include <QWidget>

// The store's first letter, black on lime, beside the freshness line.
class StoreBadge : public QWidget {
public:
    explicit StoreBadge(QWidget* parent = nullptr);

    void setLetter(const QString& letter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_letter;
};
