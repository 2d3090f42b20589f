// What the command line shares with the window, checked against the window itself: the
// field table (names, kinds, ranges, items, captions) against the page's controls; the
// fields and the settings file of a configuration read, the record written after a file is
// loaded, the event grid and the report's content against what the page shows, saves and
// sends. The window, on an in-memory line, is the reference.
#include <QtTest>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <random>

#include "config/ConfigModule.h"
#include "device/EventExport.h"
#include "device/EventTable.h"
#include "device/SettingsFields.h"
#include "frameworks/widgets/Controls.h"
#include "records/RecordsModule.h"
#include "records/ReportDocument.h"
#include "support/Frames.h"
#include "support/Window.h"

using config::FieldSpec;
using config::RecordBytes;

namespace {

QByteArray bytesOf(const RecordBytes& r) { return QByteArray(reinterpret_cast<const char*>(r.data()), int(r.size())); }

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A window whose configuration page has read `bytes` from device 600 (the box taken away).
struct Read : FakeWindow {
    explicit Read(const RecordBytes& bytes) {
        child<QPushButton>("btn_read_konf")->click();
        sent();
        answer(frameBytes(600, 2, bytesOf(bytes)));
        dialogs.boxes.clear();
    }
    config::ConfigModule& page() { return form->configuration(); }
};

// Random record bytes; the coefficients at 10 or more when `writable` (the page refuses to
// write smaller ones).
RecordBytes randomRecord(std::mt19937& rng, bool writable) {
    std::uniform_int_distribution<int> byte(0, 255);
    RecordBytes r{};
    for (auto& b : r) b = std::uint8_t(byte(rng));
    if (writable)
        for (int i = 18; i < 32; i += 2) r[std::size_t(i)] = std::uint8_t(std::max(r[std::size_t(i)], std::uint8_t(1)));
    return r;
}

// A settings file's fields as a user could make them: every loaded field a value it takes,
// the two control-mode buttons in any combination, delays that are no multiple of 20.
QJsonObject randomFields(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static const QString pool = QStringLiteral("Насос №3 КНС-2 abcXYZ019ЁёЩщ.-/");
    QJsonObject f;
    for (const FieldSpec& s : config::pageFields()) {
        if (!s.loaded) continue;
        switch (s.kind) {
        // A value the device can hold: on the field's step.
        case FieldSpec::Number: f.insert(s.name, pick(s.min / s.step, s.max / s.step) * s.step); break;
        case FieldSpec::Check: f.insert(s.name, pick(0, 1) == 1); break;
        case FieldSpec::List:
            if (s.mayBeUnknown && pick(0, 3) == 0) f.insert(s.name, QJsonValue());
            else f.insert(s.name, s.items[pick(0, int(s.items.size()) - 1)]);
            break;
        case FieldSpec::Text: {
            QString t;
            for (int n = pick(0, 16); n > 0; --n) t += pool[pick(0, int(pool.size()) - 1)];
            f.insert(s.name, t);
            break;
        }
        }
    }
    return f;
}

// The text of the label that names `w` (its buddy), without the colon.
QString buddyText(QWidget* w) {
    for (QLabel* l : w->window()->findChildren<QLabel*>())
        if (l->buddy() == w) return l->text().trimmed().remove(QRegularExpression(QStringLiteral(":$")));
    return {};
}

}  // namespace

class TestCliShared : public QObject {
    Q_OBJECT
private slots:
    // The window's writes keep their history in a data folder of the test's own.
    void initTestCase() { qputenv("XDG_DATA_HOME", dataHome_.path().toLocal8Bit()); }
    void fieldTableIsThePage();
    void fieldsAndFileOfAReadAreThePages();
    void settingsOverADeviceAreWhatThePageWrites();
    void eventTableIsTheGridAndItsCsv();
    void reportContentIsThePages();

private:
    QTemporaryDir dataHome_;
};

