#include "platform/linux/IconTheme.h"

#include "platform/ImageFile.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <mutex>

namespace platform::IconTheme {

namespace {

// An index file lists a theme's folders; the largest themes' run to some hundred kilobytes.
constexpr qint64 kMaxIndexBytes = 1024 * 1024;

struct Folder {
    enum class Type { Fixed, Scalable, Threshold };
    Type type = Type::Threshold;
    int size = 0;
    int minSize = 0;
    int maxSize = 0;
    int threshold = 2;

    bool matches(int asked) const
    {
        switch (type) {
        case Type::Fixed:
            return asked == size;
        case Type::Scalable:
            return minSize <= asked && asked <= maxSize;
        case Type::Threshold:
            return size - threshold <= asked && asked <= size + threshold;
        }
        return false;
    }

    int distance(int asked) const
    {
        const int low = type == Type::Fixed ? size : type == Type::Scalable ? minSize : size - threshold;
        const int high = type == Type::Fixed ? size : type == Type::Scalable ? maxSize : size + threshold;
        return asked < low ? low - asked : asked > high ? asked - high : 0;
    }
};

// One theme as its folders hold it: every icon file by name, so a name read from an entry is only
// ever looked up, never made into a path.
struct Theme {
    QStringList inherits;
    QList<Folder> folders;
    // Icon name -> (folder index, file) in the order of the index file's folders.
    QHash<QString, QList<QPair<int, QString>>> icons;
};

// Listings are read again once this old, so an application installed since shows its icon.
constexpr std::chrono::minutes kListingLife { 1 };

template <class T>
struct Listing {
    // Null for a theme no folder holds.
    std::shared_ptr<const T> value;
    std::chrono::steady_clock::time_point read;

