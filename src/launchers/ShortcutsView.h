#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class ShortcutsService;

// The shortcuts runner: a search field with a reload button, a three-column grid of the
// matching shortcuts (a click runs one) and the last run's outcome.
class ShortcutsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCells = 90;

    explicit ShortcutsView(ShortcutsService& service, QWidget* parent = nullptr);

    QStringList filtered() const;
    QLineEdit* searchField() const { return m_search; }
    QAbstractButton* reloadButton() const { return m_reload; }
    QScrollArea* grid() const { return m_scroll; }
    // The cell buttons shown, in order.
    QList<QAbstractButton*> cells() const;
    QAbstractButton* cell(const QString& name) const;
    QLabel* emptyLabel() const { return m_empty; }
    QLabel* statusLabel() const { return m_status; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Cell;

    void sync();

    ShortcutsService& m_service;
    QLineEdit* m_search;
    QAbstractButton* m_reload;
    QScrollArea* m_scroll;
    QWidget* m_gridBox;
    QList<Cell*> m_cells;
    QLabel* m_empty;
    QLabel* m_status;
};
