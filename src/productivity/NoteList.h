#pragma once

#include "productivity/Note.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <optional>

// The rows of the notes list, drawn in one widget so that thousands of notes cost one paint of
// the rows in view. Each row shows the note's title and its preview (or its edited time). Rows
// keep what they show, not the notes' bodies: a list that shared a body would make each keystroke
// in that note copy it whole.
class NoteList : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QUuid id;
        QString title;
        QString preview;
        QDateTime updated;

        bool operator==(const Row&) const = default;
    };

    explicit NoteList(QWidget* parent = nullptr);

    void setNotes(const QList<Note>& notes, const std::optional<QUuid>& selected);
    // One note's text or time changed; its row follows, the others stay.
    void updateNote(const Note& note);
    const QList<Row>& rows() const { return m_rows; }
    // The row rectangle of the note at index, in this widget.
    QRect rowRect(qsizetype index) const;
    QSize sizeHint() const override;

signals:
    void noteClicked(const QUuid& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<Row> m_rows;
    std::optional<QUuid> m_selected;
};
