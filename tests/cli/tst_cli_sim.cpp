// tirma2-cli against tirma2-sim: the real program, spawned as a script would, on the
// simulator's pseudo-terminal in a private port-link folder. What is checked is what a user
// or the device sees: exit status, printed text and JSON, files read back independently
// (the simulator's own record file, the window's files for the same device, python's zip
// reader, pdftotext), the simulator's log of the answers it sent and its request counters.
#include <QtTest>
#include <QTreeWidget>

#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>

#include <cmath>
#include <csignal>

#include <sys/stat.h>

#include "app/TForm1.h"
#include "device/SettingsFields.h"
#include "link/SerialChannel.h"
#include "simulator/CalibrationGains.h"
#include "support/FileSizeLimit.h"
#include "support/Frames.h"
#include "support/Pty.h"
#include "support/ScriptedDialogs.h"
#include "support/SimProcess.h"
#include "support/TestPorts.h"

namespace {

// Outcome of one finished run of the program. json() parses all of stdout as one document, so a
// run that printed text or nothing gives an empty object, and its lookups then read as false, 0 or
// an empty string.
struct Run {
    int exitCode = -1;
    QString out, err;
    qint64 ms = 0;
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// Runs tirma2-cli with `args` to its end.
Run cli(const QStringList& args) {
    // Runs the program from start to end and keeps what the test compares: exit code, both output
    // streams and how long it took.
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    // TIRMA2_CLI_PATH comes from the build; the arguments go to the program as they are, with no
    // shell in between.
    p.start(QStringLiteral(TIRMA2_CLI_PATH), args);
    // A 60 s bound, so a program that hangs fails this test and does not stall the whole suite.
    if (!p.waitForFinished(60000)) p.kill();
    Run r;
    // Taken before the output is read, so it covers start-up plus the whole command; the time-out
    // tests rely on this for their lower and upper bounds.
    r.ms = clock.elapsed();
    // An exit code counts only after a normal exit. A crash or a signal gives -1, which matches
    // none of the codes the tests expect (0 to 5, 130, 143).
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Read only after the process has ended, so each stream holds everything the program wrote to
    // it, decoded as UTF-8.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The command runs once: QVERIFY2 evaluates its description as well as its condition.
#define CHECK_EXIT(run, code)                                                  \
    do {                                                                       \
        const Run checked_ = (run);                                            \
        QVERIFY2(checked_.exitCode == (code), qPrintable(checked_.out + checked_.err)); \
    } while (false)

// A file that cannot be opened reads as an empty array, so a missing file compares equal to an
// empty one and unequal to any record.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY here returns only from this helper. A failed open is still recorded against the running
// test, which then goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The simulator's record file: byte 0 the speed code, then the configuration.
QByteArray simRecord(const config::ConfigRecord& r, int speedCode = 6) {
    // Exactly kRecordSize bytes of the encoded record are copied, then byte 0 is overwritten with
    // the speed code, because that is where the simulator keeps it. A write into the simulator
    // must leave it at 6, as a later check shows.
    QByteArray b(reinterpret_cast<const char*>(r.encode().data()), config::kRecordSize);
    b[0] = char(speedCode);
    return b;
}

// Another device's settings than the simulator's built-in ones, and its own coefficients.
config::ConfigRecord otherDevice() {
    // Every value is chosen to differ from the simulator's built-in settings. The diff texts the
    // tests expect rest on them: address 42, ТРЗ on input 1, coefficient 700 for Uкп.
    config::ConfigRecord r;
    r.limitVoltage = 160;
    // Each of the inputs gets the same five values, so a diff of any input against another
    // device's file shows that device's value beside ТРЗ.
    for (auto& in : r.inputs) in = {config::kTrz, 300, false, true, false};
    r.normalVoltage = 230;
    r.selfStart = true;
    r.independentControl = true;
    // Seven coefficients, one per channel; the record keeps them in bytes 18 to 31, two bytes
    // each.
    r.coefficients = {700, 701, 702, 703, 704, 705, 706};
    // textToBytes gives an optional; it is dereferenced here with no check, so the text must be
    // one the record can hold.
    r.equipmentType = *config::textToBytes(QStringLiteral("Вентилятор"));
    r.address = 42;
    return r;
}

// The values "key=value" of a line of the simulator's answer log.
QMap<QString, QString> logValues(const QString& line) {
    // Words without '=' (such as the leading "sent") are skipped. section(…, 1) keeps everything
    // after the first '=', so a value may itself hold '='. A repeated key keeps its last value.
    // Example: "sent up=231 date=04.07.31" gives {up: 231, date: 04.07.31}.
    QMap<QString, QString> v;
    for (const QString& w : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (w.contains(QLatin1Char('='))) v.insert(w.section(QLatin1Char('='), 0, 0), w.section(QLatin1Char('='), 1));
    return v;
}

// The window on the first port it finds, its boxes scripted.
struct Window {
    // Supplies the window's boxes from lists the test fills: file names to pick, answers to give,
    // and a record of every text shown.
    ScriptedDialogs dialogs;
    // Declared before the form on purpose: members are built in order, so the channel exists when
    // the form takes a reference to it, and it is destroyed only after the form.
    devlink::SerialChannel cp1;
    TForm1 form{cp1, dialogs};
    // Gives nullptr for an unknown name, so a misspelt button name crashes the test at click()
    // rather than failing a check.
    QPushButton* button(const char* name) { return form.findChild<QPushButton*>(QLatin1String(name)); }
    // Matches a whole text among the ones the boxes have shown so far; part of a text does not
    // count.
    bool boxSaid(const QString& text) const { return dialogs.texts().contains(text); }
};

// A unit played by the test on a pseudo-terminal, holding `device`, and a settings file
// asking for address 99 instead: what a config write of tirma2-cli sends, frame by frame.
struct ScriptedWrite {
    // The test holds the other end of this terminal and plays the unit, sending each answer by
    // hand.
    Pty pty;
    QTemporaryDir dir;
    // What the played unit holds; only its coefficients are set, everything else keeps the
    // record's defaults.
    config::ConfigRecord device;
    // The same record with address 99; this is written to the settings file, so the program has
    // one field to change.
    config::ConfigRecord wanted;
    QString file;
    QProcess cli;
    // Everything the program has sent and the test has not yet checked; callers clear it after
    // each check.
    QByteArray line;

    // The member order matters: dir exists before file is made from it, and wanted is copied from
    // device only after device's coefficients are set.
    ScriptedWrite() {
        device.coefficients = {516, 462, 488, 544, 436, 572, 508};
        wanted = device;
        wanted.address = 99;
        file = dir.filePath(QStringLiteral("s.json"));
        // The file records device 600, the number the program asks for when no -n is given.
        writeFile(file, config::settingsFileOf(wanted.encode(), 600));
    }
    // 69 is the size of the record on the line; a frame carrying it is 8 bytes longer, 77 in all.
    static QByteArray record(const config::ConfigRecord& r) {
        return QByteArray(reinterpret_cast<const char*>(r.encode().data()), 69);
    }
    // Starts `config write FILE --yes` with `options` on the unit's line.
    void start(const QStringList& options) {
        // --yes skips the confirmation, so the program goes straight from reading the unit to
        // sending the write.
        cli.start(QStringLiteral(TIRMA2_CLI_PATH), QStringList{"-p", pty.path()} + options +
                                                        QStringList{"config", "write", file, "--yes"});
    }
    // Collects what the program sent; true once `size` bytes are in.
    bool received(int size) {
        // Appends whatever the terminal holds now. Used inside QTRY loops, it builds up a frame
        // that arrives in pieces. Example: a bare request is 8 bytes, so received(8) becomes true
        // once the read request is in.
        line += pty.readMaster();
        return line.size() >= size;
    }
};

}  // namespace

class TestCliSim : public QObject {
    Q_OBJECT
private slots:
    void configReadIsTheWindowsFileAndWritesIntoAnotherDevice();
    void calibrationAgainstTheSimulatorsReference();
    void eventsCsvIsTheWindows();
    void captureOfTheSession();
    void searchFindsTheDeviceAt9600();
    void statusIsWhatTheSimulatorSent();
    void followEndsCleanlyOnCtrlC();
    void clockSetAndRecordReset();
    void speedSetAndItsFallback();
    void reportDocumentAndPdf();

    void silentDeviceTimesOutNamingTheRequest_data();
    void silentDeviceTimesOutNamingTheRequest();
    void readBackThatDiffersNamesTheField();
    void badSettingsFileSendsNothing_data();
    void badSettingsFileSendsNothing();
    void portMissingOrBusy();
    void lineLostDuringACommand();
    void unwritableOutputLeavesNoFile();
    void interruptDuringAWriteWaitsForTheAnswerInFlight();
    void searchEndsAtOnceOnSigterm();
    void lostAcknowledgementIsSettledByReading_data();
    void lostAcknowledgementIsSettledByReading();
    void writesOnALossyLineEndKnownAndKeepTheirHistory();
    void backupOfAUnitIsWhatItHolds();
    void calibrationFarFromTheUnitsOwnNeedsForceAndCanBeUndone();
    void windowAndCommandLineWriteAlike();
    void pipesAndDevicesAreNoFiles();
};

void TestCliSim::configReadIsTheWindowsFileAndWritesIntoAnotherDevice() {
    // Declared first in every test that uses it, so it is destroyed after the simulators and the
    // window built after it.
    TestPorts ports;
    QTemporaryDir dir;
    const QString recordB = dir.filePath(QStringLiteral("b.bin"));
    // B's record file starts as otherDevice() with speed code 6; the simulator stores what it is
    // written into this file, which the end of the test reads back.
    writeFile(recordB, simRecord(otherDevice()));
    SimProcess a({"--com", "1", "--scenario", "static"});
    SimProcess b({"--com", "2", "--config", recordB});
    // Both simulators must be up before any command runs; otherwise their start lines explain why.
    QVERIFY2(a.started() && b.started(), a.startLine() + b.startLine());

    const QString file = dir.filePath(QStringLiteral("a.json"));
    // Port COM1 is simulator A; stdout is expected to name the file written.
    const Run read = cli({"-p", "COM1", "config", "read", "-o", file});
    CHECK_EXIT(read, 0);
    QVERIFY(read.out.contains(file));
    {
        // The window reads the same device and saves its settings: the same file.
        Window w;
        // The window opens the first port it finds, so it reads A, the same unit the command line
        // just read.
        w.button("btn_read_konf")->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.boxSaid(QStringLiteral("Конфигурация считана")), 10000);
        const QString saved = dir.filePath(QStringLiteral("window.json"));
        w.dialogs.fileNames = {saved};
        w.button("btn_save_file")->click();
        // Made at two moments: the same but for the time each tells.
        QJsonObject fromCli = QJsonDocument::fromJson(readFile(file)).object();
        QJsonObject fromWindow = QJsonDocument::fromJson(readFile(saved)).object();
        // Both files must carry their moment of making before it is taken out; only the rest has
        // to match.
        QVERIFY(fromCli.value("time").toObject().contains("utc") && fromWindow.value("time").toObject().contains("utc"));
        fromCli.remove("time");
        fromWindow.remove("time");
        QCOMPARE(fromCli, fromWindow);
    }
    const QJsonObject settings = QJsonDocument::fromJson(readFile(file)).object();
    QCOMPARE(settings.value("format").toString(), QStringLiteral("tirma2-settings"));
    QCOMPARE(settings.value("version").toInt(), 2);
    QCOMPARE(settings.value("device").toInt(), 600);

    // Into device B, whose settings differ.
    const Run before = cli({"-p", "COM2", "config", "diff", file});
    CHECK_EXIT(before, 1);
    // 42 is B's address from otherDevice(); 1 is what A holds.
    QVERIFY2(before.out.contains(QStringLiteral("Адрес (sp_uaddr): устройство 42, файл 1")), qPrintable(before.out));
    QVERIFY2(before.out.contains(QStringLiteral("КО 1: Назначение контакта (cb_tipko1): устройство ТРЗ, файл СТОП1")),
             qPrintable(before.out));
    // The coefficients are listed as the window's comparison lists them: never transferred.
    QVERIFY2(before.out.contains(QStringLiteral("Калибровка: Uкп (st_kup): устройство 700, файл 516 (не переносится)")),
             qPrintable(before.out));

    // With --json the result is one object on stdout: verified says the read-back matched, changed
    // lists what the write altered.
    const Run write = cli({"-p", "COM2", "--json", "config", "write", file, "--yes"});
    CHECK_EXIT(write, 0);
    QCOMPARE(write.json().value("verified").toBool(), true);
    QVERIFY(!write.json().value("changed").toArray().isEmpty());

    const Run after = cli({"-p", "COM2", "config", "diff", file});
    CHECK_EXIT(after, 0);
    QVERIFY2(after.out.startsWith(QStringLiteral("Отличий нет")), qPrintable(after.out));

    // What device B keeps: A's record, but its own coefficients and speed.
    const QByteArray kept = readFile(recordB);
    // The file's record is hex; its byte 0 is not compared below, since each unit keeps its own
    // speed code there.
    const QByteArray fromA = QByteArray::fromHex(settings.value("record").toString().toLatin1());
    QCOMPARE(kept.size(), 69);
    // The 69 bytes in three spans: 1…17 from A, 18…31 (seven two-byte coefficients, 14 bytes) B's
    // own, and 32…68 (37 bytes) from A again.
    QCOMPARE(kept.mid(1, 17).toHex(), fromA.mid(1, 17).toHex());
    QCOMPARE(kept.mid(18, 14).toHex(), simRecord(otherDevice()).mid(18, 14).toHex());
    QCOMPARE(kept.mid(32).toHex(), fromA.mid(32).toHex());
    QCOMPARE(int(kept[0]), 6);
}

void TestCliSim::calibrationAgainstTheSimulatorsReference() {
    TestPorts ports;
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("r.bin"));
    // 37 V is no multiple of 10: the coefficients come out other than the built-in ones.
    SimProcess sim({"--com", "1", "--reference", "37", "--no-noise", "--config", record});
    QVERIFY2(sim.started(), sim.startLine());
    // Read after the simulator has started, so it is the record the unit holds before the
    // calibration.
    const QByteArray before = readFile(record);
    const Run run = cli({"--json", "calibrate", "--reference", "37", "--yes"});
    CHECK_EXIT(run, 0);
    const QJsonArray channels = run.json().value("coefficients").toArray();
    QCOMPARE(channels.size(), 7);
    const QByteArray after = readFile(record);
    int changed = 0;
    for (int i = 0; i < 7; ++i) {
        // The same arithmetic as the expected result, in integers. Example with a gain of 2.05:
        // lround(37 × 2.05) = lround(75.85) = 76, then 10 × 76 / 37 = 760 / 37 = 20 after
        // truncation.
        const int expected = int(10 * std::lround(37 * sim::kCalibrationGains[std::size_t(i)]) / 37);
        const QJsonObject ch = channels[i].toObject();
        QCOMPARE(ch.value("after").toInt(), expected);
        // Each coefficient is two bytes, high byte first: channel i sits at 18 + 2i and 19 + 2i,
        // so channel 0 is bytes 18 and 19.
        QCOMPARE(ch.value("before").toInt(), (std::uint8_t(before[18 + 2 * i]) << 8) | std::uint8_t(before[19 + 2 * i]));
        QCOMPARE((std::uint8_t(after[18 + 2 * i]) << 8) | std::uint8_t(after[19 + 2 * i]), expected);
        changed += ch.value("before").toInt() != expected;
    }
    // At least one channel must change; otherwise matching the record would prove nothing about
    // the write.
    QVERIFY(changed > 0);
    // Only bytes 18 to 31 may change: the 18 bytes before them and all bytes from 32 on must be as
    // they were.
    QCOMPARE(after.left(18), before.left(18));  // nothing else written
    QCOMPARE(after.mid(32), before.mid(32));
}

void TestCliSim::eventsCsvIsTheWindows() {
    TestPorts ports;
    QTemporaryDir dir;
    SimProcess sim({"--com", "1", "--scenario", "static"});
    QVERIFY2(sim.started(), sim.startLine());
    const QString csv = dir.filePath(QStringLiteral("cli.csv"));
    const Run run = cli({"events", "-o", csv});
    CHECK_EXIT(run, 0);
    const QByteArray fromCli = readFile(csv);
    // The file starts with the UTF-8 byte order mark, then a header whose columns are separated by
    // ';'.
    QVERIFY(fromCli.startsWith("\xEF\xBB\xBF№ п/п;      Дата/Время;ТИРМА;"));
    // Every line of the file, header included, ends in CR LF, so this counts lines; more than ten
    // means the history was really exported.
    QVERIFY(fromCli.count("\r\n") > 10);  // the simulator's history
    // The table on the screen has the same rows.
    const Run table = cli({"events"});
    CHECK_EXIT(table, 0);
    // The printed table has one line per CSV line, the header included, so both counts must be
    // equal.
    QCOMPARE(table.out.trimmed().split('\n').size(), int(fromCli.count("\r\n")));

    Window w;
    // The window needs the configuration read before the protocol; the command line does the same,
    // as the events row of the time-out test shows.
    w.button("btn_read_konf")->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.boxSaid(QStringLiteral("Конфигурация считана")), 10000);
    w.button("Button1")->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.boxSaid(QStringLiteral("Протокол считан!")), 10000);
    const QString saved = dir.filePath(QStringLiteral("window.csv"));
    w.dialogs.fileNames = {saved};
    // Saved through the same page call the button would use; the file name comes from the scripted
    // dialogs.
    w.form.records().saveEventsCsv();
    // Both files are decoded and compared as text, byte order mark included.
    QCOMPARE(QString::fromUtf8(fromCli), QString::fromUtf8(readFile(saved)));
}

