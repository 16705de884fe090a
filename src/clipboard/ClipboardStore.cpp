#include "clipboard/ClipboardStore.h"

#include "app/ClipboardSecrets.h"
#include "app/Haptics.h"
#include "clipboard/ClipLogic.h"
#include "clipboard/ClipboardRules.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/ImageFile.h"
#include "platform/MainQueue.h"
#include "platform/Pasteboard.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/RunThenCallback.h"
#include "platform/SaveProblems.h"
#include "platform/Workspace.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr auto kHistory = "history.json";
const QString kName = QStringLiteral("Clipboard history");

bool duplicates(const ClipItem& a, const ClipItem& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case ClipItem::Kind::Text:
    case ClipItem::Kind::Link:
        return a.text == b.text;
    case ClipItem::Kind::File:
        return a.paths == b.paths;
    case ClipItem::Kind::Image:
        return false;
    }
    return false;
}

// Clips holding the key (a text or link that is it, but for white space).
bool holds(const ClipItem& item, const QString& key)
{
    return (item.kind == ClipItem::Kind::Text || item.kind == ClipItem::Kind::Link) && item.text && item.text->trimmed() == key;
}

// A copy read while one of keys was taken from the clipboard, that is that key.
bool isForgotten(const ClipCapture::Found& found, const QStringList& keys)
{
    if (found.kind != ClipItem::Kind::Text && found.kind != ClipItem::Kind::Link)
        return false;
    return std::any_of(keys.begin(), keys.end(), [&](const QString& key) { return found.text.trimmed() == key; });
}

} // namespace

ClipboardStore::ClipboardStore(platform::Pasteboard& pasteboard, platform::Workspace& workspace,
    platform::Defaults& defaults, platform::Clock& clock, QString folder, QObject* parent)
    : QObject(parent)
    , m_pasteboard(pasteboard)
    , m_workspace(workspace)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_folder(std::move(folder))
    , m_file(m_folder + "/" + kHistory, kName)
    , m_save(saveDelay, [this] { writeSave(); })
    , m_lastChange(pasteboard.changeCount())
{
    connect(&ClipboardSecrets::shared(), &ClipboardSecrets::secretTaken, this, &ClipboardStore::forget);
    load();
}

ClipboardStore::~ClipboardStore()
{
    flush();
}

ClipboardStore& ClipboardStore::shared()
{
    static auto* store = new ClipboardStore(platform::Platform::get<platform::Pasteboard>(),
        platform::Platform::get<platform::Workspace>(), platform::Defaults::shared(),
        platform::Platform::get<platform::Clock>(), platform::Paths::dataDir() + "/clipboard");
    return *store;
}

const QSet<QString>& ClipboardStore::ignoredApps()
{
    static const QSet<QString> ids {
        "com.1password.1password",
        "com.agilebits.onepassword7",
        "com.agilebits.onepassword-osx",
        "com.bitwarden.desktop",
        "com.dashlane.dashlanephonefinal",
        "com.lastpass.LastPass",
        "com.apple.keychainaccess",
        "com.apple.Passwords",
        "in.sinew.Enpass-Desktop",
        "org.keepassxc.keepassxc",
        // The same tools as Linux desktop entries.
        "org.keepassxc.KeePassXC",
        "bitwarden",
        "1password",
        "org.gnome.World.Secrets",
        "org.gnome.seahorse.Application",
        "org.kde.kwalletmanager5",
        "org.kde.kwalletmanager",
    };
    return ids;
}

QString ClipboardStore::folder() const
{
    // A link planted in its place would take the history elsewhere: it is moved aside instead.
    QString kept;
    platform::AtomicFile::makeOwnFolder(m_folder, &kept);
    if (!kept.isEmpty())
        platform::SaveProblems::shared().movedAside(kName, m_folder, kept);
    return m_folder;
}

QString ClipboardStore::imagePath(const ClipItem& item) const
{
    if (!item.imageFile || !ClipItem::isOwnImageName(*item.imageFile))
        return {};
    return m_folder + "/" + *item.imageFile;
}

void ClipboardStore::load()
{
    // The folder is made (or a link in its place moved aside) before the file in it is read.
    folder();
    auto done = platform::MainQueue::callbackIn(this, [this](QList<ClipItem> loaded) { finishLoading(std::move(loaded)); });
    m_file.loadInBackground([folder = m_folder, done = std::move(done)](const platform::JsonFileStore::LoadResult& loaded) mutable {
        // Pictures whose writes an earlier run left cut short; one written now keeps its own.
        platform::AtomicFile::removeLeftoversIn(folder, ClipItem::isOwnImageName);
        std::optional<QList<ClipItem>> decoded;
        if (loaded.status == platform::JsonFileStore::LoadStatus::Loaded)
            decoded = ClipRecord::decode(loaded.document);
        QList<ClipItem> kept;
        for (ClipItem& item : decoded.value_or(QList<ClipItem> {})) {
            // A picture clip whose file is gone is dropped.
            if (item.kind == ClipItem::Kind::Image
                && (!item.imageFile || !ClipItem::isOwnImageName(*item.imageFile) || !QFile::exists(folder + "/" + *item.imageFile)))
                continue;
            kept << std::move(item);
        }
        done(std::move(kept));
        return loaded.status != platform::JsonFileStore::LoadStatus::Loaded || decoded.has_value();
    });
}

