#pragma once

#include "ai_usage/AIProviderDisplay.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class ElidingLabel;
class FigureLabel;
class QLabel;

// Opens a web address in the user's browser; tests put a recorder in its place.
using UrlOpener = std::function<void(const QUrl&)>;
UrlOpener browserOpener();

// A plain button of a symbol followed by a text, both in one colour.
class SymbolTextButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolTextButton(const QString& symbol, const QString& text, const QColor& color, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor m_color;
};

// A link out: the title with an arrow; an address that does not parse opens nothing.
class LinkButton : public SymbolTextButton {
    Q_OBJECT
public:
    LinkButton(const QString& title, const QString& address, UrlOpener opener, QWidget* parent = nullptr);
    const QString& address() const { return m_address; }

private:
    QString m_address;
};

// A row of link buttons, 14 points apart.
QWidget* linkRow(const QList<AIProviderDisplay::Link>& links, const UrlOpener& opener, QWidget* parent);

// "3 more" with a chevron down, or "Show less" with a chevron up; each press flips it.
class MoreButton : public SymbolTextButton {
    Q_OBJECT
public:
    MoreButton(int count, QWidget* parent = nullptr);
    bool expanded() const { return m_expanded; }

private:
    void sync();
    int m_count;
    bool m_expanded = false;
};

// A title with a value on the right and a faint detail line below.
class ValueLine : public QWidget {
    Q_OBJECT
public:
    explicit ValueLine(QWidget* parent = nullptr);
    void set(const QString& title, const QString& value, const QString& detail);
    QString title() const;
    QString value() const;
    QString detail() const;

private:
    QLabel* m_title;
    FigureLabel* m_value;
    ElidingLabel* m_detail;
};

// A day's title over its cost and token count: "$1.23 · 45.6k tokens ≈".
class DayRow : public QWidget {
    Q_OBJECT
public:
    DayRow(const QString& title, QWidget* parent = nullptr);
    void set(double cost, qint64 tokens);
    QString title() const;
    QString figures() const;

private:
    QLabel* m_title;
    FigureLabel* m_figures;
};
