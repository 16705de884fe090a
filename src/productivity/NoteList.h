#pragma once

#include "productivity/Note.h"

#include <QList>
#include <QUuid>
#include <QWidget>
#include <optional>

// The rows of the notes list, drawn in one widget so that thousands of notes cost one paint of
// the rows in view. Each row shows the note's title and its preview (or its edited time).
class NoteList : public QWidget {
    Q_OBJECT
public:
    explicit NoteList(QWidget* parent = nullptr);

    void setNotes(const QList<Note>& notes, const std::optional<QUuid>& selected);
    const QList<Note>& notes() const { return m_notes; }
    // The row rectangle of the note at index, in this widget.
    QRect rowRect(qsizetype index) const;
    QSize sizeHint() const override;

signals:
    void noteClicked(const QUuid& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QList<Note> m_notes;
    std::optional<QUuid> m_selected;
};
