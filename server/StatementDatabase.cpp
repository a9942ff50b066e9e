#include "server/StatementDatabase.h"

#include "server/DatabaseHealth.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/TurnLog.h"
#include "text/Cp949.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <sqlite3.h>
#include <sys/statvfs.h>

using namespace Qt::StringLiterals;

namespace server {

namespace {

using text::fromCp949;

// The answer row in column `at`: the database joins the columns, so that the driver handles one
// value a row rather than one a column.
std::string answerRow(const QSqlQuery& query, int at = 0)
{
    return text::toCp949(query.value(at).toString());
}

// The trading date whose answer row is in column `first`, its date and number in the two after.
StatementDatabase::TradingDate tradingDateAt(const QSqlQuery& query, int first)
{
    return {answerRow(query, first), text::toCp949(query.value(first + 1).toString()),
            query.value(first + 2).toLongLong()};
}

// SQLite counts every allocation under one process-wide lock unless told not to; with a database
// connection per event loop the loops queue on that lock for every row they read. Only possible
// before the library's first use; where something opened a database earlier, the count stays.
void keepSqliteAllocationsUncounted()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

// SQLite tells a full disk as an I/O error when the file is new: the error names the disk when
// the folder holding the file has next to nothing free.
QString namingAFullDisk(const QString& path, const QString& error)
{
    // Less than SQLite needs for a page, its journal and its shared-memory index.
    constexpr unsigned long long fullBelowBytes = 64 * 1024;
    const QString folder = QFileInfo(path).absolutePath();
    struct statvfs disk = {};
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0 ||
        (unsigned long long)disk.f_bavail * disk.f_frsize >= fullBelowBytes)
        return error;
    return u"the disk holding %1 is full (%2 bytes free): %3"_s.arg(folder)
        .arg((unsigned long long)disk.f_bavail * disk.f_frsize)
        .arg(error);
}

} // namespace

DatabaseLocation parseDatabaseUrl(const QString& url, QString& error)
{
    error.clear();
    DatabaseLocation location;
    if (url.startsWith(u"sqlite:"_s)) {
        location.driver = u"QSQLITE"_s;
        location.name = url.mid(7);
        if (location.name.isEmpty())
            error = u"sqlite: needs a file path"_s;
        return location;
    }
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != u"postgresql"_s && u.scheme() != u"postgres"_s)) {
        error =
            u"unknown database URL (sqlite:PATH or postgresql://user:password@host:port/name): "_s +
            url;
        return location;
    }
    location.driver = u"QPSQL"_s;
    location.name = u.path().mid(1);
    location.host = QUrlQuery(u).queryItemValue(u"host"_s, QUrl::FullyDecoded);
    if (location.host.isEmpty())
        location.host = u.host();
    location.port = u.port(-1);
    location.user = u.userName(QUrl::FullyDecoded);
    location.password = u.password(QUrl::FullyDecoded);
    if (location.name.isEmpty())
        error = u"the PostgreSQL URL names no database: "_s + url;
    return location;
}

StatementDatabase::~StatementDatabase()
{
    disconnect();
}

void StatementDatabase::disconnect()
{
    if (m_connectionName.isEmpty())
        return;
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
    for (QSqlQuery* q :
         {&m_companies, &m_particulars, &m_tradingDates, &m_statementLines, &m_recordFailure,
          &m_forgetFailures, &m_forgetGrants, &m_lockedAddresses, &m_guardedParticulars,
          &m_guardedTradingDates, &m_grantedLines, &m_beginTurn, &m_endTurn})
        *q = QSqlQuery();
    m_inTurn = false;
}

