/*
 * Keeps today's sales and a 60-day history for the chosen store, and reports the day's total and
 * new sales to the LiveActivityCenter. refresh() polls one page for today, while loadHistory()
 * walks page after page; both go through read(), then settle(), and end in applyToday() or
 * finishWalk(). Each question holds a ticket from m_gate, and a newer question, another store or
 * another key makes older answers unwanted. Because of this, state must be dropped with
 * dropAnswers() before it is cleared and asked for again. Dodo Payments sales make a detour
 * through a queue of settlement lookups whose results are cached in the defaults.
 */
#include "business/RevenueService.h"

#include "app/Keychain.h"
#include "business/CurrencyText.h"
#include "business/RevenuePaging.h"
#include "business/RevenueParser.h"
#include "business/RevenueRequests.h"
#include "business/SalesLogic.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Http.h"
#include "widgets/RatesService.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>
#include <cstdio>

namespace {

const QString kProviderKey = QStringLiteral("revenue_provider");
const QString kCurrencyKey = QStringLiteral("revenue_currency");
const QString kSettledKey = QStringLiteral("revenue_dodo_settled");
const QString kMockKey = QStringLiteral("fake");
// Counted with today included: loadHistory goes back 59 days from today.
constexpr int kHistoryDays = 60;
// The answers wanted: the latest poll of today's sales, the latest history walk, the settlement
// lookups under way and the keyring's word on the key saved or removed last.
const QString kToday = QStringLiteral("today");
const QString kHistory = QStringLiteral("history");
const QString kSettlement = QStringLiteral("settlement");
const QString kKeyChoice = QStringLiteral("key");

QDateTime now()
{
    return platform::Clock::currentTime();
}

// The sort is stable, so sales with the same date keep the order of the reply.
QList<Sale> newestFirst(QList<Sale> sales)
{
    std::stable_sort(sales.begin(), sales.end(), [](const Sale& a, const Sale& b) { return a.date > b.date; });
    return sales;
}

} // namespace

// The state of one history walk, shared by the callbacks of its requests and released with the
// last of them. Provider, key and start are copied when the walk begins, so each page is asked
// with the same values even if the service's settings change meanwhile.
struct RevenueService::Walk {
    AnswerGate::Ticket ticket;
    RevenueProvider provider = RevenueProvider::Stripe;
    QString key;
    QDateTime since;
    int page = 0;
    std::optional<QString> cursor;
    int requests = 0;
    QList<Sale> collected;
    // The page limit ended the walk with pages left.
    bool cut = false;
};