void TestCliShared::fieldTableIsThePage() {
    FakeWindow w;
    const config::PageWidgets& ui = w.form->configuration().widgets();
    QStringList names;
    for (const FieldSpec& s : config::pageFields()) {
        names << s.name;
        QWidget* c = w.form->findChild<QWidget*>(s.name);
        QVERIFY2(c, qPrintable(s.name));
        switch (s.kind) {
        case FieldSpec::Number: {
            auto* spin = qobject_cast<SpinEdit*>(c);
            QVERIFY2(spin, qPrintable(s.name));
            QCOMPARE(spin->minimum(), s.min);
            QCOMPARE(spin->maximum(), s.max);
            break;
        }
        case FieldSpec::List: {
            auto* list = qobject_cast<QComboBox*>(c);
            QVERIFY2(list, qPrintable(s.name));
            QStringList items;
            for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
            QCOMPARE(items, s.items);
            QCOMPARE(s.mayBeUnknown, list == ui.cb_uprotbus);
            QCOMPARE(s.loaded, list != ui.cb_speed);
            break;
        }
        case FieldSpec::Check:
            QVERIFY2(qobject_cast<QAbstractButton*>(c), qPrintable(s.name));
            QVERIFY2(s.caption.contains(qobject_cast<QAbstractButton*>(c)->text().trimmed()), qPrintable(s.caption));
            break;
        case FieldSpec::Text:
            QVERIFY2(qobject_cast<QLineEdit*>(c), qPrintable(s.name));
            QCOMPARE(s.loaded, c == ui.tipo_text || c == ui.oust_text);
            break;
        }
        // The caption names the field as the page does: its label, its tab, its group.
        if (const QString label = buddyText(c); !label.isEmpty())
            QVERIFY2(s.caption.contains(label), qPrintable(s.caption + " / " + label));
        for (QWidget* p = c->parentWidget(); p; p = p->parentWidget()) {
            if (auto* g = qobject_cast<QGroupBox*>(p); g && !g->title().trimmed().isEmpty()) {
                const QString about = g->accessibleDescription().isEmpty() ? g->title().trimmed() : g->accessibleDescription();
                QVERIFY2(s.caption.contains(about), qPrintable(s.caption + " / " + about));
            }
            if (const int tab = ui.PageControl2->indexOf(p); tab >= 0)
                QVERIFY2(s.caption.startsWith(ui.PageControl2->tabText(tab).trimmed() + ':'), qPrintable(s.caption));
        }
    }
    // Every field the page saves is in the table, in the order a file is checked in.
    QCOMPARE(QStringList(w.form->configuration().fieldsShown().keys()).size(), names.size());
    for (const QString& n : w.form->configuration().fieldsShown().keys()) QVERIFY2(names.contains(n), qPrintable(n));
    QCOMPARE(names.first(), QStringLiteral("cb_tipko1"));
    QCOMPARE(names.last(), QStringLiteral("sp_ute"));
}

void TestCliShared::fieldsAndFileOfAReadAreThePages() {
    // Any bytes the device may send, values beyond the fields' ranges and unknown speeds and
    // protocols included.
    std::mt19937 rng(20261213);
    QTemporaryDir dir;
    for (int round = 0; round < 60; ++round) {
        const RecordBytes bytes = randomRecord(rng, false);
        const config::ConfigRecord received = config::ConfigRecord::decode(bytes.data());
        Read w(bytes);
        QCOMPARE(config::fieldsShown(received, bytes[0]), w.page().fieldsShown());
        QCOMPARE(bytesOf(config::recordShown(received).encode()).toHex(), bytesOf(w.page().fieldsRecord().encode()).toHex());
        const QString path = dir.filePath(QStringLiteral("page%1.json").arg(round));
        w.dialogs.fileNames = {path};
        w.child<QPushButton>("btn_save_file")->click();
        // The same file, made at the moment the page's file tells.
        const QByteArray saved = readFile(path);
        const QDateTime made = QDateTime::fromString(
            QJsonDocument::fromJson(saved).object().value("time").toObject().value("utc").toString(), Qt::ISODate);
        QVERIFY(made.isValid());
        QCOMPARE(config::settingsFileOf(bytes, {600, QString(), made, QString()}), saved);
    }
}

void TestCliShared::settingsOverADeviceAreWhatThePageWrites() {
    std::mt19937 rng(1212);
    QTemporaryDir dir;
    for (int round = 0; round < 60; ++round) {
        const RecordBytes device = randomRecord(rng, true);
        RecordBytes fileRecord = randomRecord(rng, false);
        const QJsonObject fields = randomFields(rng);
        const QString path = dir.filePath(QStringLiteral("s%1.json").arg(round));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(config::writeSettings(fields, fileRecord, 777));
        }
        const config::SettingsResult checked = config::readSettingsFile(path, config::pageFields());
        QVERIFY2(checked.settings, qPrintable(checked.error));

        // The page: read the device, load the file, write.
        Read w(device);
        w.dialogs.fileNames = {path};
        w.child<QPushButton>("btn_load_file")->click();
        w.dialogs.answers = {dialogs::Answer::Yes};
        w.child<QPushButton>("btn_write_konf")->click();
        const QList<QByteArray> sent = w.sent();
        QCOMPARE(sent.size(), 1);
        const config::ConfigRecord over =
            config::settingsOver(config::ConfigRecord::decode(device.data()), *checked.settings);
        QCOMPARE(sent[0].toHex(), frameBytes(600, 3, bytesOf(over.encode())).toHex());
    }
}

