#pragma once

// A home in which every file the program reads is of one hostile kind at once: a pipe, a link to
// /dev/zero, a 64 GB file of holes, a file nested past any parser's depth, a picture whose header
// promises a billion pixels. The files come from one table, everyFileTheProgramReads(): a file a
// new feature reads belongs there, or the kinds never reach it.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace testing::orvinta::hostile {

enum class Kind {
    // What a user's own files hold: what the program is meant to read.
    Ordinary,
    // A named pipe: an open for reading waits for a writer, a read for an end that never comes.
    Pipe,
    // A symbolic link to /dev/zero: a read never ends, and a size says nothing.
    LinkToDevZero,
    // The ordinary content followed by holes up to 64 GB: nothing on disk, endless to read.
    Sparse,
    // Nesting past any parser's depth: JSON arrays a million deep, 380,000 alarms one inside the
    // other in an event, SVG groups a million deep. Files of flat forms stay ordinary.
    DeepNesting,
    // A small picture whose header says 30000 × 30000: PNG with all its rows, JPEG cut short, SVG
    // of that size. Files that are no pictures stay ordinary.
    PixelBomb,
};

// What a file holds, which decides what shape a kind takes in it.
enum class Form { Json, JsonLines, ICalendar, DesktopEntry, IniList, Png, Jpeg, Svg, Heic, Movie };

struct ReadFile {
    // Below the home (the XDG folders are the usual ones below it).
    QString path;
    Form form;
    // Who reads it, and when.
    QString readBy;
    // The list in the settings that names it (the shelf, the recent captures), if one does.
    QString namedInSetting;
    // It names other files the program reads after it (the clipboard history names its pictures,
    // a desktop entry its icon): a kind that hides what it names keeps it ordinary unless asked.
    bool namesOthers = false;
    // Its content, ordinary, for the text forms; "@HOME@" stands for the home, "@TODAY@" for
    // today's date (yyyyMMdd, UTC) and "@NOW@" for the time now (ISO 8601, UTC).
    QByteArray ordinary;
};

// Every file of a user's or another program's that the program reads: at start, in each tab, and
// on the actions that read files, as the kind tests' walk does them. Its own settings file is not
// here: it carries each test's settings, and its reader is tested on its own.
const QList<ReadFile>& everyFileTheProgramReads();

// The settings that name files of the table (shelf_files, recent_captures), for home.
QJsonObject settingsNamingFiles(const QString& home);

// Writes every file of the table below home as kind. Files that name others stay ordinary unless
// namingFilesToo, so that what they name is reached. Returns what went wrong, or nothing.
QString write(const QString& home, Kind kind, bool namingFilesToo);

// Opens the other end of every pipe of the table below home and closes it again: a reader that
// waits on one goes on and reads its end.
void openOtherEnds(const QString& home);

} // namespace testing::orvinta::hostile
