#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace server {

class DatabaseHealth;

// Where the statements live: "sqlite:PATH" or "postgresql://user:password@host:port/name"
// (a "host" query item may name a socket directory).
struct DatabaseLocation
{
    QString driver; // QSQLITE or QPSQL
    QString name;   // file path or database name
    QString host;
    int port = -1;
    QString user;
    QString password;
};

// Empty `error` on success.
DatabaseLocation parseDatabaseUrl(const QString& url, QString& error);

// The four queries of the statement server, on the server's own schema, with bound values.
// Rows come back as answer rows: cp949 columns each followed by "|"; nothing when the database
// fails, which is logged as a database error.
//
// A PostgreSQL connection that is lost is opened again, and its statements prepared again: at
// once when a query finds it gone, and then with a growing pause between attempts. While it is
// lost every lookup fails at once, unlogged; the outage is told to `health` and logged once.
class StatementDatabase
{
public:
    // Creates the schema and the demo data when `init` is set, and for a SQLite file that has
    // no statement tables yet. Returns null with `error` set when that fails.
    static std::unique_ptr<StatementDatabase> open(const DatabaseLocation& location, bool init,
                                                   QString& error);
    ~StatementDatabase();

    StatementDatabase(const StatementDatabase&) = delete;
    StatementDatabase& operator=(const StatementDatabase&) = delete;

    // Where the lines about database errors and outages go; standard error until set.
    using Log = std::function<void(const std::string& line)>;
    void setLog(Log log) { m_log = std::move(log); }
    void setHealth(DatabaseHealth* health) { m_health = health; }
    // While the connection is lost, tries to open it again once the pause since the last attempt
    // is over; true when it is open.
    bool reconnectIfDue();
    bool connectionLost() const { return m_lost; }

    struct TradingDate
    {
        std::string row;
        std::string date;
        int64_t seq = 0;
    };

    using Rows = std::optional<std::vector<std::string>>;

    bool isPostgresql() const;

    // From now on, on SQLite, the lookups between two endTurn() calls share one read
    // transaction: a transaction of its own a lookup takes the write-ahead log's shared-memory
    // lock, which every event loop of the process queues on. For an event loop, which ends its
    // turns, so that no snapshot lives longer than a turn; every other user keeps one
    // transaction a lookup. Nothing changes on PostgreSQL, whose guarded lookups write.
    void readInTurns() { m_turnsShareReads = !isPostgresql(); }
    void endTurn();

    Rows companies();
    Rows particulars(const std::string& code, const std::string& password);
    struct TradingDates
    {
        // The guard kept in this database refused the request; nothing else is set.
        bool refused = false;
        // False when no company has this code and security number.
        bool matched = false;
        std::vector<TradingDate> dates;
    };
    // The security number column goes out empty.
    std::optional<TradingDates> tradingDates(const std::string& from, const std::string& to,
                                             const std::string& code, const std::string& password);
    Rows statementLines(const std::string& date, int64_t seq);

    // The same lookups with the guard kept in this database checked in the same statement, one
    // round trip each: refused while `peer` is locked, and lines only of statements listed to
    // it; the trading dates found are granted to it by their own statement.
    struct GuardCheck
    {
        const std::string& peer;
        int maxFailures;
        int64_t windowMs;
        bool requireGrants;
        int64_t grantLifetimeMs;
    };
    struct GuardedRows
    {
        bool refused = false;
        std::vector<std::string> rows;
    };
    std::optional<GuardedRows> guardedParticulars(const GuardCheck& guard, const std::string& code,
                                                  const std::string& password);
    std::optional<TradingDates> guardedTradingDates(const GuardCheck& guard,
                                                    const std::string& from, const std::string& to,
                                                    const std::string& code,
                                                    const std::string& password);
    std::optional<GuardedRows> grantedStatementLines(const GuardCheck& guard,
                                                     const std::string& date, int64_t seq);

    // The guard that server instances share on PostgreSQL. Its tables are made once at start;
    // every connection then prepares its queries. Times are the database's clock.
    bool createSharedGuardTables(QString& error);
    bool prepareSharedGuard(QString& error);
    void recordSharedFailure(const std::string& peer, int64_t windowMs);
    std::optional<int> sharedLockedAddresses(int maxFailures, int64_t windowMs);

private:
    explicit StatementDatabase(const DatabaseLocation& location) : m_location(location) {}
    static std::unique_ptr<StatementDatabase> openUnnamed(const DatabaseLocation& location,
                                                          bool init, QString& error);
    // Opens a connection under a new name; the statements are prepared apart.
    bool connect(QString& error);
    // Forgets the connection. The driver goes first, so that the statements prepared on it are
    // not freed over a connection that may be dead.
    void disconnect();
    // Opens the connection again and prepares every statement on it.
    bool reconnect(QString& error);
    bool prepare(QString& error);
    // After a failed query: true when the connection itself is gone, which then counts as lost
    // unless it could be opened again at once.
    bool connectionGone();
    void markLost(const QString& error);
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Runs a prepared query with `values` bound in order; false (and a line on stderr) when
    // the database fails.
    bool run(QSqlQuery& query, const char* what, std::initializer_list<QVariant> values);
    // The same for a statement whose values are named in its text, bound by those names.
    using Value = std::pair<const char*, QVariant>;
    bool run(QSqlQuery& query, const std::vector<QString>& names, const char* what,
             std::initializer_list<Value> values);
    bool runBound(QSqlQuery& query, const char* what, const std::vector<QVariant>& values);
    // The rows of a query that ran, as answer rows.
    static std::vector<std::string> answerRows(QSqlQuery& query);
    // The rows of a guarded lookup: the first column tells whether the guard let it through,
    // the second whether the row holds anything, and the answer row starts at the third.
    static std::optional<GuardedRows> guardedRows(QSqlQuery& query);
    // Counts a guard write in `writes` and runs `cleanup` once in so many of them.
    void cleanUpNow(int& writes, QSqlQuery& cleanup, const char* what,
                    std::initializer_list<QVariant> values);

    DatabaseLocation m_location;
    QString m_connectionName;
    QSqlDatabase m_db;
    Log m_log;
    DatabaseHealth* m_health = nullptr;
    // The guard's statements were prepared on this connection, and are again on a new one.
    bool m_guardPrepared = false;
    bool m_lost = false;
    int64_t m_retryAtMs = 0;
    int64_t m_retryPauseMs = 0;
    QSqlQuery m_companies;
    QSqlQuery m_particulars;
    QSqlQuery m_tradingDates;
    QSqlQuery m_statementLines;
    QSqlQuery m_recordFailure;
    QSqlQuery m_forgetFailures;
    QSqlQuery m_forgetGrants;
    QSqlQuery m_lockedAddresses;
    QSqlQuery m_guardedParticulars;
    QSqlQuery m_guardedTradingDates;
    QSqlQuery m_grantedLines;
    // The value names of the statements that name them, in the order of their places.
    std::vector<QString> m_tradingDatesNames;
    std::vector<QString> m_guardedParticularsNames;
    std::vector<QString> m_guardedTradingDatesNames;
    std::vector<QString> m_grantedLinesNames;
    QSqlQuery m_beginTurn;
    QSqlQuery m_endTurn;
    bool m_turnsShareReads = false;
    bool m_inTurn = false;
    // Guard writes of each kind; stale rows of that kind are removed once in so many.
    int m_failureWrites = 0;
    int m_grantWrites = 0;
};

} // namespace server
