#include "server/ServerOptions.h"

#include "exchange/HostPort.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace server {

namespace {

struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption listen{
        u"listen"_s, u"Address and port to serve on (default 127.0.0.1:1021)."_s, u"HOST:PORT"_s};
    QCommandLineOption tlsListen{
        u"tls-listen"_s,
        u"Address and port to serve on with TLS, beside --listen or alone (needs --tls-cert "
        "and --tls-key)."_s,
        u"HOST:PORT"_s};
    QCommandLineOption tlsCert{
        u"tls-cert"_s,
        u"The TLS port's certificate, PEM, the chain after it; read again on SIGHUP."_s, u"FILE"_s};
    QCommandLineOption tlsKey{
        u"tls-key"_s, u"The certificate's private key, PEM; read again on SIGHUP."_s, u"FILE"_s};
    QCommandLineOption db{
        u"db"_s,
        u"sqlite:PATH (default: a file in the user's data folder, created with demo data on "
        "first start) or postgresql://USER:PASSWORD@HOST:PORT/NAME[?host=SOCKETDIR]."_s,
        u"URL"_s};
    QCommandLineOption init{u"init"_s,
                            u"Create the statement tables and the demo data, then serve."_s};
    QCommandLineOption idle{
        u"idle-timeout"_s,
        u"Close a connection that has neither sent a whole frame nor taken any of its "
        "answers for this many seconds (default 60)."_s,
        u"SECONDS"_s};
    QCommandLineOption maxConnections{
        u"max-connections"_s,
        u"Refuse connections beyond this many open ones (default: as many as the "
        "open-file limit allows, at most 65536)."_s,
        u"N"_s};
    QCommandLineOption requestTimeout{
        u"request-timeout"_s,
        u"Close a connection whose request is not whole this many seconds after the connect, "
        "or after the request's first byte (default 10)."_s,
        u"SECONDS"_s};
    QCommandLineOption maxPerAddress{
        u"max-per-address"_s,
        u"Refuse connections from one client address beyond this many open ones (default: "
        "a quarter of --max-connections, at least 2 and at most 256)."_s,
        u"N"_s};
    QCommandLineOption unsentBudget{
        u"unsent-budget"_s,
        u"Megabytes of answers that may wait for slow readers in all; beyond them the slowest "
        "readers are dropped (default 64)."_s,
        u"MB"_s};
    QCommandLineOption threads{
        u"threads"_s,
        u"Event loops, each on its own thread and database connection (default: "
        "one a processor core)."_s,
        u"N"_s};
    QCommandLineOption metrics{
        u"metrics"_s, u"Serve counters for monitoring as a text page over HTTP on HOST:PORT."_s,
        u"HOST:PORT"_s};
    QCommandLineOption maxFailures{
        u"max-failures"_s,
        u"Failed security-number matches an address may make within the window "
        "before its requests go unanswered (default 10)."_s,
        u"N"_s};
    QCommandLineOption failureWindow{
        u"failure-window"_s, u"The window of --max-failures (default 600)."_s, u"SECONDS"_s};
    QCommandLineOption anyStatement{
        u"any-statement"_s,
        u"Answer statement-line requests for any statement, not only for those a "
        "trading-date answer listed to the same address in the last 30 minutes."_s};
    QCommandLineOption trustedFront{
        u"trusted-front"_s,
        u"The address of a web front (mirola web) that bounds each visitor's failed matches "
        "itself: its own address is neither locked by --max-failures nor held to "
        "--max-per-address. May be given more than once."_s,
        u"ADDRESS"_s};
    QCommandLineOption help{{u"h"_s, u"help"_s}, u"Show this help."_s};
    QCommandLineOption version{u"version"_s, u"Show the program's version."_s};

    Parser()
    {
        parser.setApplicationDescription(
            u"The reference statement server of mirola: answers the viewer's four "
            "requests from a SQLite or PostgreSQL database."_s);
        parser.addOptions({listen, tlsListen, tlsCert, tlsKey, db, init, idle, requestTimeout,
                           maxConnections, maxPerAddress, unsentBudget, threads, metrics,
                           maxFailures, failureWindow, anyStatement, trustedFront, help, version});
    }
};

bool positive(const QString& text, int& value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v <= 0)
        return false;
    value = v;
    return true;
}

// The address and port of a listening option, or what is wrong with them.
QString parseListen(const QCommandLineParser& parser, const QCommandLineOption& option,
                    QHostAddress& address, quint16& port)
{
    exchange::HostPort where;
    const std::string problem =
        exchange::parseHostPort(parser.value(option).toStdString(), exchange::HostPortUse::Listen,
                                "--" + option.names().constFirst().toStdString(), where);
    if (!problem.empty())
        return QString::fromStdString(problem);
    address = where.address;
    port = where.port;
    return {};
}

} // namespace

QString ServerOptions::helpText()
{
    Parser p;
    return u"Usage: mirola-server [--listen HOST:PORT] [--db sqlite:PATH|postgresql://...] [--init]\n"_s +
           p.parser.helpText().section(u'\n', 1);
}

