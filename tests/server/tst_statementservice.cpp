#include "exchange/FrameReader.h"
#include "exchange/RequestTexts.h"
#include "exchange/ResponseRows.h"
#include "server/DemoData.h"
#include "server/RequestGuard.h"
#include "server/ServerOptions.h"
#include "server/StatementDatabase.h"
#include "server/StatementServer.h"
#include "server/StatementService.h"
#include "server/UnsentBudget.h"
#include "tests/support/TestSupport.h"
#include "text/Cp949.h"
#include "text/Integers.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <set>

using namespace Qt::StringLiterals;
using exchange::Command;
using text::cp949;

namespace {

using Frames = std::vector<std::string>;

Frames framesOf(const std::string& bytes)
{
    exchange::FrameReader reader;
    reader.feed(bytes);
    Frames out;
    exchange::Frame f;
    while (reader.next(f) == exchange::FrameReader::Status::Frame)
        out.push_back(std::string(f.header) + std::string(f.body));
    return out;
}

std::string frame(const std::string& command, const std::string& type, const std::string& body = {})
{
    return exchange::formFrame(exchange::paddedField(command, 15) + exchange::paddedField(type, 5),
                               body);
}

const server::DemoStatement& statementWithLines(const server::DemoData& data, const QString& cust,
                                                size_t lines)
{
    for (const server::DemoStatement& s : data.statements) {
        if (s.custCode == cust && s.lines.size() == lines)
            return s;
    }
    throw std::runtime_error("no such statement");
}

} // namespace

TEST(DemoData, HoldsWhatPrintingNeeds)
{
    const server::DemoData data = server::demoData(QDate(2024, 3, 15));
    // The demo company has statements of 1, 12, 13 and more than 13 lines.
    std::set<size_t> counts;
    for (const server::DemoStatement& s : data.statements) {
        if (s.custCode == QString::fromLatin1(server::demoCompanyCode))
            counts.insert(s.lines.size());
    }
    for (size_t n : {1u, 12u, 13u, 20u})
        EXPECT_TRUE(counts.count(n)) << n << " lines";

    bool taxFree = false;
    bool beyond32Bits = false;
    for (const server::DemoStatement& s : data.statements) {
        int64_t amount = 0;
        int64_t tax = 0;
        for (const server::DemoLine& l : s.lines) {
            EXPECT_EQ(l.amount, l.qty * l.price);
            amount += l.amount;
            tax += l.tax;
        }
        taxFree = taxFree || tax == 0;
        beyond32Bits = beyond32Bits || amount + tax > 2147483647;
        // Six months ending with the current one, nothing dated after today.
        EXPECT_GE(s.date, u"2023-10-01"_s);
        EXPECT_LE(s.date, u"2024-03-15"_s);
    }
    EXPECT_TRUE(taxFree);
    EXPECT_TRUE(beyond32Bits);

    bool quote = false;
    for (const server::DemoCompany& c : data.companies)
        quote = quote || c.name.contains(u'\'');
    EXPECT_TRUE(quote);

    // Every text survives the code page, and item details run long enough to wrap.
    size_t longest = 0;
    for (const server::DemoItem& i : data.items)
        EXPECT_EQ(text::fromCp949(text::toCp949(i.name + i.unit)), i.name + i.unit);
    for (const server::DemoStatement& s : data.statements) {
        for (const server::DemoLine& l : s.lines) {
            EXPECT_EQ(text::fromCp949(text::toCp949(l.remark)), l.remark);
            longest = std::max(longest, text::toCp949(l.remark).size());
        }
    }
    for (const server::DemoPost& p : data.posts)
        EXPECT_TRUE(p.name.endsWith(u' '));
    EXPECT_GT(longest, 60u);
}

TEST(RequestGuard, FailedMatchesLockAnAddressForTheWindow)
{
    server::RequestGuard guard({3, 1000, true, 5000});
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(guard.locked("10.0.0.1", 100 + i));
        guard.recordFailure("10.0.0.1", 100 + i);
    }
    EXPECT_TRUE(guard.locked("10.0.0.1", 200));
    EXPECT_FALSE(guard.locked("10.0.0.2", 200)) << "other addresses go on";
    EXPECT_TRUE(guard.locked("10.0.0.1", 1100));
    // The window slides: once the first failure is older than it, one more try is allowed.
    EXPECT_FALSE(guard.locked("10.0.0.1", 1101));
}