void TestCliSim::captureOfTheSession() {
    TestPorts ports;
    QTemporaryDir dir;
    // --stats makes the simulator report its request count when stopped, which the second half of
    // the test checks.
    SimProcess sim({"--com", "1", "--stats"});
    QVERIFY2(sim.started(), sim.startLine());
    const QString path = dir.filePath(QStringLiteral("session.pcap"));
    CHECK_EXIT(cli({"--capture", path, "version"}), 0);
    QProcess tshark;
    // The capture is decoded with the dissector shipped with the program; each packet prints as
    // direction, code and checksum result, separated by tabs.
    tshark.start(QStringLiteral("tshark"), {QStringLiteral("-r"), path, QStringLiteral("-X"),
                                            QStringLiteral("lua_script:" TIRMA2_TESTS_DIR "/../resources/wireshark/tirma2.lua"),
                                            QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"),
                                            QStringLiteral("tirma2.direction"), QStringLiteral("-e"),
                                            QStringLiteral("tirma2.code"), QStringLiteral("-e"),
                                            QStringLiteral("tirma2.checksum_ok")});
    // If tshark cannot be started, waitForFinished returns false and the test fails here; it is
    // not skipped.
    QVERIFY(tshark.waitForFinished(60000));
    // The speed, the version request and its answer.
    QCOMPARE(QString::fromUtf8(tshark.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
             (QStringList{"0\t\t", "0\t15\t1", "1\t15\t1"}));
    // A capture that cannot be written: nothing goes out.
    const QByteArray before = sim.stop();
    SimProcess again({"--com", "1", "--stats"});
    QVERIFY2(again.started(), again.startLine());
    const Run refused = cli({"--capture", dir.filePath(QStringLiteral("missing/s.pcap")), "version"});
    // Exit code 5 is an output file that cannot be written; the check is made before the port is
    // used.
    CHECK_EXIT(refused, 5);
    const QByteArray stats = again.stop();
    // A count of 0 shows the refusal came before any frame reached the unit.
    QVERIFY2(stats.contains("stats requests=0 "), (before + stats + refused.err.toUtf8()).constData());
}

void TestCliSim::searchFindsTheDeviceAt9600() {
    TestPorts ports;
    SimProcess sim({"--com", "1", "--baud", "9600"});
    QVERIFY2(sim.started(), sim.startLine());
    const Run search = cli({"--json", "search"});
    CHECK_EXIT(search, 0);
    // The search reports the speed at which the unit answered.
    QCOMPARE(search.json().value("speed").toInt(), 9600);
    CHECK_EXIT(cli({"-s", "9600", "version"}), 0);
    // Without -s the program uses its own speed, at which this unit is silent; exit code 3 is a
    // time-out.
    CHECK_EXIT(cli({"--timeout", "300", "version"}), 3);  // not at 14400
}

void TestCliSim::statusIsWhatTheSimulatorSent() {
    TestPorts ports;
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("answers.log"));
    SimProcess sim({"--com", "1", "--log-answers", log});
    QVERIFY2(sim.started(), sim.startLine());
    // With --log-answers the simulator writes one line per answer it sends, with its values as
    // key=value words.
    const Run run = cli({"--json", "status"});
    CHECK_EXIT(run, 0);
    const QStringList lines = QString::fromUtf8(readFile(log)).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);  // one request, one answer
    QVERIFY(lines[0].startsWith(QStringLiteral("sent ")));
    const QMap<QString, QString> sent = logValues(lines[0]);
    const QJsonObject s = run.json();
    QCOMPARE(QString::number(s.value("supply").toInt()), sent["up"]);
    const QJsonArray channels = s.value("channels").toArray();
    // Six channel values, u1 to u6 in the log, are compared in order with the JSON array's first
    // six entries.
    for (int i = 0; i < 6; ++i) QCOMPARE(QString::number(channels[i].toInt()), sent[QStringLiteral("u%1").arg(i + 1)]);
    QCOMPARE(QString::number(s.value("zs").toInt()), sent["zs"]);
    QCOMPARE(s.value("time").toString(), sent["time"]);
    const QStringList date = sent["date"].split('.');  // dd.mm.yy
    // The log writes the date as dd.mm.yy. Example: "04.07.31" splits into 04, 07, 31 and becomes
    // "2031-07-04".
    QCOMPARE(s.value("date").toString(), QStringLiteral("20%1-%2-%3").arg(date[2], date[1], date[0]));
    // Read as a 64-bit integer, so a long running time is not cut to an int.
    QCOMPARE(QString::number(s.value("operatingSeconds").toInteger()), sent["worked"]);
    QCOMPARE(QString::number(s.value("motorStarts").toInt()), sent["starts"]);
    QCOMPARE(QString::number(s.value("selfStarts").toInt()), sent["selfstarts"]);

    // The text says the same in the window's words.
    const Run text = cli({"status"});
    CHECK_EXIT(text, 0);
    QVERIFY2(text.out.contains(QStringLiteral("К-во вкл. двиг.:")) && text.out.contains(QStringLiteral("КО1 СТОП1:")),
             qPrintable(text.out));
    // The supply and the channels by the names the trend and the monitor give them.
    const QRegularExpression supply(QStringLiteral("^Uп, В:\\s+\\d+$"), QRegularExpression::MultilineOption);
    // MultilineOption lets ^ and $ match at each line, so one line must hold the label, spaces and
    // only digits.
    QVERIFY2(supply.match(text.out).hasMatch(), qPrintable(text.out));
    QVERIFY2(text.out.contains(QStringLiteral("U1…U6, В:")), qPrintable(text.out));
}

