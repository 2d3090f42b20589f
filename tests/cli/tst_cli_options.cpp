// The command line of tirma2-cli as words: what each form of every option and command
// becomes, what is refused and with which message, and the help's lists of commands and exit
// status against the manual page's.
#include <QtTest>

#include <QProcess>
#include <QRegularExpression>

#include "cli/Options.h"

using cli::Command;

// Registering cli::Command as a metatype lets QTest use it as a data column type in
// addColumn<Command> and QFETCH.
Q_DECLARE_METATYPE(cli::Command)

namespace {

// Splits on single spaces and drops empty pieces, so runs of spaces add no empty arguments; it
// cannot produce an argument that itself contains a space, which is why such rows build their
// QStringList by hand.
QStringList words(const char* line) { return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The command names a list of lines starts with: the leading lower-case words.
QStringList commandNames(const QStringList& lines) {
    // Matches one or more lower-case words joined by single spaces, when followed by the end of
    // the line, by whitespace and then '[', a capital or '-', or by two spaces; e.g. "config read
    // -o FILE" yields "config read" and "status  shows" yields "status".
    static const QRegularExpression name(QStringLiteral("^([a-z]+(?: [a-z]+)*)(?=$|\\s+[\\[A-Z-]|\\s{2})"));
    QStringList names;
    for (const QString& line : lines) {
        // Trimming first lets indented help lines match the anchored pattern; a line starting with
        // anything but a lower-case word adds nothing.
        const QRegularExpressionMatch m = name.match(line.trimmed());
        if (m.hasMatch()) names << m.captured(1);
    }
    return names;
}

// The lines of `text` from the line `from` up to the next empty line.
QStringList section(const QString& text, const QString& from) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The heading must equal a whole line; if it is absent, indexOf gives -1 and the start >= 0
    // test in the loop returns an empty list.
    const qsizetype start = lines.indexOf(from);
    QStringList out;
    // Collects lines until the first empty line or the end of the text, so a section with no blank
    // line after it runs to the end.
    for (qsizetype i = start + 1; start >= 0 && i < lines.size() && !lines[i].isEmpty(); ++i) out << lines[i];
    return out;
}

// The tag lines (after .TP) of a section of the manual page, without their fonts.
QStringList manTags(const QString& page, const QString& sectionName) {
    const QStringList lines = page.split(QLatin1Char('\n'));
    QStringList tags;
    bool inside = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Every .SH line resets the flag, so only the lines between the wanted heading and the
        // next .SH heading count.
        if (lines[i].startsWith(QLatin1String(".SH "))) inside = lines[i] == QStringLiteral(".SH ") + sectionName;
        // The tag is the line after .TP; a .TP on the very last line is skipped instead of reading
        // past the end.
        if (!inside || lines[i] != QLatin1String(".TP") || i + 1 >= lines.size()) continue;
        QString tag = lines[i + 1];
        // Strips roff font escapes, e.g. "\fBconfig read\fR \fIFILE\fR" becomes "config read
        // FILE", so commandNames can match it like a help line.
        tag.remove(QRegularExpression(QStringLiteral("\\\\f[BIRP]")));
        // Drops a leading font macro such as ".B " or ".BI " that some tags use instead of inline
        // escapes.
        tag.remove(QRegularExpression(QStringLiteral("^\\.[BIR]+ ")));
        // Roff writes hyphens as "\-", so options and names are compared in their plain form.
        tag.replace(QLatin1String("\\-"), QLatin1String("-"));
        tags << tag;
    }
    return tags;
}

}  // namespace

// Each private slot is a QTest case; a slot ending in _data supplies the rows for the slot of the
// same name without it.
class TestCliOptions : public QObject {
    Q_OBJECT
private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void defaultTimeoutFollowsTheSpeed();
    void helpAndManualListTheSameCommandsAndExitStatus();
    void helpFitsEightyColumns();
};