TEST(RequestGuard, GrantsAreForOneAddressAndExpire)
{
    server::RequestGuard guard({3, 1000, true, 5000});
    guard.grant("10.0.0.1", "2024-02-05", 3, 0);
    EXPECT_TRUE(guard.granted("10.0.0.1", "2024-02-05", 3, 5000));
    EXPECT_FALSE(guard.granted("10.0.0.1", "2024-02-05", 3, 5001));
    EXPECT_FALSE(guard.granted("10.0.0.1", "2024-02-05", 4, 0));
    EXPECT_FALSE(guard.granted("10.0.0.2", "2024-02-05", 3, 0));

    server::RequestGuard open({3, 1000, false, 5000});
    EXPECT_TRUE(open.granted("10.0.0.2", "2024-02-05", 3, 0));
}

TEST(RequestGuard, GrantsKeptFromAnEarlierRunExpireWhenTheyWereTo)
{
    // Lifetime 5 s; now is 100 s on the wall clock and 7 s on the monotonic one.
    server::RequestGuard guard({3, 1000, true, 5000});
    guard.restoreGrant("10.0.0.1", "2024-02-05", 3, 102000, 7000, 100000);
    guard.restoreGrant("10.0.0.1", "2024-02-06", 1, 99999, 7000, 100000);
    EXPECT_TRUE(guard.granted("10.0.0.1", "2024-02-05", 3, 9000));
    EXPECT_FALSE(guard.granted("10.0.0.1", "2024-02-05", 3, 9001));
    EXPECT_FALSE(guard.granted("10.0.0.1", "2024-02-06", 1, 7000)) << "expired before the start";
    EXPECT_FALSE(guard.granted("10.0.0.2", "2024-02-05", 3, 7000));
}

TEST(ServerOptions, CommandLine)
{
    struct Case
    {
        const char* name;
        QStringList arguments;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"defaults", {}, true},
        {"listen and sqlite",
         {u"--listen"_s, u"0.0.0.0:1021"_s, u"--db"_s, u"sqlite:/tmp/x.sqlite"_s},
         true},
        {"ipv6 listen", {u"--listen"_s, u"[::1]:1021"_s}, true},
        {"listen without a port", {u"--listen"_s, u"127.0.0.1"_s}, false},
        {"port out of range", {u"--listen"_s, u"127.0.0.1:70000"_s}, false},
        {"unknown option", {u"--fast"_s}, false},
        {"stray argument", {u"serve"_s}, false},
        {"idle timeout of zero", {u"--idle-timeout"_s, u"0"_s}, false},
        {"idle timeout beyond a day", {u"--idle-timeout"_s, u"86401"_s}, false},
        {"connection cap not a number", {u"--max-connections"_s, u"many"_s}, false},
        {"request timeout of zero", {u"--request-timeout"_s, u"0"_s}, false},
        {"address cap of zero", {u"--max-per-address"_s, u"0"_s}, false},
        {"unsent budget not a number", {u"--unsent-budget"_s, u"lots"_s}, false},
        {"no threads", {u"--threads"_s, u"0"_s}, false},
        {"metrics without a port", {u"--metrics"_s, u"127.0.0.1"_s}, false},
        {"trusted front by name", {u"--trusted-front"_s, u"web.example"_s}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server::ServerOptions options;
        EXPECT_EQ(options.parse(QStringList{u"mirola-server"_s} + c.arguments).isEmpty(), c.ok);
    }
    server::ServerOptions options;
    ASSERT_TRUE(options
                    .parse({u"mirola-server"_s,
                            u"--listen"_s,
                            u"127.0.0.1:1500"_s,
                            u"--init"_s,
                            u"--any-statement"_s,
                            u"--max-failures"_s,
                            u"4"_s,
                            u"--failure-window"_s,
                            u"30"_s,
                            u"--idle-timeout"_s,
                            u"5"_s,
                            u"--max-connections"_s,
                            u"8"_s,
                            u"--request-timeout"_s,
                            u"3"_s,
                            u"--max-per-address"_s,
                            u"2"_s,
                            u"--unsent-budget"_s,
                            u"5"_s,
                            u"--threads"_s,
                            u"3"_s,
                            u"--metrics"_s,
                            u"127.0.0.1:9121"_s,
                            u"--trusted-front"_s,
                            u"::ffff:10.0.0.5"_s,
                            u"--trusted-front"_s,
                            u"fd00::5"_s})
                    .isEmpty());
    // Named as the server names its peers, an IPv4 client of a dual-stack socket as IPv4.
    EXPECT_EQ(options.guard.trustedFronts, (std::vector<std::string>{"10.0.0.5", "fd00::5"}));
    EXPECT_EQ(options.server.trustedFronts, options.guard.trustedFronts);
    EXPECT_EQ(options.port, 1500);
    EXPECT_TRUE(options.init);
    EXPECT_FALSE(options.guard.requireGrants);
    EXPECT_EQ(options.guard.maxFailures, 4);
    EXPECT_EQ(options.guard.failureWindowMs, 30000);
    EXPECT_EQ(options.server.idleTimeoutMs, 5000);
    EXPECT_EQ(options.server.maxConnections, 8);
    EXPECT_EQ(options.server.requestTimeoutMs, 3000);
    EXPECT_EQ(options.server.maxPerAddress, 2);
    EXPECT_EQ(options.server.unsentBudgetBytes, 5 * 1024 * 1024);
    EXPECT_EQ(options.server.threads, 3);
    EXPECT_TRUE(options.metrics);
    EXPECT_EQ(options.metricsPort, 9121);
    EXPECT_TRUE(server::ServerOptions::helpText().contains(u"--listen"_s));

    // Caps left unset are sized for the open-file limit; one address may take a quarter.
    struct Sizing
    {
        const char* name;
        long files;
        int connections;
        int perAddress;
        int wantConnections;
        int wantPerAddress;
    };
    for (const Sizing& c : std::vector<Sizing>{
             {"a common hard limit", 20000, 0, 0, 19936, 256},
             {"no limit at all", -1, 0, 0, 65536, 256},
             {"a tiny limit", 100, 0, 0, 64, 16},
             {"a small cap given", 20000, 20, 0, 20, 5},
             {"a cap of 2", 20000, 2, 0, 2, 2},
             {"both given", 20000, 300, 7, 300, 7},
         }) {
        SCOPED_TRACE(c.name);
        server::StatementServer::Settings settings;
        settings.maxConnections = c.connections;
        settings.maxPerAddress = c.perAddress;
        settings.sizeFor(c.files);
        EXPECT_EQ(settings.maxConnections, c.wantConnections);
        EXPECT_EQ(settings.maxPerAddress, c.wantPerAddress);
    }
}

