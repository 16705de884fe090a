#include "app/TileStyle.h"

#include "app/ThemeManager.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

QPainterPath tilePath(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

// Draws the glass border above the content; clicks pass through to the content.
class TileStyle::BorderOverlay : public QWidget {
public:
    explicit BorderOverlay(TileStyle* tile)
        : QWidget(tile)
        , m_tile(tile)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        TileStyle::paintBorder(p, rect(), m_tile->currentLook());
    }

private:
    TileStyle* m_tile;
};

TileStyle::Look TileStyle::look(AppTheme theme, double opacity, double radius)
{
    if (theme == AppTheme::Glass)
        return { QColor::fromRgbF(1, 1, 1, 0.12f), 22, QColor::fromRgbF(1, 1, 1, 0.07f), 0.5 };
    return { QColor::fromRgbF(1, 1, 1, float(std::clamp(opacity, 0.0, 1.0))), radius, QColor(Qt::transparent), 0 };
}

void TileStyle::paintBackground(QPainter& painter, const QRectF& rect, const Look& look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawPath(tilePath(rect, look.radius));
    painter.restore();
}

void TileStyle::paintBorder(QPainter& painter, const QRectF& rect, const Look& look)
{
    if (look.borderWidth <= 0 || look.border.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(look.border, look.borderWidth));
    // Inside the shape: inset by half the line width.
    const double inset = look.borderWidth / 2;
    painter.drawPath(tilePath(rect.adjusted(inset, inset, -inset, -inset), std::max(0.0, look.radius - inset)));
    painter.restore();
}

TileStyle::TileStyle(double opacity, double radius, QWidget* parent)
    : TileStyle(ThemeManager::shared(), opacity, radius, parent)
{
}

TileStyle::TileStyle(ThemeManager& themes, double opacity, double radius, QWidget* parent)
    : QWidget(parent)
    , m_themes(themes)
    , m_opacity(opacity)
    , m_radius(radius)
    , m_border(new BorderOverlay(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_themes, &ThemeManager::currentThemeChanged, this, [this] { applyTheme(); });
}

TileStyle::~TileStyle() = default;

void TileStyle::setContent(QWidget* content)
{
    delete m_content;
    m_content = content;
    if (content)
        layout()->addWidget(content);
    m_border->raise();
}

TileStyle::Look TileStyle::currentLook() const
{
    return look(m_themes.currentTheme(), m_opacity, m_radius);
}

void TileStyle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBackground(p, rect(), currentLook());
}

void TileStyle::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateShape();
}

void TileStyle::updateShape()
{
    m_border->setGeometry(rect());
    m_border->raise();
    // The content is clipped to the tile's rounded shape.
    setMask(QRegion(tilePath(rect(), currentLook().radius).toFillPolygon().toPolygon()));
}

void TileStyle::themeChanged(AppTheme) { }

void TileStyle::applyTheme()
{
    themeChanged(m_themes.currentTheme());
    updateShape();
    update();
    m_border->update();
}