RevenueService::RevenueService(platform::Defaults& defaults, Keychain& keychain, RatesService& rates,
    LiveActivityCenter& center, std::optional<QUrl> mockBase, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_keychain(keychain)
    , m_rates(rates)
    , m_center(center)
    , m_mockBase(mockBase && !mockBase->isEmpty() ? std::move(mockBase) : std::nullopt)
{
    // A missing or unknown stored name leaves the default provider in place.
    if (const auto stored = RevenueProviders::fromRaw(m_defaults.stringValue(kProviderKey, QString())))
        m_provider = *stored;
    m_timer.setInterval(m_mockBase ? kMockPollMs : kPollMs);
    connect(&m_timer, &QTimer::timeout, this, &RevenueService::refresh);
    connect(&m_keychain, &Keychain::persistenceChanged, this, &RevenueService::changed);
    // The keyring answers the first read of a key later.
    connect(&m_keychain, &Keychain::keyChanged, this, [this](const QString& key) {
        // The keychain reports changes for each store's key; only the chosen store's matters here.
        // Before start() a change is announced but asks nothing from the network.
        if (key != RevenueProviders::toRaw(m_provider))
            return;
        emit changed();
        if (m_started)
            refresh();
    });
}

bool RevenueService::keyringAvailable()
{
    return m_keychain.persistent();
}

RevenueService& RevenueService::shared()
{
    // Created on first use and never deleted, so its destructor does not run at exit.
    static auto* service = new RevenueService(platform::Defaults::shared(), Keychain::shared(), RatesService::shared(),
        LiveActivityCenter::shared(), mockBaseFromEnvironment());
    return *service;
}

std::optional<QUrl> RevenueService::mockBaseFromEnvironment()
{
    if (!qEnvironmentVariableIsSet("ORVINTA_MOCK_REVENUE"))
        return std::nullopt;
    const QString value = qEnvironmentVariable("ORVINTA_MOCK_REVENUE");
    const QUrl url(value, QUrl::StrictMode);
    if (platform::Http::isLoopback(url) && url.userInfo().isEmpty()) {
        QUrl origin;
        origin.setScheme(url.scheme());
        origin.setHost(url.host());
        origin.setPort(url.port());
        return origin;
    }
    std::fprintf(stderr, "orvinta: ignoring ORVINTA_MOCK_REVENUE \"%s\": only an http(s) address on this machine is used\n",
        qPrintable(value));
    return std::nullopt;
}

platform::Calendar RevenueService::calendar() const
{
    // Looked up on each call, not kept, unless a calendar has been set on the service.
    return m_calendar.value_or(platform::Calendar::current());
}

std::optional<QString> RevenueService::effectiveKey() const
{
    // A test server never gets a real key.
    if (m_mockBase)
        return kMockKey;
    const auto stored = m_keychain.get(RevenueProviders::toRaw(m_provider));
    // A stored but empty key counts as no key, so refresh() and loadHistory() return without
    // sending anything.
    if (!stored || stored->isEmpty())
        return std::nullopt;
    return stored;
}

bool RevenueService::hasKey() const
{
    return effectiveKey().has_value();
}

void RevenueService::start()
{
    if (m_started)
        return;
    m_started = true;
    m_timer.start();
    // Right after the current event: at launch the keyring is asked once the first frame is up.
    QTimer::singleShot(0, this, &RevenueService::refresh);
}

void RevenueService::setProvider(RevenueProvider provider)
{
    if (provider == m_provider)
        return;
    // The provider changes first because refresh() below reads it to find the key and build the
    // request. Dropping must come before that refresh as well, or the new question would be thrown
    // away with the old ones.
    m_provider = provider;
    m_defaults.setString(kProviderKey, RevenueProviders::toRaw(provider));
    // The other store's answers are dropped, so the new store's history can be asked for at once.
    dropAnswers();
    reset();
    // The other store's total is not this one's: the pill shows none until this one's is read.
    m_center.setRevenueToday(QString());
    emit changed();
    refresh();
}

// Clears what was read for one store and key. m_known and m_seeded must go together: the next poll
// then counts as the first and posts no banner for sales that were already there. Requests under
// way are not touched, so callers use dropAnswers() beforehand.
void RevenueService::reset()
{
    m_known.clear();
    m_seeded = false;
    m_sales.clear();
    m_error.reset();
    m_todayFailure.reset();
    m_historyFailure.reset();
    m_history.clear();
    m_historyLoadedAt.reset();
    m_historyFrom.reset();
}

void RevenueService::dropAnswers()
{
    // This covers every question held by the gate, including a keyring answer still awaited, so a
    // new key choice must ask for its ticket afterwards.
    m_gate.dropAll();
    // The passes and lookups under way were for the answers dropped.
    m_settlePasses.clear();
    m_settling = false;
    // Nothing else would end the loading now.
    m_loading = false;
    m_historyLoading = false;
}

void RevenueService::saveKey(const QString& key)
{
    dropAnswers();
    const AnswerGate::Ticket saving = m_gate.ask(kKeyChoice);
    const QString account = RevenueProviders::toRaw(m_provider);
    // The keyring may answer during this call or later. On failure forget() drops all tickets,
    // this one included, and that is how the check after the call notices an immediate refusal and
    // leaves the error message standing instead of resetting it.
    m_keychain.set(key.trimmed(), account, this, m_gate.guard(saving, [this](Keychain::SetResult result) {
        if (result != Keychain::SetResult::Failed)
            return;
        // The keyring kept the old key; so does the service, whose sales come with the next poll.
        forget();
        m_error = QStringLiteral("Couldn't save the key to your keyring.");
        emit changed();
    }));
    // A keyring that refused at once has been handled.
    if (!m_gate.wanted(saving))
        return;
    reset();
    emit changed();
    refresh();
}

void RevenueService::clearKey()
{
    // This comes before the ticket for the removal is asked for, because forget() drops every
    // ticket. The figures disappear at once, without waiting for the keyring.
    forget();
    const QString account = RevenueProviders::toRaw(m_provider);
    m_keychain.set(QString(), account, this, m_gate.guard(m_gate.ask(kKeyChoice), [this](Keychain::SetResult result) {
        if (result != Keychain::SetResult::Failed)
            return;
        // The key is back; its sales come with the next poll.
        m_error = QStringLiteral("Couldn't remove the key from your keyring");
        emit changed();
    }));
    emit changed();
}

void RevenueService::forget()
{
    // Dropping first means no answer for the old key can fill the fields again once they are
    // cleared.
    dropAnswers();
    reset();
    m_center.setRevenueToday(QString());
}

void RevenueService::failKeyForm()
{
    m_error = RevenueRequests::keyFormError();
    m_loading = false;
    m_historyLoading = false;
    // loadHistory() takes its ticket before step() finds that the key does not split, so that
    // ticket is given back here. refresh() gets to this point before asking for one.
    m_gate.drop(kHistory);
    emit changed();
}

// slot is the failure field of the read that just ended, and none clears it. m_error is worked out
// anew from both fields, so one read's success does not hide the other's failure: after a good
// poll, a history failure of "HTTP 500" is still shown.
void RevenueService::settleFailure(std::optional<QString>& slot, const std::optional<QString>& failure)
{
    slot = failure;
    // Today's failure first: it concerns the figures that change most.
    m_error = m_todayFailure ? m_todayFailure : m_historyFailure;
}

bool RevenueService::outdated() const
{
    // True when the last attempt of either read failed while figures from an earlier success are
    // still on show.
    return (m_todayFailure || m_historyFailure) && (m_seeded || m_historyLoadedAt);
}

RevenueService::Reading RevenueService::read(const platform::HttpResponse& response, RevenueProvider provider,
    const QDateTime& since)
{
    Reading out;
    const int status = response.status;
    // A status of 0 means no HTTP answer came, so it falls through to the ok() check below, which
    // passes on the transport's own error text. Any other status outside 200 to 299 is reported by
    // number.
    if (status != 0 && (status < 200 || status > 299)) {
        out.error = status == 401 || status == 403 ? QStringLiteral("Key rejected (HTTP %1)").arg(status)
                                                   : QStringLiteral("HTTP %1").arg(status);
        return out;
    }
    if (!response.ok()) {
        out.error = response.error;
        return out;
    }
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        out.error = QStringLiteral("Unexpected response");
        return out;
    }
    // The object is kept next to the sales because the history walk needs it to find the following
    // page.
    out.json = document.object();
    // A page without its rows, or with a sale it cannot read, is no page of sales.
    const auto sales = RevenueParser::parse(out.json, provider, since);
    if (!sales)
        out.error = QStringLiteral("Unexpected response");
    else
        out.sales = *sales;
    return out;
}