bool StatementDatabase::connect(QString& error)
{
    static std::atomic<int> connections{0};
    m_connectionName = u"mirola-server-%1"_s.arg(connections.fetch_add(1));
    const DatabaseLocation& location = m_location;
    m_db = QSqlDatabase::addDatabase(location.driver, m_connectionName);
    if (!m_db.isValid()) {
        error = u"no Qt SQL driver "_s + location.driver;
        return false;
    }
    m_db.setDatabaseName(location.name);
    if (!location.host.isEmpty())
        m_db.setHostName(location.host);
    if (location.port >= 0)
        m_db.setPort(location.port);
    if (!location.user.isEmpty())
        m_db.setUserName(location.user);
    if (!location.password.isEmpty())
        m_db.setPassword(location.password);
    const bool sqlite = location.driver == u"QSQLITE"_s;
    if (sqlite)
        keepSqliteAllocationsUncounted();
    else
        // An attempt to reach a database host that does not answer holds the event loop that
        // makes it; two seconds is the shortest wait the client library keeps to.
        m_db.setConnectOptions(u"connect_timeout=2"_s);
    if (!m_db.open()) {
        error = m_db.lastError().text();
        return false;
    }
    if (sqlite)
        // Write-ahead logging lets a read skip the journal check and file locks a rollback
        // journal needs on every query, and lets the supplier's own writes go on beside the
        // server's reads. Kept in the file; where it cannot be set the file stays as it is.
        QSqlQuery(m_db).exec(u"PRAGMA journal_mode=WAL"_s);
    else
        // The notices of "IF NOT EXISTS" and the like would go to standard error at every start.
        QSqlQuery(m_db).exec(u"SET client_min_messages TO warning"_s);
    return true;
}

std::unique_ptr<StatementDatabase> StatementDatabase::open(const DatabaseLocation& location,
                                                           bool init, QString& error)
{
    std::unique_ptr<StatementDatabase> db = openUnnamed(location, init, error);
    if (!db && location.driver == u"QSQLITE"_s)
        error = namingAFullDisk(location.name, error);
    return db;
}

std::unique_ptr<StatementDatabase> StatementDatabase::openUnnamed(const DatabaseLocation& location,
                                                                  bool init, QString& error)
{
    std::unique_ptr<StatementDatabase> db(new StatementDatabase(location));
    if (!db->connect(error))
        return nullptr;
    const bool hasTables = hasStatementTables(db->m_db);
    if (init && hasTables) {
        error = u"the database already holds the statement tables; --init only fills a new one"_s;
        return nullptr;
    }
    if (!hasTables) {
        // A SQLite file gets its tables on first start; a shared server is filled on purpose.
        if (!init && location.driver != u"QSQLITE"_s) {
            error = u"the database has no statement tables; run once with --init"_s;
            return nullptr;
        }
        if (!createStatementTables(db->m_db, demoData(QDate::currentDate()), error))
            return nullptr;
    }
    if (!db->prepare(error))
        return nullptr;
    return db;
}

namespace {

struct Statement
{
    QSqlQuery* query;
    QString text;
    // For a statement whose values are named where they stand: the names in their order.
    std::vector<QString>* names = nullptr;
};

// The text with each ":name" a "?", the names in `names` in their order: the fragments of a
// statement name their own values, however far apart they are put together.
QString positional(const QString& text, std::vector<QString>& names)
{
    static const QRegularExpression marker(u"(?<![:\\w]):([a-z_]+)"_s);
    names.clear();
    QString out;
    qsizetype at = 0;
    for (auto it = marker.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at) + u'?';
        names.push_back(m.captured(1));
        at = m.capturedEnd();
    }
    return out + text.mid(at);
}

bool prepareAll(const QSqlDatabase& db, std::initializer_list<Statement> statements, QString& error)
{
    for (const Statement& s : statements) {
        *s.query = QSqlQuery(db);
        s.query->setForwardOnly(true);
        if (!s.query->prepare(s.names ? positional(s.text, *s.names) : s.text)) {
            error = s.query->lastError().text();
            return false;
        }
    }
    return true;
}

// Stale guard rows are removed once in this many writes of a connection.
constexpr int guardWritesBetweenCleanups = 256;

} // namespace

bool StatementDatabase::isPostgresql() const
{
    return m_db.driverName() == u"QPSQL"_s;
}

