/*
 * Checks how notes and to-do items are decoded from JSON and encoded back. Dates are stored as
 * seconds, whole or fractional, counted from the start of 2001 in UTC, and ids are read in either
 * letter case. Decoding is all or nothing: one malformed record fails the whole list, while
 * unknown keys are ignored. The tests work on documents in memory, so no file or store takes part.
 */
#include "productivity/Note.h"
#include "productivity/TodoItem.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

QJsonDocument parse(const QByteArray& bytes)
{
    return QJsonDocument::fromJson(bytes);
}

// Stands for zero in the date fields; an expected date is this instant plus the stored seconds.
const QDateTime kReference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

TEST(StoredRecordsTest, NotesReadEitherCaseWholeNumbersAndExtraKeys)
{
    const auto notes = Note::decode(parse(R"([
        {"id":"0f8fad5b-d9cb-469f-a165-70867728950e","body":"lower","updated":0,"colour":"red"},
        {"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","body":"","updated":794012345.25}
    ])"));
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 2);
    // QUuid compares values, so the upper-case literal equals the lower-case id of the input.
    EXPECT_EQ((*notes)[0].id, QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")));
    EXPECT_EQ((*notes)[0].updated, kReference);
    // 794012345.25 s is 794012345250 ms, so the quarter second has to survive the decoding.
    EXPECT_EQ((*notes)[1].updated, kReference.addMSecs(794012345250));
}

TEST(StoredRecordsTest, OneBadNoteMakesTheFileUnreadable)
{
    // Goes in front of each bad record, to show that a valid neighbour is not kept on its own.
    const QByteArray good = R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","body":"x","updated":1})";
    const QList<std::pair<const char*, QByteArray>> bad {
        { "missing body", R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","updated":1})" },
        { "null body", R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","body":null,"updated":1})" },
        { "date as text", R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","body":"x","updated":"1"})" },
        { "id with braces", R"({"id":"{7C9E6679-7425-40DE-944B-E07FC1F90AE7}","body":"x","updated":1})" },
        { "id not hex", R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AEZ","body":"x","updated":1})" },
        { "huge date", R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","body":"x","updated":1e300})" },
        { "not an object", R"(42)" },
    };
    for (const auto& [name, record] : bad)
        EXPECT_FALSE(Note::decode(parse("[" + good + "," + record + "]"))) << name;
    EXPECT_FALSE(Note::decode(parse(R"({"notes":[]})"))) << "not an array";
    // An empty array is a valid list without notes; EXPECT_TRUE asks whether the optional holds a
    // list, not whether the list has items.
    EXPECT_TRUE(Note::decode(parse("[]")));
}

TEST(StoredRecordsTest, NotesWriteUpperCaseIdsAndRoundTrip)
{
    const Note note { QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")), "a\nb",
        kReference.addMSecs(123456789) };
    const QJsonDocument doc = Note::encode({ note });
    const QJsonObject o = doc.array().at(0).toObject();
    EXPECT_EQ(o.value("id").toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    // 123456789 ms after the reference are 123456.789 s.
    EXPECT_DOUBLE_EQ(o.value("updated").toDouble(), 123456.789);
    // Counting the keys catches an extra field that the lookups by name would miss.
    EXPECT_EQ(o.keys().size(), 3);
    EXPECT_EQ(Note::decode(parse(doc.toJson(QJsonDocument::Compact))), QList<Note>({ note }));
}

TEST(StoredRecordsTest, TodoFinishedIsOptionalAndNullReadsAbsent)
{
    const auto items = TodoItem::decode(parse(R"([
        {"id":"0f8fad5b-d9cb-469f-a165-70867728950e","title":"a","starred":false,"done":true,"created":10,"finished":null},
        {"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","title":"b","starred":true,"done":true,"created":10.5,"finished":20,"x":[1]}
    ])"));
    ASSERT_TRUE(items);
    // The first item is done and still has no finish date: the two fields are not tied to each
    // other when read.
    EXPECT_EQ((*items)[0].finished, std::nullopt);
    EXPECT_EQ((*items)[1].finished, kReference.addSecs(20));
    EXPECT_EQ((*items)[1].created, kReference.addMSecs(10500));

    const QJsonDocument written = TodoItem::encode(*items);
    EXPECT_FALSE(written.array().at(0).toObject().contains("finished")) << "absent, never null";
    // Both sides are optionals, so this also fails if the written form no longer decodes.
    EXPECT_EQ(TodoItem::decode(written), items);
}

TEST(StoredRecordsTest, OneBadTodoMakesTheFileUnreadable)
{
    // A finish date may be absent or null, but one of the wrong type or beyond the range of dates
    // still rejects the record.
    const QList<std::pair<const char*, QByteArray>> bad {
        { "missing done", R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","title":"a","starred":false,"created":1})" },
        { "starred as number", R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","title":"a","starred":1,"done":false,"created":1})" },
        { "finished as text", R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","title":"a","starred":false,"done":true,"created":1,"finished":"x"})" },
        { "finished beyond any date", R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","title":"a","starred":false,"done":true,"created":1,"finished":-1e18})" },
        { "created null", R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","title":"a","starred":false,"done":true,"created":null})" },
    };
    for (const auto& [name, record] : bad)
        EXPECT_FALSE(TodoItem::decode(parse("[" + record + "]"))) << name;
}

} // namespace
