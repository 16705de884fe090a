#include "productivity/TodosView.h"

#include "app/PaintHelpers.h"
#include "app/RoundedFill.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "productivity/PanelText.h"
#include "productivity/TodoList.h"
#include "productivity/TodoLogic.h"
#include "productivity/TodoRow.h"
#include "productivity/TodosStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using PaintHelpers::pixelFont;
using PaintHelpers::white;

const QString kDraftKey = QStringLiteral("todo_draft");

} // namespace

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

    m_list = new TodoList(m_store, this);
    column->addWidget(m_list);

    m_empty = new QWidget(this);
    m_empty->setMinimumHeight(110);
    auto* el = new QVBoxLayout(m_empty);
    el->setSpacing(8);
    el->addStretch(1);
    m_emptyMark = new QLabel(m_empty);
    m_emptyMark->setPixmap(platform::Icons::pixmap(QStringLiteral("checkmark.circle"), 26, white(0.55), devicePixelRatioF()));
    el->addWidget(m_emptyMark, 0, Qt::AlignHCenter);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setFont(pixelFont(font(), 12));
    PanelText::setColor(m_emptyText, white(0.5));
    el->addWidget(m_emptyText, 0, Qt::AlignHCenter);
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
    connect(&m_store, &TodosStore::loadedChanged, this, &TodosView::rebuild);
    rebuild();
}

QList<TodoRow*> TodosView::rows() const
{
    return m_list->rows();
}

void TodosView::rebuild()
{
    const QList<TodoItem>& items = m_store.items();
    const bool any = !items.isEmpty();
    m_header->setVisible(any);
    m_list->setVisible(any);
    m_empty->setVisible(!any);
    // A large file takes a moment to read: the empty state says so rather than "Nothing to do".
    m_emptyMark->setVisible(m_store.isLoaded());
    m_emptyText->setText(m_store.isLoaded() ? QStringLiteral("Nothing to do") : QStringLiteral("Loading…"));
    m_summary->setText(TodoLogic::summary(items));
    m_clearDone->setVisible(std::any_of(items.begin(), items.end(), [](const TodoItem& i) { return i.done; }));
    m_list->setItems(TodoLogic::ordered(items));
}