namespace {

// An answer row made by the database: each column as text (nothing for NULL) followed by "|",
// as the viewer takes rows apart. Reads alike in SQLite and PostgreSQL.
QString answerRowOf(QLatin1StringView columns)
{
    QString joined;
    for (const QString& column : QString(columns).split(u',')) {
        if (!joined.isEmpty())
            joined += u" || "_s;
        joined += u"coalesce(CAST("_s + column.trimmed() + u" AS TEXT), '') || '|'"_s;
    }
    return joined;
}

// The columns and joins of the lookups, shared by their plain and guarded forms.
constexpr auto particularsColumns = "c.regitration, c.custname, c.chief, p.postname, c.address,"
                                    " c.jobkind, c.jobitem"_L1;
constexpr auto tradingDateRow = "m.subuldate, m.subulseq, m.icustcode, '', m.iocode"_L1;

// The row, then the date and number on their own for the grant.
QString tradingDateColumns()
{
    return answerRowOf(tradingDateRow) + u" AS answer_row, m.subuldate, m.subulseq"_s;
}

// Joined to a company row `c` of the right code and number; the company row stays without dates.
// The kinds of voucher left out are compared one by one: for a NOT IN list SQLite builds a table
// on every run.
constexpr auto tradingDatesJoin = "LEFT OUTER JOIN subulm m ON m.icustcode = c.custcode"
                                  " AND m.subuldate >= :from AND m.subuldate <= :to"
                                  " AND m.iocode <> 'CJ1' AND m.iocode <> 'EJ2'"
                                  " AND m.iocode <> 'MM1' AND m.iocode <> 'MM2'"_L1;
constexpr auto lineColumns = "d.subuldate, d.subulseq, d.subulser, i.itemname, d.remark, d.qty,"
                             " i.unit, d.price, d.amount, d.tax"_L1;
// Whether the peer is locked: as many failed matches in the window as allowed.
constexpr auto lockedRow = "(SELECT count(*) >= :max_failures AS locked FROM mirola_guard_failures"
                           " WHERE peer = :peer AND at > now() - make_interval(secs => :window))"
                           " AS l"_L1;
// The company row of the code and security number; with the guard, only while not locked.
constexpr auto companyMatch = "c.custcode = :code AND c.userpass = :password"_L1;

} // namespace

bool StatementDatabase::prepare(QString& error)
{
    if (!isPostgresql() &&
        !prepareAll(m_db, {{&m_beginTurn, u"BEGIN"_s}, {&m_endTurn, u"COMMIT"_s}}, error))
        return false;
    return prepareAll(
        m_db,
        {
            {&m_companies,
             u"SELECT "_s + answerRowOf("custcode, custname, telno"_L1) +
                 u" FROM custs"
                 " WHERE substr(custcode, 1, 1) = '5' AND controls = 0 ORDER BY custcode"_s},
            {&m_particulars, u"SELECT "_s + answerRowOf(particularsColumns) +
                                 u" FROM custs c LEFT OUTER JOIN posts p ON p.postkey = c.postkey"
                                 " WHERE c.custcode = ? AND c.userpass = ?"_s},
            // The security number stays on the server: its column goes out empty. The company
            // row comes back even without dates, so that one query tells a wrong number from
            // an empty period.
            {&m_tradingDates,
             u"SELECT "_s + tradingDateColumns() + u" FROM custs c "_s + tradingDatesJoin +
                 u" WHERE "_s + companyMatch + u" ORDER BY m.subuldate, m.subulseq"_s,
             &m_tradingDatesNames},
            {&m_statementLines,
             u"SELECT "_s + answerRowOf(lineColumns) +
                 u" FROM subuld d LEFT OUTER JOIN items i ON i.itemcode = d.itemcode"
                 " WHERE d.subuldate = ? AND d.subulseq = ?"
                 " ORDER BY d.subuldate, d.subulseq, d.subulser"_s},
        },
        error);
}

void StatementDatabase::endTurn()
{
    if (!m_inTurn)
        return;
    m_inTurn = false;
    if (!m_endTurn.exec()) {
        log("mirola-server: database error in ending a read: %s\n",
            m_endTurn.lastError().text().toLocal8Bit().constData());
        QSqlQuery(m_db).exec(u"ROLLBACK"_s);
    }
}

bool StatementDatabase::createSharedGuardTables(QString& error)
{
    const QString statements[] = {
        // Unlogged: what the guard keeps lives minutes and is worth no disk flush a request; a
        // database crash empties it, which only forgets recent guesses and grants.
        u"CREATE UNLOGGED TABLE IF NOT EXISTS mirola_guard_failures (peer text NOT NULL,"
        " at timestamptz NOT NULL DEFAULT now())"_s,
        u"CREATE INDEX IF NOT EXISTS mirola_guard_failures_peer"
        " ON mirola_guard_failures (peer, at)"_s,
        u"CREATE UNLOGGED TABLE IF NOT EXISTS mirola_guard_grants (peer text NOT NULL,"
        " subuldate text NOT NULL, subulseq bigint NOT NULL, expires timestamptz NOT NULL,"
        " PRIMARY KEY (peer, subuldate, subulseq))"_s,
    };
    for (const QString& text : statements) {
        QSqlQuery query(m_db);
        // Two instances starting together may race to create a table; the loser finds it made.
        if (!query.exec(text) && !QSqlQuery(m_db).exec(text)) {
            error = query.lastError().text();
            return false;
        }
    }
    return true;
}