void TestCliSim::followEndsCleanlyOnCtrlC() {
    TestPorts ports;
    SimProcess sim({"--com", "1"});
    QVERIFY2(sim.started(), sim.startLine());
    QProcess p;
    // --follow keeps printing readings until stopped; the process is started directly so a signal
    // can be sent to it.
    p.start(QStringLiteral(TIRMA2_CLI_PATH), {"--json", "status", "--follow"});
    QByteArray out;
    // The += runs on every poll, so output that arrives in pieces builds up until three whole
    // lines are in.
    QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).count('\n') >= 3, 10000);
    ::kill(pid_t(p.processId()), SIGINT);
    // SIGINT must end the program by itself, with a normal exit and code 0, not a signal death.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    out += p.readAllStandardOutput();
    // One whole JSON object a line, to the last.
    for (const QByteArray& line : out.split('\n')) {
        if (line.isEmpty()) continue;
        QJsonParseError e{};
        const QJsonObject o = QJsonDocument::fromJson(line, &e).object();
        QVERIFY2(e.error == QJsonParseError::NoError && o.contains("supply"), line.constData());
    }
    // The last line ends in a newline, so the interrupt left no half-written object behind.
    QVERIFY(out.endsWith('\n'));
}

void TestCliSim::clockSetAndRecordReset() {
    TestPorts ports;
    SimProcess sim({"--com", "1", "--scenario", "static"});
    QVERIFY2(sim.started(), sim.startLine());
    // The program answers with the time it set in ISO form, date and time joined by 'T'.
    const Run set = cli({"--json", "clock", "set", "--time", "2031-07-04 12:34:56", "--yes"});
    CHECK_EXIT(set, 0);
    QCOMPARE(set.json().value("time").toString(), QStringLiteral("2031-07-04T12:34:56"));
    const Run status = cli({"--json", "status"});
    CHECK_EXIT(status, 0);
    QCOMPARE(status.json().value("date").toString(), QStringLiteral("2031-07-04"));
    const QString time = status.json().value("time").toString();
    // Zero-padded HH:MM:SS strings order like times, so a string compare checks the clock moved at
    // most 34 s past the set time.
    QVERIFY2(time >= QStringLiteral("12:34:56") && time < QStringLiteral("12:35:30"), qPrintable(time));

    const Run refused = cli({"record", "--reset"});
    // Exit code 2 is a refused command line: a reset without --yes is not even sent.
    CHECK_EXIT(refused, 2);
    QVERIFY(refused.err.contains(QStringLiteral("только с --yes")));
    const Run record = cli({"--json", "record"});
    CHECK_EXIT(record, 0);
    // The counters were not cleared by the refused command.
    QVERIFY(record.json().value("starts").toInt() > 0);  // not reset
    const Run reset = cli({"--json", "record", "--reset", "--yes"});
    CHECK_EXIT(reset, 0);
    QCOMPARE(reset.json().value("starts").toInt(), 0);
    QCOMPARE(reset.json().value("selfStarts").toInt(), 0);
    QCOMPARE(reset.json().value("runningSeconds").toInt(), 0);
    // The reset record's start carries the clock set above, so the reset takes the unit's own
    // time.
    QVERIFY2(reset.json().value("start").toString().startsWith(QStringLiteral("2031-07-04T12:")),
             qPrintable(reset.out));
}

