#pragma once

#include "app/Tool.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class AccessPrompt;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class ReminderRow;
class RemindersAccess;
namespace platform {
class Defaults;
}

// The Reminders tab's tool: "reminders_tool", "Reminders".
namespace RemindersTool {
AnyTool make();
}

// The open reminders with their due texts, ticked off with a click, and a field that adds one
// (its draft kept in "calendar_new_reminder"); a prompt instead while there is no access.
class RemindersView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 40;

    RemindersView(RemindersAccess& access, platform::Defaults& defaults, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QLabel* allClear() const { return m_allClear; }
    // The rows shown now, in order (rows still leaving are left out).
    QList<ReminderRow*> rows() const;
    AccessPrompt* prompt() const { return m_prompt; }
    QPushButton* promptButton() const { return m_promptButton; }
    QWidget* listPage() const { return m_list; }

protected:
    void showEvent(QShowEvent*) override;

private:
    void refreshLayout();
    void rebuildRows();
    void submit();

    RemindersAccess& m_access;
    platform::Defaults& m_defaults;
    bool m_appeared = false;

    QStackedLayout* m_stack;
    AccessPrompt* m_prompt;
    QPushButton* m_promptButton;
    QWidget* m_list;
    QLineEdit* m_field;
    QLabel* m_allClear;
    QScrollArea* m_scroll;
    QWidget* m_rowsBox;
    QVBoxLayout* m_rowsLayout;
    QList<QPointer<ReminderRow>> m_rows;
};