bool StatementDatabase::prepareSharedGuard(QString& error)
{
    // Tables of the guard made logged by an older server: a commit need not wait for its flush.
    QSqlQuery(m_db).exec(u"SET synchronous_commit TO off"_s);
    const QString window = u"now() - make_interval(secs => ?)"_s;
    m_guardPrepared = prepareAll(
        m_db,
        {
            {&m_recordFailure, u"INSERT INTO mirola_guard_failures (peer) VALUES (?)"_s},
            {&m_forgetFailures, u"DELETE FROM mirola_guard_failures WHERE at <= "_s + window},
            {&m_forgetGrants, u"DELETE FROM mirola_guard_grants WHERE expires < now()"_s},
            {&m_lockedAddresses,
             u"SELECT count(*) FROM (SELECT peer FROM mirola_guard_failures WHERE at > "_s +
                 window + u" GROUP BY peer HAVING count(*) >= ?) AS l"_s},
            // Always one row at least, whose first column says whether the peer is locked.
            {&m_guardedParticulars,
             u"SELECT NOT l.locked, c.custname IS NOT NULL, "_s + answerRowOf(particularsColumns) +
                 u" FROM "_s + lockedRow + u" LEFT OUTER JOIN custs c ON NOT l.locked AND "_s +
                 companyMatch + u" LEFT OUTER JOIN posts p ON p.postkey = c.postkey"_s,
             &m_guardedParticularsNames},
            {&m_guardedTradingDates,
             u"WITH found AS (SELECT NOT l.locked AS open, c.custcode IS NOT NULL AS matched, "_s +
                 tradingDateColumns() + u" FROM "_s + lockedRow +
                 u" LEFT OUTER JOIN custs c ON NOT l.locked AND "_s + companyMatch + u" "_s +
                 tradingDatesJoin +
                 u"), granted AS (INSERT INTO mirola_guard_grants (peer, subuldate, subulseq, "
                 u"expires)"
                 " SELECT :peer, subuldate, subulseq, now() + make_interval(secs => :lifetime)"
                 " FROM found WHERE subuldate IS NOT NULL AND :require_grants"
                 " ON CONFLICT (peer, subuldate, subulseq) DO UPDATE SET expires = "
                 "excluded.expires)"
                 " SELECT * FROM found ORDER BY subuldate, subulseq"_s,
             &m_guardedTradingDatesNames},
            {&m_grantedLines,
             u"SELECT g.granted, d.subuldate IS NOT NULL, "_s + answerRowOf(lineColumns) +
                 u" FROM (SELECT EXISTS (SELECT 1 FROM mirola_guard_grants WHERE peer = :peer"
                 " AND subuldate = :date AND subulseq = :seq AND expires >= now()) AS granted)"
                 " AS g LEFT OUTER JOIN subuld d ON g.granted AND d.subuldate = :date"
                 " AND d.subulseq = :seq LEFT OUTER JOIN items i ON i.itemcode = d.itemcode"
                 " ORDER BY d.subulser"_s,
             &m_grantedLinesNames},
        },
        error);
    return m_guardPrepared;
}

namespace {

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The pause before the first attempt to reach a lost database again, doubled after each that
// fails up to the most: the database is back within the most and a little more, while an
// outage costs each event loop an attempt a second.
constexpr int64_t firstRetryPauseMs = 100;
constexpr int64_t mostRetryPauseMs = 1000;

} // namespace

void StatementDatabase::log(const char* format, ...)
{
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    const size_t length = formatLogLine(line, format, arguments);
    va_end(arguments);
    const std::string text(line, length);
    if (m_log)
        m_log(text);
    else
        std::fputs(text.c_str(), stderr);
}