void TestCliSim::speedSetAndItsFallback() {
    TestPorts ports;
    {
        SimProcess sim({"--com", "1"});
        QVERIFY2(sim.started(), sim.startLine());
        const Run set = cli({"--json", "speed", "set", "19200", "--yes"});
        CHECK_EXIT(set, 0);
        QCOMPARE(set.json().value("speed").toInt(), 19200);
        CHECK_EXIT(cli({"-s", "19200", "version"}), 0);
        // After the change the unit answers only at 19200, so the program's own speed times out.
        CHECK_EXIT(cli({"--timeout", "300", "version"}), 3);
    }
    SimProcess silent({"--com", "1", "--fault", "silent"});
    QVERIFY2(silent.started(), silent.startLine());
    const Run failed = cli({"--json", "speed", "set", "9600", "--yes"});
    CHECK_EXIT(failed, 1);
    QVERIFY(failed.err.contains(QStringLiteral("Скорость не установлена!")));
    // portSpeed reports the port's speed, 14400, and speed is null because no new speed was
    // confirmed.
    QCOMPARE(failed.json().value("portSpeed").toInt(), 14400);
    QVERIFY(failed.json().value("speed").isNull());
}

void TestCliSim::reportDocumentAndPdf() {
    TestPorts ports;
    QTemporaryDir dir;
    SimProcess sim({"--com", "1", "--scenario", "static"});
    QVERIFY2(sim.started(), sim.startLine());
    const QString doc = dir.filePath(QStringLiteral("r.doc"));
    // The device number is given explicitly; the report must then name 600.
    const Run run = cli({"-n", "600", "report", doc});
    CHECK_EXIT(run, 0);
    // python's own zip reader: the document's text holds the number and the input types.
    QProcess python;
    // A .doc written by the program is read as a zip archive, and its word/document.xml is printed
    // as text.
    python.start(QStringLiteral("python3"),
                 {"-c", "import sys,zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read('word/document.xml').decode())",
                  doc});
    QVERIFY(python.waitForFinished(30000));
    const QString xml = QString::fromUtf8(python.readAllStandardOutput());
    // The spaces around 600 make sure the number stands alone, not inside a longer number.
    QVERIFY2(xml.contains(QStringLiteral(" 600 ")) && xml.contains(QStringLiteral("СТОП2")), qPrintable(python.readAllStandardError()));
    QVERIFY(xml.contains(QStringLiteral("Моточасы электродвигателя")));

    // A report of that name is there already: kept unless replacing it is asked for.
    const QByteArray first = readFile(doc);
    const Run again = cli({"report", doc});
    // Exit 2 again: replacing an existing report is refused before anything is written, and the
    // earlier file stays byte for byte.
    CHECK_EXIT(again, 2);
    QVERIFY2(again.err.contains(QStringLiteral("уже есть; заменить его: --force")), qPrintable(again.err));
    QCOMPARE(readFile(doc), first);
    CHECK_EXIT(cli({"report", doc, "--force"}), 0);

    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    CHECK_EXIT(cli({"report", pdf}), 0);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // QSKIP marks the rest as skipped; the .doc checks above have already run.
    if (pdftotext.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
    QProcess reader;
    reader.start(pdftotext, {pdf, "-"});
    QVERIFY(reader.waitForFinished(30000));
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("Протокол событий устройства защиты ТИРМА-2")) && text.contains(QStringLiteral("600")),
             qPrintable(text.left(400)));
}

void TestCliSim::silentDeviceTimesOutNamingTheRequest_data() {
    // Each row gives the command, the request's words in the error text, and the request's kind in
    // the JSON.
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("kind");
    QTest::newRow("version") << QStringList{"version"} << "версия программы МК" << "version";
    QTest::newRow("status") << QStringList{"status"} << "состояние устройства" << "status";
    QTest::newRow("config read") << QStringList{"config", "read"} << "чтение конфигурации" << "configuration-read";
    // events first reads the configuration, so a silent unit times out on that request, not on the
    // protocol.
    QTest::newRow("events") << QStringList{"events"} << "чтение конфигурации" << "configuration-read";
}