void TestCliOptions::accepted_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Command>("command");
    // Exactly one of port and path is set per row: a COM port gives its number with an empty path,
    // and a device path gives 0 with the path.
    QTest::addColumn<int>("port");  // 0: a device path
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("speedCode");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("file");  // FILE or -o FILE
    // One column serves several commands; accepted() reads it according to the row's command and
    // ignores it for the rest.
    QTest::addColumn<int>("extra");     // --reference, the speed code of speed set, --follow/--reset as 1

    // With no options the row expects port 1, speed code 6 and device number 600, the values the
    // other rows repeat when they leave an option out.
    QTest::newRow("defaults") << words("status") << Command::Status << 1 << "" << 6 << 600 << "" << 0;
    QTest::newRow("long options, = form")
        << words("--port=COM3 --speed=115200 --number=65535 --timeout=250 status --follow") << Command::Status << 3
        << "" << 10 << 65535 << "" << 1;
    QTest::newRow("short options") << words("-p com12 -s 300 -n 600 version") << Command::Version << 12 << "" << 0
                                   << 600 << "" << 0;
    // Built by hand because the C++ literal "\\\\.\\COM12" is the text \\.\COM12, which must still
    // give port number 12.
    QTest::newRow("window text of COM12") << QStringList{"-p", "\\\\.\\COM12", "version"} << Command::Version << 12 << ""
                                          << 6 << 600 << "" << 0;
    QTest::newRow("device path") << words("-p /dev/ttyUSB0 search") << Command::Search << 0 << "/dev/ttyUSB0" << 6 << 600
                                 << "" << 0;
    QTest::newRow("relative path") << words("--port ./pty config read") << Command::ConfigRead << 0 << "./pty" << 6 << 600
                                   << "" << 0;
    QTest::newRow("config read -o") << words("config read -o a.json") << Command::ConfigRead << 1 << "" << 6 << 600
                                    << "a.json" << 0;
    QTest::newRow("config read --output=") << words("config read --output=b.json") << Command::ConfigRead << 1 << ""
                                           << 6 << 600 << "b.json" << 0;
    QTest::newRow("config diff") << words("config diff s.json") << Command::ConfigDiff << 1 << "" << 6 << 600
                                 << "s.json" << 0;
    QTest::newRow("config write, --yes first") << words("config write --yes s.json") << Command::ConfigWrite << 1 << ""
                                               << 6 << 600 << "s.json" << 0;
    QTest::newRow("calibrate") << words("calibrate --reference 220 --yes") << Command::Calibrate << 1 << "" << 6 << 600
                               << "" << 220;
    QTest::newRow("events to CSV") << words("events -o e.csv") << Command::Events << 1 << "" << 6 << 600 << "e.csv" << 0;
    QTest::newRow("record read") << words("record") << Command::Record << 1 << "" << 6 << 600 << "" << 0;
    QTest::newRow("record reset") << words("record --reset --yes") << Command::Record << 1 << "" << 6 << 600 << "" << 1;
    QTest::newRow("report PDF, upper case") << words("report R.PDF") << Command::Report << 1 << "" << 6 << 600 << "R.PDF"
                                            << 0;
    QTest::newRow("report document") << words("report r.doc") << Command::Report << 1 << "" << 6 << 600 << "r.doc" << 0;
    // The run's speed (-s 9600) and the target of speed set (19200) are separate: the row expects
    // speed code 5 for the first and 7 in targetSpeedCode for the second.
    QTest::newRow("speed set") << words("-s 9600 speed set 19200 --yes") << Command::SpeedSet << 1 << "" << 5 << 600
                               << "" << 7;
    QTest::newRow("clock set") << words("clock set --yes") << Command::ClockSet << 1 << "" << 6 << 600 << "" << 0;
    // The run's options after the command, as scripts write them.
    QTest::newRow("options after the command") << words("status --json -p COM4 -n 601 -s 9600") << Command::Status << 4
                                                << "" << 5 << 601 << "" << 0;
    QTest::newRow("options between the command's words") << words("config read -p 7 -o a.json --timeout=250")
                                                         << Command::ConfigRead << 7 << "" << 6 << 600 << "a.json" << 0;
    QTest::newRow("a bare port number") << words("-p 2 version") << Command::Version << 2 << "" << 6 << 600 << "" << 0;
}

void TestCliOptions::accepted() {
    QFETCH(QStringList, args);
    QFETCH(Command, command);
    QFETCH(int, port);
    QFETCH(QString, path);
    QFETCH(int, speedCode);
    QFETCH(int, number);
    QFETCH(QString, file);
    QFETCH(int, extra);
    const cli::ParseResult r = cli::parseArguments(args);
    // QVERIFY2 prints the parser's error text when a row that should pass is refused, showing
    // which word failed.
    QVERIFY2(r.options, qPrintable(r.error));
    const cli::Options& o = *r.options;
    QCOMPARE(o.command, command);
    QCOMPARE(o.portNumber, port);
    QCOMPARE(o.portPath, path);
    QCOMPARE(o.speedCode, speedCode);
    QCOMPARE(o.deviceNumber, number);
    // ConfigRead and Events take their file through -o/--output and land in output; the other
    // commands take it as a positional word in file.
    QCOMPARE(o.command == Command::ConfigRead || o.command == Command::Events ? o.output : o.file, file);
    switch (command) {
    case Command::Calibrate: QCOMPARE(o.referenceVolts, extra); break;
    case Command::SpeedSet: QCOMPARE(o.targetSpeedCode, extra); break;
    // follow and reset are booleans, so extra == 1 turns the integer column into the expected
    // flag.
    case Command::Status: QCOMPARE(o.follow, extra == 1); break;
    case Command::Record: QCOMPARE(o.reset, extra == 1); break;
    default: break;
    }
    // Only rows that pass --timeout=250 check the timeout; rows without it rely on
    // defaultTimeoutFollowsTheSpeed for the speed-based default.
    if (args.contains(QStringLiteral("--timeout=250"))) QCOMPARE(o.requestTimeoutMs(), 250);
}