void TestCliShared::eventTableIsTheGridAndItsCsv() {
    RecordBytes config{};
    config[5] = 0x0D;  // inputs 1, 3 and 4
    config[32] = 0x93;  // ТРЗ, -, СТОП2, ГАО
    Read w(config);
    // Two pages: a few events out of order, an empty slot, a torn one.
    auto slot = [](int day, int hour, int minute, int count, int flags0, int flags1) {
        QByteArray e(11, '\0');
        e[0] = char(flags0);
        e[1] = char(flags1);
        e[2] = 0;
        e[3] = char(215);
        e[4] = char(count);
        e[5] = char(bcd(7));
        e[6] = char(bcd(minute));
        e[7] = char(bcd(hour));
        e[8] = char(bcd(day));
        e[9] = char(bcd(3));
        e[10] = char(bcd(25));
        return e;
    };
    QByteArray page0(1, '\0'), page1(1, '\1');
    page0 += slot(5, 14, 7, 1, 1, 0x51) + slot(5, 14, 7, 0, 2, 0xA2) + QByteArray(11, '\0') + slot(4, 9, 30, 0, 0, 0x10);
    page0 += QByteArray(221 - page0.size(), '\0');
    QByteArray torn = slot(6, 1, 1, 0, 0, 0);
    torn[9] = 0;
    page1 += slot(1, 23, 59, 0, 0, 0xFF) + torn;
    page1 += QByteArray(221 - page1.size(), '\0');
    w.child<QPushButton>("Button1")->click();
    w.answer(frameBytes(600, 6, page0));
    w.answer(frameBytes(600, 6, page1));
    w.dialogs.boxes.clear();

    QList<records::EventRow> rows;
    for (int r = 1; r <= w.core().protocol().count(); ++r) rows << w.core().protocol().row(r);
    QCOMPARE(rows.size(), 4);
    const QList<QStringList> table = records::eventTable(records::protocolHeaders(config[5], config[32]), rows);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.csv"));
    w.dialogs.fileNames = {path};
    w.form->records().saveEventsCsv();
    QCOMPARE(records::csvDocument(table), readFile(path));
    QCOMPARE(records::tabSeparated(table), w.form->records().eventsForClipboard());
}

void TestCliShared::reportContentIsThePages() {
    std::mt19937 rng(5);
    RecordBytes config = randomRecord(rng, true);
    config[5] = 0x2B;
    Read w(config);
    QByteArray page0(1, '\0');
    QByteArray e(11, '\0');
    e[1] = char(0x41);
    e[3] = char(220);
    e[5] = char(bcd(9));
    e[6] = char(bcd(7));
    e[7] = char(bcd(14));
    e[8] = char(bcd(5));
    e[9] = char(bcd(3));
    e[10] = char(bcd(24));
    page0 += e + QByteArray(221 - 12, '\0');
    w.child<QPushButton>("Button1")->click();
    w.answer(frameBytes(600, 6, page0));
    w.answer(frameBytes(600, 6, QByteArray(1, '\1') + QByteArray(220, '\0')));
    w.child<QPushButton>("Button7")->click();
    const QByteArray record = QByteArray::fromHex("0001e24000070309071405" "0311");
    records::OperatingRecord operating = records::OperatingRecord::decode(reinterpret_cast<const std::uint8_t*>(record.constData()));
    w.answer(frameBytes(600, 7, record));

    const records::Report page = w.form->records().report();
    QList<records::EventRow> rows;
    for (int r = 1; r <= w.core().protocol().count(); ++r) rows << w.core().protocol().row(r);
    const records::Report shared = records::reportContent(
        600, records::eventTable(records::protocolHeaders(config[5], config[32]), rows),
        config::fieldsShown(config::ConfigRecord::decode(config.data()), config[0]),
        {operating.startText(), operating.runningTimeText(), operating.startsText(), operating.selfStartsText()});
    QCOMPARE(shared.deviceNumber, page.deviceNumber);
    QCOMPARE(shared.inputTypes, page.inputTypes);
    QCOMPARE(shared.events.size(), page.events.size());
    QCOMPARE(shared.events.size(), 1);
    for (int i = 0; i < page.events.size(); ++i) {
        QCOMPARE(shared.events[i].dateTime, page.events[i].dateTime);
        QCOMPARE(shared.events[i].flags, page.events[i].flags);
        QCOMPARE(shared.events[i].volts, page.events[i].volts);
    }
    auto rowsText = [](const QList<records::ReportRow>& list) {
        QStringList t;
        for (const records::ReportRow& r : list) t << r.label + '|' + r.value + (r.heading ? "|h" : "");
        return t;
    };
    QCOMPARE(rowsText(shared.configuration), rowsText(page.configuration));
    QCOMPARE(rowsText(shared.operating), rowsText(page.operating));
}

QTEST_MAIN(TestCliShared)
#include "tst_cli_shared.moc"