void TestCliSim::silentDeviceTimesOutNamingTheRequest() {
    QFETCH(QStringList, command);
    QFETCH(QString, request);
    QFETCH(QString, kind);
    TestPorts ports;
    SimProcess sim({"--com", "1", "--fault", "silent"});
    QVERIFY2(sim.started(), sim.startLine());
    // --timeout 400 makes every wait 400 ms, so the run's length can be bounded.
    const Run run = cli(QStringList{"--json", "--timeout", "400"} + command);
    CHECK_EXIT(run, 3);
    // At least one time-out must pass; the upper bound leaves room for start-up and the retries.
    QVERIFY2(run.ms >= 400 && run.ms < 400 + 5000, qPrintable(QString::number(run.ms)));
    QVERIFY2(run.err.contains(QStringLiteral("не ответило на запрос «%1» за 400 мс").arg(request)), qPrintable(run.err));
    QCOMPARE(run.json().value("request").toString(), kind);
    QCOMPARE(run.json().value("error").toObject().value("kind").toString(), QStringLiteral("timeout"));
    // A reading is asked three times; the port opened and what to check are named.
    QCOMPARE(run.json().value("attempts").toInt(), 3);
    QVERIFY2(run.err.contains(QStringLiteral("спрошено 3 раза (порт COM1 = ")) &&
                 run.err.contains(QStringLiteral("Проверьте заводской номер (-n), скорость")),
             qPrintable(run.err));
}

void TestCliSim::readBackThatDiffersNamesTheField() {
    TestPorts ports;
    QTemporaryDir dir;
    // The device keeps byte 6 (delay of input 1, 20 ms a unit) one higher than sent.
    SimProcess sim({"--com", "1", "--fault", "store-differently=6"});
    QVERIFY2(sim.started(), sim.startLine());
    const QString file = dir.filePath(QStringLiteral("s.json"));
    CHECK_EXIT(cli({"config", "read", "-o", file}), 0);
    const Run text = cli({"config", "write", file, "--yes"});
    CHECK_EXIT(text, 1);
    // Worked through: 240 ms is 12 units of 20 ms; the device stores 13, which reads back as 13 ×
    // 20 = 260 ms. Exit 1 is a write whose read-back differs.
    QVERIFY2(text.out.contains(QStringLiteral("КО 1: Задержка сигнала., мС (sp_timko1): устройство 260, записано 240")),
             qPrintable(text.out));
    QVERIFY(!text.out.contains(QStringLiteral("проверена чтением")));
    // Written again: the device stores 260 + 20 where 240 was sent.
    const Run json = cli({"--json", "config", "write", file, "--yes"});
    CHECK_EXIT(json, 1);
    QCOMPARE(json.json().value("verified").toBool(), false);
    const QJsonArray mismatches = json.json().value("mismatches").toArray();
    QCOMPARE(mismatches.size(), 1);
    QCOMPARE(mismatches[0].toObject().value("field").toString(), QStringLiteral("sp_timko1"));
    QCOMPARE(mismatches[0].toObject().value("written").toInt(), 240);
    QCOMPARE(mismatches[0].toObject().value("device").toInt(), 260);

    // Byte 21 is the low byte of channel 1's coefficient: a calibration's read-back differs.
    SimProcess calibrated({"--com", "2", "--fault", "store-differently=21", "--no-noise", "--reference", "220"});
    QVERIFY2(calibrated.started(), calibrated.startLine());
    const Run calibration = cli({"-p", "COM2", "--json", "calibrate", "--reference", "220", "--yes"});
    CHECK_EXIT(calibration, 1);
    QCOMPARE(calibration.json().value("verified").toBool(), false);
    // Index 1 of the coefficients array is channel UК1; index 0 is Uкп.
    const QJsonObject uk1 = calibration.json().value("coefficients").toArray()[1].toObject();
    QCOMPARE(uk1.value("channel").toString(), QStringLiteral("UК1"));
    // The device stored the low byte one higher, so the value read back is the written one plus 1.
    QCOMPARE(uk1.value("after").toInt(), uk1.value("written").toInt() + 1);
}

void TestCliSim::badSettingsFileSendsNothing_data() {
    // content is either raw bytes to write, a "name=value" to put into a valid file, or empty for
    // no file at all.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    QTest::newRow("not JSON") << QByteArray("{ oops") << "это не файл настроек ТИРМА-2 (не документ JSON)";
    QTest::newRow("out of range") << QByteArray("sp_uko=171") << "поле sp_uko: значение 171 вне диапазона 125…170";
    QTest::newRow("an item no list has") << QByteArray("cb_tipko2=СТОП3")
                                         << "поле cb_tipko2: нужен один из пунктов: НЕТ, СТОП1, СТОП2, ГАО, ТРЗ";
    QTest::newRow("no such file") << QByteArray() << "No such file or directory";
}

void TestCliSim::badSettingsFileSendsNothing() {
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    TestPorts ports;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.json"));
    if (!content.isEmpty()) {
        // A valid file is made from a default record and one field is overwritten. Example:
        // "sp_uko=171" parses as the number 171, while "cb_tipko2=СТОП3" stays a string.
        QJsonObject doc = QJsonDocument::fromJson(config::settingsFileOf(config::ConfigRecord().encode(), 600)).object();
        QJsonObject fields = doc.value("fields").toObject();
        QByteArray bytes = content;
        if (content.contains('=')) {
            const QString name = QString::fromUtf8(content.left(content.indexOf('=')));
            const QString value = QString::fromUtf8(content.mid(content.indexOf('=') + 1));
            bool number = false;
            const int n = value.toInt(&number);
            fields.insert(name, number ? QJsonValue(n) : QJsonValue(value));
            doc.insert("fields", fields);
            bytes = QJsonDocument(doc).toJson();
        }
        // With empty content nothing is written, so the file does not exist.
        writeFile(file, bytes);
    }
    SimProcess sim({"--com", "1", "--stats"});
    QVERIFY2(sim.started(), sim.startLine());
    // Both commands that take a settings file must refuse it in the same words with exit code 2.
    for (const QStringList& command : {QStringList{"config", "write", file, "--yes"}, QStringList{"config", "diff", file}}) {
        const Run run = cli(command);
        CHECK_EXIT(run, 2);
        QVERIFY2(run.err.contains(QStringLiteral("Файл настроек %1 не загружен: %2.").arg(file, why)), qPrintable(run.err));
    }
    // A count of 0 shows the file was checked before the port was used.
    QVERIFY2(sim.stop().contains("stats requests=0 "), "a request went out");
}

void TestCliSim::portMissingOrBusy() {
    TestPorts ports;
    // COM5 is a link to nothing; a path that does not exist.
    const Run missing = cli({"-p", "COM5", "version"});
    // Exit code 4 is a port error: a port that does not exist.
    CHECK_EXIT(missing, 4);
    QVERIFY2(missing.err.contains(QStringLiteral("не найдено")), qPrintable(missing.err));
    const Run path = cli({"--json", "-p", "/nonexistent/ttyUSB9", "version"});
    CHECK_EXIT(path, 4);
    QVERIFY2(path.err.contains(QStringLiteral("Устройство /nonexistent/ttyUSB9 не найдено")), qPrintable(path.err));
    QCOMPARE(path.json().value("error").toObject().value("kind").toString(), QStringLiteral("port"));

    // Another program holds the port.
    SimProcess sim({"--com", "1"});
    QVERIFY2(sim.started(), sim.startLine());
    // The test itself opens COM1, so the program finds the port in use.
    devlink::SerialChannel holder;
    holder.setPortNumber(1);
    holder.open();
    const Run busy = cli({"-p", "COM1", "version"});
    CHECK_EXIT(busy, 4);
    QVERIFY2(busy.err.contains(QStringLiteral("занято другой программой")), qPrintable(busy.err));
    // The program that holds it is named: this test.
    QVERIFY2(busy.err.contains(QStringLiteral("(PID %1)").arg(QCoreApplication::applicationPid())), qPrintable(busy.err));
    holder.close();
    // Once the port is closed, the same command succeeds, so the refusal came from the port being
    // held.
    CHECK_EXIT(cli({"-p", "COM1", "version"}), 0);
}