TEST(UnsentBudget, TheSlowestReaderGoesOnWhicheverLoopItIs)
{
    // A budget of 100 bytes over two loops: loop 1 holds the reader that has waited longest.
    server::UnsentBudget budget(100);
    budget.setLoops(2);
    EXPECT_TRUE(budget.update({0, 1}, 40, 500));
    EXPECT_TRUE(budget.update({1, 2}, 50, 100));
    EXPECT_FALSE(budget.update({0, 3}, 0, 600)) << "nothing unsent: not known at all";
    EXPECT_FALSE(budget.over());
    EXPECT_TRUE(budget.update({0, 3}, 30, 700));
    ASSERT_TRUE(budget.over());
    std::vector<int> wake;
    EXPECT_TRUE(budget.pick(0, wake).empty()) << "loop 0's own readers are the faster ones";
    EXPECT_EQ(wake, std::vector<int>{1});
    EXPECT_FALSE(budget.over()) << "the picked reader's bytes no longer count";
    EXPECT_EQ(budget.mailbox(1), std::vector<uintptr_t>{2});
    EXPECT_TRUE(budget.mailbox(1).empty());
    budget.forget(2);
    EXPECT_EQ(budget.totalBytes(), 70);

    // A reader that catches up moves to the back; one that closes before its loop drops it
    // leaves the mailbox.
    EXPECT_TRUE(budget.update({1, 4}, 60, 800));
    EXPECT_TRUE(budget.update({0, 1}, 40, 900));
    wake.clear();
    EXPECT_EQ(budget.pick(0, wake), std::vector<uintptr_t>{3});
    EXPECT_TRUE(wake.empty());
    budget.forget(3);
    EXPECT_TRUE(budget.update({0, 5}, 10, 950));
    EXPECT_TRUE(budget.pick(0, wake).empty());
    EXPECT_EQ(wake, std::vector<int>{1});
    budget.forget(4);
    EXPECT_TRUE(budget.mailbox(1).empty());
    budget.forget(1);
    EXPECT_EQ(budget.totalBytes(), 10);
}