bool StatementDatabase::reconnect(QString& error)
{
    disconnect();
    if (!connect(error) || !prepare(error) || (m_guardPrepared && !prepareSharedGuard(error))) {
        disconnect();
        return false;
    }
    m_retryPauseMs = 0;
    if (m_lost) {
        m_lost = false;
        const int64_t outage = m_health ? m_health->restored(nowMs()) : 0;
        if (outage >= 0)
            log("mirola-server: the database is back after %.1f s\n", double(outage) / 1000.0);
    }
    return true;
}

void StatementDatabase::markLost(const QString& error)
{
    const int64_t now = nowMs();
    m_retryPauseMs = std::clamp(m_retryPauseMs * 2, firstRetryPauseMs, mostRetryPauseMs);
    m_retryAtMs = now + m_retryPauseMs;
    if (m_lost)
        return;
    m_lost = true;
    if (!m_health || m_health->lost(now))
        log("mirola-server: the database cannot be reached: %s; requests get no rows until it "
            "is back\n",
            error.simplified().toLocal8Bit().constData());
}

bool StatementDatabase::reconnectIfDue()
{
    if (!m_lost)
        return true;
    if (nowMs() < m_retryAtMs)
        return false;
    QString error;
    if (reconnect(error))
        return true;
    markLost(error);
    return false;
}

bool StatementDatabase::connectionGone()
{
    // A file cannot go away as a server can.
    if (!isPostgresql() || QSqlQuery(m_db).exec(u"SELECT 1"_s))
        return false;
    QString error;
    if (!reconnect(error))
        markLost(error);
    return true;
}

bool StatementDatabase::run(QSqlQuery& query, const char* what,
                            std::initializer_list<QVariant> values)
{
    return runBound(query, what, std::vector<QVariant>(values));
}

bool StatementDatabase::run(QSqlQuery& query, const std::vector<QString>& names, const char* what,
                            std::initializer_list<Value> values)
{
    std::vector<QVariant> ordered;
    ordered.reserve(names.size());
    for (const QString& name : names) {
        const auto value = std::ranges::find_if(
            values, [&](const Value& v) { return name == QLatin1StringView(v.first); });
        ordered.push_back(value == values.end() ? QVariant() : value->second);
    }
    return runBound(query, what, ordered);
}

bool StatementDatabase::runBound(QSqlQuery& query, const char* what,
                                 const std::vector<QVariant>& values)
{
    if (!reconnectIfDue())
        return false;
    const auto exec = [&] {
        if (m_turnsShareReads && !m_inTurn)
            m_inTurn = m_beginTurn.exec();
        int i = 0;
        for (const QVariant& value : values)
            query.bindValue(i++, value);
        return query.exec();
    };
    if (exec())
        return true;
    const QString error = query.lastError().text();
    // The database went away and came back between two requests: the query again on the new
    // connection, so the first request after an outage is answered as any other.
    if (connectionGone())
        return !m_lost && exec();
    log("mirola-server: database error in %s: %s\n", what, error.toLocal8Bit().constData());
    return false;
}

std::vector<std::string> StatementDatabase::answerRows(QSqlQuery& query)
{
    std::vector<std::string> rows;
    while (query.next())
        rows.push_back(answerRow(query));
    query.finish();
    return rows;
}

StatementDatabase::Rows StatementDatabase::companies()
{
    if (!run(m_companies, "company list", {}))
        return std::nullopt;
    return answerRows(m_companies);
}

StatementDatabase::Rows StatementDatabase::particulars(const std::string& code,
                                                       const std::string& password)
{
    if (!run(m_particulars, "particulars", {fromCp949(code), fromCp949(password)}))
        return std::nullopt;
    return answerRows(m_particulars);
}

std::optional<StatementDatabase::TradingDates>
StatementDatabase::tradingDates(const std::string& from, const std::string& to,
                                const std::string& code, const std::string& password)
{
    if (!run(m_tradingDates, m_tradingDatesNames, "trading dates",
             {{"from", fromCp949(from)},
              {"to", fromCp949(to)},
              {"code", fromCp949(code)},
              {"password", fromCp949(password)}}))
        return std::nullopt;
    TradingDates found;
    while (m_tradingDates.next()) {
        found.matched = true;
        // The company's row alone: no date in the period.
        if (!m_tradingDates.isNull(1))
            found.dates.push_back(tradingDateAt(m_tradingDates, 0));
    }
    m_tradingDates.finish();
    return found;
}

