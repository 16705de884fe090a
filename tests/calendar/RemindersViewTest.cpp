#include "calendar/AccessPrompt.h"
#include "calendar/ReminderRow.h"
#include "calendar/RemindersView.h"
#include "calendar/ViewTestSupport.h"
#include "media/AudioSymbolButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using calendar_test::at;
using platform::EventStore;
using testing::orvinta::FakeEventStore;
using testing::orvinta::waitUntil;

namespace {

class RemindersViewTest : public calendar_test::ViewTest {
protected:
    EventStore::Reminder reminder(const QString& id, const QString& title, std::optional<QDateTime> due)
    {
        EventStore::Reminder r { id, title, std::nullopt, {} };
        if (due) {
            const QDateTime local = due->toTimeZone(london.timeZone);
            r.due = EventStore::DueComponents { local.date(), local.time(), london.timeZone };
        }
        return r;
    }

    QStringList titles(RemindersView& view)
    {
        QStringList out;
        for (auto* row : view.rows())
            out << row->item().title;
        return out;
    }

    FakeEventStore store;
};

} // namespace

TEST_F(RemindersViewTest, ListsTheFirstFortyWithDueTextsAndOverdueMarks)
{
    grant(store);
    QList<EventStore::Reminder> list;
    list << reminder("late", "Send invoice", at(london, 2026, 3, 13, 9))
         << reminder("soon", "Call the bank", at(london, 2026, 3, 15, 9, 5))
         << reminder("undated", "Book flights", std::nullopt);
    for (int i = 0; i < 42; ++i)
        list << reminder(QString("n%1").arg(i), QString("Later %1").arg(i), at(london, 2026, 4, 1).addSecs(60 * i));
    store.reminderList = list;
    CalendarAccess calendarAccess(store, source);
    RemindersAccess access(calendarAccess);
    RemindersView view(access, defaults);
    view.resize(420, 260);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.rows().size() == 40; }));
    const auto rows = view.rows();
    EXPECT_EQ(rows[0]->item().title, "Send invoice");
    EXPECT_TRUE(rows[0]->overdue());
    EXPECT_EQ(rows[0]->dueText(), QString("Overdue"));
    EXPECT_EQ(rows[1]->item().title, "Call the bank");
    EXPECT_FALSE(rows[1]->overdue());
    EXPECT_EQ(rows[1]->dueText(), QString("Tomorrow 09:05"));
    EXPECT_EQ(rows[1]->circle()->accessibleName(), "Complete Call the bank");
    // Dated ones first; the undated reminder is the 45th and not shown.
    EXPECT_EQ(rows[39]->item().title, "Later 37");
    EXPECT_FALSE(titles(view).contains("Book flights"));
    EXPECT_TRUE(view.allClear()->isHidden());
}

TEST_F(RemindersViewTest, ALongTitleIsCutAfterTwoLines)
{
    grant(store);
    const QString title = QString("word ").repeated(60).trimmed();
    store.reminderList = QList<EventStore::Reminder> { reminder("long", title, std::nullopt) };
    CalendarAccess calendarAccess(store, source);
    RemindersAccess access(calendarAccess);
    RemindersView view(access, defaults);
    view.resize(300, 260);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.rows().size() == 1; }));
    const QStringList lines = view.rows()[0]->titleLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    EXPECT_FALSE(view.rows()[0]->dueText());
}