void RevenueService::refresh()
{
    const auto key = effectiveKey();
    if (!key)
        return;
    const platform::Calendar cal = calendar();
    // The day starts at midnight in the calendar's zone and is worked out on each poll, so the
    // first poll after midnight moves on to the new day.
    const QDateTime since = cal.startOfDay(cal.dateOf(now()));
    const RevenueProvider provider = m_provider;
    // Page 0 without a cursor: a poll reads a single page and does not follow later ones. On busy
    // days salesToday() fills the gap from the history.
    auto request = RevenueRequests::makeRequest(provider, *key, since, 0, std::nullopt, m_mockBase);
    if (!request) {
        failKeyForm();
        return;
    }
    m_loading = true;
    emit changed();
    // A newer poll, or another key or store, makes this answer and its failure no longer wanted.
    const AnswerGate::Ticket ticket = m_gate.ask(kToday);
    m_gate.send(ticket, std::move(*request), this,
        [this, provider, ticket, since, key = *key](const platform::HttpResponse& response) {
            // provider and since are the values the request was built with, so the reply is read
            // by the same rules it was asked under.
            Reading reading = read(response, provider, since);
            // A failed poll leaves m_sales as it was; outdated() then tells that the figures are
            // old.
            if (reading.error) {
                m_loading = false;
                settleFailure(m_todayFailure, reading.error);
                emit changed();
                return;
            }
            // Settlement lookups can take many further requests, so the result is guarded by the
            // same ticket once more: if a newer poll starts meanwhile, this one's sales are
            // dropped. Loading lasts until the settled sales arrive.
            settle(reading.sales, provider, ticket, key, m_gate.guard(ticket, [this](QList<Sale> sales) {
                m_loading = false;
                settleFailure(m_todayFailure, std::nullopt);
                applyToday(sales);
                emit changed();
            }));
        });
}

