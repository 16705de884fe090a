#include "ai_usage/LimitBar.h"

#include "ai_usage/AIUsageLogic.h"
#include "app/UiFont.h"
#include "widgets/ElidingLabel.h"
#include "widgets/FigureLabel.h"
#include "widgets/InfoStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using InfoStyle::textWhite;
using InfoStyle::white;

namespace {

constexpr double kBarHeight = 5;
constexpr double kMarkerHeight = 9;
const QColor kWarningRed = QColor::fromRgbF(0.93f, 0.27f, 0.27f);
const QColor kFlameOrange = QColor::fromRgbF(0.95f, 0.4f, 0.3f);

} // namespace

LimitTrack::LimitTrack(QWidget* parent)
    : QWidget(parent)
{
    // Room for the marker, which stands 2 points above and below the bar.
    setFixedHeight(int(kMarkerHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LimitTrack::set(double percent, bool warn, std::optional<double> pace)
{
    m_percent = percent;
    m_warn = warn;
    m_pace = pace;
    update();
}

QRectF LimitTrack::trackRect() const
{
    return { 0, (height() - kBarHeight) / 2.0, double(width()), kBarHeight };
}

QRectF LimitTrack::fillRect() const
{
    QRectF r = trackRect();
    r.setWidth(AIUsageLogic::fillWidth(m_percent, r.width()));
    return r;
}

QColor LimitTrack::fillColor() const
{
    return AIUsageLogic::barWarns(m_percent, m_warn) ? kWarningRed : white(0.9);
}

std::optional<QRectF> LimitTrack::paceRect() const
{
    if (!m_pace)
        return std::nullopt;
    const double centre = AIUsageLogic::paceCentre(*m_pace, width());
    return QRectF(centre - 1, (height() - kMarkerHeight) / 2.0, 2, kMarkerHeight);
}

void LimitTrack::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double r = kBarHeight / 2.0;
    p.setBrush(white(0.1));
    p.drawRoundedRect(trackRect(), r, r);
    p.setBrush(fillColor());
    p.drawRoundedRect(fillRect(), r, r);
    if (const auto marker = paceRect()) {
        p.setBrush(Qt::white);
        p.drawRoundedRect(*marker, 1, 1);
    }
}

LimitBar::LimitBar(QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // 4 points between the rows, less the marker's overhang around the bar.
    column->setSpacing(2);

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    m_title = InfoStyle::label(QString(), 11, QFont::DemiBold, Qt::white, this);
    top->addWidget(m_title);
    top->addStretch(1);
    m_percent = new FigureLabel(this);
    m_percent->setFont(m_title->font());
    InfoStyle::setColor(m_percent, Qt::white);
    top->addWidget(m_percent);
    column->addLayout(top);

    m_track = new LimitTrack(this);
    column->addWidget(m_track);

    auto* foot = new QHBoxLayout;
    foot->setSpacing(4);
    m_footLeft = new ElidingLabel(this);
    m_footLeft->setFont(UiFont::font(10));
    InfoStyle::setColor(m_footLeft, textWhite(0.35));
    foot->addWidget(m_footLeft, 1);
    m_flame = new QWidget(this);
    auto* flameRow = new QHBoxLayout(m_flame);
    flameRow->setContentsMargins(0, 0, 0, 0);
    flameRow->setSpacing(3);
    flameRow->addWidget(InfoStyle::glyph(QStringLiteral("flame.fill"), 10, kFlameOrange, m_flame));
    m_footRight = InfoStyle::label(QString(), 9.5, QFont::Normal, kFlameOrange, m_flame);
    flameRow->addWidget(m_footRight);
    foot->addWidget(m_flame);
    column->addLayout(foot);
}

void LimitBar::set(const AIUsageLogic::BarFigures& f)
{
    m_title->setText(f.title);
    m_percent->setText(QString::number(AIUsageLogic::percentLabel(f.percent)) + QStringLiteral("% used"));
    m_percent->updateGeometry();
    m_track->set(f.percent, f.warn, f.pace);
    m_footLeft->setFullText(f.footLeft);
    m_footRight->setText(f.footRight.value_or(QString()));
    m_flame->setVisible(f.footRight.has_value());
}

QString LimitBar::title() const
{
    return m_title->text();
}

QString LimitBar::percentText() const
{
    return m_percent->text();
}

QString LimitBar::footLeft() const
{
    return m_footLeft->fullText();
}

QString LimitBar::footRight() const
{
    return m_flame->isVisibleTo(this) ? m_footRight->text() : QString();
}
