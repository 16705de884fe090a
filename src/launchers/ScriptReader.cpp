#include "launchers/ScriptReader.h"

#include "app/UiFont.h"
#include "launchers/PrompterStore.h"
#include "platform/Clock.h"

#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>
#include <algorithm>
#include <cmath>

ScriptReader::ScriptReader(PrompterStore& store, Look look, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_look(look)
{
    m_frames.setInterval(16);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&m_store, &PrompterStore::runningChanged, this, [this] {
        updateFrames();
        update();
    });
}

void ScriptReader::setScript(const QString& text)
{
    if (text == m_script)
        return;
    m_script = text;
    invalidate();
}

void ScriptReader::setFontSize(double px)
{
    if (px == m_fontSize)
        return;
    m_fontSize = px;
    invalidate();
}

void ScriptReader::invalidate()
{
    m_layout.reset();
    update();
}

void ScriptReader::ensureLayout() const
{
    if (m_layout)
        return;
    QFont font = UiFont::font(int(std::lround(m_fontSize)), QFont::DemiBold);
    // A text layout breaks lines only at line separators; the script's own line breaks are kept.
    QString text = m_script;
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(u'\n', QChar::LineSeparator);
    text.replace(u'\r', QChar::LineSeparator);
    m_layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    const double lineWidth = std::max(1.0, width() - 2 * m_look.sideMargin);
    m_lineBottoms.clear();
    double y = 0;
    m_layout->beginLayout();
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        m_lineBottoms.push_back(y);
    }
    m_layout->endLayout();
    m_textHeight = y + 2 * m_look.verticalMargin;
}

double ScriptReader::textHeight() const
{
    ensureLayout();
    return m_textHeight;
}

double ScriptReader::maxOffset() const
{
    return std::max(0.0, textHeight() - (height() + m_limitExtra) + m_look.endRoom);
}

void ScriptReader::resizeEvent(QResizeEvent*)
{
    m_layout.reset();
}

void ScriptReader::showEvent(QShowEvent*)
{
    updateFrames();
}

void ScriptReader::hideEvent(QHideEvent*)
{
    updateFrames();
}

void ScriptReader::updateFrames()
{
    if (m_store.running() && isVisible())
        m_frames.start();
    else
        m_frames.stop();
}

void ScriptReader::paintEvent(QPaintEvent*)
{
    ++m_paints;
    ensureLayout();
    const double position = m_store.offset(platform::Clock::currentTime(), m_speed, maxOffset());
    const qreal dpr = devicePixelRatioF();
    // The text goes onto a layer of its own so the edge fade takes only the text away.
    QImage layer(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const double top = m_look.verticalMargin - position;
        // Only the lines inside the box are drawn, so a long script costs no more per frame.
        const auto first = std::upper_bound(m_lineBottoms.begin(), m_lineBottoms.end(), -top);
        const QPointF origin(m_look.sideMargin, top);
        const QColor ink = palette().color(QPalette::WindowText);
        for (auto it = first; it != m_lineBottoms.end(); ++it) {
            const QTextLine line = m_layout->lineAt(int(it - m_lineBottoms.begin()));
            if (origin.y() + line.y() > height())
                break;
            if (m_look.shadow) {
                p.setPen(QColor::fromRgbF(0, 0, 0, 0.6f));
                line.draw(&p, origin + QPointF(0, 1));
            }
            p.setPen(ink);
            line.draw(&p, origin);
        }
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, Qt::transparent);
        fade.setColorAt(0.12, Qt::black);
        fade.setColorAt(m_look.fadeEnd, Qt::black);
        fade.setColorAt(1, Qt::transparent);
        p.fillRect(rect(), fade);
    }
    QPainter(this).drawImage(0, 0, layer);
}

void ScriptReader::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_pressY = e->globalPosition().y();
    m_dragging = false;
    m_dragLast = 0;
}

void ScriptReader::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_pressY)
        return;
    const double translation = e->globalPosition().y() - *m_pressY;
    if (!m_dragging && std::abs(translation) < 2)
        return;
    m_dragging = true;
    m_store.nudge(m_dragLast - translation, m_speed, maxOffset());
    m_dragLast = translation;
    update();
}

void ScriptReader::mouseReleaseEvent(QMouseEvent*)
{
    m_pressY.reset();
    m_dragging = false;
    m_dragLast = 0;
}