void RevenueService::applyToday(const QList<Sale>& received)
{
    // New sales must be picked out before m_known takes in the ids below; the other way round none
    // would ever be new.
    QList<Sale> fresh;
    for (const Sale& sale : received) {
        if (!m_known.contains(sale.id))
            fresh.append(sale);
    }
    for (const Sale& sale : received)
        m_known.insert(sale.id);
    // The list is replaced, not extended, so a sale that is missing from the latest reply, such as
    // one refunded since, leaves it.
    m_sales = newestFirst(received);
    updateNotchTotal();
    // The first poll after a reset only fills m_known. If it brings three sales, no banner
    // appears; if the next brings those three and one more, one banner is posted. Several new
    // sales are announced oldest first.
    if (m_seeded) {
        std::stable_sort(fresh.begin(), fresh.end(), [](const Sale& a, const Sale& b) { return a.date < b.date; });
        for (const Sale& sale : fresh)
            m_center.postBanner("+" + format(sale.amount, sale.currency), 5, QStringLiteral("dollarsign"));
    }
    m_seeded = true;
}

void RevenueService::loadHistory(bool force)
{
    const auto key = effectiveKey();
    // Even a forced load does not start a second walk while one is running; force skips only the
    // freshness check below. That check also lets an empty history through, so it is asked for
    // again however recent it is.
    if (!key || m_historyLoading)
        return;
    if (!force && m_historyLoadedAt && m_historyLoadedAt->secsTo(now()) < kHistoryFreshSeconds && !m_history.isEmpty())
        return;
    const platform::Calendar cal = calendar();
    // 1 - 60 is -59, so the range is today and the 59 days before it, starting at a local
    // midnight.
    QDateTime since = cal.startOfDay(cal.dateOf(now()).addDays(1 - kHistoryDays));
    if (!since.isValid())
        since = now();
    auto walk = std::make_shared<Walk>();
    walk->ticket = m_gate.ask(kHistory);
    walk->provider = m_provider;
    walk->key = *key;
    walk->since = since;
    m_historyLoading = true;
    emit changed();
    step(walk);
}

// Asks for one page and, from its callback, calls itself for the next until paging ends, a page
// fails or the request limit is reached. The callback holds the shared pointer, which keeps the
// walk alive between pages.
void RevenueService::step(std::shared_ptr<Walk> walk)
{
    auto request = RevenueRequests::makeRequest(walk->provider, walk->key, walk->since, walk->page, walk->cursor, m_mockBase);
    if (!request) {
        failKeyForm();
        return;
    }
    ++walk->requests;
    // One page at a time: the next is asked only once this one is read.
    m_gate.send(walk->ticket, std::move(*request), this, [this, walk](const platform::HttpResponse& response) {
        const Reading reading = read(response, walk->provider, walk->since);
        if (reading.error) {
            // A failure on any page gives up the whole walk, including the pages already
            // collected, so that a gap is not taken for a complete history.
            finishWalk(walk, reading.error);
            return;
        }
        walk->collected += reading.sales;
        const auto next = RevenuePaging::next(walk->provider, reading.json, walk->page, RevenueRequests::kPageSize,
            response.header("Link"));
        // The count includes the page just read, so at most kMaxHistoryRequests requests are sent.
        // Reaching the limit is not an error: what was collected is used, and cut records that
        // more pages were left.
        if (next && walk->requests < kMaxHistoryRequests) {
            walk->page = next->page;
            walk->cursor = next->cursor;
            step(walk);
            return;
        }
        walk->cut = next.has_value();
        // Settlements are looked up once for the whole walk, not page by page. The walk counts as
        // loading until they are done, which keeps loadHistory() from starting another.
        settle(walk->collected, walk->provider, walk->ticket, walk->key, m_gate.guard(walk->ticket, [this, walk](QList<Sale> sales) {
            walk->collected = std::move(sales);
            finishWalk(walk, std::nullopt);
        }));
    });
}

