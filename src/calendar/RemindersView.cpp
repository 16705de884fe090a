/*
 * Switches between two stacked pages: an access prompt and a list with an entry field above the
 * reminder rows. The access object drives both, since its state picks the page in refreshLayout()
 * and its list is turned into rows by rebuildRows(). Loading waits for the first show, and later
 * state changes load again. The field's draft lives in the defaults under one key, written on each
 * edit and read back when that key changes, so the field and the stored text stay equal.
 */
#include "calendar/RemindersView.h"

#include "calendar/AccessPrompt.h"
#include "calendar/CalendarStyle.h"
#include "calendar/ReminderLogic.h"
#include "calendar/ReminderRow.h"
#include "calendar/RemindersAccess.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace RemindersTool {

AnyTool make()
{
    return { QStringLiteral("reminders_tool"), QStringLiteral("Reminders"),
        [](QWidget* parent) -> QWidget* { return new RemindersView(RemindersAccess::shared(), platform::Defaults::shared(), parent); } };
}

} // namespace RemindersTool

namespace {

const QString kDraftKey = QStringLiteral("calendar_new_reminder");

// The new-reminder row's rounded box, white at 10 %.
class FieldBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(PaintHelpers::white(0.10));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

} // namespace

// Both references are kept for the widget's whole life, so access and defaults must outlive it.
// The two calls at the end put the current state on screen, as the signals connected above them
// only report later changes.
RemindersView::RemindersView(RemindersAccess& access, platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_access(access)
    , m_defaults(defaults)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_stack = new QStackedLayout(this);

    m_promptButton = new QPushButton;
    m_promptButton->setFont(PaintHelpers::pixelFont(m_promptButton->font(), CalendarStyle::kCaption));
    m_promptButton->setCursor(Qt::PointingHandCursor);
    // One button serves both prompt states: the state is read at the click, so a denied user is
    // sent to the settings and any other click makes a request.
    connect(m_promptButton, &QPushButton::clicked, this, [this] {
        if (m_access.state() == CalendarAccess::State::denied)
            m_access.openPrivacySettings();
        else
            m_access.request();
    });
    m_prompt = new AccessPrompt(QStringLiteral("checklist"), 130, m_promptButton, this);
    m_stack->addWidget(m_prompt);

    m_list = new QWidget(this);
    auto* column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* box = new FieldBox(m_list);
    auto* fieldRow = new QHBoxLayout(box);
    fieldRow->setContentsMargins(12, 8, 12, 8);
    fieldRow->setSpacing(8);
    auto* plus = new QLabel(box);
    plus->setPixmap(platform::Icons::pixmap(QStringLiteral("plus.circle.fill"), 14, PaintHelpers::white(0.7), devicePixelRatioF()));
    fieldRow->addWidget(plus);
    m_field = new QLineEdit(box);
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("New Reminder"));
    m_field->setFont(PaintHelpers::pixelFont(m_field->font(), 12));
    m_field->setAttribute(Qt::WA_TranslucentBackground);
    QPalette fieldPalette = m_field->palette();
    // A line edit fills itself with the Base colour; made transparent, it lets the rounded box
    // behind show through.
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    m_field->setText(m_defaults.stringValue(kDraftKey, QString()));
    fieldRow->addWidget(m_field, 1);
    column->addWidget(box);

    m_allClear = CalendarStyle::label(QStringLiteral("All clear."), CalendarStyle::kCaption, QFont::Normal, 0.5, m_list);
    m_allClear->setAlignment(Qt::AlignCenter);
    m_allClear->setMinimumHeight(60);
    column->addWidget(m_allClear);

    m_scroll = new QScrollArea(m_list);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // Rows taller than 190 together scroll inside this height, without a visible bar.
    m_scroll->setMaximumHeight(190);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rowsBox = new QWidget;
    m_rowsBox->setAttribute(Qt::WA_TranslucentBackground);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    m_scroll->setWidget(m_rowsBox);
    column->addWidget(m_scroll);
    column->addStretch(1);
    m_stack->addWidget(m_list);

    // Every keystroke is kept, so the draft survives closing the panel and quitting.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { m_defaults.setString(kDraftKey, text); });
    connect(m_field, &QLineEdit::returnPressed, this, &RemindersView::submit);
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key != kDraftKey)
            return;
        const QString text = m_defaults.stringValue(kDraftKey, QString());
        // Storing a keystroke can come back here through changed. Setting the same text again
        // would move the cursor to the end and drop the undo history, so equal text is left alone.
        if (m_field->text() != text)
            m_field->setText(text);
    });
    connect(&m_access, &RemindersAccess::stateChanged, this, [this] {
        refreshLayout();
        // Before the first show only the page is switched; showEvent() does the first load.
        if (m_appeared)
            m_access.load();
    });
    connect(&m_access, &RemindersAccess::remindersChanged, this, &RemindersView::rebuildRows);
    refreshLayout();
    rebuildRows();
}