void TestCliOptions::refused_data() {
    QTest::addColumn<QStringList>("args");
    // Messages are matched as prefixes, so a row can leave out the tail, such as the full list of
    // speeds or the offending value.
    QTest::addColumn<QString>("message");  // the start of the message
    QTest::newRow("no command") << QStringList() << "не указана команда";
    QTest::newRow("unknown option") << words("--frobnicate status") << "неизвестный параметр «--frobnicate»";
    QTest::newRow("unknown command") << words("reboot") << "неизвестная команда «reboot»";
    QTest::newRow("speed not in the list") << words("-s 14401 status") << "-s: нужна одна из скоростей 300 600";
    QTest::newRow("speed missing") << words("--speed") << "параметру --speed нужно значение";
    QTest::newRow("number below 600") << words("-n 599 status") << "-n: нужно целое число 600…65535, а не «599»";
    QTest::newRow("number not a number") << words("--number 6e2 status") << "--number: нужно целое число 600…65535";
    QTest::newRow("number too big") << words("-n 65536 status") << "-n: нужно целое число 600…65535";
    QTest::newRow("port COM0") << words("-p COM0 status") << "-p: нужен порт COM1…COM256";
    QTest::newRow("port COM257") << words("-p COM257 status") << "-p: нужен порт COM1…COM256";
    QTest::newRow("port name") << words("-p ttyUSB0 status") << "-p: нужен порт COM1…COM256";
    QTest::newRow("timeout 0") << words("--timeout 0 status") << "--timeout: нужно целое число 1…";
    QTest::newRow("json with a value") << words("--json=yes status") << "параметр --json не принимает значения";
    QTest::newRow("option of another command") << words("status -o x") << "команда «status» не знает параметра «-o»";
    QTest::newRow("extra word") << words("version now") << "команде «version» лишнее слово «now»";
    QTest::newRow("config alone") << words("config") << "после «config» нужно «read», «diff» или «write»";
    QTest::newRow("clock without set") << words("clock") << "после «clock» нужно «set»";
    QTest::newRow("diff without file") << words("config diff") << "команде «config diff» нужен файл настроек";
    QTest::newRow("write without --yes") << words("config write s.json")
                                         << "команда «config write» меняет устройство и выполняется только с --yes";
    QTest::newRow("calibrate without --yes") << words("calibrate --reference 220")
                                             << "команда «calibrate» меняет устройство";
    QTest::newRow("calibrate without reference") << words("calibrate --yes") << "команде «calibrate» нужно эталонное";
    QTest::newRow("reference not whole") << words("calibrate --reference 22.5 --yes") << "--reference: нужно целое число";
    QTest::newRow("reset without --yes") << words("record --reset") << "команда «record --reset» меняет устройство";
    QTest::newRow("clock set without --yes") << words("clock set") << "команда «clock set» меняет устройство";
    // Built by hand because the time value contains a space and words() would split it into two
    // arguments.
    QTest::newRow("bad time") << QStringList{"clock", "set", "--time", "2025-02-30 10:00:00", "--yes"}
                              << "--time: нужно время \"ГГГГ-ММ-ДД чч:мм:сс\"";
    QTest::newRow("time of another century") << QStringList{"clock", "set", "--time", "1999-12-31 23:59:59", "--yes"}
                                             << "--time: нужно время";
    QTest::newRow("speed set without --yes") << words("speed set 9600") << "команда «speed set» меняет устройство";
    QTest::newRow("speed set to no speed") << words("speed set 9601 --yes") << "speed set: нужна одна из скоростей";
    QTest::newRow("report of another kind") << words("report r.docx") << "файл отчёта «r.docx»: нужно имя с расширением";
    QTest::newRow("events into a name of another type") << words("events -o ev.xlsx")
                                                        << "файл событий «ev.xlsx»: события пишутся в CSV";
    QTest::newRow("a port option after the command, without its value") << words("status -p") << "параметру -p нужно значение";
}