// Ends the walk either way. On error the previous history, its load time and its range stay, and
// only the failure is recorded.
void RevenueService::finishWalk(const std::shared_ptr<Walk>& walk, const std::optional<QString>& error)
{
    m_historyLoading = false;
    if (error) {
        settleFailure(m_historyFailure, error);
    } else {
        settleFailure(m_historyFailure, std::nullopt);
        m_history = SalesLogic::merged(walk->collected, {});
        m_historyLoadedAt = now();
        // None means the whole range was read; otherwise this is the date from which the history
        // can be taken as complete.
        m_historyFrom = walk->cut ? std::optional(completeFrom(walk->collected)) : std::nullopt;
        // The history may hold more of today's sales than today's single page.
        if (m_seeded)
            updateNotchTotal();
    }
    emit changed();
}

QDateTime RevenueService::completeFrom(const QList<Sale>& pages)
{
    // Pages that run newest first lack only what is older than their last sale; pages that run
    // the other way lack the newest, so nothing of the history can be counted on.
    if (!pages.isEmpty() && pages.first().date >= pages.last().date)
        return pages.last().date;
    return now();
}

QString RevenueService::currency() const
{
    // m_sales is kept newest first, so this is the currency of the latest sale.
    return m_sales.isEmpty() ? QStringLiteral("USD") : m_sales.first().currency;
}

QString RevenueService::format(double amount, const std::optional<QString>& currencyCode) const
{
    return CurrencyText::format(amount, currencyCode.value_or(currency()));
}

void RevenueService::updateNotchTotal()
{
    // This asks for new rates but does not wait: the sum below uses the rates held at this moment.
    if (!m_rates.isFresh() && !m_rates.loading())
        m_rates.ensureFresh();
    const QString target = m_defaults.stringValue(kCurrencyKey, QStringLiteral("USD"));
    const auto converted = SalesLogic::converted(salesToday(), target, m_rates.rates());
    // If the sales cannot be converted the total is cleared, because a sum of only some of them,
    // or of mixed currencies, would mislead.
    if (!converted) {
        m_center.setRevenueToday(QString());
        return;
    }
    double total = 0;
    for (const Sale& sale : *converted)
        total += sale.amount;
    m_center.setRevenueToday(format(total, target.toUpper()));
}

QList<Sale> RevenueService::salesToday() const
{
    if (m_history.isEmpty())
        return m_sales;
    const platform::Calendar cal = calendar();
    const QDate today = cal.dateOf(now());
    const QDateTime start = cal.startOfDay(today);
    // The end is the next local midnight and not 24 hours later, since a day with a clock change
    // lasts 23 or 25 hours. The range is half open: a sale at exactly that midnight belongs to
    // tomorrow.
    const QDateTime end = cal.startOfDay(today.addDays(1));
    QList<Sale> out;
    for (const Sale& sale : SalesLogic::merged(m_history, m_sales)) {
        if (sale.date >= start && sale.date < end)
            out.append(sale);
    }
    return out;
}

// ---- Dodo Payments settlements

QJsonObject& RevenueService::settledCache()
{
    // Read from the defaults on first use and then held in memory. Callers get a reference to the
    // member itself, so an insert counts at once but lasts beyond this run only after
    // saveSettled().
    if (!m_settled)
        m_settled = m_defaults.objectValue(kSettledKey).value_or(QJsonObject());
    return *m_settled;
}

QList<Sale> RevenueService::withSettlements(const QList<Sale>& sales)
{
    const QJsonObject& cache = settledCache();
    QList<Sale> out = sales;
    for (Sale& sale : out) {
        const QJsonObject entry = cache.value(sale.id).toObject();
        const QJsonValue amount = entry.value("amount");
        const QJsonValue currency = entry.value("currency");
        // Both fields must be usable, as amount and currency make sense only together. A sale
        // without such an entry keeps the figures from the sales page, so a failed lookup does not
        // lose it.
        if (amount.isDouble() && currency.isString()) {
            sale.amount = amount.toDouble();
            sale.currency = currency.toString();
        }
    }
    return out;
}

// Gives the sales to done with settlement figures put in. Other providers need none, so done runs
// before this returns; Dodo Payments passes join a queue, and done may run now or much later.
// Callers must therefore have their own state ready before calling.
void RevenueService::settle(const QList<Sale>& sales, RevenueProvider provider, const AnswerGate::Ticket& owner,
    const QString& key, std::function<void(QList<Sale>)> done)
{
    if (provider != RevenueProvider::Dodo) {
        done(sales);
        return;
    }
    m_settlePasses.push_back({ owner, sales, key, std::move(done) });
    nextSettlePass();
}

