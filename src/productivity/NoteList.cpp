/*
 * Shows notes as rows painted by a single widget. setNotes() and updateNote() reduce notes to rows
 * and ask for a repaint only when something shown has changed. Painting and clicks share one grid
 * of row height plus gap, so a y position divides straight into an index. A left click only emits
 * the note's id; the highlight moves when setNotes() is called with a new selection.
 */
#include "productivity/NoteList.h"

#include "app/PaintHelpers.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "productivity/NotesLogic.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kRowHeight = 36;
constexpr int kRowGap = 3;

NoteList::Row rowOf(const Note& note)
{
    return { note.id, NotesLogic::title(note.body), NotesLogic::preview(note.body), note.updated };
}

} // namespace

NoteList::NoteList(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void NoteList::setNotes(const QList<Note>& notes, const std::optional<QUuid>& selected)
{
    QList<Row> rows;
    rows.reserve(notes.size());
    for (const Note& note : notes)
        rows << rowOf(note);
    if (rows == m_rows && selected == m_selected)
        return;
    // Compared before the move below replaces the old rows.
    const bool resized = rows.size() != m_rows.size();
    m_rows = std::move(rows);
    m_selected = selected;
    if (resized)
        updateGeometry();
    // The height always matches the rows, so a surrounding layout can neither stretch nor squeeze
    // them.
    setFixedHeight(sizeHint().height());
    update();
}

void NoteList::updateNote(const Note& note)
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id != note.id)
            continue;
        Row row = rowOf(note);
        // Only this row's rectangle is repainted, and nothing at all when the row comes out equal.
        if (row != m_rows.at(i)) {
            m_rows[i] = std::move(row);
            update(rowRect(i));
        }
        return;
    }
}

QRect NoteList::rowRect(qsizetype index) const
{
    return { 0, int(index) * (kRowHeight + kRowGap), width(), kRowHeight };
}

QSize NoteList::sizeHint() const
{
    const int rows = int(m_rows.size());
    // There is one gap fewer than rows: 3 rows take 3 * 36 + 2 * 3 = 114 pixels. No rows must be
    // handled apart, or the height would be -3.
    return { 146, rows == 0 ? 0 : rows * kRowHeight + (rows - 1) * kRowGap };
}

void NoteList::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Read once, so that all rows in this paint measure their age from the same moment.
    const QDateTime now = platform::Clock::currentTime();
    const platform::Calendar calendar = platform::Calendar::current();
    const QFont titleFont = PaintHelpers::pixelFont(font(), 11, QFont::DemiBold);
    const QFont previewFont = PaintHelpers::pixelFont(font(), 9);
    // Skips the rows above the exposed area: a top of 80 gives 80 / 39 = 2, the row that starts at
    // 78. The loop stops at the first row below it.
    const int first = std::max(0, event->rect().top() / (kRowHeight + kRowGap));
    for (qsizetype i = first; i < m_rows.size(); ++i) {
        const QRect row = rowRect(i);
        if (row.top() > event->rect().bottom())
            break;
        const Row& note = m_rows.at(i);
        // With no selection the optional is empty and equals no id.
        if (m_selected == note.id) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(row), 7, 7);
            p.fillPath(shape, PaintHelpers::white(0.16));
        }
        const QRect text = row.adjusted(8, 5, -8, -5);
        p.setFont(titleFont);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics titleMetrics(titleFont);
        p.drawText(QRect(text.left(), text.top(), text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            titleMetrics.elidedText(note.title, Qt::ElideRight, text.width()));
        QString second = note.preview;
        if (second.isEmpty())
            second = NotesLogic::updatedText(note.updated, now, calendar);
        p.setFont(previewFont);
        p.setPen(PaintHelpers::white(0.45));
        const QFontMetrics previewMetrics(previewFont);
        p.drawText(QRect(text.left(), text.top() + titleMetrics.height() + 1, text.width(), previewMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter, previewMetrics.elidedText(second, Qt::ElideRight, text.width()));
    }
}

void NoteList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int y = int(event->position().y());
    const qsizetype index = y / (kRowHeight + kRowGap);
    // The division also counts the gap under a row: y = 37 gives index 0, though that row ends at
    // 35. The rectangle check drops such clicks, and releases outside the widget too.
    if (index >= 0 && index < m_rows.size() && rowRect(index).contains(event->position().toPoint()))
        emit noteClicked(m_rows.at(index).id);
}