TEST(DatabaseUrl, Forms)
{
    QString error;
    server::DatabaseLocation l =
        server::parseDatabaseUrl(u"sqlite:/var/lib/mirola/s.sqlite"_s, error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(l.driver, u"QSQLITE"_s);
    EXPECT_EQ(l.name, u"/var/lib/mirola/s.sqlite"_s);

    l = server::parseDatabaseUrl(u"postgresql://mirola:s%40cret@db.example:5433/statements"_s,
                                 error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(l.driver, u"QPSQL"_s);
    EXPECT_EQ(l.host, u"db.example"_s);
    EXPECT_EQ(l.port, 5433);
    EXPECT_EQ(l.user, u"mirola"_s);
    EXPECT_EQ(l.password, u"s@cret"_s);
    EXPECT_EQ(l.name, u"statements"_s);

    l = server::parseDatabaseUrl(u"postgresql://postgres@/mirola?host=/run/postgresql"_s, error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(l.host, u"/run/postgresql"_s);

    for (const QString& bad :
         {u"mysql://x/y"_s, u"sqlite:"_s, u"postgresql://host:5432"_s, u"statements.db"_s}) {
        server::parseDatabaseUrl(bad, error);
        EXPECT_FALSE(error.isEmpty()) << bad.toStdString();
    }
}

class StatementServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        db = server::StatementDatabase::open(
            server::parseDatabaseUrl(QString::fromStdString("sqlite:" + dir.file("s.sqlite")),
                                     error),
            false, error);
        ASSERT_TRUE(db) << error.toStdString();
        service = std::make_unique<server::StatementService>(*db, guard);
    }

    Frames ask(Command command, const std::string& text, const std::string& peer = "127.0.0.1",
               int64_t now = 0)
    {
        const std::string request = exchange::formFrame(exchange::requestFields(command), text);
        return framesOf(service->answer(peer, exchange::parseFrame(request), now).frames);
    }

    testsupport::TempDir dir;
    std::unique_ptr<server::StatementDatabase> db;
    server::RequestGuard guard{{3, 60000, true, 30 * 60 * 1000}};
    std::unique_ptr<server::StatementService> service;
    const server::DemoData data = server::demoData(QDate::currentDate());
};

TEST_F(StatementServiceTest, CompanyList)
{
    const Frames expected = {
        frame("MAKEKEY", "OPN"),
        frame("MAKEKEY", "DATA", cp949("50001|(주)한빛유통|02-555-0142|")),
        frame("MAKEKEY", "DATA", cp949("50002|대성철강(주)|055-282-3300|")),
        frame("MAKEKEY", "DATA", cp949("50003|(주)하늘'N바다|042-861-7700|")),
        frame("MAKEKEY", "DATA", cp949("50004|푸른농산|063-227-4100|")),
        frame("MAKEKEY", "DATA", cp949("50005|(주)미래건설자재|031-8017-2500|")),
        frame("MAKEKEY", "END"),
    };
    EXPECT_EQ(ask(Command::MakeKey, exchange::makeKeyText()), expected);
}

TEST_F(StatementServiceTest, OnlyTheFourRequestTextsAreAnswered)
{
    const Frames endOfKey = {frame("MAKEKEY", "END")};
    EXPECT_EQ(ask(Command::MakeKey, "select * from custs"), endOfKey);
    EXPECT_EQ(ask(Command::MakeData, std::string(exchange::socketEnding)),
              (Frames{frame("MAKEDATA", "END")}));
    EXPECT_EQ(ask(Command::MakeCust, exchange::makeKeyText()), (Frames{frame("MAKECUST", "END")}));
    // A command of its own gets END with its own command field.
    const std::string other = exchange::formFrame("MAKEALL        DATA ", exchange::makeKeyText());
    EXPECT_EQ(framesOf(service->answer("127.0.0.1", exchange::parseFrame(other), 0).frames),
              (Frames{frame("MAKEALL", "END")}));
}

TEST_F(StatementServiceTest, ParticularsNeedTheSecurityNumber)
{
    const Frames particulars = ask(Command::MakeCust, exchange::makeCustText("50001", "1234"));
    ASSERT_EQ(particulars.size(), 3u);
    EXPECT_EQ(particulars[1],
              frame("MAKECUST", "DATA",
                    cp949("123-81-45678|(주)한빛유통|김민준|서울특별시 강남구 |테헤란로 152, 7층|"
                          "도소매|사무용품|")));
    const Frames none = {frame("MAKECUST", "OPN"), frame("MAKECUST", "END")};
    EXPECT_EQ(ask(Command::MakeCust, exchange::makeCustText("50001", "\" or \"1\"=\"1")), none);
    EXPECT_EQ(ask(Command::MakeCust, exchange::makeCustText("50001\" or \"1\"=\"1", "x")), none);
    EXPECT_EQ(ask(Command::MakeCust, exchange::makeCustText("50001", "")), none);
}

TEST_F(StatementServiceTest, TradingDatesNeverCarryTheSecurityNumberAndGrantTheirLines)
{
    const QDate today = QDate::currentDate();
    const auto range = exchange::dateRange(today.year(), 1, 12);
    const Frames dates = ask(Command::MakeDate, exchange::makeDateText(range, "50001", "1234"));
    ASSERT_GE(dates.size(), 3u);
    for (size_t i = 1; i + 1 < dates.size(); ++i) {
        std::string_view rest = exchange::parseFrame(dates[i]).body;
        exchange::takeColumn(rest);
        exchange::takeColumn(rest);
        EXPECT_EQ(exchange::takeColumn(rest), "50001");
        EXPECT_EQ(exchange::takeColumn(rest), "") << "security number column";
        EXPECT_EQ(exchange::takeColumn(rest), "SA1") << "returns and transfers are left out";
    }
    std::string_view first = exchange::parseFrame(dates[1]).body;
    const std::string date(exchange::takeColumn(first));
    const int64_t seq = text::plainDecimal(exchange::takeColumn(first));

    EXPECT_GT(ask(Command::MakeData, exchange::makeDataText(date, seq)).size(), 2u);
    EXPECT_EQ(ask(Command::MakeData, exchange::makeDataText(date, seq), "10.1.1.1"),
              (Frames{frame("MAKEDATA", "END")}))
        << "listed to another address";
    EXPECT_EQ(
        ask(Command::MakeData, exchange::makeDataText(date, seq), "127.0.0.1", 30 * 60 * 1000 + 1),
        (Frames{frame("MAKEDATA", "END")}))
        << "listed too long ago";

    // A statement of another company was never listed here.
    const server::DemoStatement& steel = statementWithLines(data, u"50002"_s, 8);
    EXPECT_EQ(ask(Command::MakeData, exchange::makeDataText(steel.date.toStdString(), steel.seq)),
              (Frames{frame("MAKEDATA", "END")}));
}

TEST_F(StatementServiceTest, LinesAreTheStatementsOwnInOrder)
{
    server::RequestGuard openGuard({3, 60000, false, 0});
    server::StatementService open(*db, openGuard);
    const server::DemoStatement& big = statementWithLines(data, u"50005"_s, 3);
    const std::string request = exchange::formFrame(
        exchange::makeDataFields, exchange::makeDataText(big.date.toStdString(), big.seq));
    const Frames lines =
        framesOf(open.answer("127.0.0.1", exchange::parseFrame(request), 0).frames);
    ASSERT_EQ(lines.size(), 5u);
    const server::DemoLine& l = big.lines[0];
    EXPECT_EQ(lines[1], frame("MAKEDATA", "DATA",
                              text::toCp949(u"%1|%2|1|철근|%3|%4|TON|%5|%6|%7|"_s.arg(big.date)
                                                .arg(big.seq)
                                                .arg(l.remark)
                                                .arg(l.qty)
                                                .arg(l.price)
                                                .arg(l.amount)
                                                .arg(l.tax))));
    EXPECT_GT(l.amount, 2147483647);
}

TEST_F(StatementServiceTest, FailedMatchesLockTheAddress)
{
    const QDate today = QDate::currentDate();
    const auto range = exchange::dateRange(today.year(), 1, 12);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(
            ask(Command::MakeDate, exchange::makeDateText(range, "50001", "0000"), "10.0.0.9", i)
                .size(),
            2u);
    // Locked: even the right number gets END alone, and other addresses are not affected.
    EXPECT_EQ(ask(Command::MakeCust, exchange::makeCustText("50001", "1234"), "10.0.0.9", 10),
              (Frames{frame("MAKECUST", "END")}));
    EXPECT_EQ(
        ask(Command::MakeCust, exchange::makeCustText("50001", "1234"), "10.0.0.8", 10).size(), 3u);
    EXPECT_EQ(
        ask(Command::MakeCust, exchange::makeCustText("50001", "1234"), "10.0.0.9", 60001).size(),
        3u);
}

TEST_F(StatementServiceTest, ATrustedFrontIsNeverLockedWhileOtherAddressesAre)
{
    server::RequestGuard frontGuard{{3, 60000, true, 30 * 60 * 1000, {"10.0.0.5"}}};
    server::StatementService front(*db, frontGuard);
    const auto askFront = [&](const std::string& text, const std::string& peer, int64_t now) {
        const std::string request =
            exchange::formFrame(exchange::requestFields(Command::MakeCust), text);
        return framesOf(front.answer(peer, exchange::parseFrame(request), now).frames);
    };
    for (int i = 0; i < 6; ++i) {
        askFront(exchange::makeCustText("50001", "0000"), "10.0.0.5", i);
        askFront(exchange::makeCustText("50001", "0000"), "10.0.0.4", i);
    }
    EXPECT_EQ(askFront(exchange::makeCustText("50001", "1234"), "10.0.0.5", 10).size(), 3u)
        << "the front's visitors go on";
    EXPECT_EQ(askFront(exchange::makeCustText("50001", "1234"), "10.0.0.4", 10),
              (Frames{frame("MAKECUST", "END")}));
    EXPECT_EQ(frontGuard.lockedAddresses(10), 1);
}

TEST_F(StatementServiceTest, AnEmptyPeriodIsNoWrongNumber)
{
    const auto empty = exchange::dateRange(1990, 1, 12);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(
            ask(Command::MakeDate, exchange::makeDateText(empty, "50001", "1234"), "10.0.0.7", i),
            (Frames{frame("MAKEDATE", "OPN"), frame("MAKEDATE", "END")}));
    EXPECT_FALSE(guard.locked("10.0.0.7", 10));
    EXPECT_EQ(
        ask(Command::MakeDate, exchange::makeDateText(empty, "50001", "0000"), "10.0.0.7", 11),
        (Frames{frame("MAKEDATE", "OPN"), frame("MAKEDATE", "END")}));
    EXPECT_FALSE(guard.locked("10.0.0.7", 12)) << "one wrong number of three";
}

TEST_F(StatementServiceTest, ValuesWithNulBytesAreMalformedAndCountNothing)
{
    const QDate today = QDate::currentDate();
    const auto range = exchange::dateRange(today.year(), 1, 12);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ask(Command::MakeCust,
                      exchange::makeCustText("50001", std::string("12\0"
                                                                  "34",
                                                                  5)),
                      "10.0.0.7", i),
                  (Frames{frame("MAKECUST", "END")}));
        EXPECT_EQ(ask(Command::MakeDate,
                      exchange::makeDateText(range,
                                             std::string("5\0"
                                                         "001",
                                                         5),
                                             "1234"),
                      "10.0.0.7", i),
                  (Frames{frame("MAKEDATE", "END")}));
    }
    EXPECT_FALSE(guard.locked("10.0.0.7", 10));
}

TEST_F(StatementServiceTest, DatabaseFailuresAreNotCountedAsWrongNumbers)
{
    // Another connection takes the companies away under the service's feet.
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"saboteur"_s);
        other.setDatabaseName(QString::fromStdString(dir.file("s.sqlite")));
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(QSqlQuery(other).exec(u"ALTER TABLE custs RENAME TO gone"_s));
        other.close();
    }
    QSqlDatabase::removeDatabase(u"saboteur"_s);
    const QDate today = QDate::currentDate();
    const auto range = exchange::dateRange(today.year(), 1, 12);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ask(Command::MakeCust, exchange::makeCustText("50001", "0000"), "10.0.0.6", i),
                  (Frames{frame("MAKECUST", "END")}));
        EXPECT_EQ(
            ask(Command::MakeDate, exchange::makeDateText(range, "50001", "0000"), "10.0.0.6", i),
            (Frames{frame("MAKEDATE", "END")}));
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("database error in particulars"), std::string::npos) << log;
    EXPECT_NE(log.find("database error in trading dates"), std::string::npos) << log;
    EXPECT_FALSE(guard.locked("10.0.0.6", 10));
}
