// The trend's CSV recording without a window: on the disk within a second of each status,
// what a process killed in the middle leaves, and a full disk (a file size limit) that stops
// it with the rows written before kept whole. The files are read back by Python's csv module.
#include <QtTest>

#include <csignal>

#include "device/DeviceStatus.h"
#include "support/FileSizeLimit.h"
#include "support/ManualClock.h"
#include "CsvFile.h"
#include "trend/Recorder.h"

namespace {

// Status number n of a recording: values that tell the rows apart.
diag::DeviceStatus statusNumber(int n) {
    diag::DeviceStatus s;
    s.supply = std::uint16_t(200 + n % 50);
    for (int i = 0; i < 6; ++i) s.channels[std::size_t(i)] = std::uint16_t(n * 10 + i);
    s.flags = std::uint8_t((n % 2 ? diag::kFlagNormal : 0) | (n % 5 == 0 ? diag::kFlagCritical : 0) |
                           (n % 3 == 0 ? diag::kFlagRelays : 0));
    return s;
}

QStringList rowOf(const QDateTime& at, const diag::DeviceStatus& s) {
    QStringList cells = {at.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss,zzz")), QString::number(s.supply)};
    for (const auto v : s.channels) cells << QString::number(v);
    cells << QString::number(bool(s.flags & diag::kFlagNormal)) << QString::number(bool(s.flags & diag::kFlagCritical))
          << QString::number(bool(s.flags & diag::kFlagRelays));
    return cells;
}

// The whole lines in the file now (what a reader finds if the program died at this moment).
int linesOnDisk(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return int(f.readAll().count("\r\n"));
}

}  // namespace

class TestTrendRecorder : public QObject {
    Q_OBJECT
private slots:
    void everyRowOnTheDiskWithinASecond();
    void aKilledProcessLosesAtMostASecond();
    void aFullDiskStopsTheRecordingOnceKeepingTheFile();
};

void TestTrendRecorder::everyRowOnTheDiskWithinASecond() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trend.csv"));
    ManualClock clock;
    trend::Recorder recorder(clock);
    QString why;
    QVERIFY2(recorder.start(path, &why), qPrintable(why));
    QCOMPARE(linesOnDisk(path), 1);  // the header, at once

    // Five seconds of statuses every 20 ms: at every moment the file holds every row older
    // than a second, and only whole lines.
    QList<QStringList> fed;
    QList<qint64> fedAt;
    for (int n = 1; n <= 250; ++n) {
        const diag::DeviceStatus s = statusNumber(n);
        recorder.add(clock.now(), s);
        fed << rowOf(clock.now(), s);
        fedAt << clock.elapsedMs();
        clock.advance(20);
        const auto due = std::count_if(fedAt.begin(), fedAt.end(), [&](qint64 t) { return t <= clock.elapsedMs() - 1000; });
        QVERIFY2(linesOnDisk(path) - 1 >= due, qPrintable(QStringLiteral("row %1").arg(n)));
    }
    recorder.stop();
    const CsvFile csv = readCsv(path);
    QVERIFY(csv.read);
    QVERIFY(csv.bom);
    QVERIFY(csv.crlf);
    QCOMPARE(csv.rows.value(0), kTrendCsvHeader);
    QCOMPARE(csv.rows.mid(1), fed);
}

void TestTrendRecorder::aKilledProcessLosesAtMostASecond() {
    // Killed at two moments of its flush cycle.
    for (const int rowsBeforeKill : {300, 477}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("killed.csv"));
        QProcess child;
        child.start(QStringLiteral(TREND_RECORD_CHILD), {path});
        QVERIFY(child.waitForStarted(10000));
        QMap<int, qint64> reported;  // row number -> time added
        QByteArray out;
        const auto take = [&] {
            out += child.readAllStandardOutput();
            qsizetype end;
            while ((end = out.indexOf('\n')) >= 0) {
                const QList<QByteArray> f = out.left(end).split(' ');
                out.remove(0, end + 1);
                if (f.size() == 2) reported.insert(f[0].toInt(), f[1].toLongLong());
            }
        };
        while (reported.size() < rowsBeforeKill) {
            QVERIFY2(child.waitForReadyRead(10000), "the recording child stopped reporting");
            take();
        }
        child.kill();  // SIGKILL: no flush, no clean-up
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        take();

        const CsvFile csv = readCsv(path);
        QVERIFY(csv.read);
        QVERIFY2(csv.crlf, "the last line is cut");
        QCOMPARE(csv.rows.value(0), kTrendCsvHeader);
        const QList<QStringList> rows = csv.rows.mid(1);
        QVERIFY(!rows.isEmpty());
        // Rows 1..m, each as it was added, none missing in between.
        for (int n = 1; n <= rows.size(); ++n) {
            diag::DeviceStatus s;
            s.supply = std::uint16_t(n % 60000);
            s.channels[0] = std::uint16_t(n / 60000);
            for (int i = 1; i < 6; ++i) s.channels[std::size_t(i)] = std::uint16_t(n % 7 + i);
            s.flags = n % 3 == 0 ? diag::kFlagNormal : 0;
            QVERIFY2(reported.contains(n), "a row in the file that the child did not add");
            QCOMPARE(rows[n - 1], rowOf(QDateTime::fromMSecsSinceEpoch(reported[n]), s));
        }
        // What is lost was added in the last second before the kill.
        const qint64 lastAdded = reported.last();
        const qint64 lastKept = reported.value(int(rows.size()));
        QVERIFY2(lastAdded - lastKept <= 1000,
                 qPrintable(QStringLiteral("%1 ms of rows lost").arg(lastAdded - lastKept)));
    }
}

void TestTrendRecorder::aFullDiskStopsTheRecordingOnceKeepingTheFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.csv"));
    ManualClock clock;
    trend::Recorder recorder(clock);
    QSignalSpy failed(&recorder, &trend::Recorder::failed);
    QList<QStringList> fed;
    {
        const FileSizeLimit disk(5000);
        QString why;
        QVERIFY2(recorder.start(path, &why), qPrintable(why));
        for (int n = 1; n <= 400; ++n) {
            recorder.add(clock.now(), statusNumber(n));
            fed << rowOf(clock.now(), statusNumber(n));
            clock.advance(10);
        }
    }
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].toString(), path);
    QVERIFY(!failed[0][1].toString().isEmpty());  // the system's reason
    // In words, with the system's text after them: no "Unknown error" alone.
    QVERIFY2(failed[0][1].toString().startsWith(QStringLiteral("файл больше, чем позволено записать (")),
             qPrintable(failed[0][1].toString()));
    QVERIFY(!recorder.recording());
    // Nothing more is written, nothing more is told.
    recorder.add(clock.now(), statusNumber(401));
    clock.advance(2000);
    QCOMPARE(failed.size(), 1);

    QVERIFY(QFileInfo(path).size() <= 5000);
    const CsvFile csv = readCsv(path);
    QVERIFY(csv.read);
    QVERIFY(csv.crlf);
    QCOMPARE(csv.rows.value(0), kTrendCsvHeader);
    const QList<QStringList> kept = csv.rows.mid(1);
    QVERIFY(kept.size() > 20);
    QCOMPARE(kept, fed.mid(0, kept.size()));
}

QTEST_GUILESS_MAIN(TestTrendRecorder)
#include "tst_trendrecorder.moc"