void ClipboardStore::finishLoading(QList<ClipItem> loaded)
{
    m_loaded = true;
    for (const QString& key : std::as_const(m_forgottenWhileLoading))
        loaded.removeIf([&](const ClipItem& item) { return holds(item, key); });
    if (m_items.isEmpty()) {
        m_items = std::move(loaded);
    } else {
        // Copies made while loading are the newest; one that was in the history keeps its pin.
        for (ClipItem& item : m_items) {
            loaded.removeIf([&](const ClipItem& old) {
                if (!duplicates(old, item))
                    return false;
                if (old.isPinned())
                    item.pinned = true;
                return true;
            });
        }
        m_items += loaded;
        trim();
    }
    if (!m_items.isEmpty())
        emit itemsChanged();
    if (m_changedWhileLoading || !m_forgottenWhileLoading.isEmpty())
        writeSave();
    m_forgottenWhileLoading.clear();
}

void ClipboardStore::start()
{
    if (m_watching)
        return;
    m_watching = true;
    // Queued: the clipboard is read once Qt has finished with the event that announced the change.
    connect(&m_pasteboard, &platform::Pasteboard::changed, this, &ClipboardStore::poll, Qt::QueuedConnection);
}

void ClipboardStore::poll()
{
    const qint64 count = m_pasteboard.changeCount();
    if (count == m_lastChange)
        return;
    // Seen from here on, whatever follows: a skipped copy is never recorded later.
    m_lastChange = count;

    // The window in front is the one of this copy; its application is named once the installed
    // applications are known (at once, but for the first copies after the start).
    m_workspace.frontmostApplication(this, [this](const std::optional<platform::RunningApp>& front) {
        const std::optional<QString> bundle = front ? front->id : std::nullopt;
        if (m_defaults.boolValue("clip_paused", false))
            return;
        if (bundle
            && (ignoredApps().contains(*bundle)
                || ClipboardRules::parse(m_defaults.stringValue("clip_ignored_apps", QString())).contains(*bundle)))
            return;
        const Source source { front && front->name && !front->name->isEmpty() ? *front->name : QStringLiteral("Unknown"), bundle };
        if (m_reading) {
            m_nextRead = source;
            return;
        }
        read(source);
    });
}

void ClipboardStore::read(const Source& source)
{
    m_reading = true;
    std::shared_ptr<platform::PasteboardReading> reading = m_pasteboard.startReading(readDeadline);
    const qint64 maxTextBytes = m_defaults.intValue(QStringLiteral("clip_max_text_bytes"), defaultMaxTextBytes);
    // A picture is on the disk, whole, before any history can name it.
    platform::runThenCallback(
        [reading, maxTextBytes, pictures = folder()] {
            Read copy { ClipCapture::read(*reading, maxTextBytes), std::nullopt };
            if (copy.found && copy.found->kind == ClipItem::Kind::Image) {
                copy.imageFile = saveImage(pictures, copy.found->png);
                copy.found->png.clear();
            }
            return copy;
        },
        this,
        [this, source, ownWrites = m_ownWrites](const Read& done) {
            m_reading = false;
            const QStringList forgotten = std::exchange(m_forgottenWhileReading, {});
            // Our own copy back, written while this one was read, may be what was read.
            if (done.found && ownWrites == m_ownWrites && !isForgotten(*done.found, forgotten))
                record(*done.found, done.imageFile, source);
            else
                deleteImage(done.imageFile);
            if (auto next = std::exchange(m_nextRead, std::nullopt))
                read(*next);
        });
}

void ClipboardStore::record(const ClipCapture::Found& found, const std::optional<QString>& imageFile, const Source& source)
{
    ClipItem item;
    item.id = QUuid::createUuid();
    item.kind = found.kind;
    item.date = m_clock.now();
    item.source = source.name;
    item.sourceBundle = source.bundle;
    switch (found.kind) {
    case ClipItem::Kind::File:
        item.paths = found.paths;
        break;
    case ClipItem::Kind::Image:
        item.imageFile = imageFile;
        if (!item.imageFile)
            return;
        item.imageSize = found.imageSize;
        break;
    case ClipItem::Kind::Text:
    case ClipItem::Kind::Link:
        item.text = found.text;
        break;
    }
    add(std::move(item));
}

std::optional<QString> ClipboardStore::saveImage(const QString& folder, const QByteArray& png)
{
    const QString name = ClipItem::newImageName();
    if (!platform::AtomicFile::write(folder + "/" + name, png))
        return std::nullopt;
    return name;
}

