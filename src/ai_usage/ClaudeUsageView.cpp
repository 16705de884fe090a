#include "ai_usage/ClaudeUsageView.h"

#include "ai_usage/ClaudeStats.h"
#include "ai_usage/ClaudeUsageService.h"
#include "app/PaintHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

using PaintHelpers::faintText;
using PaintHelpers::pixelFont;
using PaintHelpers::white;

namespace {

constexpr int kCell = 12;
constexpr int kGap = 3;
constexpr int kColumns = 5;
constexpr int kRows = 7;
const QColor kOrange(255, 149, 0);

QLabel* textLabel(int pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFont(pixelFont(l->font(), pixelSize, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

ClaudeActivityGrid::ClaudeActivityGrid(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kColumns * kCell + (kColumns - 1) * kGap, kRows * kCell + (kRows - 1) * kGap);
}

void ClaudeActivityGrid::setCounts(const QList<qint64>& counts)
{
    m_counts = counts;
    update();
}

QColor ClaudeActivityGrid::cellColor(int slot) const
{
    const qint64 count = slot >= 0 && slot < m_counts.size() ? m_counts[slot] : 0;
    if (count <= 0)
        return white(0.08);
    qint64 max = 1;
    for (qint64 c : m_counts)
        max = std::max(max, c);
    QColor c = kOrange;
    c.setAlphaF(float(double(count) * 0.7 / double(max) + 0.3));
    return c;
}

void ClaudeActivityGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int column = 0; column < kColumns; ++column)
        for (int row = 0; row < kRows; ++row) {
            painter.setBrush(cellColor(column * kRows + row));
            painter.drawRoundedRect(QRectF(column * (kCell + kGap), row * (kCell + kGap), kCell, kCell), 2, 2);
        }
}

ClaudeUsageView::ClaudeUsageView(ClaudeUsageService& service, QWidget* parent)
    : QWidget(parent)
    , m_service(service)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_status = textLabel(12, QFont::Normal, faintText(), this);
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    const QStringList captions { tr("Tokens today"), tr("Messages"), tr("Tool calls"), tr("Sessions"),
        tr("Active streak"), tr("Project") };
    for (int r = 0; r < 2; ++r) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        for (int i = 0; i < 3; ++i) {
            auto* cell = new QVBoxLayout;
            cell->setSpacing(2);
            QLabel* value = textLabel(20, QFont::Bold, Qt::white, this);
            QLabel* caption = textLabel(11, QFont::Normal, faintText(), this);
            caption->setText(captions[r * 3 + i]);
            cell->addWidget(value);
            cell->addWidget(caption);
            row->addLayout(cell, 1);
            m_values << value;
        }
        column->addLayout(row);
    }

    auto* gridRow = new QHBoxLayout;
    m_grid = new ClaudeActivityGrid(this);
    gridRow->addWidget(m_grid);
    gridRow->addStretch(1);
    column->addLayout(gridRow);
    column->addStretch(1);

    m_timer.setInterval(60000);
    connect(&m_timer, &QTimer::timeout, &m_service, &ClaudeUsageService::refresh);
    connect(&m_service, &ClaudeUsageService::changed, this, &ClaudeUsageView::update);
    update();
}

QString ClaudeUsageView::shortCount(qint64 n)
{
    if (n < 1000)
        return QString::number(n);
    if (n < 1000000)
        return QString::asprintf("%.1fk", double(n) / 1000.0);
    return QString::asprintf("%.1fM", double(n) / 1000000.0);
}

void ClaudeUsageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_service.refresh();
    m_timer.start();
}

void ClaudeUsageView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void ClaudeUsageView::update()
{
    if (!m_service.found()) {
        m_status->setText(tr("No Claude Code logs found in ~/.claude/projects."));
        m_status->setFont(pixelFont(m_status->font(), 12));
        setTextColor(m_status, faintText());
    } else if (!m_service.hasData()) {
        m_status->setText(tr("Reading your Claude Code logs…"));
        m_status->setFont(pixelFont(m_status->font(), 12));
        setTextColor(m_status, faintText());
    } else if (m_service.loading()) {
        m_status->setText(tr("Updating…"));
        m_status->setFont(pixelFont(m_status->font(), 11));
        setTextColor(m_status, faintText());
    } else {
        m_status->clear();
    }
    m_status->setVisible(!m_status->text().isEmpty());

    const ClaudeStats& s = m_service.stats();
    const QStringList values { shortCount(s.tokensToday), QString::number(s.messagesToday), QString::number(s.toolCallsToday),
        QString::number(s.sessionsToday), QString::number(s.streak) + QStringLiteral("d"), s.project };
    for (int i = 0; i < m_values.size(); ++i)
        m_values[i]->setText(values[i]);
    m_grid->setCounts(s.dayCounts);
}