void RemindersView::showEvent(QShowEvent*)
{
    if (m_appeared)
        return;
    // Set before refresh(), so that a state change reported from then on already loads. It is
    // never reset, so hiding and showing the view again loads nothing here.
    m_appeared = true;
    m_access.refresh();
    m_access.load();
}

void RemindersView::refreshLayout()
{
    switch (m_access.state()) {
    case CalendarAccess::State::authorized:
        m_stack->setCurrentWidget(m_list);
        break;
    case CalendarAccess::State::notDetermined:
        m_prompt->setMessage(QStringLiteral("Connect Reminders to tick things off here."));
        m_promptButton->setText(QStringLiteral("Connect"));
        m_stack->setCurrentWidget(m_prompt);
        break;
    case CalendarAccess::State::denied:
        m_prompt->setMessage(QStringLiteral("Reminders access is off."));
        m_promptButton->setText(QStringLiteral("Allow Access"));
        m_stack->setCurrentWidget(m_prompt);
        break;
    }
}

void RemindersView::submit()
{
    m_access.add(m_field->text());
    m_field->clear();
    // clear() does not emit textEdited, so the stored draft has to be emptied here, or the
    // submitted text would return in the next view.
    m_defaults.setString(kDraftKey, QString());
}

QList<ReminderRow*> RemindersView::rows() const
{
    QList<ReminderRow*> out;
    // An entry turns null once its folded row has been deleted, and stays in m_rows until the next
    // rebuild.
    for (const auto& row : m_rows)
        if (row && !row->property("leaving").toBool())
            out << row;
    return out;
}

void RemindersView::rebuildRows()
{
    const QList<ReminderItem>& all = m_access.reminders();
    // The cap also decides who leaves: a reminder pushed past the first 40 folds away like a
    // removed one.
    const QList<ReminderItem> shown = all.mid(0, kMaxRows);
    m_allClear->setVisible(all.isEmpty());
    m_scroll->setVisible(!all.isEmpty());

    QSet<QString> ids;
    for (const ReminderItem& r : shown)
        ids.insert(r.id);
    const QDateTime now = platform::Clock::currentTime();
    const platform::Calendar calendar = m_access.calendar();

    // Rows are made afresh so their due texts are computed against now; a row whose reminder
    // left the list folds away in 0.2 s where it stood.
    QList<QPointer<ReminderRow>> sequence;
    for (const ReminderItem& r : shown) {
        // A reminder without a due date is never overdue, and one due exactly now is not yet.
        const bool overdue = r.due && *r.due < now;
        auto* row = new ReminderRow(r, overdue, ReminderLogic::dueText(r, now, calendar), m_rowsBox);
        connect(row, &ReminderRow::completeRequested, this, [this](const ReminderItem& item) { m_access.complete(item); });
        sequence.append(row);
    }
    // Merges the old rows into the new sequence by their old index. With A, B, C before and A, C
    // now, the sequence starts as A, C; old A is deleted, B goes in at 1, old C is deleted, giving
    // A, B, C with B folding.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        ReminderRow* row = m_rows[i];
        if (!row)
            continue;
        // A row already folding is carried over with its animation running. If its reminder comes
        // back meanwhile, a new row stands beside it until the fold ends.
        const bool leaving = row->property("leaving").toBool();
        if (!leaving && ids.contains(row->item().id)) {
            delete row;
            continue;
        }
        if (!leaving) {
            row->setProperty("leaving", true);
            // Takes no more clicks during the fold, so the reminder can't be completed twice from
            // it.
            row->setEnabled(false);
            // The row owns the animation, so deleting the row early also ends the fold.
            auto* fold = new QPropertyAnimation(row, "maximumHeight", row);
            fold->setDuration(200);
            fold->setStartValue(row->height());
            fold->setEndValue(0);
            fold->setEasingCurve(QEasingCurve::OutCubic);
            connect(fold, &QPropertyAnimation::finished, row, &QObject::deleteLater);
            fold->start();
        }
        // The index can exceed the new length, as null and deleted entries still count: old index
        // 2 with one new row is clamped to 1, the end.
        sequence.insert(std::min(i, sequence.size()), row);
    }
    // Deleting a layout item leaves its widget alive under m_rowsBox, so rows can be laid out
    // again in the new order. The old stretch goes too and is added anew to keep the rows at the
    // top.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0))
        delete item;
    for (ReminderRow* row : sequence)
        m_rowsLayout->addWidget(row);
    m_rowsLayout->addStretch(1);
    m_rows = sequence;
}
