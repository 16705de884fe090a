#include "clipboard/ClipItem.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gmock/gmock.h>

namespace {

const QString kId = "6F1C2D3E-4A5B-4C6D-8E9F-0A1B2C3D4E5F";
const QString kImage = "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.png";

TEST(ClipRecord, ReadsEveryAcceptedForm)
{
    // Lower-case id, integer date, null optionals, a stored false pin, an unknown key.
    const QByteArray data = R"([
        {"id":"6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f","kind":"text","text":" hi ","source":"Editor",
         "date":100,"sourceBundle":null,"paths":null,"pinned":false,"extra":{"x":1}},
        {"id":")" + kId.toUtf8() + R"(","kind":"image","imageFile":")" + kImage.toUtf8() + R"(",
         "imageSize":"640 × 480","source":"Paint","sourceBundle":"org.paint","date":100.25,"pinned":true},
        {"id":")" + kId.toUtf8() + R"(","kind":"file","paths":["/a b/c","/d"],"source":"Files","date":-5}
    ])";
    const auto items = ClipRecord::decode(data);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 3);
    const ClipItem& text = (*items)[0];
    EXPECT_EQ(text.id, QUuid::fromString(kId));
    EXPECT_EQ(text.text, " hi ");
    EXPECT_FALSE(text.sourceBundle);
    EXPECT_FALSE(text.paths);
    EXPECT_FALSE(text.isPinned());
    EXPECT_EQ(text.date, QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40), QTimeZone::utc()));
    const ClipItem& image = (*items)[1];
    EXPECT_EQ(image.kind, ClipItem::Kind::Image);
    EXPECT_EQ(image.imageFile, kImage);
    EXPECT_EQ(image.imageSize, "640 × 480");
    EXPECT_TRUE(image.isPinned());
    EXPECT_EQ(image.date.toMSecsSinceEpoch() % 1000, 250);
    EXPECT_EQ((*items)[2].paths, (QStringList { "/a b/c", "/d" }));
}

TEST(ClipRecord, OneBadRecordMakesTheFileUnreadable)
{
    const QByteArray good = R"({"id":")" + kId.toUtf8() + R"(","kind":"text","source":"S","date":1})";
    ASSERT_TRUE(ClipRecord::decode("[" + good + "]"));
    const std::vector<QByteArray> bad {
        R"({"id":")" + kId.toUtf8() + R"(","kind":"text","date":1})", // no source
        R"({"kind":"text","source":"S","date":1})", // no id
        R"({"id":")" + kId.toUtf8() + R"(","source":"S","date":1})", // no kind
        R"({"id":")" + kId.toUtf8() + R"(","kind":"text","source":"S"})", // no date
        R"({"id":"not-a-uuid","kind":"text","source":"S","date":1})",
        R"({"id":"{)" + kId.toUtf8() + R"(}","kind":"text","source":"S","date":1})",
        R"({"id":")" + kId.toUtf8() + R"(","kind":"video","source":"S","date":1})",
        R"({"id":")" + kId.toUtf8() + R"(","kind":"text","source":"S","date":"1"})",
        R"({"id":")" + kId.toUtf8() + R"(","kind":"text","source":1,"date":1})",
        R"({"id":")" + kId.toUtf8() + R"(","kind":"text","text":5,"source":"S","date":1})",
        R"({"id":")" + kId.toUtf8() + R"(","kind":"file","paths":["/a",3],"source":"S","date":1})",
        R"({"id":")" + kId.toUtf8() + R"(","kind":"file","paths":"/a","source":"S","date":1})",
        R"({"id":")" + kId.toUtf8() + R"(","kind":"text","source":"S","date":1,"pinned":"yes"})",
        R"("text")",
    };
    for (const QByteArray& record : bad)
        EXPECT_FALSE(ClipRecord::decode("[" + good + "," + record + "]")) << record.toStdString();
    EXPECT_FALSE(ClipRecord::decode(R"({"items":[]})"));
    EXPECT_FALSE(ClipRecord::decode("[" + good));
}

TEST(ClipRecord, PictureNamesOutsideOurFormReadAsNoPicture)
{
    for (const QString& name : { QString("../" + kImage), QString("/etc/passwd"), kImage.toLower(),
             QString(kImage).replace(".png", ".PNG"), QString("sub/" + kImage), QString(kImage + "\n") }) {
        QJsonObject o { { "id", kId }, { "kind", "image" }, { "imageFile", name }, { "source", "S" }, { "date", 1 } };
        const auto item = ClipRecord::fromJson(o);
        ASSERT_TRUE(item) << name.toStdString();
        EXPECT_FALSE(item->imageFile) << name.toStdString();
    }
}

TEST(ClipRecord, WritesCompactRecordsWithoutAbsentKeys)
{
    ClipItem item;
    item.id = QUuid::fromString(kId.toLower());
    item.kind = ClipItem::Kind::Link;
    item.text = "https://x.org";
    item.source = "Web";
    item.date = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), QTimeZone::utc());
    item.pinned = false;
    EXPECT_EQ(ClipRecord::encode({ item }),
        R"([{"date":1.5,"id":")" + kId.toUtf8() + R"(","kind":"link","source":"Web","text":"https://x.org"}])");

    item.pinned = true;
    item.sourceBundle = "org.web";
    const QByteArray pinned = ClipRecord::encode({ item });
    EXPECT_TRUE(pinned.contains(R"("pinned":true)"));
    EXPECT_FALSE(pinned.contains("null"));
    const auto back = ClipRecord::decode(pinned);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->first(), item);
}

TEST(ClipItem, ImageNames)
{
    const QString fresh = ClipItem::newImageName();
    EXPECT_TRUE(ClipItem::isOwnImageName(fresh)) << fresh.toStdString();
    EXPECT_NE(fresh, ClipItem::newImageName());
    EXPECT_EQ(ClipItem::sizeText(640, 480), "640 × 480");
}

} // namespace
