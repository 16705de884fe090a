// Writes the emoji catalogue source from the emoji data set's English data.json:
//   emoji_catalogue_generator <data.json> <output.cpp>
// Keeps the fully-qualified emoji of the nine Unicode groups (no components, no skin tones) in
// Unicode order, one "emoji name" line each. The data set's own emoji text does not always carry
// the qualified form, so the characters are rebuilt from the code points: a variation selector 16
// follows every emoji character that is shown as text by default.
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <unicode/uchar.h>

namespace {

struct Group {
    int key;
    const char* name;
    const char* icon;
};

// The data set numbers the Unicode groups 0–9; 2 holds the components, which are left out.
const Group kGroups[] = {
    { 0, "Smileys & Emotion", "face.smiling" },
    { 1, "People & Body", "hand.wave" },
    { 3, "Animals & Nature", "leaf" },
    { 4, "Food & Drink", "fork.knife" },
    { 5, "Travel & Places", "airplane" },
    { 6, "Activities", "soccerball" },
    { 7, "Objects", "lightbulb" },
    { 8, "Symbols", "heart" },
    { 9, "Flags", "flag" },
};

QString qualified(const QString& hexcode)
{
    QString out;
    const QStringList points = hexcode.split(u'-');
    for (int i = 0; i < points.size(); ++i) {
        bool ok = false;
        const char32_t c = char32_t(points[i].toUInt(&ok, 16));
        if (!ok || c == 0xFE0F)
            continue;
        out += QString::fromUcs4(&c, 1);
        // Digits, "#" and "*" of keycaps count too; joiners, tags and the keycap mark are no emoji.
        if (u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI) && !u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION))
            out += QChar(0xFE0F);
    }
    return out;
}

QByteArray literal(const QByteArray& utf8)
{
    // A raw string cannot hold the delimiter, and the names never contain it.
    return "R\"emoji(" + utf8 + ")emoji\"";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s data.json output.cpp\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QJsonArray data = QJsonDocument::fromJson(in.readAll()).array();
    if (data.isEmpty()) {
        std::fprintf(stderr, "%s holds no emoji\n", argv[1]);
        return 1;
    }
    struct Entry {
        int group;
        int order;
        QString line;
    };
    QList<Entry> entries;
    for (const QJsonValue& v : data) {
        const QJsonObject o = v.toObject();
        if (!o.contains("group") || !o.contains("order"))
            continue; // regional indicators and other parts that are no emoji of their own
        const QString label = o.value("label").toString();
        if (label.contains(u'\n'))
            continue;
        entries.append({ o.value("group").toInt(), o.value("order").toInt(),
            qualified(o.value("hexcode").toString()) + u' ' + label });
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });

    QByteArray out = "// Generated from the emoji data set by emoji_catalogue_generator; do not edit.\n"
                     "#include \"launchers/EmojiData.h\"\n\n"
                     "namespace EmojiData {\n\n"
                     "const std::array<GroupText, 9>& groups()\n{\n"
                     "    static const std::array<GroupText, 9> table { {\n";
    for (const Group& g : kGroups) {
        QStringList lines;
        for (const Entry& e : entries)
            if (e.group == g.key)
                lines << e.line;
        if (lines.isEmpty()) {
            std::fprintf(stderr, "group %s is empty\n", g.name);
            return 1;
        }
        out += "        { \"" + QByteArray(g.name) + "\", \"" + QByteArray(g.icon) + "\",\n          "
            + literal(lines.join(u'\n').toUtf8()) + " },\n";
    }
    out += "    } };\n    return table;\n}\n\n} // namespace EmojiData\n";

    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
