#include "shell/StatusItemIcon.h"

#include "platform/Icons.h"

#include <QIconEngine>
#include <QPainter>
#include <algorithm>

namespace {

class GlyphEngine : public QIconEngine {
public:
    GlyphEngine(QString symbol, QColor color)
        : m_symbol(std::move(symbol))
        , m_color(color)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        platform::Icons::paint(*painter, rect, m_symbol, m_color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return platform::Icons::pixmap(m_symbol, std::max(1, std::min(size.width(), size.height())), m_color);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return { side, side };
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return { { 16, 16 }, { 24, 24 }, { 32, 32 }, { 48, 48 } };
    }

    QIconEngine* clone() const override { return new GlyphEngine(m_symbol, m_color); }

private:
    QString m_symbol;
    QColor m_color;
};

} // namespace

namespace StatusItemIcon {

QIcon make(const QString& symbol, const QColor& color)
{
    return QIcon(new GlyphEngine(symbol, color));
}

} // namespace StatusItemIcon