StatementDatabase::Rows StatementDatabase::statementLines(const std::string& date, int64_t seq)
{
    if (!run(m_statementLines, "statement lines", {fromCp949(date), qlonglong(seq)}))
        return std::nullopt;
    return answerRows(m_statementLines);
}

namespace {

double seconds(int64_t ms)
{
    return double(ms) / 1000.0;
}

} // namespace

std::optional<StatementDatabase::GuardedRows> StatementDatabase::guardedRows(QSqlQuery& query)
{
    GuardedRows found;
    while (query.next()) {
        if (!query.value(0).toBool()) {
            found.refused = true;
            break;
        }
        if (query.value(1).toBool())
            found.rows.push_back(answerRow(query, 2));
    }
    query.finish();
    return found;
}

std::optional<StatementDatabase::GuardedRows>
StatementDatabase::guardedParticulars(const GuardCheck& guard, const std::string& code,
                                      const std::string& password)
{
    if (!run(m_guardedParticulars, m_guardedParticularsNames, "particulars",
             {{"max_failures", guard.maxFailures},
              {"peer", QString::fromStdString(guard.peer)},
              {"window", seconds(guard.windowMs)},
              {"code", fromCp949(code)},
              {"password", fromCp949(password)}}))
        return std::nullopt;
    return guardedRows(m_guardedParticulars);
}

std::optional<StatementDatabase::TradingDates>
StatementDatabase::guardedTradingDates(const GuardCheck& guard, const std::string& from,
                                       const std::string& to, const std::string& code,
                                       const std::string& password)
{
    if (!run(m_guardedTradingDates, m_guardedTradingDatesNames, "trading dates",
             {{"max_failures", guard.maxFailures},
              {"peer", QString::fromStdString(guard.peer)},
              {"window", seconds(guard.windowMs)},
              {"code", fromCp949(code)},
              {"password", fromCp949(password)},
              {"from", fromCp949(from)},
              {"to", fromCp949(to)},
              {"lifetime", seconds(guard.grantLifetimeMs)},
              {"require_grants", guard.requireGrants}}))
        return std::nullopt;
    TradingDates found;
    while (m_guardedTradingDates.next()) {
        if (!m_guardedTradingDates.value(0).toBool()) {
            found.refused = true;
            break;
        }
        if (!m_guardedTradingDates.value(1).toBool())
            continue;
        found.matched = true;
        if (!m_guardedTradingDates.isNull(3))
            found.dates.push_back(tradingDateAt(m_guardedTradingDates, 2));
    }
    m_guardedTradingDates.finish();
    // The statement wrote grants: expired ones go now and then, as after any grant.
    if (guard.requireGrants && !found.dates.empty())
        cleanUpNow(m_grantWrites, m_forgetGrants, "grant cleanup", {});
    return found;
}

std::optional<StatementDatabase::GuardedRows>
StatementDatabase::grantedStatementLines(const GuardCheck& guard, const std::string& date,
                                         int64_t seq)
{
    if (!run(m_grantedLines, m_grantedLinesNames, "statement lines",
             {{"peer", QString::fromStdString(guard.peer)},
              {"date", fromCp949(date)},
              {"seq", qlonglong(seq)}}))
        return std::nullopt;
    return guardedRows(m_grantedLines);
}

namespace {

std::optional<int> countOf(QSqlQuery& query)
{
    const std::optional<int> count =
        query.next() ? std::optional<int>(query.value(0).toInt()) : std::nullopt;
    query.finish();
    return count;
}

} // namespace

void StatementDatabase::recordSharedFailure(const std::string& peer, int64_t windowMs)
{
    if (run(m_recordFailure, "failed match record", {QString::fromStdString(peer)}))
        m_recordFailure.finish();
    cleanUpNow(m_failureWrites, m_forgetFailures, "failed match cleanup", {seconds(windowMs)});
}

void StatementDatabase::cleanUpNow(int& writes, QSqlQuery& cleanup, const char* what,
                                   std::initializer_list<QVariant> values)
{
    if (++writes % guardWritesBetweenCleanups == 0 && run(cleanup, what, values))
        cleanup.finish();
}

std::optional<int> StatementDatabase::sharedLockedAddresses(int maxFailures, int64_t windowMs)
{
    if (!run(m_lockedAddresses, "locked address count", {seconds(windowMs), maxFailures}))
        return std::nullopt;
    return countOf(m_lockedAddresses);
}

} // namespace server
