#include "productivity/TodosView.h"

#include "app/PaintHelpers.h"
#include "app/RoundedFill.h"
#include "media/AudioSymbolButton.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "productivity/PanelText.h"
#include "productivity/TodoLogic.h"
#include "productivity/TodosStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using PaintHelpers::pixelFont;
using PaintHelpers::white;

const QString kDraftKey = QStringLiteral("todo_draft");
const QColor kGreen(52, 199, 89);
const QColor kYellow(255, 204, 0);

} // namespace

TodoRow::TodoRow(const TodoItem& item, TodosStore& store, QWidget* parent)
    : QWidget(parent)
    , m_item(item)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(8);

    m_tick = new AudioSymbolButton(item.done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 14, QSize(16, 16), this);
    m_tick->setGlyphColor(item.done ? kGreen : white(0.7));
    m_tick->setAccessibleName(item.done ? QStringLiteral("Mark as not done") : QStringLiteral("Mark as done"));
    row->addWidget(m_tick, 0, Qt::AlignTop);

    m_title = new QLabel(item.title, this);
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);
    QFont f = pixelFont(font(), 11);
    f.setStrikeOut(item.done);
    m_title->setFont(f);
    PanelText::setColor(m_title, item.done ? white(0.4) : QColor(Qt::white));
    // At most two lines: the rest is cut.
    m_title->setMaximumHeight(QFontMetrics(f).lineSpacing() * 2);
    row->addWidget(m_title, 1);
    row->addSpacing(4);

    m_star = new AudioSymbolButton(item.starred ? QStringLiteral("star.fill") : QStringLiteral("star"), 11, QSize(14, 14), this);
    m_star->setGlyphColor(item.starred ? kYellow : white(0.35));
    m_star->setAccessibleName(item.starred ? QStringLiteral("Remove star") : QStringLiteral("Star"));
    row->addWidget(m_star, 0, Qt::AlignTop);

    m_delete = new AudioSymbolButton(QStringLiteral("xmark"), 9, QSize(14, 14), this);
    m_delete->setGlyphColor(white(0.35));
    m_delete->setAccessibleName(QStringLiteral("Delete"));
    row->addWidget(m_delete, 0, Qt::AlignTop);

    const QUuid id = item.id;
    connect(m_tick, &QAbstractButton::clicked, this, [&store, id] { store.toggleDone(id); });
    connect(m_star, &QAbstractButton::clicked, this, [&store, id] { store.toggleStar(id); });
    connect(m_delete, &QAbstractButton::clicked, this, [&store, id] { store.remove(id); });
}

TodosView::TodosView(TodosStore& store, platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_defaults(defaults)
{
    PanelText::apply(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* field = new RoundedFill(PaintHelpers::white(0.07), 12, this);
    field->setFixedHeight(36);
    auto* fl = new QHBoxLayout(field);
    fl->setContentsMargins(12, 0, 12, 0);
    fl->setSpacing(8);
    auto* plus = new QLabel(field);
    plus->setPixmap(platform::Icons::pixmap(QStringLiteral("plus.circle.fill"), 15, white(0.75), devicePixelRatioF()));
    fl->addWidget(plus);
    m_entry = new QLineEdit(field);
    m_entry->setFrame(false);
    m_entry->setFont(pixelFont(font(), 13));
    m_entry->setPlaceholderText(QStringLiteral("Add a to-do (start with ! to star it)"));
    QPalette ep = m_entry->palette();
    ep.setColor(QPalette::Base, Qt::transparent);
    ep.setColor(QPalette::PlaceholderText, PaintHelpers::faintText());
    m_entry->setPalette(ep);
    m_entry->setText(m_defaults.stringValue(kDraftKey, QString()));
    fl->addWidget(m_entry, 1);
    column->addWidget(field);

    m_header = new QWidget(this);
    auto* hl = new QHBoxLayout(m_header);
    hl->setContentsMargins(0, 0, 0, 0);
    m_summary = new QLabel(m_header);
    m_summary->setFont(pixelFont(font(), 10, QFont::DemiBold));
    PanelText::setColor(m_summary, white(0.5));
    hl->addWidget(m_summary);
    hl->addStretch(1);
    m_clearDone = new QPushButton(QStringLiteral("Clear done"), m_header);
    m_clearDone->setFont(pixelFont(font(), 11));
    m_clearDone->setFlat(true);
    m_clearDone->setCursor(Qt::PointingHandCursor);
    hl->addWidget(m_clearDone);
    column->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setMaximumHeight(190);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rowsHost = new QWidget();
    m_rowsHost->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    m_rows->addStretch(1);
    m_scroll->setWidget(m_rowsHost);
    column->addWidget(m_scroll);

    m_empty = new QWidget(this);
    m_empty->setMinimumHeight(110);
    auto* el = new QVBoxLayout(m_empty);
    el->setSpacing(8);
    el->addStretch(1);
    auto* check = new QLabel(m_empty);
    check->setPixmap(platform::Icons::pixmap(QStringLiteral("checkmark.circle"), 26, white(0.55), devicePixelRatioF()));
    el->addWidget(check, 0, Qt::AlignHCenter);
    auto* nothing = new QLabel(QStringLiteral("Nothing to do"), m_empty);
    nothing->setFont(pixelFont(font(), 12));
    PanelText::setColor(nothing, white(0.5));
    el->addWidget(nothing, 0, Qt::AlignHCenter);
    el->addStretch(1);
    column->addWidget(m_empty);
    column->addStretch(1);

    connect(m_entry, &QLineEdit::textChanged, this, [this](const QString& text) { m_defaults.setString(kDraftKey, text); });
    connect(m_entry, &QLineEdit::returnPressed, this, [this] {
        m_store.add(m_entry->text());
        m_entry->clear();
    });
    connect(m_clearDone, &QPushButton::clicked, this, [this] { m_store.clearDone(); });
    connect(&m_store, &TodosStore::itemsChanged, this, &TodosView::rebuild);
    rebuild();
}

QList<TodoRow*> TodosView::rows() const
{
    QList<TodoRow*> out;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto* row = qobject_cast<TodoRow*>(m_rows->itemAt(i)->widget()))
            out << row;
    }
    return out;
}

void TodosView::rebuild()
{
    const QList<TodoItem>& items = m_store.items();
    const bool any = !items.isEmpty();
    m_header->setVisible(any);
    m_scroll->setVisible(any);
    m_empty->setVisible(!any);
    m_summary->setText(TodoLogic::summary(items));
    m_clearDone->setVisible(std::any_of(items.begin(), items.end(), [](const TodoItem& i) { return i.done; }));

    // Rows are made anew from the store: a clicked row's button is deleted later, not under it.
    for (TodoRow* row : rows()) {
        m_rows->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    int index = 0;
    for (const TodoItem& item : TodoLogic::ordered(items))
        m_rows->insertWidget(index++, new TodoRow(item, m_store, m_rowsHost));
}