void ClipboardStore::add(ClipItem item)
{
    bool pinned = false;
    m_items.removeIf([&](const ClipItem& old) {
        if (!duplicates(old, item))
            return false;
        pinned = pinned || old.isPinned();
        return true;
    });
    if (pinned)
        item.pinned = true;
    m_items.prepend(std::move(item));
    trim();
    emit itemsChanged();
    scheduleSave();
}

void ClipboardStore::trim()
{
    const QList<ClipItem> kept = ClipLogic::trimmed(m_items, maxItems);
    if (kept.size() != m_items.size()) {
        QSet<QUuid> keptIds;
        for (const ClipItem& item : kept)
            keptIds.insert(item.id);
        for (const ClipItem& item : std::as_const(m_items)) {
            if (!keptIds.contains(item.id))
                deleteImage(item.imageFile);
        }
        m_items = kept;
    }
    int images = 0;
    for (ClipItem& item : m_items) {
        if (item.kind != ClipItem::Kind::Image)
            continue;
        if (++images > maxImages && !item.isPinned() && item.imageFile) {
            deleteImage(item.imageFile);
            item.imageFile.reset();
        }
    }
    m_items.removeIf([](const ClipItem& item) { return item.kind == ClipItem::Kind::Image && !item.imageFile; });
}

void ClipboardStore::scheduleSave()
{
    // Nothing is written before the history has been read.
    if (!m_loaded) {
        m_changedWhileLoading = true;
        return;
    }
    // Staged at once, so that quitting finds the latest history even when the main thread
    // cannot answer; written when the delay runs out.
    m_file.stage(snapshot());
    m_save.changed();
}

void ClipboardStore::writeSave()
{
    m_save.cancel();
    // Made once the folder is ours.
    folder();
    m_file.save(snapshot());
}

std::function<QJsonDocument()> ClipboardStore::snapshot() const
{
    // Encoded on the file's thread from a copy of the list.
    return [items = m_items] { return QJsonDocument(ClipRecord::toArray(items)); };
}

void ClipboardStore::flush()
{
    m_save.flush();
    m_file.flush();
}

void ClipboardStore::deleteImage(const std::optional<QString>& name) const
{
    if (name && ClipItem::isOwnImageName(*name))
        QFile::remove(m_folder + "/" + *name);
}

void ClipboardStore::copy(const ClipItem& item)
{
    Haptics::tap(platform::HapticPattern::Generic);
    switch (item.kind) {
    case ClipItem::Kind::Text:
    case ClipItem::Kind::Link:
        m_pasteboard.writeText(item.text.value_or(QString()));
        break;
    case ClipItem::Kind::Image:
        // Read off the main thread, as a picture a user or another program may have replaced.
        platform::runThenCallback([path = imagePath(item)] { return platform::ImageFile::read(path); }, this,
            [this, id = item.id](const QImage& image) {
                if (image.isNull())
                    return;
                m_pasteboard.writeImage(image);
                copied(id);
            });
        return;
    case ClipItem::Kind::File:
        m_pasteboard.writeFiles(item.paths.value_or(QStringList()));
        break;
    }
    copied(item.id);
}

void ClipboardStore::copied(const QUuid& id)
{
    m_lastChange = m_pasteboard.changeCount();
    ++m_ownWrites;
    setJustCopied(id);
    QTimer::singleShot(justCopiedMs, this, [this, id] {
        if (m_justCopied == id)
            setJustCopied(std::nullopt);
    });
}

void ClipboardStore::remove(const ClipItem& item)
{
    deleteImage(item.imageFile);
    m_items.removeIf([&](const ClipItem& c) { return c.id == item.id; });
    emit itemsChanged();
    scheduleSave();
}

void ClipboardStore::togglePin(const ClipItem& item)
{
    const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const ClipItem& c) { return c.id == item.id; });
    if (it == m_items.end())
        return;
    if (it->isPinned())
        it->pinned.reset();
    else
        it->pinned = true;
    Haptics::tap(platform::HapticPattern::Generic);
    emit itemsChanged();
    scheduleSave();
}

void ClipboardStore::clear()
{
    for (const ClipItem& item : std::as_const(m_items)) {
        if (!item.isPinned())
            deleteImage(item.imageFile);
    }
    m_items.removeIf([](const ClipItem& item) { return !item.isPinned(); });
    emit itemsChanged();
    scheduleSave();
}

void ClipboardStore::forget(const QString& secret)
{
    const QString key = secret.trimmed();
    if (!m_loaded)
        m_forgottenWhileLoading << key;
    if (m_reading)
        m_forgottenWhileReading << key;
    const qsizetype before = m_items.size();
    m_items.removeIf([&](const ClipItem& item) { return holds(item, key); });
    if (m_items.size() == before)
        return;
    emit itemsChanged();
    if (m_loaded)
        writeSave();
}

void ClipboardStore::setJustCopied(std::optional<QUuid> id)
{
    if (m_justCopied == id)
        return;
    m_justCopied = id;
    emit justCopiedChanged();
}