// Works through the queue with one pass of lookups at a time. A pass that needs no lookup ends
// here and the loop goes on; one that does sets m_settling, which stops the loop until its
// callback calls this again. Later passes find what earlier ones cached, so today's poll and the
// history do not ask for the same payment twice.
void RevenueService::nextSettlePass()
{
    while (!m_settling && !m_settlePasses.empty()) {
        // The pass leaves the queue before its done runs, because done emits changed() and
        // whatever that sets off may add passes or clear the queue.
        SettlePass pass = std::move(m_settlePasses.front());
        m_settlePasses.pop_front();
        QList<Sale> pending;
        QSet<QString> asked;
        // A pass for a read no longer wanted looks nothing up: its result is dropped anyway.
        if (m_gate.wanted(pass.owner)) {
            for (const Sale& sale : pass.sales) {
                const QJsonObject entry = settledCache().value(sale.id).toObject();
                // Payments already cached are skipped, and an id that occurs twice in the sales is
                // asked for once.
                if ((entry.value("amount").isDouble() && entry.value("currency").isString()) || asked.contains(sale.id))
                    continue;
                asked.insert(sale.id);
                pending.append(sale);
            }
        }
        if (pending.isEmpty()) {
            pass.done(withSettlements(pass.sales));
            continue;
        }
        // Set before the lookups begin, so that a pass queued meanwhile waits. As only one pass
        // runs at a time, asking for the settlement ticket here does not cut off another pass.
        m_settling = true;
        lookUp(pending, pass.key, m_gate.ask(kSettlement), [this, sales = pass.sales, done = std::move(pass.done)] {
            // Cleared before done runs, so a new pass that done sets off can start. If the answers
            // are dropped midway this callback does not run, which is why dropAnswers() clears the
            // flag itself.
            m_settling = false;
            done(withSettlements(sales));
            nextSettlePass();
        });
    }
}

// Looks up the pending payments one after another, each answer starting the next, and calls done
// when the list is empty. A failed or unreadable answer does not stop the chain; that payment
// stays out of the cache and is asked for again by a later pass.
void RevenueService::lookUp(QList<Sale> pending, const QString& key, const AnswerGate::Ticket& ticket, std::function<void()> done)
{
    if (pending.isEmpty()) {
        // The cache is written once at the end of a pass, and only if something was added. The
        // flag outlives a pass dropped midway, so its results are saved when the next pass of
        // lookups ends.
        if (std::exchange(m_settledChanged, false))
            saveSettled();
        done();
        return;
    }
    const Sale sale = pending.takeFirst();
    m_gate.send(ticket, RevenueRequests::settlementRequest(sale.id, key, m_mockBase), this,
        [this, sale, pending = std::move(pending), key, ticket, done = std::move(done)](const platform::HttpResponse& response) {
            if (response.ok()) {
                const QJsonDocument document = QJsonDocument::fromJson(response.body);
                if (const auto settled = document.isObject() ? RevenueParser::dodoSettlement(document.object()) : std::nullopt) {
                    // The date stored is that of the sale, not of the lookup; saveSettled() uses
                    // it to decide when the entry is too old.
                    settledCache().insert(sale.id,
                        QJsonObject { { "amount", settled->amount }, { "currency", settled->currency },
                            { "date", sale.date.toUTC().toString(Qt::ISODateWithMs) } });
                    m_settledChanged = true;
                }
            }
            lookUp(pending, key, ticket, done);
        });
}

void RevenueService::saveSettled()
{
    QJsonObject& cache = settledCache();
    // Entries older than the history window are never asked for again.
    const QDateTime cutoff = now().addDays(-kHistoryDays);
    // erase() already returns the following entry, so the iterator moves on by itself only when an
    // entry is kept. Entries without a readable date are removed too, because their age could not
    // be judged later.
    for (auto it = cache.begin(); it != cache.end();) {
        const QDateTime date = QDateTime::fromString(it.value().toObject().value("date").toString(), Qt::ISODateWithMs);
        if (!date.isValid() || date < cutoff)
            it = cache.erase(it);
        else
            ++it;
    }
    m_defaults.setObject(kSettledKey, cache);
}
