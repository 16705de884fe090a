// Costs of the notes and timers that the user meets all day, each against a baseline measured in
// the same run:
//   productivity_bench search ROUNDS   filtering 2,000 notes of 2 KB with a two-word query, against
//                                      a plain case-insensitive QString::contains over the bodies
//   productivity_bench pomodoro SECONDS  CPU of the program with a pomodoro running and the panel
//                                      closed, against the same program idle (needs $DISPLAY); a
//                                      bare Qt window counting down each second is measured over
//                                      the same seconds as a yardstick (printed, not held to a limit)
//   productivity_bench countdown SECONDS the same with a countdown running
//   productivity_bench longnote ROUNDS a keystroke in a note of 20 MB, against reading the editor's
//                                      text once (what each keystroke must do to keep the note)
//   productivity_bench todos ROUNDS    opening the To-Dos tab on 10,000 to-dos and adding one there,
//                                      against the same with 10 to-dos
//   productivity_bench hold countdown|rest  the overlay with a countdown running, or at rest, until
//                                      ended: measured from outside by idle_bench
#include "../BenchSupport.h"
#include "../ProcessActivity.h"
#include "productivity/NoteSearch.h"
#include "productivity/NotesLogic.h"
#include "platform/Defaults.h"
#include "platform/JsonFileStore.h"
#include "productivity/NotesStore.h"
#include "productivity/NotesView.h"
#include "productivity/TimersStore.h"
#include "productivity/TodoItem.h"
#include "productivity/TodosStore.h"
#include "productivity/TodosView.h"
#include "shell/DisplayConnection.h"
#include "shell/OverlayManager.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

using BenchSupport::cpuSeconds;
using BenchSupport::wait;