void TestCliSim::lineLostDuringACommand() {
    TestPorts ports;
    // The simulator hangs up after its first answer: the protocol's first page never comes.
    SimProcess sim({"--com", "1", "--fault", "hangup-after=1"});
    QVERIFY2(sim.started(), sim.startLine());
    // The long time-out makes the check below meaningful: the program must notice the lost line,
    // not wait out 10 s.
    const Run run = cli({"--json", "--timeout", "10000", "events"});
    CHECK_EXIT(run, 4);
    QVERIFY2(run.err.contains(QStringLiteral("Порт COM1 недоступен! Проверьте подключение.")), qPrintable(run.err));
    // A run shorter than the 10 s time-out means the program saw the line close.
    QVERIFY2(run.ms < 10000, "it waited for the time-out instead");
    QCOMPARE(run.json().value("error").toObject().value("kind").toString(), QStringLiteral("port"));
}

void TestCliSim::unwritableOutputLeavesNoFile() {
    TestPorts ports;
    QTemporaryDir dir;
    SimProcess sim({"--com", "1", "--stats"});
    QVERIFY2(sim.started(), sim.startLine());
    // No folder to write into: refused before anything is sent.
    const Run noFolder = cli({"events", "-o", dir.filePath(QStringLiteral("missing/e.csv"))});
    CHECK_EXIT(noFolder, 5);
    QVERIFY2(noFolder.err.contains(QStringLiteral("не сохранён")), qPrintable(noFolder.err));
    // A report into a missing folder is refused with the same exit code.
    CHECK_EXIT(cli({"report", dir.filePath(QStringLiteral("missing/r.pdf"))}), 5);
    // A full disk: the device is read, the file is not written, and nothing is left.
    {
        // Scoped, so the limit holds only for the command inside the braces.
        FileSizeLimit full(100);
        const Run run = cli({"config", "read", "-o", dir.filePath(QStringLiteral("s.json"))});
        CHECK_EXIT(run, 5);
        QVERIFY2(run.err.contains(QStringLiteral("Файл настроек")), qPrintable(run.err));
        // The reason in words, the system's text after it.
        QVERIFY2(run.err.contains(QStringLiteral("файл больше, чем позволено записать (")), qPrintable(run.err));
    }
    // The folder is empty afterwards, so no part or temporary file of the refused writes is left.
    QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // One request in all: the refused events and report commands sent nothing, and the config read
    // sent its one request.
    QVERIFY2(sim.stop().contains("stats requests=1 "), "only the one configuration read went out");
}