TEST_F(RemindersViewTest, TheDraftIsKeptAndASubmissionAddsAndEmptiesIt)
{
    grant(store);
    store.reminderList = QList<EventStore::Reminder> { reminder("d", "Dated", at(london, 2026, 3, 20, 9)) };
    CalendarAccess calendarAccess(store, source);
    RemindersAccess access(calendarAccess);
    {
        RemindersView view(access, defaults);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.rows().size() == 1; }));
        QTest::keyClicks(view.field(), "Water plants");
        EXPECT_EQ(defaults.stringValue("calendar_new_reminder", ""), "Water plants");
    }
    // A view made later (the panel reopened) shows the same draft.
    RemindersView view(access, defaults);
    view.show();
    EXPECT_EQ(view.field()->text(), "Water plants");
    QTest::keyClick(view.field(), Qt::Key_Return);
    EXPECT_TRUE(view.field()->text().isEmpty());
    EXPECT_EQ(defaults.stringValue("calendar_new_reminder", "x"), "");
    ASSERT_TRUE(waitUntil([&] { return view.rows().size() == 2; }));
    ASSERT_EQ(store.added.size(), 1u);
    EXPECT_EQ(titles(view), QStringList({ "Dated", "Water plants" }));

    // Only blanks: the field empties and nothing is added.
    QTest::keyClicks(view.field(), "   ");
    QTest::keyClick(view.field(), Qt::Key_Return);
    EXPECT_TRUE(view.field()->text().isEmpty());
    platform::Background::waitForIdle();
    EXPECT_EQ(store.added.size(), 1u);
}

TEST_F(RemindersViewTest, PressingTheCircleTakesTheRowAwayAtOnceAndCompletesIt)
{
    grant(store);
    store.reminderList = QList<EventStore::Reminder> { reminder("a", "First", std::nullopt), reminder("b", "Second", std::nullopt) };
    CalendarAccess calendarAccess(store, source);
    RemindersAccess access(calendarAccess);
    RemindersView view(access, defaults);
    view.resize(420, 260);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.rows().size() == 2; }));
    QPointer<ReminderRow> first = view.rows()[0];
    first->circle()->click();
    EXPECT_EQ(titles(view), QStringList({ "Second" }));
    // Saved in the background.
    platform::Background::waitForIdle();
    EXPECT_EQ(store.completedIds, std::vector<QString>({ "a" }));
    // The row folds away, then goes.
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));
    view.rows()[0]->circle()->click();
    EXPECT_TRUE(view.rows().isEmpty());
    EXPECT_FALSE(view.allClear()->isHidden());
    EXPECT_EQ(view.allClear()->text(), "All clear.");
}

TEST_F(RemindersViewTest, PromptsByState)
{
    store.setStatus(EventStore::EntityType::reminder, EventStore::AuthorizationStatus::denied);
    CalendarAccess calendarAccess(store, source);
    RemindersAccess access(calendarAccess);
    defaults.setString("calendar_new_reminder", "kept while hidden");
    RemindersView view(access, defaults);
    view.resize(420, 260);
    view.show();
    EXPECT_TRUE(view.prompt()->isVisible());
    EXPECT_FALSE(view.listPage()->isVisible());
    EXPECT_EQ(view.prompt()->message()->text(), "Reminders access is off.");
    EXPECT_EQ(view.promptButton()->text(), "Allow Access");

    store.setStatus(EventStore::EntityType::reminder, EventStore::AuthorizationStatus::notDetermined);
    access.refresh();
    EXPECT_EQ(view.prompt()->message()->text(), "Connect Reminders to tick things off here.");
    EXPECT_EQ(view.promptButton()->text(), "Connect");

    store.reminderList = QList<EventStore::Reminder> { reminder("a", "First", std::nullopt) };
    view.promptButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view.rows().size() == 1; }));
    EXPECT_TRUE(view.listPage()->isVisible());
    EXPECT_EQ(view.field()->text(), "kept while hidden");
    EXPECT_EQ(store.requests, 1);
}

TEST_F(RemindersViewTest, DemoModeListsTheDemoRemindersAndAddsLocally)
{
    qputenv("ORVINTA_DEMO_CALENDAR", "");
    CalendarAccess calendarAccess(store, source);
    RemindersAccess access(calendarAccess);
    RemindersView view(access, defaults);
    view.resize(420, 260);
    view.show();
    ASSERT_EQ(titles(view), QStringList({ "Send invoice", "Call the bank", "Book flights" }));
    EXPECT_TRUE(view.rows()[0]->overdue());
    QTest::keyClicks(view.field(), "  New one");
    QTest::keyClick(view.field(), Qt::Key_Return);
    EXPECT_EQ(titles(view).last(), "New one");
    EXPECT_EQ(store.calls, 0);
}
