// The reasons of a failed file operation, in words: the common causes in Russian with the
// system's text after them; a real full disk (a file size limit) read back as the user reads it.
#include <QtTest>

#include <cerrno>
#include <cstring>

#include "frameworks/files/Reasons.h"
#include "frameworks/files/SaveFile.h"
#include "support/FileSizeLimit.h"

class TestFiles : public QObject {
    Q_OBJECT
private slots:
    void reasonsInWords_data();
    void reasonsInWords();
    void aFullDiskIsToldInWords();
};

void TestFiles::reasonsInWords_data() {
    QTest::addColumn<int>("error");  // 0: a text of no errno
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("told");
    auto row = [](const char* name, int e, const char* words) {
        const QString system = QString::fromLocal8Bit(std::strerror(e));
        QTest::newRow(name) << e << system << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(words), system);
    };
    row("no room", ENOSPC, "нет места на диске");
    row("no permission", EACCES, "нет прав");
    row("missing", ENOENT, "нет такого файла или папки");
    row("busy", EBUSY, "занято другой программой");
    row("read-only", EROFS, "диск только для чтения");
    row("beyond the size allowed", EFBIG, "файл больше, чем позволено записать");
    QTest::newRow("unknown") << 0 << "Unknown error" << "неизвестная ошибка";
    QTest::newRow("a text of its own stays") << 0 << "Device not configured for this" << "Device not configured for this";
}

void TestFiles::reasonsInWords() {
    QFETCH(QString, system);
    QFETCH(QString, told);
    QCOMPARE(files::reasonInWords(system), told);
    // A message that carries more than the bare system text is recognised too.
    if (told.contains(QLatin1Char('(')))
        QVERIFY(files::reasonInWords(QStringLiteral("Cannot write: ") + system).startsWith(told.section(QLatin1Char(' '), 0, 1)));
}

void TestFiles::aFullDiskIsToldInWords() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    QString why;
    {
        const FileSizeLimit disk(1000);
        QVERIFY(!files::saveWhole(path, QByteArray(5000, 'x'), &why));
    }
    QVERIFY2(why.startsWith(QStringLiteral("файл больше, чем позволено записать")), qPrintable(why));
    QVERIFY(!QFileInfo::exists(path));  // nothing half-written under the name
}

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