void TestCliSim::interruptDuringAWriteWaitsForTheAnswerInFlight() {
    // The references below only shorten the names; everything belongs to the scripted unit, which
    // lives until the end of the test.
    ScriptedWrite unit;
    QVERIFY(unit.pty.ok());
    Pty& pty = unit.pty;
    const config::ConfigRecord& device = unit.device;
    const QString& file = unit.file;
    QProcess& p = unit.cli;
    QByteArray& line = unit.line;
    auto received = [&](int size) { return unit.received(size); };
    // A long time-out, so only the interrupt, never a time-out, can end the write early.
    unit.start({"--timeout", "20000"});
    QTRY_VERIFY_WITH_TIMEOUT(received(8), 15000);
    // The first thing sent is a bare configuration read request, 8 bytes.
    QCOMPARE(line, frameBytes(600, 2, {}));
    line.clear();
    // The unit answers with what it holds; the program then builds its write from this.
    pty.writeMaster(frameBytes(600, 2, QByteArray(reinterpret_cast<const char*>(device.encode().data()), 69)));
    // 77 bytes are one write frame: 8 bytes of frame plus the 69-byte record.
    QTRY_VERIFY_WITH_TIMEOUT(received(77), 15000);
    // settingsOver puts the file's settings over the unit's record, so the written frame carries
    // the unit's own coefficients.
    const config::ConfigRecord over = config::settingsOver(device, *config::readSettingsFile(file, config::pageFields()).settings);
    QCOMPARE(line.toHex(), frameBytes(600, 3, QByteArray(reinterpret_cast<const char*>(over.encode().data()), 69)).toHex());
    line.clear();

    // Ctrl+C with the write on its way: the program says it waits for the answer.
    ::kill(pid_t(p.processId()), SIGINT);
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += p.readAllStandardError()).contains("жду ответа на запрос «запись конфигурации»"), 15000);
    // The program must still run after SIGINT, waiting for the answer to the write already sent.
    QCOMPARE(p.state(), QProcess::Running);
    // The acknowledgement: the program exits then, well before the read-back's time-out.
    pty.writeMaster(frameBytes(600, 3, QByteArray(1, '\0')));
    QVERIFY(p.waitForFinished(15000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // 130 is 128 plus SIGINT's number 2, so an interrupted run that finished its write still tells
    // it was interrupted.
    QCOMPARE(p.exitCode(), 130);
    err += p.readAllStandardError();
    // The program reports that the unit accepted the write before it exits.
    QVERIFY2(err.contains("Устройство подтвердило запись"), err.constData());
    // Nothing but the core's own read-back request after the acknowledgement.
    line += pty.readMaster();
    QVERIFY2(line.isEmpty() || line == frameBytes(600, 2, {}), line.toHex().constData());
}

void TestCliSim::searchEndsAtOnceOnSigterm() {
    TestPorts ports;
    SimProcess sim({"--com", "1", "--fault", "silent"});
    QVERIFY2(sim.started(), sim.startLine());
    QProcess p;
    p.start(QStringLiteral(TIRMA2_CLI_PATH), {"search"});
    QByteArray err;
    // The search has begun once its first message is out; only then is the signal sent.
    QTRY_VERIFY_WITH_TIMEOUT((err += p.readAllStandardError()).contains("Поиск устройства 600"), 15000);
    QElapsedTimer t;
    t.start();
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(15000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // 143 is 128 plus SIGTERM's number 15.
    QCOMPARE(p.exitCode(), 143);
    // A whole search of a silent device takes seconds; the probes need no answer to wait for.
    QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
}


void TestCliSim::lostAcknowledgementIsSettledByReading_data() {
    QTest::addColumn<QString>("readBack");  // what the unit sends to the read-back: "new", "old", "nothing"
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("told");
    // The unit held the new settings: the write counts as done, exit 0.
    QTest::newRow("the unit took it") << "new" << 0 << "written-acknowledgement-lost"
                                      << "подтверждение записи потеряно, запись подтверждена чтением";
    // The unit still held its old settings: exit 1, nothing written.
    QTest::newRow("the unit did not take it") << "old" << 1 << "not-written" << "хранит прежние настройки";
    // No answer to the read-back either: the outcome is unknown, and exit 3 is a time-out.
    QTest::newRow("the unit says nothing more") << "nothing" << 3 << "unknown" << "Считайте конфигурацию";
}

void TestCliSim::lostAcknowledgementIsSettledByReading() {
    QFETCH(QString, readBack);
    QFETCH(int, exit);
    QFETCH(QString, state);
    QFETCH(QString, told);
    ScriptedWrite unit;
    QVERIFY(unit.pty.ok());
    Pty& pty = unit.pty;
    const config::ConfigRecord& device = unit.device;
    const config::ConfigRecord& wanted = unit.wanted;
    QProcess& p = unit.cli;
    QByteArray& line = unit.line;
    auto received = [&](int size) { return unit.received(size); };
    // A pointer to the static member, so record(...) reads as a plain call below.
    const auto record = &ScriptedWrite::record;
    // A 300 ms time-out makes the lost acknowledgement end quickly.
    unit.start({"--json", "--timeout", "300"});
    QTRY_VERIFY_WITH_TIMEOUT(received(8), 15000);
    line.clear();
    // Answers the first read request, so the program goes on to send its write.
    pty.writeMaster(frameBytes(600, 2, record(device)));
    // The write goes out once; its acknowledgement never comes; the configuration is read.
    QTRY_VERIFY_WITH_TIMEOUT(received(77 + 8), 15000);
    QCOMPARE(line.mid(77).toHex(), frameBytes(600, 2, {}).toHex());
    // Only the first six bytes of the write frame are compared with one built from the wanted
    // record.
    QCOMPARE(line.left(6).toHex(), frameBytes(600, 3, record(wanted)).left(6).toHex());
    line.clear();
    // "new" answers with the wanted record, "old" with the unit's own, "nothing" sends no answer.
    if (readBack != "nothing") pty.writeMaster(frameBytes(600, 2, record(readBack == "new" ? wanted : device)));
    QVERIFY(p.waitForFinished(15000));
    QCOMPARE(p.exitCode(), exit);
    const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(json.value("state").toString(), state);
    QCOMPARE(json.value("acknowledged").toBool(), false);
    // The explanation sits in stateText, or in the error's message when the run failed; either one
    // must hold the expected words.
    const QString words = json.value("stateText").toString() + json.value("error").toObject().value("message").toString();
    QVERIFY2(words.contains(told), qPrintable(words + err));
    // The write is never sent a second time; a silent unit is asked for its configuration again.
    line += pty.readMaster();
    // No frame beginning like the write appears in anything that came after it.
    QVERIFY(!line.contains(frameBytes(600, 3, record(wanted)).left(6)));
}

void TestCliSim::writesOnALossyLineEndKnownAndKeepTheirHistory() {
    TestPorts ports;
    QTemporaryDir dir;
    QTemporaryDir data;
    // The program's history goes to a private data folder; children started after this inherit the
    // variable.
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    const QString file = dir.filePath(QStringLiteral("s.json"));
    {
        SimProcess sim({"--com", "1"});
        QVERIFY2(sim.started(), sim.startLine());
        // The settings file is read from a unit on a clean line, in a scope that ends before the
        // lossy simulator takes COM1.
        CHECK_EXIT(cli({"config", "read", "-o", file}), 0);
    }
    // One answer in ten lost or broken on the way.
    SimProcess sim({"--com", "1", "--fault", "drop,corrupt", "--fault-rate", "10", "--seed", "7"});
    QVERIFY2(sim.started(), sim.startLine());
    // The only outcomes accepted: written, written with its acknowledgement lost, not written, or
    // held differently.
    const QStringList known{"written", "written-acknowledgement-lost", "not-written", "held-differently"};
    constexpr int kRuns = 8;
    for (int i = 0; i < kRuns; ++i) {
        // A short time-out: a lost answer costs 300 ms, not the line speed's 3 s.
        const Run run = cli({"--json", "--timeout", "300", "config", "write", file, "--yes"});
        // Exit 0 or 1: a lost answer may turn a write into a failure, but never into a time-out or
        // a crash.
        QVERIFY2(run.exitCode == 0 || run.exitCode == 1, qPrintable(run.out + run.err));
        QVERIFY2(known.contains(run.json().value("state").toString()), qPrintable(run.out));
    }
    // Every write kept what the unit held before it, as the window does.
    const QStringList entries = QDir(data.filePath(QStringLiteral("tirma2/history/600")))
                                    .entryList({QStringLiteral("*-configuration-write.json")}, QDir::Files);
    // One entry per run, whatever each run ended with.
    QCOMPARE(entries.size(), kRuns);
    QFile entry(data.filePath(QStringLiteral("tirma2/history/600/") + entries.first()));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    // The entry names the device it was made for.
    QCOMPARE(QJsonDocument::fromJson(entry.readAll()).object().value("device").toInt(), 600);
    qunsetenv("XDG_DATA_HOME");
}

void TestCliSim::backupOfAUnitIsWhatItHolds() {
    TestPorts ports;
    QTemporaryDir dir;
    // A unit holding values no field of the page shows: Uнорма 250 (the field: 170…240) and
    // input 1's delay byte 0 (the field: 100…500 ms).
    QByteArray held = simRecord(otherDevice());
    // Byte 14 is set to 250 and byte 6 to 0; the comment above names the two fields.
    held[14] = char(250);
    held[6] = 0;
    const QString record = dir.filePath(QStringLiteral("r.bin"));
    writeFile(record, held);
    SimProcess sim({"--com", "1", "--config", record});
    QVERIFY2(sim.started(), sim.startLine());
    const QString file = dir.filePath(QStringLiteral("backup.json"));
    CHECK_EXIT(cli({"config", "read", "-o", file}), 0);
    const QJsonObject backup = QJsonDocument::fromJson(readFile(file)).object();
    // The file's record skips its first byte (two hex characters) and is compared with the held
    // bytes from 1 on, leaving the speed code out.
    QCOMPARE(backup.value("record").toString().mid(2), QString::fromLatin1(held.mid(1).toHex()));
    // The field shows the nearest value it allows, 240, while the record keeps 250.
    QCOMPARE(backup.value("fields").toObject().value("sp_unorma").toInt(), 240);  // the field's clamp
    // The unit against its own backup: nothing differs; put back, it is written as it was.
    const Run diff = cli({"config", "diff", file});
    CHECK_EXIT(diff, 0);
    QVERIFY2(diff.out.contains(QStringLiteral("Отличий нет")), qPrintable(diff.out));
    // Written back from its own backup, the unit keeps exactly the bytes it had, those the page
    // cannot show included.
    CHECK_EXIT(cli({"config", "write", file, "--yes"}), 0);
    QCOMPARE(readFile(record).mid(1).toHex(), held.mid(1).toHex());

    // A file asking for what the unit cannot hold is refused before anything is sent.
    QJsonObject edited = backup;
    QJsonObject fields = edited.value("fields").toObject();
    // 39 ms lies between two values the unit can store. Example: 39 / 20 = 1.95, so the neighbours
    // are 1 × 20 = 20 and 2 × 20 = 40.
    fields.insert("sp_timdvig", 39);
    edited.insert("fields", fields);
    const QString odd = dir.filePath(QStringLiteral("odd.json"));
    writeFile(odd, QJsonDocument(edited).toJson());
    const Run refused = cli({"config", "write", odd, "--yes"});
    // Exit 2, the file refused, and the unit's record stays as it was.
    CHECK_EXIT(refused, 2);
    QVERIFY2(refused.err.contains(QStringLiteral("«Двигатель: Задер., мС»: значение 39 устройство не хранит")) &&
                 refused.err.contains(QStringLiteral("ближайшие: 20 и 40")),
             qPrintable(refused.err));
    QCOMPARE(readFile(record).mid(1).toHex(), held.mid(1).toHex());
}

void TestCliSim::calibrationFarFromTheUnitsOwnNeedsForceAndCanBeUndone() {
    TestPorts ports;
    QTemporaryDir dir;
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    const QString record = dir.filePath(QStringLiteral("r.bin"));
    // The unit sees 220 V on every channel; the engineer types 5.
    SimProcess sim({"--com", "1", "--no-noise", "--reference", "220", "--config", record});
    QVERIFY2(sim.started(), sim.startLine());
    const QByteArray original = readFile(record);

    // Without --force a calibration this far from the unit's own coefficients is refused; exit 1,
    // error kind "refused".
    const Run refused = cli({"--json", "calibrate", "--reference", "5", "--yes"});
    CHECK_EXIT(refused, 1);
    QCOMPARE(refused.json().value("error").toObject().value("kind").toString(), QStringLiteral("refused"));
    const QJsonArray changes = refused.json().value("changes").toArray();
    QCOMPARE(changes.size(), 7);
    QCOMPARE(changes[0].toObject().value("channel").toString(), QStringLiteral("Uкп"));
    // 220 V seen against 5 V typed is a ratio of 44, so Uкп's new coefficient comes out more than
    // 40 times the old one.
    QVERIFY(changes[0].toObject().value("after").toInt() > 40 * changes[0].toObject().value("before").toInt());
    QCOMPARE(readFile(record).toHex(), original.toHex());  // nothing written
    const Run text = cli({"calibrate", "--reference", "5", "--yes"});
    QVERIFY2(text.err.contains(QStringLiteral("больше чем на 20 %")) && text.err.contains(QStringLiteral("--force")),
             qPrintable(text.err));

    // --force lets the same calibration through, and the coefficients change.
    CHECK_EXIT(cli({"calibrate", "--reference", "5", "--yes", "--force"}), 0);
    QVERIFY(readFile(record).mid(18, 14) != original.mid(18, 14));

    // The history entry made before the forced calibration brings the coefficients back.
    const QDir history(data.filePath(QStringLiteral("tirma2/history/600")));
    // Sorted by name; the last calibration entry is the one restored below.
    const QStringList entries = history.entryList({QStringLiteral("*-calibration-write.json")}, QDir::Files, QDir::Name);
    QVERIFY(!entries.isEmpty());
    const QString entry = history.filePath(entries.last());
    // Exit 2: an entry made for device 600 is refused for device 601.
    CHECK_EXIT(cli({"-n", "601", "calibrate", "--restore", entry, "--yes"}), 2);  // another unit's entry
    const Run restored = cli({"--json", "calibrate", "--restore", entry, "--yes"});
    CHECK_EXIT(restored, 0);
    QCOMPARE(restored.json().value("verified").toBool(), true);
    // After the restore, bytes 18 to 31 are those the unit held before the forced calibration.
    QCOMPARE(readFile(record).mid(18, 14).toHex(), original.mid(18, 14).toHex());
    qunsetenv("XDG_DATA_HOME");
}

void TestCliSim::windowAndCommandLineWriteAlike() {
    // Two units alike, a settings file of another: the window writes it into the one, the
    // command line into the other.
    TestPorts ports;
    QTemporaryDir dir;
    QTemporaryDir data;
    // A private history folder for this test alone, so exactly the two entries made here are
    // counted.
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    const QString one = dir.filePath(QStringLiteral("1.bin")), two = dir.filePath(QStringLiteral("2.bin"));
    writeFile(one, simRecord(otherDevice()));
    writeFile(two, simRecord(otherDevice()));
    // The file differs from both units in two fields: address 77 and normalVoltage 200.
    config::ConfigRecord wanted = otherDevice();
    wanted.address = 77;
    wanted.normalVoltage = 200;
    const QString file = dir.filePath(QStringLiteral("s.json"));
    writeFile(file, config::settingsFileOf(wanted.encode(), 600));
    SimProcess a({"--com", "1", "--config", one});
    SimProcess b({"--com", "2", "--config", two});
    QVERIFY2(a.started() && b.started(), a.startLine() + b.startLine());

    // The comparison before the write: the window's list and config diff's lines.
    const Run diff = cli({"-p", "COM2", "--json", "config", "diff", file});
    CHECK_EXIT(diff, 1);
    QStringList fromCli;
    for (const QJsonValue& d : diff.json().value("differences").toArray()) {
        const QJsonObject o = d.toObject();
        // Each difference becomes "caption | device | file", marked as not transferred when the
        // program says so.
        fromCli << o.value("caption").toString() + " | " + o.value("device").toString() + " | " + o.value("file").toString() +
                       (o.value("transferable").toBool() ? QString() : QStringLiteral(" (не переносится)"));
    }
    {
        Window w;
        w.button("btn_read_konf")->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.boxSaid(QStringLiteral("Конфигурация считана")), 10000);
        w.dialogs.fileNames = {file};
        // The window compares with the same file and fills its list tw_compare.
        w.button("btn_compare")->click();
        auto* list = w.form.findChild<QTreeWidget*>(QStringLiteral("tw_compare"));
        QVERIFY(list);
        QStringList fromWindow;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            // The window marks a row as not transferred by leaving it without a check box.
            fromWindow << item->text(0) + " | " + item->text(1) + " | " + item->text(2) +
                              (item->flags() & Qt::ItemIsUserCheckable ? QString() : QStringLiteral(" (не переносится)"));
        }
        QCOMPARE(fromWindow, fromCli);

        // The window loads the file and writes it.
        w.dialogs.fileNames = {file};
        w.button("btn_load_file")->click();
        w.dialogs.answers = {dialogs::Answer::Yes};
        w.button("btn_write_konf")->click();
        // The box's text is shown a second time once the write is done, so the window's write has
        // finished before the command line runs.
        QTRY_VERIFY_WITH_TIMEOUT(w.dialogs.texts().count(QStringLiteral("Конфигурация считана")) == 2, 10000);
    }
    CHECK_EXIT(cli({"-p", "COM2", "config", "write", file, "--yes"}), 0);

    // Two entries in the history, one from each, alike but for when they were made.
    const QDir history(data.filePath(QStringLiteral("tirma2/history/600")));
    const QStringList entries = history.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // One entry per write: the window's and the command line's.
    QCOMPARE(entries.size(), 2);
    QJsonObject first = QJsonDocument::fromJson(readFile(history.filePath(entries[0]))).object();
    QJsonObject second = QJsonDocument::fromJson(readFile(history.filePath(entries[1]))).object();
    // Only the moment of making differs, so it is taken out of both before comparing.
    for (QJsonObject* e : {&first, &second}) e->remove("time");
    QCOMPARE(first, second);
    QCOMPARE(first.value("action").toString(), QStringLiteral("configuration-write"));
    // And the two units hold the same.
    QCOMPARE(readFile(one).toHex(), readFile(two).toHex());
    qunsetenv("XDG_DATA_HOME");
}