void TestCliOptions::refused() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const cli::ParseResult r = cli::parseArguments(args);
    // A refusal must produce no options at all, not options alongside an error.
    QVERIFY(!r.options);
    // startsWith compares the start of the message only; the full error is printed if it differs.
    QVERIFY2(r.error.startsWith(message), qPrintable(r.error));
}

void TestCliOptions::defaultTimeoutFollowsTheSpeed() {
    // Ten poll watchdog intervals: 2000 ms at 300 baud, 300 ms from 4800 up.
    const QList<std::pair<const char*, int>> cases = {{"300", 20000}, {"2400", 5000}, {"14400", 3000}, {"115200", 3000}};
    for (const auto& [speed, ms] : cases) {
        // QLatin1String is enough here because the speed strings in the table are plain ASCII
        // digits.
        const cli::ParseResult r = cli::parseArguments({QStringLiteral("-s"), QLatin1String(speed), QStringLiteral("status")});
        QVERIFY(r.options);
        // Each speed is parsed with no --timeout, so the value compared is the default derived
        // from the speed alone.
        QCOMPARE(r.options->requestTimeoutMs(), ms);
    }
}

void TestCliOptions::helpAndManualListTheSameCommandsAndExitStatus() {
    QProcess cli;
    // Runs the built executable named by the TIRMA2_CLI_PATH macro, so the help compared is the
    // program's real output rather than a string inside the test.
    cli.start(QStringLiteral(TIRMA2_CLI_PATH), {QStringLiteral("--help")});
    // waitForFinished returns false if the process has not ended within 30 s, failing the test
    // instead of hanging it.
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    const QString help = QString::fromUtf8(cli.readAllStandardOutput());

    // The manual is read from its .1.in template next to the tests directory, and its text is
    // compared with the help.
    QFile manFile(QStringLiteral(TIRMA2_TESTS_DIR "/../resources/man/tirma2-cli.1.in"));
    QVERIFY(manFile.open(QIODevice::ReadOnly));
    const QString man = QString::fromUtf8(manFile.readAll());

    // QCOMPARE on string lists also checks order, so the help and the manual must list the
    // commands in this same order.
    const QStringList expected = {"status",      "version",   "clock set", "config read", "config diff", "config write",
                                  "calibrate",   "events",    "record",    "report",      "speed set",   "search"};
    QCOMPARE(commandNames(section(help, QStringLiteral("Команды:"))), expected);
    QCOMPARE(commandNames(manTags(man, QStringLiteral("COMMANDS"))), expected);

    QStringList helpCodes;
    // An exit-status line is two spaces, the number, then two more spaces; other lines in that
    // section are skipped.
    static const QRegularExpression code(QStringLiteral("^  (\\d+)  "));
    for (const QString& line : section(help, QStringLiteral("Коды завершения:")))
        if (const auto m = code.match(line); m.hasMatch()) helpCodes << m.captured(1);
    QCOMPARE(helpCodes, (QStringList{"0", "1", "2", "3", "4", "5", "130", "143"}));
    // The manual's EXIT STATUS tags must equal the help's codes one for one and in order, so a
    // code added to only one of them fails.
    QCOMPARE(manTags(man, QStringLiteral("EXIT STATUS")), helpCodes);

    // Every option of the help is in the manual page.
    static const QRegularExpression option(QStringLiteral("(--[a-z]+)"));
    for (const QString& line : section(help, QStringLiteral("Параметры (перед командой):")))
        for (auto it = option.globalMatch(line.left(22)); it.hasNext();) {
            const QString o = it.next().captured(1);
            // man is const, so the hyphen unescaping works on a copy; each option name found in
            // the help must then appear somewhere in the manual text.
            QVERIFY2(QString(man).replace(QLatin1String("\\-"), QLatin1String("-")).contains(o), qPrintable(o));
        }
}

void TestCliOptions::helpFitsEightyColumns() {
    QProcess cli;
    cli.start(QStringLiteral(TIRMA2_CLI_PATH), {QStringLiteral("--help")});
    QVERIFY(cli.waitForFinished(30000));
    // QString::size counts UTF-16 code units, one per Cyrillic letter, so the limit counts
    // characters for this text rather than UTF-8 bytes.
    for (const QString& line : QString::fromUtf8(cli.readAllStandardOutput()).split(QLatin1Char('\n')))
        QVERIFY2(line.size() <= 80, qPrintable(line));
}

// Starts the tests with a QCoreApplication and no GUI, which is enough for QProcess and QtTest.
QTEST_GUILESS_MAIN(TestCliOptions)
#include "tst_cli_options.moc"
