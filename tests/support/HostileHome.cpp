#include "support/HostileHome.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QtEndian>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace testing::orvinta::hostile {

namespace {

const QString kData = QStringLiteral(".local/share/Orvinta/");

} // namespace

// Every file a new feature reads belongs here, with what it holds when all is well: the kind tests
// (tests/shell/HostileKindsX11Test.cpp) put each kind in its place. Their traced ordinary run
// holds the table to the program both ways: it fails when the program reads a file under the
// home that the table does not name, and when the walk never opens one that it does name (a kind
// put there would test nothing; the walk must then do what reads it).
const QList<ReadFile>& everyFileTheProgramReads()
{
    static const QList<ReadFile> files = {
        // The program's own stores, read at start.
        { kData + "clipboard/history.json", Form::Json, "the clipboard's history, at start", {}, true,
            R"([{"id":"11111111-AAAA-BBBB-CCCC-000000000001","kind":"image","imageFile":"0A1B2C3D-1111-2222-3333-444455556666.png",)"
            R"("imageSize":"80 × 60","source":"Seed App","sourceBundle":"seedapp","date":787700000},)"
            R"({"id":"11111111-AAAA-BBBB-CCCC-000000000002","kind":"text","text":"hello clipboard","source":"Seed Vector",)"
            R"("sourceBundle":"seedvector","date":787700100},)"
            R"({"id":"11111111-AAAA-BBBB-CCCC-000000000003","kind":"link","text":"https://example.com/","source":"Terminal",)"
            R"("date":787700200}])" },
        { kData + "clipboard/0A1B2C3D-1111-2222-3333-444455556666.png", Form::Png,
            "the clip card's picture: its thumbnail in the clipboard tab, the picture when the clip is copied", {}, false, {} },
        { kData + "notes.json", Form::Json, "the notes, at start", {}, false,
            R"([{"id":"22222222-AAAA-BBBB-CCCC-000000000001","body":"First note\nkeep me","updated":787700000}])" },
        { kData + "todos.json", Form::Json, "the to-dos, at start", {}, false,
            R"([{"id":"33333333-AAAA-BBBB-CCCC-000000000001","title":"buy milk","starred":false,"done":false,"created":787700000}])" },
        { kData + "model_prices.json", Form::Json, "the price list of the AI usage scans", {}, false,
            R"({"claude-sonnet-4-5-20250929":{"input_cost_per_token":3e-6,"output_cost_per_token":1.5e-5},)"
            R"("gpt-5-codex":{"input_cost_per_token":1.25e-6,"output_cost_per_token":1e-5}})" },
        // Calendars and reminders, read at start and in their tabs.
        { kData + "calendars/personal/today.ics", Form::ICalendar, "the calendar's events, at start and in the calendar tab", {},
            false,
            "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//seed//EN\nBEGIN:VEVENT\nUID:today\nDTSTAMP:@TODAY@T000000Z\n"
            "DTSTART:@TODAY@T150000Z\nDTEND:@TODAY@T160000Z\nSUMMARY:Seed meeting\nEND:VEVENT\nEND:VCALENDAR\n" },
        { kData + "calendars/reminders/todo.ics", Form::ICalendar, "the reminders tab", {}, false,
            "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//seed//EN\nBEGIN:VTODO\nUID:todo\nDTSTAMP:@TODAY@T000000Z\n"
            "SUMMARY:Seed reminder\nSTATUS:NEEDS-ACTION\nEND:VTODO\nEND:VCALENDAR\n" },
        // Desktop entries: the clips' applications and their icons, the default applications, and
        // the program's own autostart entry (the settings' general page).
        { ".local/share/applications/seedapp.desktop", Form::DesktopEntry, "the clip cards' application names and icons", {},
            true,
            "[Desktop Entry]\nType=Application\nName=Seed App\nExec=/bin/true\nIcon=@HOME@/.local/share/icons/seedapp.png\n"
            "StartupWMClass=seedapp\n" },
        { ".local/share/applications/seedvector.desktop", Form::DesktopEntry, "the clip cards' application names and icons", {},
            true,
            "[Desktop Entry]\nType=Application\nName=Seed Vector\nExec=/bin/true\nIcon=@HOME@/.local/share/icons/seedvector.svg\n" },
        { ".local/share/applications/other.desktop", Form::DesktopEntry, "the list of installed applications", {}, false,
            "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true\nIcon=utilities-terminal\n" },
        { ".local/share/icons/seedapp.png", Form::Png, "a clip card's application icon", {}, false, {} },
        { ".local/share/icons/seedvector.svg", Form::Svg, "a clip card's application icon", {}, false, {} },
        { ".local/share/icons/hicolor/index.theme", Form::IniList,
            "the icon theme an application's icon named without a path is looked up in", {}, false,
            "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n" },
        { ".config/mimeapps.list", Form::IniList, "the default applications", {}, false,
            "[Default Applications]\ntext/plain=seedapp.desktop\n" },
        { ".local/share/applications/mimeapps.list", Form::IniList, "the default applications", {}, false,
            "[Default Applications]\nimage/png=seedvector.desktop\n" },
        { ".config/user-dirs.dirs", Form::IniList, "where the desktop is, for the recent captures (read by Qt at start)", {},
            false, "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n" },
        { ".config/autostart/com.orvinta.Orvinta.desktop", Form::DesktopEntry, "the settings' general page (open at login)", {},
            false, "[Desktop Entry]\nType=Application\nName=Orvinta\nExec=/bin/true\nX-GNOME-Autostart-enabled=true\n" },
        // The coding assistants' logs, scanned at start and in the AI usage tabs.
        { ".claude/projects/-home-u-proj/s1.jsonl", Form::JsonLines, "the Claude usage scan", {}, false,
            R"({"type":"assistant","timestamp":"@NOW@","sessionId":"s1","requestId":"req_1","message":{"id":"msg_1",)"
            R"("model":"claude-sonnet-4-5-20250929","role":"assistant","usage":{"input_tokens":100,"output_tokens":200,)"
            R"("cache_creation_input_tokens":10,"cache_read_input_tokens":1000}}})"
            "\n" },
        { ".claude-work/projects/-home-u-other/s2.jsonl", Form::JsonLines, "the Claude usage scan", {}, false,
            R"({"type":"assistant","timestamp":"@NOW@","sessionId":"s2","requestId":"req_2","message":{"id":"msg_2",)"
            R"("model":"claude-sonnet-4-5-20250929","role":"assistant","usage":{"input_tokens":100,"output_tokens":200}}})"
            "\n" },
        { ".codex/sessions/2026/12/18/rollout-2026-12-18T07-00-00-abc.jsonl", Form::JsonLines, "the Codex usage scan", {}, false,
            R"({"timestamp":"@NOW@","type":"session_meta","payload":{"id":"abc","timestamp":"@NOW@","cwd":"/home/u"}})"
            "\n"
            R"({"timestamp":"@NOW@","type":"turn_context","payload":{"model":"gpt-5-codex"}})"
            "\n"
            R"({"timestamp":"@NOW@","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":)"
            R"({"input_tokens":1000,"cached_input_tokens":100,"output_tokens":500,"reasoning_output_tokens":0,"total_tokens":1500},)"
            R"("last_token_usage":{"input_tokens":1000,"cached_input_tokens":100,"output_tokens":500,"reasoning_output_tokens":0,)"
            R"("total_tokens":1500}}}})"
            "\n" },
        // A file a user picks: the Google panel's key file.
        { "Documents/service-account.json", Form::Json, "the Google panel's key file, once chosen", {}, false,
            R"({"type":"service_account","project_id":"seed","private_key_id":"1","private_key":"not a key",)"
            R"("client_email":"seed@seed.iam.gserviceaccount.com","token_uri":"https://oauth2.googleapis.com/token"})" },
        // Files on the shelf and the recent captures, named in the settings: their thumbnails.
        { "Pictures/shelf.png", Form::Png, "the shelf's thumbnails", "shelf_files", false, {} },
        { "Pictures/shelf.jpg", Form::Jpeg, "the shelf's thumbnails", "shelf_files", false, {} },
        { "Pictures/shelf.heic", Form::Heic, "the shelf's thumbnails", "shelf_files", false, {} },
        { "Desktop/Orvinta Shot 2026-12-18 at 07.00.00.png", Form::Png, "the capture tab's recent captures", "recent_captures",
            false, {} },
        { "Desktop/Orvinta Recording 2026-12-18 at 07.01.00.mov", Form::Movie, "the capture tab's recent captures",
            "recent_captures", false, {} },
    };
    return files;
}

namespace {

constexpr qint64 kSparseBytes = 64LL << 30;
constexpr int kJsonDepth = 1000000;
// Under the line bound of the log scans, so that the parser meets it.
constexpr int kJsonLineDepth = 200000;
// Under the calendar's 10 MB file bound.
constexpr int kAlarmDepth = 380000;
constexpr int kSvgDepth = 1000000;
constexpr int kBombSide = 30000;

QByteArray filled(const QByteArray& text, const QString& home)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray out = text;
    out.replace("@HOME@", QFile::encodeName(home));
    out.replace("@TODAY@", now.toString("yyyyMMdd").toLatin1());
    out.replace("@NOW@", now.toString(Qt::ISODateWithMs).toLatin1());
    return out;
}

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, width, height);
    fill.setColorAt(0, QColor(240, 120, 30));
    fill.setColorAt(1, QColor(90, 40, 160));
    painter.fillRect(image.rect(), fill);
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray svg(int width, int height, const QByteArray& body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(width) + "\" height=\""
        + QByteArray::number(height) + "\" viewBox=\"0 0 48 48\">" + body + "</svg>\n";
}