// Notes of about 2 KB of lower- and upper-case words, some with accents, as people write them.
QList<Note> makeNotes()
{
    const QStringList words { "meeting", "Groceries", "milk", "eggs", "Project", "deadline", "café", "Résumé", "call",
        "Bank", "invoice", "holiday", "train", "notes", "idea", "garden", "Book", "review", "draft", "plan" };
    QRandomGenerator random(42);
    QList<Note> notes;
    for (int i = 0; i < 2000; ++i) {
        QString body;
        while (body.size() < 2048) {
            body += words.at(random.bounded(int(words.size())));
            body += random.bounded(12) == 0 ? u'\n' : u' ';
        }
        notes.append({ QUuid::createUuid(), body, QDateTime::currentDateTimeUtc() });
    }
    return notes;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

template <class Fn>
double elapsedMs(Fn fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

template <class Fn>
double medianMs(int rounds, Fn fn)
{
    std::vector<double> samples;
    for (int r = 0; r < rounds; ++r)
        samples.push_back(elapsedMs(fn));
    return median(std::move(samples));
}

int search(int rounds)
{
    const QList<Note> notes = makeNotes();
    const QString query = QStringLiteral("Deadline CAFÉ");
    volatile qsizetype sink = 0;
    // Cold: every body folded again, as on the first search after the notes changed.
    const double cold = medianMs(rounds, [&] {
        const QStringList words = NotesLogic::searchWords(query);
        qsizetype n = 0;
        for (const Note& note : notes)
            n += NotesLogic::matchesWords(note.body, words);
        sink = n;
    });
    // While typing the query: the list's search keeps the folded bodies.
    NoteSearch search;
    search.filter(notes, query);
    const double ours = medianMs(rounds, [&] { sink = search.filter(notes, query).size(); });
    const double plain = medianMs(rounds, [&] {
        const QStringList words = query.split(u' ', Qt::SkipEmptyParts);
        qsizetype n = 0;
        for (const Note& note : notes)
            n += std::all_of(words.begin(), words.end(), [&](const QString& w) { return note.body.contains(w, Qt::CaseInsensitive); });
        sink = n;
    });
    const double ratio = ours / plain;
    std::printf("notes search: %.2f ms for 2,000 notes of 2 KB while typing (%.2f ms with every body folded afresh), "
                "plain QString::contains %.2f ms: %.2f× (limit 2×)\n",
        ours, cold, plain, ratio);
    return ratio <= 2.0 ? 0 : 1;
}

// A keystroke hands the editor's change to the note in place: it must not cost what reading the
// whole text does, let alone copying it.
int longNote(int rounds)
{
    constexpr double kLimit = 0.25;
    QTemporaryDir dir;
    platform::Defaults defaults(dir.path() + "/settings.json");
    NotesStore store(dir.path() + "/notes.json", defaults);
    QEventLoop loop;
    while (!store.isLoaded())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    store.newNote();
    store.update(*store.selectedID(), QStringLiteral("Shopping list for the week, and what to cook each day\n").repeated(400000));
    NotesView view(store);
    view.resize(600, 260);
    view.show();
    QPlainTextEdit* editor = view.editor();
    // A note this long is laid out off the main thread: the editor takes it once that is done.
    while (editor->isReadOnly() || editor->document()->characterCount() <= 1)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    view.grab();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    const double keystroke = medianMs(rounds, [&] {
        editor->insertPlainText(QStringLiteral("x"));
        view.grab();
    });
    volatile qsizetype sink = 0;
    const double read = medianMs(rounds, [&] { sink = editor->toPlainText().size(); });
    platform::JsonFileStore::flushAll();
    return BenchSupport::report("a keystroke in a 20 MB note (baseline: reading the editor's text once)", keystroke, read, kLimit);
}

// A to-do file of `count` open items with titles of a few words, one in five long enough to wrap.
QString writeTodos(const QString& folder, int count)
{
    const QStringList words { "Buy", "milk", "call", "the", "bank", "about", "invoice", "book", "dentist", "water", "plants",
        "review", "draft", "plan", "holiday", "train", "tickets", "garden" };
    QRandomGenerator random(7);
    QList<TodoItem> items;
    for (int i = 0; i < count; ++i) {
        QString title;
        const int length = i % 5 == 0 ? 24 : 3 + random.bounded(4);
        for (int w = 0; w < length; ++w)
            title += (w ? " " : "") + words.at(random.bounded(int(words.size())));
        items.append({ QUuid::createUuid(), title, i % 7 == 0, i % 3 == 0, QDateTime::currentDateTimeUtc(), std::nullopt });
        if (items.last().done)
            items.last().finished = QDateTime::currentDateTimeUtc();
    }
    const QString path = folder + QString("/todos-%1.json").arg(count);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(TodoItem::encode(items).toJson(QJsonDocument::Compact));
    return path;
}

// One list's tab: its store, loaded, and a view kept open on it for the entries.
class TodoTab {
public:
    TodoTab(const QString& path, platform::Defaults& defaults)
        : m_defaults(defaults)
        , m_store(path)
    {
        QEventLoop loop;
        while (!m_store.isLoaded())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        m_view = show();
    }

    // The tab opened on the list, laid out and painted.
    std::unique_ptr<TodosView> show()
    {
        auto view = std::make_unique<TodosView>(m_store, m_defaults);
        view->resize(560, 300);
        view->show();
        view->grab();
        return view;
    }

    // One entry added through the open view's line, until the list shows it.
    void add()
    {
        m_view->entry()->setText(QStringLiteral("One more thing"));
        emit m_view->entry()->returnPressed();
        m_view->grab();
    }

private:
    platform::Defaults& m_defaults;
    TodosStore m_store;
    std::unique_ptr<TodosView> m_view;
};

int todos(int rounds)
{
    // Opening builds the rows in sight only; an entry still orders the whole list once.
    constexpr double kOpenLimit = 3.0;
    constexpr double kAddLimit = 6.0;
    QTemporaryDir dir;
    platform::Defaults defaults(dir.path() + "/settings.json");
    TodoTab few(writeTodos(dir.path(), 10), defaults);
    TodoTab many(writeTodos(dir.path(), 10000), defaults);
    // The two lists take turns, so that a change in the machine's load falls on both alike.
    std::vector<double> fewOpen, manyOpen, fewAdd, manyAdd;
    for (int r = 0; r < rounds; ++r) {
        fewOpen.push_back(elapsedMs([&] { few.show(); }));
        manyOpen.push_back(elapsedMs([&] { many.show(); }));
        fewAdd.push_back(elapsedMs([&] { few.add(); }));
        manyAdd.push_back(elapsedMs([&] { many.add(); }));
    }
    platform::JsonFileStore::flushAll();
    int status = BenchSupport::report("to-dos tab opened on 10,000 to-dos (baseline: 10)", median(manyOpen), median(fewOpen), kOpenLimit);
    status |= BenchSupport::report("a to-do added among 10,000 (baseline: among 10)", median(manyAdd), median(fewAdd), kAddLimit);
    return status;
}

// The pill shows the running timer's text, which changes once a second. Idle and running windows
// alternate (the timer paused and started again), so that a change in the machine's load during
// the run falls on both alike; each window starts once the pill has settled after the switch.
int runningTimer(const char* what, void (TimersStore::*startPause)(), int seconds)
{
    constexpr double kLimit = 0.1;
    constexpr int kWindowMs = 5000;
    constexpr int kSettleMs = 1500;
    OverlayManager overlay;
    // The yardstick, over the same windows: what one redraw of a five-character count a second
    // costs a bare Qt window on this machine.
    QProcess yardstick;
    yardstick.setStandardOutputFile(QProcess::nullDevice());
    yardstick.setStandardErrorFile(QProcess::nullDevice());
    yardstick.start(QStringLiteral(TICKING_BASELINE), { QStringLiteral("ticking") });
    const ProcessActivity yardstickActivity(yardstick.processId());
    // Let the launch prewarm hint and the first paints settle.
    wait(6000);
    TimersStore& timers = TimersStore::shared();
    // The first text the pill shows loads the font configuration once (about 0.1 s): a cost of
    // the first text of the run, not of the timer's beat, which is what is measured here.
    (timers.*startPause)();
    wait(3000);
    (timers.*startPause)();
    wait(kSettleMs);

    double idleCpu = 0, runningCpu = 0, idleWall = 0, runningWall = 0, yardstickCpu = 0;
    const auto measure = [](double& cpu, double& wall) {
        const double cpu0 = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        wait(kWindowMs);
        cpu += cpuSeconds() - cpu0;
        wall += double(clock.elapsed()) / 1000.0;
    };
    for (int round = 0; round < std::max(1, seconds * 1000 / kWindowMs); ++round) {
        measure(idleCpu, idleWall);
        (timers.*startPause)();
        wait(kSettleMs);
        const auto yardstick0 = yardstickActivity.sample();
        measure(runningCpu, runningWall);
        const auto yardstick1 = yardstickActivity.sample();
        if (yardstick0 && yardstick1)
            yardstickCpu += ProcessActivity::cpuSeconds(*yardstick0, *yardstick1);
        (timers.*startPause)();
        wait(kSettleMs);
    }
    const double idle = 100.0 * idleCpu / idleWall;
    const double running = 100.0 * runningCpu / runningWall;
    const double extra = running - idle;
    std::printf("%s running, panel closed: %.3f %% of one core over %.0f s, idle %.3f %%: +%.3f %% (limit +%.1f %%)\n",
        what, running, runningWall, idle, extra, kLimit);
    if (yardstick.state() == QProcess::Running)
        std::printf("  yardstick: a bare Qt window counting \"mm:ss\" down each second, over the same seconds: %.3f %%\n",
            100.0 * yardstickCpu / runningWall);
    yardstick.terminate();
    yardstick.waitForFinished(5000);
    return extra <= kLimit ? 0 : 1;
}

// Holds the overlay, its pill showing an hour's countdown (longer than a run), until the process
// is ended.
int hold(bool countdown)
{
    OverlayManager overlay;
    if (countdown) {
        TimersStore& timers = TimersStore::shared();
        timers.countdownSetLength(60);
        timers.countdownStartPause();
    }
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    if (QByteArray(argv[1]) == "hold") {
        const QByteArray what = argv[2];
        if (what != "countdown" && what != "rest")
            return 2;
        DisplayConnection::prepare();
        QApplication app(argc, argv);
        DisplayConnection::connected();
        QApplication::setApplicationName("Orvinta");
        return hold(what == "countdown");
    }
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/.local/share"));
    const QByteArray mode = argv[1];
    bool ok = false;
    const int n = QByteArray(argv[2]).toInt(&ok);
    if (!ok || n <= 0)
        return 2;
    if (mode == "search") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return search(n);
    }
    if (mode == "longnote") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return longNote(n);
    }
    if (mode == "todos") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return todos(n);
    }
    if (mode == "pomodoro" || mode == "countdown") {
        // As the program connects.
        DisplayConnection::prepare();
        QApplication app(argc, argv);
        DisplayConnection::connected();
        QApplication::setApplicationName("Orvinta");
        return mode == "pomodoro" ? runningTimer("pomodoro", &TimersStore::pomodoroStartPause, n)
                                  : runningTimer("countdown", &TimersStore::countdownStartPause, n);
    }
    return 2;
}