    bool fresh() const { return std::chrono::steady_clock::now() - read < kListingLife; }
};

std::mutex g_mutex;
QHash<QString, Listing<Theme>> g_themes;
// The plain pixmaps folders' icons by name.
Listing<QHash<QString, QString>> g_pixmaps;

const QStringList kNameFilters = { QStringLiteral("*.png"), QStringLiteral("*.svg"), QStringLiteral("*.xpm") };

QString envOr(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

QStringList dataDirs()
{
    return QStringList { envOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share")) }
        + envOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(u':', Qt::SkipEmptyParts);
}

// A theme or folder name as index files give it: one path component, nothing that climbs out.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(u'/');
}

bool isPlainFolder(const QString& folder)
{
    const QStringList parts = folder.split(u'/');
    return std::all_of(parts.begin(), parts.end(), isPlainName);
}

// The groups of an index file: group -> key -> value.
QHash<QString, QHash<QString, QString>> groups(const QByteArray& bytes)
{
    QHash<QString, QHash<QString, QString>> out;
    QString group;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            out[group].insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return out;
}

int number(const QHash<QString, QString>& group, const char* key, int fallback)
{
    bool ok = false;
    const int value = group.value(QString::fromLatin1(key)).toInt(&ok);
    return ok ? value : fallback;
}

// The icon files of a folder by name without extension, the first of each name kept.
void addIcons(const QString& folder, int index, QHash<QString, QList<QPair<int, QString>>>& icons)
{
    QDir dir(folder);
    for (const QString& file : dir.entryList(kNameFilters, QDir::Files, QDir::Name))
        icons[QFileInfo(file).completeBaseName()].append({ index, dir.filePath(file) });
}

std::shared_ptr<const Theme> readTheme(const QString& name)
{
    const QStringList bases = searchPaths();
    QByteArray index;
    for (const QString& base : bases) {
        const auto file = RegularFile::readBounded(base + u'/' + name + QStringLiteral("/index.theme"), kMaxIndexBytes);
        if (file.isRead()) {
            index = file.bytes;
            break;
        }
    }
    if (index.isNull())
        return nullptr;
    const auto all = groups(index);
    const auto main = all.value(QStringLiteral("Icon Theme"));
    auto theme = std::make_shared<Theme>();
    for (const QString& parent : main.value(QStringLiteral("Inherits")).split(u',', Qt::SkipEmptyParts)) {
        if (isPlainName(parent.trimmed()))
            theme->inherits << parent.trimmed();
    }
    const QStringList names = main.value(QStringLiteral("Directories")).split(u',', Qt::SkipEmptyParts);
    for (const QString& raw : names) {
        const QString relative = raw.trimmed();
        const auto group = all.value(relative);
        // Pictures for a larger scale only are not for this size.
        if (!isPlainFolder(relative) || number(group, "Scale", 1) != 1)
            continue;
        Folder folder;
        folder.size = number(group, "Size", 0);
        if (folder.size <= 0)
            continue;
        const QString type = group.value(QStringLiteral("Type"));
        folder.type = type == QLatin1String("Fixed") ? Folder::Type::Fixed
            : type == QLatin1String("Scalable")      ? Folder::Type::Scalable
                                                     : Folder::Type::Threshold;
        folder.minSize = number(group, "MinSize", folder.size);
        folder.maxSize = number(group, "MaxSize", folder.size);
        folder.threshold = number(group, "Threshold", 2);
        const int index = int(theme->folders.size());
        theme->folders << folder;
        for (const QString& base : bases)
            addIcons(base + u'/' + name + u'/' + relative, index, theme->icons);
    }
    return theme;
}

std::shared_ptr<const Theme> themeNamed(const QString& name)
{
    {
        std::lock_guard lock(g_mutex);
        const auto known = g_themes.constFind(name);
        if (known != g_themes.constEnd() && known->fresh())
            return known->value;
    }
    // Read without the lock: two threads may read the same theme at once, and either result serves.
    auto theme = readTheme(name);
    std::lock_guard lock(g_mutex);
    g_themes.insert(name, { theme, std::chrono::steady_clock::now() });
    return theme;
}

std::shared_ptr<const QHash<QString, QString>> pixmaps()
{
    {
        std::lock_guard lock(g_mutex);
        if (g_pixmaps.value && g_pixmaps.fresh())
            return g_pixmaps.value;
    }
    auto found = std::make_shared<QHash<QString, QString>>();
    QStringList folders;
    for (const QString& data : dataDirs())
        folders << data + QStringLiteral("/pixmaps");
    for (const QString& folder : folders) {
        QDir dir(folder);
        for (const QString& file : dir.entryList(kNameFilters, QDir::Files, QDir::Name)) {
            const QString name = QFileInfo(file).completeBaseName();
            if (!found->contains(name))
                found->insert(name, dir.filePath(file));
        }
    }
    std::lock_guard lock(g_mutex);
    g_pixmaps = { found, std::chrono::steady_clock::now() };
    return found;
}

// The file of an icon in one theme: the first that fits the size, else the nearest.
QString inTheme(const Theme& theme, const QString& name, int size)
{
    const auto candidates = theme.icons.value(name);
    QString nearest;
    int best = INT_MAX;
    for (const auto& [index, path] : candidates) {
        const Folder& folder = theme.folders[index];
        if (folder.matches(size))
            return path;
        if (folder.distance(size) < best) {
            best = folder.distance(size);
            nearest = path;
        }
    }
    return nearest;
}

QString find(const QString& name, const QString& first, int size)
{
    QStringList chain { first };
    QSet<QString> seen;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const QString themeName = chain[i];
        if (!isPlainName(themeName) || seen.contains(themeName))
            continue;
        seen.insert(themeName);
        const auto theme = themeNamed(themeName);
        if (!theme)
            continue;
        const QString path = inTheme(*theme, name, size);
        if (!path.isEmpty())
            return path;
        chain += theme->inherits;
    }
    // Every theme falls back on this one last.
    if (!seen.contains(QStringLiteral("hicolor"))) {
        if (const auto hicolor = themeNamed(QStringLiteral("hicolor"))) {
            const QString path = inTheme(*hicolor, name, size);
            if (!path.isEmpty())
                return path;
        }
    }
    return pixmaps()->value(name);
}

QImage picture(const QString& path, int size)
{
    return ImageFile::readIcon(path, size, kMaxIconBytes);
}

} // namespace

QStringList searchPaths()
{
    QStringList out { QDir::homePath() + QStringLiteral("/.icons") };
    for (const QString& data : dataDirs())
        out << data + QStringLiteral("/icons");
    return out;
}

void keepQtOutOfTheHome()
{
    const QStringList home { QDir::homePath(), dataDirs().constFirst() };
    const auto outside = [&](const QStringList& paths) {
        QStringList kept;
        for (const QString& path : paths) {
            const QString clean = QDir::cleanPath(path);
            if (std::none_of(home.begin(), home.end(),
                    [&](const QString& h) { return clean == h || clean.startsWith(QDir::cleanPath(h) + u'/'); }))
                kept << path;
        }
        return kept;
    };
    QIcon::setThemeSearchPaths(outside(QIcon::themeSearchPaths()));
    QIcon::setFallbackSearchPaths(outside(QIcon::fallbackSearchPaths()));
}

QImage load(const QString& nameOrPath, const QString& theme, int size)
{
    if (nameOrPath.isEmpty() || size <= 0)
        return {};
    if (QFileInfo(nameOrPath).isAbsolute())
        return picture(nameOrPath, size);
    const QString path = find(nameOrPath, theme.isEmpty() ? QStringLiteral("hicolor") : theme, size);
    return path.isEmpty() ? QImage() : picture(path, size);
}

} // namespace platform::IconTheme