const QByteArray kSvgBody = "<rect width=\"48\" height=\"48\" fill=\"#3a7\"/>";

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
    return chunk + crc;
}

// A 30000 × 30000 RGB PNG whose 2.7 GB of rows are all there, black, in some 2.6 MB: the rows
// compress group by group after full flushes, so every group after the first gives the same
// bytes and is written by copying them; the checksum of the whole is combined from the group's.
QByteArray pngBomb()
{
    constexpr qsizetype rowBytes = 1 + qsizetype(kBombSide) * 3;
    constexpr int rowsPerGroup = 100;
    const QByteArray group(rowBytes * rowsPerGroup, '\0');
    z_stream z {};
    deflateInit(&z, Z_BEST_COMPRESSION);
    const auto compress = [&](int flush) {
        QByteArray out(qsizetype(deflateBound(&z, uLong(group.size()))) + 64, '\0');
        z.next_in = flush == Z_FINISH ? nullptr : reinterpret_cast<Bytef*>(const_cast<char*>(group.constData()));
        z.avail_in = flush == Z_FINISH ? 0 : uInt(group.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, flush);
        out.resize(out.size() - qsizetype(z.avail_out));
        return out;
    };
    QByteArray stream = compress(Z_FULL_FLUSH);
    const QByteArray repeated = compress(Z_FULL_FLUSH);
    for (int i = 1; i < kBombSide / rowsPerGroup; ++i)
        stream += repeated;
    QByteArray end = compress(Z_FINISH);
    deflateEnd(&z);
    // The trailer's checksum covers the two groups given to zlib; the file's covers them all.
    end.chop(4);
    const uLong groupSum = adler32(1, reinterpret_cast<const Bytef*>(group.constData()), uInt(group.size()));
    uLong sum = 1;
    for (int i = 0; i < kBombSide / rowsPerGroup; ++i)
        sum = adler32_combine(sum, groupSum, group.size());
    QByteArray trailer(4, '\0');
    qToBigEndian<quint32>(quint32(sum), trailer.data());
    stream += end + trailer;

    QByteArray header(13, '\0');
    qToBigEndian<quint32>(kBombSide, header.data());
    qToBigEndian<quint32>(kBombSide, header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += pngChunk("IHDR", header);
    for (qsizetype at = 0; at < stream.size(); at += 1 << 20)
        png += pngChunk("IDAT", stream.mid(at, 1 << 20));
    return png + pngChunk("IEND", {});
}

// A small JPEG whose frame header says 30000 × 30000: the decoder meets the end of its data
// after a few blocks and makes up the rest.
QByteArray jpegBomb()
{
    QByteArray jpeg = encoded(gradient(64, 48), "JPEG");
    for (qsizetype i = 0; i + 9 < jpeg.size(); ++i) {
        const uchar marker = uchar(jpeg[i + 1]);
        if (uchar(jpeg[i]) == 0xff && (marker == 0xc0 || marker == 0xc2)) {
            qToBigEndian<quint16>(kBombSide, jpeg.data() + i + 5);
            qToBigEndian<quint16>(kBombSide, jpeg.data() + i + 7);
            break;
        }
    }
    return jpeg;
}

QByteArray nestedJson(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

QByteArray nestedAlarms()
{
    QByteArray out = filled("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//seed//EN\nBEGIN:VEVENT\nUID:deep\nDTSTAMP:@TODAY@T000000Z\n"
                            "DTSTART:@TODAY@T150000Z\nDTEND:@TODAY@T160000Z\nSUMMARY:Deep\n",
        {});
    return out + QByteArray("BEGIN:VALARM\n").repeated(kAlarmDepth) + QByteArray("END:VALARM\n").repeated(kAlarmDepth)
        + "END:VEVENT\nEND:VCALENDAR\n";
}

QByteArray ordinaryBytes(const ReadFile& file, const QString& home)
{
    switch (file.form) {
    case Form::Png:
    case Form::Heic:
        return encoded(gradient(80, 60), "PNG");
    case Form::Jpeg:
        return encoded(gradient(80, 60), "JPEG");
    case Form::Svg:
        return svg(48, 48, kSvgBody);
    case Form::Movie:
        // The first box of an MP4, and nothing playable after it.
        return QByteArray("\0\0\0\x18" "ftypisom\0\0\x02\0isomiso2", 24);
    default:
        return filled(file.ordinary, home);
    }
}

// The bytes of the kinds that have a content; none for the ordinary content.
std::optional<QByteArray> hostileBytes(const ReadFile& file, Kind kind)
{
    if (kind == Kind::DeepNesting) {
        switch (file.form) {
        case Form::Json: return nestedJson(kJsonDepth);
        case Form::JsonLines: return nestedJson(kJsonLineDepth) + "\n";
        case Form::ICalendar: return nestedAlarms();
        case Form::Svg:
            return svg(48, 48, QByteArray("<g>").repeated(kSvgDepth) + kSvgBody + QByteArray("</g>").repeated(kSvgDepth));
        default: return std::nullopt;
        }
    }
    if (kind == Kind::PixelBomb) {
        switch (file.form) {
        case Form::Png:
        case Form::Heic: {
            static const QByteArray bomb = pngBomb();
            return bomb;
        }
        case Form::Jpeg: return jpegBomb();
        case Form::Svg: return svg(kBombSide, kBombSide, kSvgBody);
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

QString writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return path + ": " + f.errorString();
    return {};
}

QString writeOne(const QString& home, const ReadFile& file, Kind kind)
{
    const QString path = home + '/' + file.path;
    const QByteArray native = QFile::encodeName(path);
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    QString error;
    switch (kind) {
    case Kind::Pipe:
        if (::mkfifo(native.constData(), 0600) != 0)
            error = path + ": no pipe";
        break;
    case Kind::LinkToDevZero:
        if (::symlink("/dev/zero", native.constData()) != 0)
            error = path + ": no link";
        break;
    case Kind::Sparse:
        error = writeBytes(path, ordinaryBytes(file, home));
        if (error.isEmpty() && ::truncate(native.constData(), kSparseBytes) != 0)
            error = path + ": no 64 GB of holes";
        break;
    case Kind::Ordinary:
    case Kind::DeepNesting:
    case Kind::PixelBomb:
        error = writeBytes(path, hostileBytes(file, kind).value_or(ordinaryBytes(file, home)));
        break;
    }
    return error;
}

} // namespace

QJsonObject settingsNamingFiles(const QString& home)
{
    QJsonObject settings;
    for (const ReadFile& file : everyFileTheProgramReads()) {
        if (file.namedInSetting.isEmpty())
            continue;
        QJsonArray list = settings.value(file.namedInSetting).toArray();
        list.append(home + '/' + file.path);
        settings.insert(file.namedInSetting, list);
    }
    return settings;
}

QString write(const QString& home, Kind kind, bool namingFilesToo)
{
    for (const ReadFile& file : everyFileTheProgramReads()) {
        const QString error = writeOne(home, file, file.namesOthers && !namingFilesToo ? Kind::Ordinary : kind);
        if (!error.isEmpty())
            return error;
    }
    return {};
}

void openOtherEnds(const QString& home)
{
    for (const ReadFile& file : everyFileTheProgramReads()) {
        const QByteArray path = QFile::encodeName(home + '/' + file.path);
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISFIFO(st.st_mode))
            continue;
        // Not blocking: a pipe nobody reads is left as it is.
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace testing::orvinta::hostile
