#include "launchers/ShortcutsView.h"

#include "app/PaintHelpers.h"
#include "app/UiFont.h"
#include "launchers/LauncherWidgets.h"
#include "launchers/ShortcutsLogic.h"
#include "launchers/ShortcutsService.h"
#include "platform/Icons.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using PaintHelpers::white;

// One shortcut: a play symbol (a spinner while it runs) and its name on a rounded tile.
class ShortcutsView::Cell : public QAbstractButton {
public:
    explicit Cell(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFixedHeight(32);
        setMinimumWidth(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        m_spin.setInterval(50);
        connect(&m_spin, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }
    void set(const QString& name, bool running, bool enabled)
    {
        m_name = name;
        setAccessibleName(name);
        setToolTip(name);
        setEnabled(enabled);
        m_running = running;
        // The spinner turns only while its shortcut runs.
        if (running && !m_spin.isActive())
            m_spin.start();
        else if (!running)
            m_spin.stop();
        update();
    }
    const QString& name() const { return m_name; }
    bool spinning() const { return m_running; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(isDown() ? 0.12 : 0.07));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        const QRectF glyph(10, (height() - 14) / 2.0, 14, 14);
        if (m_running) {
            painter.setPen(QPen(white(0.8), 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.drawArc(glyph.adjusted(1.5, 1.5, -1.5, -1.5), -m_angle * 16, 270 * 16);
        } else {
            platform::Icons::paint(painter, glyph, QStringLiteral("play.circle.fill"), white(isEnabled() ? 1 : 0.5));
        }
        const QFont f = UiFont::font(11, QFont::Medium);
        painter.setFont(f);
        painter.setPen(white(isEnabled() ? 0.95 : 0.6));
        const QRectF text(glyph.right() + 7, 0, width() - glyph.right() - 17, height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(f).elidedText(m_name, Qt::ElideRight, int(text.width())));
    }

private:
    QString m_name;
    bool m_running = false;
    int m_angle = 0;
    QTimer m_spin;
};

ShortcutsView::ShortcutsView(ShortcutsService& service, QWidget* parent)
    : QWidget(parent)
    , m_service(service)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    const auto search = LauncherWidgets::searchBar(QStringLiteral("Search shortcuts\u2026"), 36, 12, 12, this);
    m_search = search.field;
    auto* reload = new LauncherWidgets::SymbolButton(QStringLiteral("arrow.clockwise"), 13, white(0.7), QString(), search.bar);
    reload->setToolTip(QStringLiteral("Reload"));
    reload->setAccessibleName(QStringLiteral("Reload shortcuts"));
    m_reload = reload;
    search.bar->layout()->addWidget(reload);
    column->addWidget(search.bar);
    connect(m_search, &QLineEdit::textChanged, this, [this] { sync(); });
    connect(m_reload, &QAbstractButton::clicked, &m_service, &ShortcutsService::load);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_gridBox = new QWidget;
    m_gridBox->setAutoFillBackground(false);
    auto* grid = new QGridLayout(m_gridBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    m_scroll->setWidget(m_gridBox);
    column->addWidget(m_scroll);

    m_empty = LauncherWidgets::caption(QString(), 12, 0.7, this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setMinimumHeight(80);
    column->addWidget(m_empty);

    m_status = LauncherWidgets::caption(QString(), 11, 0.7, this);
    m_status->setWordWrap(true);
    m_status->setMaximumHeight(QFontMetrics(m_status->font()).lineSpacing() * 2 + 2);
    column->addWidget(m_status);
    column->addStretch(1);

    connect(&m_service, &ShortcutsService::changed, this, [this] { sync(); });
    sync();
}

QStringList ShortcutsView::filtered() const
{
    return ShortcutsLogic::filter(m_service.names(), m_search->text());
}

QList<QAbstractButton*> ShortcutsView::cells() const
{
    QList<QAbstractButton*> out;
    for (Cell* c : m_cells)
        if (!c->isHidden())
            out << c;
    return out;
}

QAbstractButton* ShortcutsView::cell(const QString& name) const
{
    for (Cell* c : m_cells)
        if (!c->isHidden() && c->name() == name)
            return c;
    return nullptr;
}

void ShortcutsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_service.load();
}

void ShortcutsView::sync()
{
    const QStringList names = filtered();
    const QStringList shown = names.mid(0, kMaxCells);
    auto* grid = static_cast<QGridLayout*>(m_gridBox->layout());
    while (m_cells.size() < shown.size()) {
        auto* cell = new Cell(m_gridBox);
        const int index = int(m_cells.size());
        grid->addWidget(cell, index / 3, index % 3);
        connect(cell, &QAbstractButton::clicked, this, [this, cell] { m_service.run(cell->name()); });
        m_cells << cell;
    }
    const bool busy = m_service.running().has_value();
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        Cell* cell = m_cells[i];
        if (i < shown.size()) {
            cell->set(shown[i], m_service.running() == shown[i], !busy);
            cell->show();
        } else {
            cell->set(QString(), false, false);
            cell->hide();
        }
    }
    m_scroll->setFixedHeight(ShortcutsLogic::gridHeight(int(names.size())));
    m_scroll->setVisible(!names.isEmpty());

    QString empty;
    if (m_service.loading())
        empty = QStringLiteral("Loading\u2026");
    else if (!m_service.names().isEmpty())
        empty = QStringLiteral("Nothing matches \u201C") + m_search->text() + QStringLiteral("\u201D.");
    else
        empty = QStringLiteral("No shortcuts found. Make one as an executable script in ") + ShortcutsService::folderText()
            + QStringLiteral(" and it shows up here.");
    m_empty->setText(empty);
    m_empty->setVisible(names.isEmpty());
    m_status->setText(m_service.status());
    m_status->setVisible(!m_service.status().isEmpty());
}