QString ServerOptions::parse(const QStringList& arguments)
{
    Parser p;
    if (!p.parser.parse(arguments))
        return p.parser.errorText();
    if (!p.parser.positionalArguments().isEmpty())
        return u"unexpected argument: "_s + p.parser.positionalArguments().first();
    help = p.parser.isSet(p.help);
    version = p.parser.isSet(p.version);
    if (p.parser.isSet(p.listen))
        if (QString problem = parseListen(p.parser, p.listen, address, port); !problem.isEmpty())
            return problem;
    tls = p.parser.isSet(p.tlsListen);
    plain = p.parser.isSet(p.listen) || !tls;
    if (tls)
        if (QString problem = parseListen(p.parser, p.tlsListen, tlsAddress, tlsPort);
            !problem.isEmpty())
            return problem;
    if (tls != p.parser.isSet(p.tlsCert) || tls != p.parser.isSet(p.tlsKey))
        return u"--tls-listen, --tls-cert and --tls-key go together"_s;
    tlsCertificate = p.parser.value(p.tlsCert);
    tlsKey = p.parser.value(p.tlsKey);
    database = p.parser.value(p.db);
    if (database.isEmpty()) {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            u"/mirola-server"_s;
        QDir().mkpath(dir);
        database = u"sqlite:"_s + dir + u"/statements.sqlite"_s;
    }
    init = p.parser.isSet(p.init);
    guard.requireGrants = !p.parser.isSet(p.anyStatement);
    int seconds = 0;
    if (p.parser.isSet(p.idle)) {
        // A day at most: the timer counts milliseconds in an int.
        if (!positive(p.parser.value(p.idle), seconds) || seconds > 24 * 3600)
            return u"--idle-timeout wants a number of seconds, at most 86400"_s;
        server.idleTimeoutMs = seconds * 1000;
    }
    if (p.parser.isSet(p.requestTimeout)) {
        if (!positive(p.parser.value(p.requestTimeout), seconds) || seconds > 24 * 3600)
            return u"--request-timeout wants a number of seconds, at most 86400"_s;
        server.requestTimeoutMs = seconds * 1000;
    }
    if (p.parser.isSet(p.maxConnections) &&
        !positive(p.parser.value(p.maxConnections), server.maxConnections))
        return u"--max-connections wants a positive number"_s;
    if (p.parser.isSet(p.maxPerAddress) &&
        !positive(p.parser.value(p.maxPerAddress), server.maxPerAddress))
        return u"--max-per-address wants a positive number"_s;
    int megabytes = 0;
    if (p.parser.isSet(p.unsentBudget)) {
        if (!positive(p.parser.value(p.unsentBudget), megabytes) || megabytes > 1024 * 1024)
            return u"--unsent-budget wants a number of megabytes"_s;
        server.unsentBudgetBytes = int64_t(megabytes) * 1024 * 1024;
    }
    if (p.parser.isSet(p.threads) &&
        (!positive(p.parser.value(p.threads), server.threads) || server.threads > 1024))
        return u"--threads wants a number from 1 to 1024"_s;
    metrics = p.parser.isSet(p.metrics);
    if (metrics)
        if (QString problem = parseListen(p.parser, p.metrics, metricsAddress, metricsPort);
            !problem.isEmpty())
            return problem;
    // Found here, before the database is made, rather than when the second listener fails.
    const auto anyAddress = [](const QHostAddress& a) {
        return a == QHostAddress(QHostAddress::Any) || a == QHostAddress(QHostAddress::AnyIPv4) ||
               a == QHostAddress(QHostAddress::AnyIPv6);
    };
    if (metrics && metricsPort != 0 && metricsPort == port &&
        (metricsAddress == address || anyAddress(metricsAddress) || anyAddress(address)))
        return u"--metrics wants a port of its own, not the statement port %1 of --listen"_s.arg(
            port);
    if (p.parser.isSet(p.maxFailures) &&
        !positive(p.parser.value(p.maxFailures), guard.maxFailures))
        return u"--max-failures wants a positive number"_s;
    if (p.parser.isSet(p.failureWindow)) {
        if (!positive(p.parser.value(p.failureWindow), seconds))
            return u"--failure-window wants a number of seconds"_s;
        guard.failureWindowMs = int64_t(seconds) * 1000;
    }
    for (const QString& front : p.parser.values(p.trustedFront)) {
        QHostAddress a;
        if (!a.setAddress(front))
            return u"--trusted-front wants an IP address, not "_s + front;
        // Named as the server names its peers: an IPv4 address as IPv4 even when mapped.
        bool v4 = false;
        const quint32 ipv4 = a.toIPv4Address(&v4);
        const std::string name = (v4 ? QHostAddress(ipv4) : a).toString().toStdString();
        guard.trustedFronts.push_back(name);
        server.trustedFronts.push_back(name);
    }
    return {};
}

} // namespace server