void TestCliSim::pipesAndDevicesAreNoFiles() {
    TestPorts ports;
    QTemporaryDir dir;
    SimProcess sim({"--com", "1", "--stats"});
    QVERIFY2(sim.started(), sim.startLine());
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // A named pipe with mode 0600 in the test's folder; mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Written to: refused before anything is sent, the pipe left a pipe.
    const Run out = cli({"config", "read", "-o", fifo});
    // Exit 5: a pipe is not an output file, and the refusal comes before the port is used.
    CHECK_EXIT(out, 5);
    QVERIFY2(out.err.contains(QStringLiteral("не обычный файл")), qPrintable(out.err));
    // Read from: refused at once, instead of waiting for a writer that never comes.
    const Run in = cli({"config", "write", fifo, "--yes"});
    // Exit 2: a pipe is not a settings file either, and reading it is not tried.
    CHECK_EXIT(in, 2);
    QVERIFY2(in.err.contains(QStringLiteral("не обычный файл")), qPrintable(in.err));
    // The pipe is still there and still not a regular file.
    QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    // A count of 0: neither command sent a request.
    QVERIFY2(sim.stop().contains("stats requests=0 "), "a request went out");
}

// QTEST_MAIN supplies main() and the application object the window needs.
QTEST_MAIN(TestCliSim)
#include "tst_cli_sim.moc"
