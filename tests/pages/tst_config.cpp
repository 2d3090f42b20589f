// The page "Конфигурация" on an in-memory line: a configuration answer shown in the fields,
// the write with its checks, acknowledgement and read-back (and the warning when the device
// holds something else), the auto-calibration, the two text fields, settings files, the
// history of writes and the comparison with a file.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTreeWidget>

#include <memory>
#include <random>

#include "Version.h"
#include "config/CompareDialog.h"
#include "config/ConfigModule.h"
#include "config/HistoryDialog.h"
#include "device/SettingsFields.h"
#include "frameworks/widgets/Controls.h"
#include "frameworks/widgets/StringGrid.h"
#include "support/FileSizeLimit.h"
#include "support/Frames.h"
#include "support/Window.h"

using config::ConfigRecord;
using config::RecordBytes;

namespace {

// Types `text` into `field` a character at a time, as the keyboard would.
void type(QWidget* field, const QString& text) {
    // Each character goes in its own key press carrying only text, so whatever the page does to a
    // typed character runs once per character. textFieldsTakeOnlyWhatTheDeviceCarries relies on
    // this to see one refused character leave the earlier ones in place. No key release is sent;
    // the line edit inserts on the press alone.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// The exact bytes expected on the line after "Считать конфигурацию" and after an acknowledged
// write. They are kept as fixed bytes rather than built with frameBytes, so the request frame
// itself is checked too.
const QByteArray kReadRequest = QByteArray::fromHex("AA01025802000107");

// Copies the encoded record into a QByteArray so it can be framed, compared with sent frames or
// shown as hex. The size is narrowed to int, as QByteArray takes.
QByteArray bytesOf(const RecordBytes& r) { return QByteArray(reinterpret_cast<const char*>(r.data()), int(r.size())); }

// A configuration answer carrying `record`, with `speed` in byte 0.
QByteArray configAnswer(const ConfigRecord& record, int speed = 5) {
    // Byte 0 of the encoded record is overwritten with the speed code. The tests show code 5 as
    // 9600, 6 as 14400 and 8 as 38400 on cb_speed.
    QByteArray d = bytesOf(record.encode());
    d[0] = char(speed);
    // Device number 600 and kind 2: the form a read's answer takes throughout these tests.
    return frameBytes(600, 2, d);
}

ConfigRecord sample();

// The sample with coefficients a calibration to 100 or 110 moves by less than a fifth: the
// calibration writes at once.
ConfigRecord calibratedNear100();

// A record every field can show, with something set in most places.
ConfigRecord sample() {
    ConfigRecord r;
    r.limitVoltage = 150;
    // Each input is type, delay in ms, then three marks. readShowsTheDeviceConfiguration reads the
    // three marks back as chb_iko, chb_pdyko and chb_pdnko, in that order.
    r.inputs[0] = {config::kNone, 100, false, true, false};
    r.inputs[1] = {config::kStop1, 260, true, false, true};
    r.inputs[2] = {config::kGao, 500, false, true, true};
    r.inputs[3] = {config::kTrz, 240, true, false, false};
    r.motorDelayMs = 200;
    r.motorInverted = true;
    r.permissionDelayMs = 40;
    r.permissionInUse = true;
    r.permissionLogOff = true;
    r.normalVoltage = 220;
    r.normalDelayMs = 1000;
    r.normalLogOn = true;
    r.criticalVoltage = 150;
    r.criticalDelayMs = 20;
    r.criticalLogOff = true;
    r.selfStartDelayS = 55;
    r.selfStartPermissionS = 5;
    r.selfStart = true;
    r.independentControl = true;
    // Uкп first, then UК1…UК6. On the page st_kup shows element 0 and st_ku[i] shows element i +
    // 1, so 65535 (the largest 16-bit value) appears in st_ku[2].
    r.coefficients = {512, 1000, 10, 65535, 480, 481, 482};
    // textToBytes gives the device's fixed-width bytes for the text and is dereferenced unchecked,
    // so the sample text must be one it accepts. Read back, the field shows it padded with spaces
    // to 16 characters.
    r.equipmentType = *config::textToBytes(QStringLiteral("Насос №3"));
    r.installation = *config::textToBytes(QStringLiteral("КНС-2"));
    r.busProtocol = 1;
    // 247 is also the top of the address range the random test picks from.
    r.address = 247;
    r.silenceMs = 200;
    r.endMs = 2;
    return r;
}

ConfigRecord calibratedNear100() {
    ConfigRecord r = sample();
    r.coefficients = {100, 100, 105, 110, 100, 100, 101};
    return r;
}

// The page of a window whose configuration has been read (boxes of the read cleared).
struct Page : FakeWindow {
    // Short paths to the page's module and widgets, so tests need not go through the form each
    // time.
    config::ConfigModule& config() { return form->configuration(); }
    const config::PageWidgets& ui() { return form->configuration().widgets(); }
    // Every Page starts with a configuration read and shown. The boxes are cleared so that box
    // counts and texts in a test begin at that test's own actions, not at "Конфигурация считана".
    explicit Page(const ConfigRecord& record = sample()) {
        read(record);
        dialogs.boxes.clear();
    }
    // "Считать конфигурацию" and the device's answer with `record`.
    void read(const ConfigRecord& record, int speed = 5) {
        ui().btn_read_konf->click();
        // Takes the read request off the line before the answer, so the next sent() a test makes
        // returns only frames caused after this read.
        sent();
        answer(configAnswer(record, speed));
    }
    void setCoefficients(const QStringList& texts) {
        // texts must hold seven entries: index 0 goes to Uкп, indices 1…6 to UК1…UК6.
        ui().st_kup->setText(texts[0]);
        for (int i = 0; i < 6; ++i) ui().st_ku[i]->setText(texts[i + 1]);
    }
    QStringList coefficients() {
        // Same order as setCoefficients takes, so a list set and a list read can be compared
        // directly.
        QStringList t{ui().st_kup->text()};
        for (QLineEdit* e : ui().st_ku) t << e->text();
        return t;
    }
    // One calibration sample with every channel reading `value` (channel i: value + i * step).
    void calibrationSample(int value, int step = 0) {
        // Fifteen bytes: byte 0 is 4, then the seven channels as big-endian 16-bit values.
        // Example: value 1000, step 0 gives 0x03, 0xE8 for every channel; value 1100, step 1 gives
        // channel 6 a reading of 1106.
        QByteArray d(15, '\0');
        d[0] = 4;
        for (int i = 0; i < 7; ++i) {
            d[1 + 2 * i] = char((value + i * step) >> 8);
            d[2 + 2 * i] = char((value + i * step) & 0xFF);
        }
        // Answered as kind 1, the kind the calibration's sample request uses (a 4 in its single
        // data byte).
        answer(frameBytes(600, 1, d));
    }
    // "Записать конфигурацию", confirmed: the frames it sent.
    QList<QByteArray> clickWrite() {
        // A single Yes answers the confirmation question. If another question came, no answer
        // would be queued for it.
        dialogs.answers = {dialogs::Answer::Yes};
        ui().btn_write_konf->click();
        // Returns what the click put on the line: the write frame, or nothing if the write was
        // refused.
        return sent();
    }
    // "Авто-калибровка" at 100 V, confirmed, and ten samples of 1000 on every channel: each
    // coefficient 100. The frames sent after the last sample.
    QList<QByteArray> calibrate() {
        // The reference voltage that the summed samples are divided by: ten samples of 1000 sum to
        // 10000, and 10000 / 100 = 100.
        ui().ed_datak->setText(QStringLiteral("100"));
        // The start, and the question about coefficients far from the unit's own.
        dialogs.answers = {dialogs::Answer::Yes, dialogs::Answer::Yes};
        ui().Button5->click();
        // Before each sample, sent() drops the sample request it answers. After the tenth sample,
        // only the coefficient write remains to be returned.
        for (int n = 1; n <= 10; ++n) {
            sent();
            calibrationSample(1000);
        }
        return sent();
    }
    // The device acknowledges a configuration write (kind 0) or a coefficient write (kind 1);
    // the read-back's request goes out.
    void acknowledge(int kind) {
        // The acknowledgement carries its kind in a single byte. The sent() that follows takes the
        // read-back's request off the line, so readBack's answer is next.
        answer(frameBytes(600, 3, QByteArray(1, char(kind))));
        sent();
    }
    // The device answers a read with `record` (byte 0 set to the speed code 5).
    void readBack(RecordBytes record) {
        // Byte 0 is forced to speed code 5, the code Page reads with by default.
        // writeIsCheckedByItsReadBack compares the fields against fieldsShown(..., 5) for this
        // reason.
        record[0] = 5;
        answer(frameBytes(600, 2, bytesOf(record)));
    }
    // The box texts whose text starts with `start`.
    QStringList boxesStarting(const QString& start) const {
        // Matches by prefix because some box texts end in a path that depends on the data folder,
        // as the history warning does.
        QStringList found;
        for (const QString& t : dialogs.texts())
            if (t.startsWith(start)) found << t;
        return found;
    }
    // Found by object name among the form's children. These return null while the window has never
    // been made, as historyEntryComparedOrLoaded checks when the history is empty.
    config::HistoryDialog* historyWindow() { return form->findChild<config::HistoryDialog*>("HistoryDialog"); }
    config::CompareDialog* compareWindow() { return form->findChild<config::CompareDialog*>("CompareDialog"); }
};

// A warning box reads this line, a newline, then one line per difference, as the read-back tests
// build their expected text.
const QString kHeldDifferently = QStringLiteral("Устройство сохранило не то, что было записано:");
const QString kHistoryNotKept = QStringLiteral("Настройки, которые устройство хранило до записи, не сохранены в историю");

// The history folder of device 600 under the data folder the test set.
QString historyDir() {
    // Built from the same standard location the test points at its own temporary folder in init,
    // so it names the folder the page writes to in that test.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tirma2/history/600");
}
// Its files, oldest first (the names begin with the time they were made).
QStringList historyFiles() { return QDir(historyDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

// Gives an empty object when the file cannot be opened, so a missing file shows up as failing
// comparisons rather than an error here.
QJsonObject jsonOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}
// Does nothing if the file cannot be opened. unwritableHistoryIsSaidOnce uses it with an empty
// object just to make a plain file.
void writeJson(const QString& path, const QJsonObject& doc) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(QJsonDocument(doc).toJson());
}

// The rows of a list window as the user reads them: the columns joined by " | ", and in the
// comparison " (не переносится)" for a row whose box cannot be ticked.
QStringList rowsOf(const QTreeWidget* list, bool comparison = true) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        QStringList columns;
        for (int c = 0; c < list->columnCount(); ++c) columns << item->text(c);
        // & binds tighter than ||: with comparison false no suffix is ever added, since the
        // history list has no boxes to tick; otherwise only rows without the checkable flag get
        // the suffix.
        rows << columns.join(QStringLiteral(" | ")) +
                    (!comparison || item->flags() & Qt::ItemIsUserCheckable ? QString() : QStringLiteral(" (не переносится)"));
    }
    return rows;
}

}  // namespace

// QtTest runs each private slot as a test function in declaration order, and runs init before
// every one of them. A slot ending in _data supplies the rows for the slot of the same name.
class TestConfig : public QObject {
    Q_OBJECT
private slots:
    void calibrationFarFromTheUnitsOwnAsksFirst_data();
    void calibrationFarFromTheUnitsOwnAsksFirst();
    void coefficientsRestoredFromTheHistory();
    void fieldsThatDifferFromTheUnitAreMarked();
    void lostAcknowledgementGivesOneBoxWithTheState_data();
    void lostAcknowledgementGivesOneBoxWithTheState();
    void readShowsTheDeviceConfiguration();
    void receivedValuesShownWithinTheFields_data();
    void receivedValuesShownWithinTheFields();
    void unknownBusProtocolSentBackUnchanged();
    void randomRecordsSurviveTheFields();
    void writeRefusals_data();
    void writeRefusals();
    void writeSendsTheRecordThenReadsBack();
    void answerInsideTheReportChainAsksForTheRecord();
    void otherAcknowledgementsChangeNothing();
    void textFieldsTakeOnlyWhatTheDeviceCarries();

    void calibrationComputesWritesAndReadsBack();
    void calibrationTruncatesAndRestarts();
    void calibrationRefusesBadReference_data();
    void calibrationRefusesBadReference();
    void calibrationRefusesCoefficientsAbove16Bits();

    void settingsFileRoundTrip();
    void badSettingsFilesChangeNothing_data();
    void badSettingsFilesChangeNothing();
    void settingsOnAFullDisk();
    void settingsFileTellsWhereItCameFrom();
    void settingsFileVersions_data();
    void settingsFileVersions();

    void writeIsCheckedByItsReadBack_data();
    void writeIsCheckedByItsReadBack();
    void calibrationIsCheckedByItsReadBack_data();
    void calibrationIsCheckedByItsReadBack();
    void readBackThatNeverComesShowsNothing();

    void historyAndCompareButtonsInFreeSpace();
    void writeKeepsWhatTheDeviceHeldBefore();
    void historyKeepsTheNewest200();
    void unwritableHistoryIsSaidOnce();
    void historyEntryComparedOrLoaded();

    void compareListsOnlyTheDifferences_data();
    void compareListsOnlyTheDifferences();
    void compareRefusesABadFile();

    // Every test keeps its history of writes in a data folder of its own.
    void init();

private:
    // Replaced in every init. Resetting the unique_ptr deletes the previous test's folder with its
    // contents, so history files never carry over between tests.
    std::unique_ptr<QTemporaryDir> dataHome_;
};

void TestConfig::init() {
    // The folder is made first, then XDG_DATA_HOME points at it. Where QStandardPaths takes
    // GenericDataLocation from that variable, both the page and historyDir() then resolve into
    // this folder.
    dataHome_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", dataHome_->path().toLocal8Bit());
}

// Uses a bare FakeWindow rather than Page, because the state before any read is part of the check:
// "btn_load_file" must start disabled.
void TestConfig::readShowsTheDeviceConfiguration() {
    FakeWindow w;
    QVERIFY(!w.child<QPushButton>("btn_load_file")->isEnabled());
    w.child<QPushButton>("btn_read_konf")->click();
    QCOMPARE(w.sent(), QList<QByteArray>{kReadRequest});
    // Speed code 6 is sent so the speed check at the end sees 14400 rather than the 9600 shown for
    // code 5.
    w.answer(configAnswer(sample(), 6));

    const config::PageWidgets& ui = w.form->configuration().widgets();
    QCOMPARE(ui.sp_uko->value(), 150);
    QCOMPARE(ui.cb_tipko[0]->currentText(), QStringLiteral("НЕТ"));
    QCOMPARE(ui.cb_tipko[1]->currentText(), QStringLiteral("СТОП1"));
    QCOMPARE(ui.cb_tipko[2]->currentText(), QStringLiteral("ГАО"));
    QCOMPARE(ui.cb_tipko[3]->currentText(), QStringLiteral("ТРЗ"));
    QCOMPARE(ui.sp_timko[1]->value(), 260);
    QVERIFY(!ui.chb_iko[0]->isChecked() && ui.chb_iko[1]->isChecked());
    QVERIFY(ui.chb_pdyko[0]->isChecked() && ui.chb_pdnko[1]->isChecked());
    QVERIFY(ui.chb_yraz->isChecked() && ui.chb_pdnraz->isChecked() && !ui.chb_pdyraz->isChecked());
    QVERIFY(ui.rb_indko->isChecked() && !ui.rb_poslko->isChecked());
    QCOMPARE(ui.sp_timun->value(), 1000);
    QCOMPARE(ui.st_ku[2]->text(), QStringLiteral("65535"));
    QCOMPARE(ui.tipo_text->text(), QStringLiteral("Насос №3        "));  // trailing spaces kept
    QCOMPARE(ui.cb_uprotbus->currentText(), QStringLiteral("ZORMBR"));
    QCOMPARE(ui.sp_uaddr->value(), 247);
    QCOMPARE(ui.cb_speed->currentText(), QStringLiteral("14400"));

    // One box only: the read's own. Showing the fields must not raise any other message.
    QCOMPARE(w.dialogs.boxes.size(), 1);
    QCOMPARE(w.dialogs.boxes[0].text, QStringLiteral("Конфигурация считана"));
    QCOMPARE(w.dialogs.boxes[0].title, QStringLiteral("Считывание конфигурации"));
    QCOMPARE(w.dialogs.boxes[0].icon, dialogs::Icon::Information);
    // These buttons must all become enabled by a successful read; QVERIFY2 names the one that
    // fails.
    for (const char* name : {"btn_write_konf", "Button5", "btn_save_file", "btn_load_file", "Button1", "Button7",
                             "Button8", "btn_save_prot"})
        QVERIFY2(w.child<QPushButton>(name)->isEnabled(), name);
    // Switching to the protocol page and back checks that the configuration page can be left and
    // shown again with a configuration loaded.
    w.form->pages()->setCurrentWidget(w.form->protocolPage());
    QCOMPARE(w.form->pages()->currentWidget(), w.form->protocolPage());
    w.form->pages()->setCurrentWidget(w.form->configPage());
    // The event grid's header names the input types.
    auto* grid = w.child<StringGrid>("StGr_prot");
    QStringList header;
    // Row 0 of columns 0…12 is the header. The spaces inside the expected captions are part of the
    // texts as shown.
    for (int c = 0; c < 13; ++c) header << grid->cell(c, 0);
    QCOMPARE(header, (QStringList{"№ п/п", "      Дата/Время", "ТИРМА", "Самоз.", "  НЕТ", "СТОП1", "  ГАО", "  ТРЗ",
                                  " Двиг.", " Разр.", "Uнорм.", "Uкрит.", "U, В"}));
    // The diagram shows the inputs in use: input 1 ("НЕТ") by its placeholder line.
    QVERIFY(w.visible("btn1lin") && !w.visible("btn1on"));
    QCOMPARE(w.schemeText("btn3txt"), QStringLiteral("  ГАО"));
    // Showing the device's speed is not a speed change: nothing was sent.
    QVERIFY(w.sent().isEmpty());
    w.form->pages()->setCurrentWidget(w.form->protocolPage());
    QCOMPARE(w.form->pages()->currentWidget(), w.form->protocolPage());
}

// Each row: a byte index into the encoded record, the value put there, the widget's object name,
// and what that widget must show. Out-of-range values are shown at the nearest end of the range:
// e.g. 100 in byte 1 shows as 125, the lower end of sp_uko's 125…170.
void TestConfig::receivedValuesShownWithinTheFields_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    QTest::newRow("limit voltage below its range") << 1 << 100 << "sp_uko" << "125";
    QTest::newRow("normal voltage above its range") << 14 << 250 << "sp_unorma" << "240";
    QTest::newRow("delay above its range") << 6 << 255 << "sp_timko1" << "500";
    QTest::newRow("delay of 0") << 10 << 0 << "sp_timdvig" << "20";
    QTest::newRow("speed 6") << 0 << 6 << "cb_speed" << "14400";
    QTest::newRow("speed 11") << 0 << 11 << "cb_speed" << "9600";
    QTest::newRow("speed 255") << 0 << 255 << "cb_speed" << "9600";
    // Byte 2 holds marks: 0 selects sequential control; 0x20 alone sets only the contact's
    // inversion mark.
    QTest::newRow("sequential control") << 2 << 0x00 << "rb_poslko" << "true";
    QTest::newRow("only the contact inverted") << 2 << 0x20 << "chb_iraz" << "true";
}

void TestConfig::receivedValuesShownWithinTheFields() {
    QFETCH(int, byte);
    QFETCH(int, value);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    FakeWindow w;
    // The sample's bytes with one byte replaced, so exactly one field sees an unusual value.
    QByteArray d = bytesOf(sample().encode());
    d[byte] = char(value);
    w.child<QPushButton>("btn_read_konf")->click();
    w.answer(frameBytes(600, 2, d));
    QWidget* c = w.form->findChild<QWidget*>(field);
    QVERIFY(c);
    // The check depends on the widget's kind: a SpinEdit by its text, a list by its current item,
    // anything else as a checkable button whose state must match "true".
    if (auto* s = qobject_cast<SpinEdit*>(c)) QCOMPARE(s->text(), shown);
    else if (auto* l = qobject_cast<QComboBox*>(c)) QCOMPARE(l->currentText(), shown);
    else QCOMPARE(qobject_cast<QAbstractButton*>(c)->isChecked(), shown == QLatin1String("true"));
    if (byte == 2 && value == 0x20) {  // the contact's mark alone
        const config::PageWidgets& ui = w.form->configuration().widgets();
        // With 0x20 alone in byte 2, no other mark carried by that byte may show: no input
        // inversion, no motor inversion, no self-start, and sequential control chosen.
        for (QCheckBox* b : ui.chb_iko) QVERIFY(!b->isChecked());
        QVERIFY(!ui.chb_idvig->isChecked() && !ui.chb_samoz->isChecked() && ui.rb_poslko->isChecked());
    }
}

// Protocol 7 has no item in the list. The page shows no item, says the raw value in the
// placeholder and accessible description, and still encodes 7 at byte 65.
void TestConfig::unknownBusProtocolSentBackUnchanged() {
    ConfigRecord r = sample();
    r.busProtocol = 7;
    Page p(r);
    QComboBox* list = p.ui().cb_uprotbus;
    QCOMPARE(list->currentIndex(), -1);
    QCOMPARE(list->placeholderText(), QStringLiteral("неизвестен (7)"));
    QCOMPARE(list->accessibleDescription(), QStringLiteral("неизвестен (7)"));
    QCOMPARE(p.config().fieldsRecord().encode()[65], 7);
    // The user picks an item: that is sent.
    list->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is emitted here as a user's pick
    // would emit it; only then does the page take the new value.
    emit list->activated(1);
    QCOMPARE(p.config().fieldsRecord().encode()[65], 1);
    QVERIFY(list->accessibleDescription().isEmpty());
}

void TestConfig::randomRecordsSurviveTheFields() {
    // Whatever a field can show goes back to the device as it came.
    std::mt19937 rng(20261212);
    // Fixed seed: every run draws the same 200 records, so a failing round can be repeated.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // One page for all rounds: each read replaces every field, so no earlier round may leave
    // anything behind.
    Page p;
    for (int round = 0; round < 200; ++round) {
        ConfigRecord r;
        r.limitVoltage = pick(125, 170);
        // Delays are drawn as multiples of 20 ms in the range each field can show, so they survive
        // the fields unchanged. A value off those steps would come back altered.
        for (auto& in : r.inputs) in = {pick(0, 4), 20 * pick(5, 25), pick(0, 1) == 1, pick(0, 1) == 1, pick(0, 1) == 1};
        r.motorDelayMs = 20 * pick(1, 10);
        r.motorInverted = pick(0, 1);
        r.permissionDelayMs = 20 * pick(1, 25);
        r.permissionInverted = pick(0, 1);
        r.permissionInUse = pick(0, 1);
        r.permissionLogOn = pick(0, 1);
        r.permissionLogOff = pick(0, 1);
        r.normalVoltage = pick(170, 240);
        r.normalDelayMs = 20 * pick(1, 50);
        r.normalLogOn = pick(0, 1);
        r.normalLogOff = pick(0, 1);
        r.criticalVoltage = pick(140, 200);
        r.criticalDelayMs = 20 * pick(1, 50);
        r.criticalLogOn = pick(0, 1);
        r.criticalLogOff = pick(0, 1);
        r.selfStartDelayS = pick(0, 55);
        r.selfStartPermissionS = pick(5, 60);
        r.selfStart = pick(0, 1);
        r.independentControl = pick(0, 1);
        // The full 16-bit range, and the text bytes below any byte at all: the coefficient and
        // text fields must carry every value unchanged.
        for (auto& k : r.coefficients) k = std::uint16_t(pick(0, 65535));
        for (auto& b : r.equipmentType) b = std::uint8_t(pick(0, 255));  // any byte, printable or not
        for (auto& b : r.installation) b = std::uint8_t(pick(0, 255));
        // Any protocol byte, including those with no list item, as
        // unknownBusProtocolSentBackUnchanged shows for 7.
        r.busProtocol = pick(0, 255);
        r.address = pick(1, 247);
        r.silenceMs = pick(3, 200);
        r.endMs = pick(2, 99);
        // A random speed code 0…10 goes in byte 0 of the answer; the comparison covers it too.
        p.read(r, pick(0, 10));
        RecordBytes expected = r.encode();
        // Compared as hex so a failure prints both records readably.
        QCOMPARE(bytesOf(p.config().fieldsRecord().encode()).toHex(), bytesOf(expected).toHex());
    }
}

void TestConfig::writeRefusals_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QStringList>("coefficients");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("title");
    // Seven "10"s pass the checks; the rows spoil one entry of this list.
    const QStringList good(7, QStringLiteral("10"));
    // Declined with every coefficient invalid: the refusal of the question must come before any
    // coefficient is looked at.
    QTest::newRow("declined") << false << QStringList(7, QStringLiteral("abc")) << "Запись конфигурации отменена"
                              << "Запись конфиурации";
    QStringList nine = good;
    nine[2] = QStringLiteral("9");
    nine[3] = QStringLiteral("abc");  // after the failing one: not looked at
    QTest::newRow("a coefficient of 9")
        << true << nine << "Запись конфигурации отменена! Калибровочные коэффициенты не корректны!" << " ЗарЛит Ltd";
    QStringList text = good;
    text[1] = QStringLiteral("12a");
    QTest::newRow("not an integer") << true << text << "'12a' is not a valid integer value" << " ЗарЛит Ltd";
    QStringList empty = good;
    empty[0] = QString();
    QTest::newRow("empty") << true << empty << "'' is not a valid integer value" << " ЗарЛит Ltd";
    // Index 4 of the list is st_ku[3], so the refusal names UК4.
    QStringList big = good;
    big[4] = QStringLiteral("65536");
    QTest::newRow("above 16 bits") << true << big
                                   << "Запись конфигурации отменена! Калибровочный коэффициент UК4 = 65536 больше 65535."
                                   << " ЗарЛит Ltd";
}

void TestConfig::writeRefusals() {
    QFETCH(bool, confirmed);
    QFETCH(QStringList, coefficients);
    QFETCH(QString, box);
    QFETCH(QString, title);
    Page p;
    p.setCoefficients(coefficients);
    // One answer for the confirmation question; a refusal asks nothing further.
    p.dialogs.answers = {confirmed ? dialogs::Answer::Yes : dialogs::Answer::No};
    p.ui().btn_write_konf->click();
    QCOMPARE(p.dialogs.texts().last(), box);
    QCOMPARE(p.dialogs.boxes.last().title, title);
    // A declined write is information, a refused one an error.
    QCOMPARE(p.dialogs.boxes.last().icon, confirmed ? dialogs::Icon::Error : dialogs::Icon::Information);
    QCOMPARE(p.dialogs.boxes.size(), 2);  // the question and this box
    QVERIFY(p.sent().isEmpty());
    // A refused write leaves the typed texts as they were, even "abc" and the empty one.
    QCOMPARE(p.coefficients(), coefficients);
}

// The write follows the whole path: question, frame, acknowledgement box, then the read-back
// request only after that box closes, then the read's own box.
void TestConfig::writeSendsTheRecordThenReadsBack() {
    Page p;
    p.ui().sp_uko->setValue(160);
    p.ui().sp_timko[0]->setValue(250);  // goes out as 12, reads back as 240
    p.setCoefficients(QStringList(7, QStringLiteral("10")));
    p.dialogs.answers = {dialogs::Answer::Yes};
    p.ui().btn_write_konf->click();
    // The default button is No, so a confirming keypress alone does not start the write.
    QCOMPARE(p.dialogs.boxes[0].text, QStringLiteral("Внимание данные конфигурации будут изменены! Продолжить?"));
    QCOMPARE(p.dialogs.boxes[0].icon, dialogs::Icon::Question);
    QCOMPARE(p.dialogs.boxes[0].defaultButton, dialogs::Answer::No);
    const QList<QByteArray> sent = p.sent();
    QCOMPARE(sent.size(), 1);
    // 77 bytes: the 69-byte record plus 8 bytes of framing. The one-byte sample request frame is 9
    // bytes and the 15-byte coefficient write is 23 for the same reason.
    QCOMPARE(sent[0].size(), 77);
    ConfigRecord expected = sample();
    expected.limitVoltage = 160;
    // The expected record holds 240 for the 250 typed, as the page encodes that field.
    expected.inputs[0].delayMs = 240;
    expected.coefficients.fill(10);
    QCOMPARE(sent[0], frameBytes(600, 3, bytesOf(expected.encode())));

    // Acknowledged: the box, and only once it is closed, the read-back.
    int sentWhileBoxOpen = -1;
    // Records how many frames were on the line when the acknowledgement's box was shown. It is 0
    // only if nothing went out between the sent() above and the box.
    p.dialogs.onShow = [&](const dialogs::Box&) { sentWhileBoxOpen = int(p.line.written.size()); };
    p.answer(frameBytes(600, 3, QByteArray(1, '\0')));
    QCOMPARE(p.dialogs.boxes.last().text, QStringLiteral("Конфигурация записана"));
    QCOMPARE(p.dialogs.boxes.last().title, QStringLiteral("Запись конфигурации"));
    QCOMPARE(sentWhileBoxOpen, 0);
    QCOMPARE(p.sent(), QList<QByteArray>{kReadRequest});
    p.dialogs.onShow = nullptr;
    // The device answers the read-back with what was written, so no difference warning follows.
    p.answer(configAnswer(expected));
    QCOMPARE(p.dialogs.boxes.last().text, QStringLiteral("Конфигурация считана"));
    QCOMPARE(p.ui().sp_timko[0]->value(), 240);
}

void TestConfig::answerInsideTheReportChainAsksForTheRecord() {
    Page p;
    // Starting the report chain sends a read of its own. The configuration answer must go into the
    // chain silently and lead to the chain's next request.
    p.form->core().report().start();  // "Сохранить протокол" reads the configuration first
    QCOMPARE(p.sent(), QList<QByteArray>{frameBytes(600, 2, {})});
    p.answer(configAnswer(sample()));
    QVERIFY(p.dialogs.boxes.isEmpty());
    QCOMPARE(p.sent(), QList<QByteArray>{frameBytes(600, 7, {})});
}

// An acknowledgement of kind 2 is neither a configuration write (0) nor a coefficient write (1).
// Arriving while a read is pending, it must change no field, show no box and send nothing.
void TestConfig::otherAcknowledgementsChangeNothing() {
    Page p;
    const QJsonObject before = p.config().fieldsShown();
    p.ui().btn_read_konf->click();
    // Takes the read request off the line, so the check below sees only what the acknowledgement
    // caused.
    p.sent();
    p.answer(frameBytes(600, 3, QByteArray(1, '\2')));
    QVERIFY(p.dialogs.boxes.isEmpty());
    QVERIFY(p.sent().isEmpty());
    QCOMPARE(p.config().fieldsShown(), before);
}

void TestConfig::textFieldsTakeOnlyWhatTheDeviceCarries() {
    Page p;
    // The form is shown and exposed so the line edit can take focus and the key events reach it as
    // typing would.
    p.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.form.get()));
    QLineEdit* text = p.ui().tipo_text;
    text->clear();
    text->setFocus();
    type(text, QStringLiteral("Щит"));
    QCOMPARE(text->text(), QStringLiteral("Щит"));
    QVERIFY(p.config().textRefusal().isEmpty());
    // "ä" has no Windows-1251 code: the field keeps "Щит" and the refusal says why.
    type(text, QStringLiteral("ä"));
    QCOMPARE(text->text(), QStringLiteral("Щит"));
    QCOMPARE(p.config().textRefusal(),
             QStringLiteral("Символ «ä» нельзя передать в устройство: его нет в кодировке Windows-1251."));
    type(text, QStringLiteral(" 123456789012"));  // 16 in all, then one more
    QCOMPARE(text->text().size(), 16);
    type(text, QStringLiteral("x"));
    QCOMPARE(text->text().size(), 16);
    QCOMPARE(p.config().textRefusal(), QStringLiteral("Не более 16 символов."));

    // Bytes that are not printable are shown visibly and go back as they came.
    ConfigRecord r = sample();
    // The page must show these bytes as the text below and still encode them exactly as they came.
    r.installation = {0x41, 0x00, 0x1F, 0x7F, 0x98, 0xC0, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    p.read(r);
    QCOMPARE(p.ui().oust_text->text(), QString::fromUtf8("A\u2400\u241F\u2421\uFFFDА          "));
    QCOMPARE(p.config().fieldsRecord().installation, r.installation);
}

void TestConfig::calibrationComputesWritesAndReadsBack() {
    // calibratedNear100 keeps the new coefficients within a fifth of the unit's own, so the only
    // question asked is the one before the start.
    Page p(calibratedNear100());
    p.ui().ed_datak->setText(QStringLiteral("100"));
    p.dialogs.answers = {dialogs::Answer::Yes};
    p.ui().Button5->click();
    QCOMPARE(p.dialogs.boxes[0].text, QStringLiteral("Внимание данные калибровки будут изменены! Продолжить?"));
    // The sample request: kind 1 with a 4 in its single data byte, 9 bytes framed.
    const QByteArray sampleRequest = frameBytes(600, 1, QByteArray(1, '\4'));
    QCOMPARE(sampleRequest.size(), 9);
    QCOMPARE(p.sent(), QList<QByteArray>{sampleRequest});
    QList<int> progress;
    for (int n = 1; n <= 10; ++n) {
        p.calibrationSample(1000);
        // The progress bar counts the samples received: 1 after the first, 10 after the tenth.
        progress << p.ui().PBk->value();
        // Each of the first nine samples brings the next request. After the tenth the coefficient
        // write goes out instead.
        if (n < 10) QCOMPARE(p.sent(), QList<QByteArray>{sampleRequest});
    }
    QCOMPARE(progress, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    QCOMPARE(p.coefficients(), QStringList(7, QStringLiteral("100")));
    // The coefficient write: a kind byte of 1, then seven big-endian values, each 0x00 0x64 (100).
    QByteArray record(1, '\1');
    for (int i = 0; i < 7; ++i) record.append(char(0x00)).append(char(0x64));
    const QList<QByteArray> written = p.sent();
    QCOMPARE(written, QList<QByteArray>{frameBytes(600, 3, record)});
    QCOMPARE(written[0].size(), 23);
    QCOMPARE(p.dialogs.boxes.size(), 1);  // no further question before the write

    // Acknowledgement kind 1 is the coefficient write's. It shows the end-of-calibration box and
    // asks for the read-back.
    p.answer(frameBytes(600, 3, QByteArray(1, '\1')));
    QCOMPARE(p.dialogs.boxes.last().text, QStringLiteral("Внимание! Калибровка завершена."));
    QCOMPARE(p.dialogs.boxes.last().title, QStringLiteral("Автокалибровка"));
    QCOMPARE(p.sent(), QList<QByteArray>{kReadRequest});
    // A late sample after the tenth writes nothing a second time.
    p.calibrationSample(1000);
    QVERIFY(p.sent().isEmpty());
    QCOMPARE(p.ui().PBk->value(), 10);
}

void TestConfig::calibrationTruncatesAndRestarts() {
    Page p(calibratedNear100());
    p.ui().ed_datak->setText(QStringLiteral("100"));
    // Two Yes answers are queued, enough for every question the two starts may ask.
    p.dialogs.answers = {dialogs::Answer::Yes, dialogs::Answer::Yes};
    p.ui().Button5->click();
    for (int n = 1; n <= 5; ++n) p.calibrationSample(5000);
    QCOMPARE(p.ui().PBk->value(), 5);
    p.ui().Button5->click();  // start over: the five samples are lost
    QCOMPARE(p.ui().PBk->value(), 0);
    // Channel i now reads 1100 + i. Over ten samples, Uкп sums 10999 → 109 at 100 V, the division
    // dropping the fraction; UК1 sums 9 × 1101 + 1100 = 11009 → 110; UК6 sums 11059 → 110.
    for (int n = 1; n <= 9; ++n) p.calibrationSample(1100, 1);
    p.calibrationSample(1099, 1);  // supply: 9 x 1100 + 1099 = 10999
    QCOMPARE(p.coefficients(), (QStringList{"109", "110", "110", "110", "110", "110", "110"}));
}

void TestConfig::calibrationRefusesBadReference_data() {
    QTest::addColumn<QString>("reference");
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-5";
    // A number with a letter in it must be refused like a non-number.
    QTest::newRow("not a number") << "22O";
    QTest::newRow("empty") << "";
}

void TestConfig::calibrationRefusesBadReference() {
    QFETCH(QString, reference);
    Page p;
    const QStringList before = p.coefficients();
    p.ui().ed_datak->setText(reference);
    p.dialogs.answers = {dialogs::Answer::Yes};
    p.ui().Button5->click();
    // Two boxes: the start question, then the refusal. Sampling never begins.
    QCOMPARE(p.dialogs.boxes.size(), 2);
    QCOMPARE(p.dialogs.boxes[1].text,
             QStringLiteral("Эталонное напряжение «%1» не подходит: нужно целое число вольт больше нуля.").arg(reference));
    QCOMPARE(p.dialogs.boxes[1].icon, dialogs::Icon::Error);
    QVERIFY(p.sent().isEmpty());
    // No calibration is left running after the refusal, so a late sample could not complete one.
    QVERIFY(!p.config().calibrating());
    QCOMPARE(p.coefficients(), before);
}

// With a reference of 1 V each coefficient is the plain sum of its ten samples. Channel i sums
// 60000 + 1000 × i, so UК6 reaches 66000 and the whole calibration is refused.
void TestConfig::calibrationRefusesCoefficientsAbove16Bits() {
    Page p;
    const QStringList before = p.coefficients();
    p.ui().ed_datak->setText(QStringLiteral("1"));
    p.dialogs.answers = {dialogs::Answer::Yes};
    p.ui().Button5->click();
    // Drops the first sample request, so the count below holds only the nine requests that follow
    // samples one to nine.
    p.sent();
    for (int n = 1; n <= 10; ++n) p.calibrationSample(6000, 100);  // sums 60000, 61000 ... 66000
    QCOMPARE(p.dialogs.boxes.last().text,
             QStringLiteral("Калибровка отменена! Коэффициент UК6 = 66000 больше 65535: проверьте эталонное напряжение."));
    QCOMPARE(p.coefficients(), before);
    // Nine requests and no coefficient write: the refused calibration writes nothing.
    QCOMPARE(p.sent().size(), 9);  // the sample requests only
}

void TestConfig::settingsFileRoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    Page p;
    p.dialogs.fileNames = {path};
    p.ui().btn_save_file->click();
    // The name proposed in the save dialog carries the device number.
    QCOMPARE(p.dialogs.proposedNames, QStringList{QStringLiteral("ТИРМА_№600_настройки.json")});
    QCOMPARE(p.dialogs.boxes.last().text, QStringLiteral("Настройки сохранены в файл %1.").arg(path));
    // What the fields show at save time; the file's "fields" object must equal it.
    const QJsonObject saved = p.config().fieldsShown();
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(doc.value(QStringLiteral("format")).toString(), QStringLiteral("tirma2-settings"));
        QCOMPARE(doc.value(QStringLiteral("fields")).toObject(), saved);
        QCOMPARE(doc.value(QStringLiteral("record")).toString(), QString::fromLatin1(bytesOf(p.config().fieldsRecord().encode()).toHex()));
    }

    // Another device: other settings and its own coefficients.
    ConfigRecord other;
    for (auto& in : other.inputs) in.type = config::kTrz;
    other.coefficients = {700, 701, 702, 703, 704, 705, 706};
    // Read with speed code 8 and other coefficients, so loading can show which fields the file
    // replaces and which stay the device's own.
    p.read(other, 8);
    const QStringList ownCoefficients = p.coefficients();
    p.dialogs.fileNames = {path};
    p.ui().btn_load_file->click();
    QVERIFY(p.sent().isEmpty());  // loading sends nothing
    QCOMPARE(p.dialogs.boxes.last().title, QStringLiteral("Загрузка настроек"));
    QJsonObject loaded = p.config().fieldsShown();
    QCOMPARE(p.coefficients(), ownCoefficients);
    QCOMPARE(p.ui().cb_speed->currentText(), QStringLiteral("38400"));  // the connected device's speed
    // The seven coefficients and the speed stay the connected device's own when loading. They are
    // removed here so the rest can be compared one by one.
    for (const char* kept : {"st_kup", "st_ku1", "st_ku2", "st_ku3", "st_ku4", "st_ku5", "st_ku6", "cb_speed"}) {
        loaded.remove(QLatin1String(kept));
    }
    QJsonObject expected = saved;
    for (auto it = loaded.begin(); it != loaded.end(); ++it) QCOMPARE(it.value(), expected.value(it.key()));
    // Every other field came from the file: the saved fields minus the eight kept ones, with none
    // missing and none added.
    QCOMPARE(loaded.size(), expected.size() - 8);
}

void TestConfig::badSettingsFilesChangeNothing_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    // A good file to spoil: made by the page itself below.
    QTest::newRow("not JSON") << QByteArray("{ oops") << "это не файл настроек ТИРМА-2 (не документ JSON)";
    // The content column is a recipe read by the test: "FORMAT" and "RECORD" replace those
    // top-level keys, "-name" removes a field, "name=value" sets one, and anything else replaces
    // the whole file's bytes.
    QTest::newRow("wrong format") << QByteArray("FORMAT") << "это не файл настроек ТИРМА-2 (нет формата «tirma2-settings»)";
    QTest::newRow("out of range") << QByteArray("sp_uko=171") << "поле sp_uko: значение 171 вне диапазона 125…170";
    QTest::newRow("not in Windows-1251")
        << QByteArray("oust_text=ä") << "поле oust_text: символ «ä» не передаётся устройству (его нет в кодировке Windows-1251)";
    QTest::newRow("a field missing") << QByteArray("-chb_samoz") << "поле chb_samoz: поля нет в файле";
    QTest::newRow("an item no list has") << QByteArray("cb_tipko2=СТОП3")
                                         << "поле cb_tipko2: нужен один из пунктов: НЕТ, СТОП1, СТОП2, ГАО, ТРЗ";
    // The record is replaced by two bytes of hex where the message asks for 69.
    QTest::newRow("record cut short") << QByteArray("RECORD") << "поле record: нужны 69 байт в шестнадцатеричном виде";
}

void TestConfig::badSettingsFilesChangeNothing() {
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.json"));
    Page p;
    // Spoil a file the page itself saved, as `content` says.
    p.dialogs.fileNames = {path};
    p.ui().btn_save_file->click();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    QJsonObject fields = doc.value(QStringLiteral("fields")).toObject();
    QByteArray bytes;
    // The spoilt value is stored as a number when it parses as one (171), otherwise as a string
    // ("ä", "СТОП3").
    if (content == "FORMAT") doc.insert(QStringLiteral("format"), QStringLiteral("something-else"));
    else if (content == "RECORD") doc.insert(QStringLiteral("record"), QStringLiteral("00ff"));
    else if (content.startsWith('-')) fields.remove(QString::fromUtf8(content.mid(1)));
    else if (content.contains('=')) {
        const QString name = QString::fromUtf8(content.left(content.indexOf('=')));
        const QString value = QString::fromUtf8(content.mid(content.indexOf('=') + 1));
        bool number = false;
        const int n = value.toInt(&number);
        fields.insert(name, number ? QJsonValue(n) : QJsonValue(value));
    } else bytes = content;
    doc.insert(QStringLiteral("fields"), fields);
    // Unless raw bytes replaced the file, the edited document is written back as JSON.
    if (bytes.isEmpty()) bytes = QJsonDocument(doc).toJson();
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();

    // Change the page, then load the spoilt file: nothing of it may come in.
    p.ui().sp_uko->setValue(125);
    // The page is changed after saving, so a load that took in even part of the file would show in
    // the comparison below.
    p.ui().oust_text->setText(QStringLiteral("до загрузки"));
    const QJsonObject before = p.config().fieldsShown();
    // Cleared so the single box counted is the load's refusal alone.
    p.dialogs.boxes.clear();
    p.dialogs.fileNames = {path};
    p.ui().btn_load_file->click();
    QCOMPARE(p.dialogs.boxes.size(), 1);
    QCOMPARE(p.dialogs.boxes[0].text, QStringLiteral("Файл настроек %1 не загружен: %2.").arg(path, why));
    QCOMPARE(p.dialogs.boxes[0].icon, dialogs::Icon::Error);
    QCOMPARE(p.config().fieldsShown(), before);
}

void TestConfig::settingsOnAFullDisk() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    Page p;
    p.dialogs.fileNames = {path};
    {
        FileSizeLimit full(100);
        // The limit applies only while `full` lives, so only this save runs under it.
        p.ui().btn_save_file->click();
    }
    QCOMPARE(p.dialogs.boxes.size(), 1);
    QVERIFY2(p.dialogs.boxes[0].text.startsWith(QStringLiteral("Файл настроек %1 не сохранён: ").arg(path)),
             qPrintable(p.dialogs.boxes[0].text));
    QCOMPARE(p.dialogs.boxes[0].icon, dialogs::Icon::Error);
    // A failed save leaves neither the named file nor any other file in the folder.
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());  // no temporary left either
}

void TestConfig::settingsFileTellsWhereItCameFrom() {
    QTemporaryDir dir;
    Page p;
    auto save = [&](const QString& name) {
        const QString path = dir.filePath(name);
        p.dialogs.fileNames = {path};
        p.ui().btn_save_file->click();
        return jsonOf(path);
    };
    QDateTime before = QDateTime::currentDateTimeUtc();
    before = before.addMSecs(-before.time().msec());  // the file tells whole seconds
    const QJsonObject unread = save(QStringLiteral("a.json"));
    // The firmware version, once read in this session, goes with the next files.
    p.child<QPushButton>("Button3")->click();
    // The answer to Button3: a text padded with six zero bytes. The label then shows a version
    // string that later files must carry.
    p.answer(frameBytes(600, 15, QByteArray("TIRMA-2 v3").append(6, '\0')));
    const QString firmware = p.child<QLabel>("st_vmk")->text();
    QVERIFY(!firmware.isEmpty());
    const QJsonObject read = save(QStringLiteral("b.json"));
    const QDateTime after = QDateTime::currentDateTimeUtc();

    // Before any version was read the key is present and null, not left out.
    QCOMPARE(unread.value("firmware"), QJsonValue(QJsonValue::Null));
    QCOMPARE(read.value("firmware").toString(), firmware);
    for (const QJsonObject& doc : {unread, read}) {
        QCOMPARE(doc.value("version").toInt(), 2);
        QCOMPARE(doc.value("device").toInt(), 600);
        QCOMPARE(doc.value("program").toString(), QStringLiteral(TIRMA2_VERSION));
        QVERIFY(!doc.contains("action"));  // a file the user saves was made before nothing
        const QJsonObject time = doc.value("time").toObject();
        const QDateTime utc = QDateTime::fromString(time.value("utc").toString(), Qt::ISODate);
        const QDateTime local = QDateTime::fromString(time.value("local").toString(), Qt::ISODate);
        QVERIFY2(utc.isValid() && utc.timeSpec() == Qt::UTC, qPrintable(time.value("utc").toString()));
        QVERIFY2(before <= utc && utc <= after, qPrintable(utc.toString(Qt::ISODate)));
        QCOMPARE(local, utc);  // the same moment, told with the PC's offset
        QCOMPARE(local.offsetFromUtc(), utc.toLocalTime().offsetFromUtc());
    }
}

void TestConfig::settingsFileVersions_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("withOrigin");
    QTest::addColumn<QString>("refusal");  // empty: the file loads
    QTest::newRow("2, as saved") << 2 << true << "";
    QTest::newRow("1, without where it came from") << 1 << false << "";
    // Versions outside 1…2 are refused with the same text, whether or not the origin keys are
    // there.
    QTest::newRow("3") << 3 << true << "неизвестная версия файла (программа читает версии 1…2)";
    QTest::newRow("0") << 0 << false << "неизвестная версия файла (программа читает версии 1…2)";
}

void TestConfig::settingsFileVersions() {
    QFETCH(int, version);
    QFETCH(bool, withOrigin);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.json"));
    Page p;
    p.dialogs.fileNames = {path};
    p.ui().btn_save_file->click();
    const QJsonObject saved = p.config().fieldsShown();
    QJsonObject doc = jsonOf(path);
    doc.insert("version", version);
    if (!withOrigin)
        for (const char* key : {"firmware", "time", "program"}) doc.remove(QLatin1String(key));
    writeJson(path, doc);

    ConfigRecord other;
    other.coefficients = {700, 701, 702, 703, 704, 705, 706};
    // Other coefficients on the page, so the kept fields in the expected result differ from the
    // file's.
    p.read(other);
    const QJsonObject before = p.config().fieldsShown();
    p.dialogs.boxes.clear();
    p.dialogs.fileNames = {path};
    p.ui().btn_load_file->click();
    QCOMPARE(p.dialogs.boxes.size(), 1);
    if (!refusal.isEmpty()) {
        QCOMPARE(p.dialogs.boxes[0].text, QStringLiteral("Файл настроек %1 не загружен: %2.").arg(path, refusal));
        QCOMPARE(p.config().fieldsShown(), before);
        return;
    }
    QCOMPARE(p.dialogs.boxes[0].title, QStringLiteral("Загрузка настроек"));
    QJsonObject expected = saved;
    // After a load the seven coefficients and the speed are those shown before the load; every
    // other field is the file's.
    for (const char* kept : {"st_kup", "st_ku1", "st_ku2", "st_ku3", "st_ku4", "st_ku5", "st_ku6", "cb_speed"})
        expected.insert(QLatin1String(kept), before.value(QLatin1String(kept)));
    QCOMPARE(p.config().fieldsShown(), expected);
}

void TestConfig::writeIsCheckedByItsReadBack_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("mask");        // XORed into that byte of the read-back
    QTest::addColumn<QString>("warning");  // the warning's lines after the first; empty: none
    QTest::newRow("held as sent") << 66 << 0 << "";
    // Byte 66 is the address: 99 is 0x63, and XOR 0x01 gives 0x62, which is 98.
    QTest::newRow("a number") << 66 << 0x01 << "Адрес: записано 99, в устройстве 98";
    // Bit 0x80 of byte 2 is the self-start permission mark, shown as a yes/no line.
    QTest::newRow("a check mark") << 2 << 0x80
                                  << "Парамметры самозапуска: Разрешение самозапуска: записано да, в устройстве нет";
    QTest::newRow("a text") << 49 << 0x01 << "Объек/установка: записано «КНС-2», в устройстве «ЛНС-2»";
    // A bit no field shows is reported by byte number with both values in hex.
    QTest::newRow("a bit no field shows") << 3 << 0x10 << "байт 3: записано 0x45, в устройстве 0x55";
}

void TestConfig::writeIsCheckedByItsReadBack() {
    QFETCH(int, byte);
    QFETCH(int, mask);
    QFETCH(QString, warning);
    Page p;
    // An address differing from the sample's 247, so the written record is not the one the device
    // already held.
    p.ui().sp_uaddr->setValue(99);
    RecordBytes record = p.config().fieldsRecord().encode();
    QCOMPARE(p.clickWrite(), QList<QByteArray>{frameBytes(600, 3, bytesOf(record))});
    p.acknowledge(0);
    // Flips the chosen bits in what the device answers, simulating a device that stored something
    // else.
    record[std::size_t(byte)] ^= std::uint8_t(mask);
    p.readBack(record);

    QStringList expected{QStringLiteral("Внимание данные конфигурации будут изменены! Продолжить?"),
                         QStringLiteral("Конфигурация записана"), QStringLiteral("Конфигурация считана")};
    // With no difference, only the three boxes of a normal write appear.
    if (!warning.isEmpty()) expected << kHeldDifferently + QLatin1Char('\n') + warning;
    QCOMPARE(p.dialogs.texts(), expected);
    if (!warning.isEmpty()) {
        QCOMPARE(p.dialogs.boxes.last().title, QStringLiteral("Запись конфигурации"));
        QCOMPARE(p.dialogs.boxes.last().icon, dialogs::Icon::Error);
    }
    // The fields show what the device holds.
    QCOMPARE(p.config().fieldsShown(), config::fieldsShown(ConfigRecord::decode(record.data()), 5));
    // The read-back asks nothing further: no repeat of the write, no second read.
    QVERIFY(p.sent().isEmpty());
}

void TestConfig::calibrationIsCheckedByItsReadBack_data() {
    // UК2 sits at index 2 of the coefficients and is shown in st_ku[1].
    QTest::addColumn<int>("held");  // what the device keeps of UК2 (100 written)
    QTest::addColumn<QString>("warning");
    QTest::newRow("held as written") << 100 << "";
    QTest::newRow("one coefficient held otherwise") << 101 << "Калибровка: UК2: записано 100, в устройстве 101";
}

void TestConfig::calibrationIsCheckedByItsReadBack() {
    QFETCH(int, held);
    QFETCH(QString, warning);
    Page p(calibratedNear100());
    QByteArray coefficients(1, '\1');
    for (int i = 0; i < 7; ++i) coefficients.append(char(0)).append(char(100));
    // Calibrating at 100 V with samples of 1000 writes 100 to every coefficient; calibratedNear100
    // keeps that within a fifth, so no second question comes.
    QCOMPARE(p.calibrate(), QList<QByteArray>{frameBytes(600, 3, coefficients)});
    p.acknowledge(1);
    // The device holds other settings than the page shows: a calibration does not write them.
    ConfigRecord device = sample();
    device.address = 17;
    // Only the coefficients are compared: the address of 17 differs from the page but is not
    // reported.
    device.coefficients = {100, 100, std::uint16_t(held), 100, 100, 100, 100};
    p.readBack(device.encode());

    QStringList expected{QStringLiteral("Внимание данные калибровки будут изменены! Продолжить?"),
                         QStringLiteral("Внимание! Калибровка завершена."), QStringLiteral("Конфигурация считана")};
    if (!warning.isEmpty()) expected << kHeldDifferently + QLatin1Char('\n') + warning;
    QCOMPARE(p.dialogs.texts(), expected);
    if (!warning.isEmpty()) QCOMPARE(p.dialogs.boxes.last().title, QStringLiteral("Автокалибровка"));
    // The field shows the value the device holds, not the value written.
    QCOMPARE(p.ui().st_ku[1]->text(), QString::number(held));
}

void TestConfig::readBackThatNeverComesShowsNothing() {
    Page p;
    p.ui().sp_uaddr->setValue(99);
    QCOMPARE(p.clickWrite().size(), 1);
    // After this the read-back is outstanding and the page holds the written record to check
    // against.
    p.acknowledge(0);  // the read-back is asked for and never answered
    const QStringList boxes{QStringLiteral("Внимание данные конфигурации будут изменены! Продолжить?"),
                            QStringLiteral("Конфигурация записана")};
    QCOMPARE(p.dialogs.texts(), boxes);
    // Another device is addressed and read: what it holds is no read-back of that write.
    p.child<SpinEdit>("frm1_zn")->setValue(601);
    p.ui().btn_read_konf->click();
    QCOMPARE(p.sent(), QList<QByteArray>{frameBytes(601, 2, {})});
    p.answer(frameBytes(601, 2, bytesOf(sample().encode())));
    // The answer from 601 is shown as a plain read with no difference warning, though it differs
    // from what was written to 600.
    QCOMPARE(p.dialogs.texts(), boxes + QStringList{QStringLiteral("Конфигурация считана")});
}

void TestConfig::historyAndCompareButtonsInFreeSpace() {
    FakeWindow w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    w.form->pages()->setCurrentWidget(w.form->configPage());
    auto* history = w.child<QPushButton>("btn_history");
    auto* compare = w.child<QPushButton>("btn_compare");
    QCOMPARE(history->text(), QStringLiteral("История…"));
    QCOMPARE(compare->text(), QStringLiteral("Сравнить с файлом…"));
    // Both start disabled: with nothing read there is no device to have history for or fields to
    // compare.
    QVERIFY(!history->isEnabled() && !compare->isEnabled());
    // Whole on the page, over no other control of it.
    QWidget* page = w.form->configPage();
    for (QPushButton* b : {history, compare}) {
        // Each button must lie inside the page and overlap no other visible direct child of it.
        QVERIFY2(page->rect().contains(b->geometry()), qPrintable(b->objectName()));
        QVERIFY(b->isVisible());
        for (QWidget* other : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != b && other->isVisible())
                QVERIFY2(!other->geometry().intersects(b->geometry()), qPrintable(b->objectName() + ' ' + other->objectName()));
    }
    // A loaded configuration enables both buttons.
    w.configurationLoaded();
    QVERIFY(history->isEnabled() && compare->isEnabled());
}

void TestConfig::writeKeepsWhatTheDeviceHeldBefore() {
    Page p;
    // What the device held, as shown before the edit below; the history entry must keep this.
    const QJsonObject held = p.config().fieldsShown();
    p.child<QPushButton>("Button3")->click();
    p.answer(frameBytes(600, 15, QByteArray("TIRMA-2 v3").append(6, '\0')));
    // Drops any frame left from the version read, so clickWrite returns only the write.
    p.sent();
    p.dialogs.boxes.clear();
    p.ui().sp_uko->setValue(160);
    QDateTime before = QDateTime::currentDateTimeUtc();
    // Seconds only, as the file keeps them, so a write in the same second still passes the lower
    // bound.
    before = before.addMSecs(-before.time().msec());
    QCOMPARE(p.clickWrite().size(), 1);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    // Written before the write was sent: there already, acknowledged or not.
    const QStringList files = historyFiles();
    QCOMPARE(files.size(), 1);
    // The action name ends the file name; the start of the name is its time, which orders
    // historyFiles().
    QVERIFY2(files[0].endsWith(QLatin1String("-configuration-write.json")), qPrintable(files[0]));
    const QString path = QDir(historyDir()).filePath(files[0]);
    const QJsonObject entry = jsonOf(path);
    QCOMPARE(entry.value("fields").toObject(), held);  // what the device held, not the field as edited
    QCOMPARE(entry.value("fields").toObject().value("sp_uko").toInt(), 150);
    // The record kept is the sample as the page's fields encode it (recordShown), not the sample's
    // own bytes.
    QCOMPARE(entry.value("record").toString(), QString::fromLatin1(bytesOf(config::recordShown(sample()).encode()).toHex()));
    QCOMPARE(entry.value("version").toInt(), 2);
    QCOMPARE(entry.value("device").toInt(), 600);
    QCOMPARE(entry.value("firmware").toString(), p.child<QLabel>("st_vmk")->text());
    QCOMPARE(entry.value("program").toString(), QStringLiteral(TIRMA2_VERSION));
    QCOMPARE(entry.value("action").toString(), QStringLiteral("configuration-write"));
    const QDateTime time = QDateTime::fromString(entry.value("time").toObject().value("utc").toString(), Qt::ISODate);
    QVERIFY2(before <= time && time <= after, qPrintable(time.toString(Qt::ISODate)));
    // An entry must be readable as an ordinary settings file, which is how "Загрузить" in the
    // history uses it.
    const config::SettingsResult asFile = config::readSettingsFile(path, config::pageFields());
    QVERIFY2(asFile.settings, qPrintable(asFile.error));
    QCOMPARE(p.boxesStarting(kHistoryNotKept), QStringList{});

    // A calibration keeps the read-back of that write.
    p.acknowledge(0);
    // The read-back holds Uпредельное 160, so the calibration's entry, written before its write,
    // keeps 160.
    ConfigRecord written = sample();
    written.limitVoltage = 160;
    p.readBack(written.encode());
    QCOMPARE(p.calibrate().size(), 1);
    QCOMPARE(historyFiles().size(), 2);

    // "История…": newest first, each with the date and time it was made and what followed.
    p.ui().btn_history->click();
    config::HistoryDialog* window = p.historyWindow();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("История записей устройства №600"));
    QStringList expected;
    // historyFiles() lists oldest first, so the two names are swapped to match the window's
    // newest-first order.
    for (const QString& name : QStringList{historyFiles()[1], historyFiles()[0]}) {
        const QJsonObject e = jsonOf(QDir(historyDir()).filePath(name));
        const QDateTime at = QDateTime::fromString(e.value("time").toObject().value("utc").toString(), Qt::ISODate).toLocalTime();
        expected << QStringLiteral("%1 | %2 | %3")
                        .arg(at.toString(QStringLiteral("dd.MM.yyyy")), at.toString(QStringLiteral("HH:mm:ss")),
                             e.value("action").toString() == QLatin1String("calibration-write")
                                 ? QStringLiteral("Калибровка")
                                 : QStringLiteral("Запись конфигурации"));
        if (e.value("action").toString() == QLatin1String("calibration-write"))
            QCOMPARE(e.value("fields").toObject().value("sp_uko").toInt(), 160);
    }
    // false: the history list has no boxes, so no row gets the comparison's suffix.
    QCOMPARE(rowsOf(window->findChild<QTreeWidget*>("tw_history"), false), expected);
    window->findChild<QPushButton*>("btn_history_close")->click();
    QVERIFY(!window->isVisible());
}

void TestConfig::historyKeepsTheNewest200() {
    Page p;  // the device holds address 247
    // Each round writes a new address and answers the read-back with exactly what was written, so
    // no warning box is added.
    for (int address = 1; address <= 201; ++address) {
        p.ui().sp_uaddr->setValue(address);
        const RecordBytes record = p.config().fieldsRecord().encode();
        QCOMPARE(p.clickWrite().size(), 1);
        p.acknowledge(0);
        p.readBack(record);
    }
    QCOMPARE(historyFiles().size(), 200);
    QCOMPARE(p.dialogs.boxes.size(), 3 * 201);  // the write's own boxes and nothing else

    // The entry before the last write holds address 200; the oldest kept, 1 (the 247 held
    // before the first write is gone).
    for (const auto& [row, address] : {std::pair{0, 200}, std::pair{199, 1}}) {
        // Row 0 is the newest entry: made before writing 201, it holds 200. Row 199 was made
        // before writing 2 and holds 1. 201 entries were made, so the oldest, holding 247, is
        // dropped.
        p.ui().btn_history->click();
        auto* list = p.historyWindow()->findChild<QTreeWidget*>("tw_history");
        QCOMPARE(list->topLevelItemCount(), 200);
        list->setCurrentItem(list->topLevelItem(row));
        // Loading closes the history window and fills the fields as a settings file would, sending
        // nothing.
        p.historyWindow()->findChild<QPushButton*>("btn_history_load")->click();
        QVERIFY(!p.historyWindow()->isVisible());
        QCOMPARE(p.dialogs.boxes.last().title, QStringLiteral("Загрузка настроек"));
        QCOMPARE(p.ui().sp_uaddr->value(), address);
    }
    QVERIFY(p.sent().isEmpty());
}

void TestConfig::unwritableHistoryIsSaidOnce() {
    // The data folder is a file: no folder can be made under it.
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(QStringLiteral("data"));
    // Creates a plain file where the data folder should be, so no history folder can be made under
    // it.
    writeJson(notAFolder, {});
    // Set after init, so this test's page sees the file instead of a folder.
    qputenv("XDG_DATA_HOME", notAFolder.toLocal8Bit());
    Page p;
    // Three history attempts in all (two writes and a calibration), yet the box must appear only
    // once.
    for (int round = 0; round < 2; ++round) {
        p.ui().sp_uaddr->setValue(50 + round);
        const RecordBytes record = p.config().fieldsRecord().encode();
        QCOMPARE(p.clickWrite(), QList<QByteArray>{frameBytes(600, 3, bytesOf(record))});
        p.acknowledge(0);
        p.readBack(record);
    }
    QCOMPARE(p.calibrate().size(), 1);
    const QStringList said = p.boxesStarting(kHistoryNotKept);
    QCOMPARE(said.size(), 1);
    // The box names the folder it could not make, with the platform's separators.
    QVERIFY2(said[0].contains(QDir::toNativeSeparators(notAFolder + QStringLiteral("/tirma2/history/600"))), qPrintable(said[0]));
    // Said before the first write went out, then the write as always.
    QCOMPARE(p.dialogs.texts().mid(0, 4), (QStringList{QStringLiteral("Внимание данные конфигурации будут изменены! Продолжить?"),
                                                      said[0], QStringLiteral("Конфигурация записана"),
                                                      QStringLiteral("Конфигурация считана")}));
    // The warning is an error box with its own title, placed between the question and the write's
    // acknowledgement.
    QCOMPARE(p.dialogs.boxes[1].icon, dialogs::Icon::Error);
    QCOMPARE(p.dialogs.boxes[1].title, QStringLiteral("История записей"));
}

void TestConfig::historyEntryComparedOrLoaded() {
    Page p;
    // With no entries the button shows only a box and makes no window.
    p.ui().btn_history->click();
    QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("В истории записей устройства №600 пока ничего нет.")});
    QVERIFY(!p.historyWindow());
    const QJsonObject held = p.config().fieldsShown();
    p.ui().sp_uko->setValue(160);
    QCOMPARE(p.clickWrite().size(), 1);
    // value(0) gives an empty name if no entry was made, making the path the folder itself and the
    // checks below fail.
    const QString entry = QDir(historyDir()).filePath(historyFiles().value(0));

    // The device now holds other settings and coefficients, at another speed.
    ConfigRecord other;
    for (auto& in : other.inputs) in.type = config::kTrz;
    other.coefficients = {700, 701, 702, 703, 704, 705, 706};
    // Other input types, coefficients and speed code 8, so the comparison has rows of every kind.
    p.read(other, 8);
    const QJsonObject now = p.config().fieldsShown();
    p.dialogs.boxes.clear();

    // Compared: the fields that differ, the coefficients among them but not to be ticked.
    p.ui().btn_history->click();
    // Comparing closes the history window and opens the comparison window instead.
    p.historyWindow()->findChild<QPushButton*>("btn_history_compare")->click();
    QVERIFY(!p.historyWindow()->isVisible());
    QVERIFY(p.compareWindow() && p.compareWindow()->isVisible());
    const QStringList rows = rowsOf(p.compareWindow()->findChild<QTreeWidget*>("tw_compare"));
    // Columns: caption, what the page shows now, what the entry holds. The coefficient and speed
    // rows cannot be ticked.
    QVERIFY2(rows.contains(QStringLiteral("КО 1: Назначение контакта | ТРЗ | НЕТ")), qPrintable(rows.join('\n')));
    QVERIFY2(rows.contains(QStringLiteral("Калибровка: Uкп | 700 | 512 (не переносится)")), qPrintable(rows.join('\n')));
    QVERIFY2(rows.contains(QStringLiteral("Скорость, бод/сек | 38400 | 9600 (не переносится)")), qPrintable(rows.join('\n')));
    // The entry is named by when it was made and what followed, not by its file.
    const QString about = p.compareWindow()->findChild<QLabel*>()->text();
    // entryAt is dereferenced unchecked; the entry was just written, so it is expected to read.
    const device::History::Entry made = *device::History::entryAt(entry);
    QVERIFY2(about.contains(QStringLiteral("записи истории от %1 (Запись конфигурации)")
                                .arg(made.time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))),
             qPrintable(about));
    QVERIFY2(!about.contains(QStringLiteral(".json")), qPrintable(about));
    // "Отметить всё" ticks every row that can be transferred, and only those.
    p.compareWindow()->findChild<QPushButton*>("btn_compare_all")->click();
    // Every row is ticked exactly when it is checkable.
    auto* list = p.compareWindow()->findChild<QTreeWidget*>("tw_compare");
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        QCOMPARE(item->checkState(0) == Qt::Checked, bool(item->flags() & Qt::ItemIsUserCheckable));
    }
    // Closing without transferring leaves the fields as read.
    p.compareWindow()->findChild<QPushButton*>("btn_compare_close")->click();
    QCOMPARE(p.config().fieldsShown(), now);

    // Loaded: as a settings file, the coefficients and the speed staying the device's own.
    p.ui().btn_history->click();
    p.historyWindow()->findChild<QPushButton*>("btn_history_load")->click();
    QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("Настройки загружены из файла %1. Проверьте поля и запишите их "
                                                           "в устройство кнопкой «Записать конфигурацию».")
                                                .arg(QDir::toNativeSeparators(entry))});
    // The entry's fields, except the seven coefficients and the speed, which stay the device's
    // own.
    QJsonObject expected = held;
    for (const char* kept : {"st_kup", "st_ku1", "st_ku2", "st_ku3", "st_ku4", "st_ku5", "st_ku6", "cb_speed"})
        expected.insert(QLatin1String(kept), now.value(QLatin1String(kept)));
    QCOMPARE(p.config().fieldsShown(), expected);
    QCOMPARE(p.ui().st_kup->text(), QStringLiteral("700"));
    QCOMPARE(p.ui().cb_speed->currentText(), QStringLiteral("38400"));
    QVERIFY(p.sent().isEmpty());
    // Loaded, not written: the fields the unit holds otherwise are marked.
    QVERIFY(p.config().fieldsMarked().contains(QStringLiteral("cb_tipko1")));
    QVERIFY(!p.config().fieldsMarked().contains(QStringLiteral("st_kup")));
}

void TestConfig::compareListsOnlyTheDifferences_data() {
    QTest::addColumn<QJsonObject>("edits");       // fields changed in a file the page saved
    QTest::addColumn<QStringList>("rows");        // the window's rows; empty: the box instead
    QTest::addColumn<QStringList>("ticked");      // the captions ticked
    QTest::addColumn<QJsonObject>("transferred");  // the fields changed on the page after "Перенести отмеченные"
    // With no edits there are no rows: a box reports no differences and no window opens.
    QTest::newRow("the same") << QJsonObject() << QStringList() << QStringList() << QJsonObject();
    // Four fields edited and listed in the window's own order, not the order of the edits. Only
    // the two ticked rows are expected on the page afterwards.
    QTest::newRow("four fields, two ticked")
        << QJsonObject{{"sp_uko", 170}, {"cb_tipko2", "ГАО"}, {"oust_text", "Щит 5"}, {"chb_samoz", false}}
        << QStringList{"КО 2: Назначение контакта | СТОП1 | ГАО",
                       "Парамметры самозапуска: Разрешение самозапуска | да | нет",
                       "Парамметры контроля КО: Uпредельное, В | 150 | 170", "Объек/установка | «КНС-2» | «Щит 5»"}
        << QStringList{"Парамметры контроля КО: Uпредельное, В", "Объек/установка"}
        << QJsonObject{{"sp_uko", 170}, {"oust_text", "Щит 5"}};
    // Both rows are ticked, yet nothing transfers, since neither row can be ticked by the user.
    QTest::newRow("a coefficient and the speed, never transferred")
        << QJsonObject{{"st_ku1", "999"}, {"cb_speed", "115200"}}
        << QStringList{"Калибровка: UК1 | 1000 | 999 (не переносится)", "Скорость, бод/сек | 9600 | 115200 (не переносится)"}
        << QStringList{"Калибровка: UК1", "Скорость, бод/сек"} << QJsonObject();
    // The two radio buttons are one choice and make one row; transferring it sets both.
    QTest::newRow("the control mode, one choice")
        << QJsonObject{{"rb_indko", false}, {"rb_poslko", true}}
        << QStringList{"Парамметры контроля КО: Независимый контроль | да | нет"}
        << QStringList{"Парамметры контроля КО: Независимый контроль"}
        << QJsonObject{{"rb_indko", false}, {"rb_poslko", true}};
}

void TestConfig::compareListsOnlyTheDifferences() {
    QFETCH(QJsonObject, edits);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, ticked);
    QFETCH(QJsonObject, transferred);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.json"));
    Page p;
    p.dialogs.fileNames = {path};
    p.ui().btn_save_file->click();
    QJsonObject doc = jsonOf(path);
    QJsonObject fields = doc.value("fields").toObject();
    QByteArray record = QByteArray::fromHex(doc.value("record").toString().toLatin1());
    for (auto it = edits.begin(); it != edits.end(); ++it) {
        fields.insert(it.key(), it.value());
        // A coefficient is also in the file's record, so it is changed there too and file and
        // record stay consistent.
        if (it.key().startsWith(QLatin1String("st_ku"))) {  // a coefficient is in the record too
            // "st_kup" is coefficient 0; "st_kuN" is N, from its last digit. Example: "st_ku1"
            // with "999" writes 0x03, 0xE7 at bytes 20 and 21.
            const int k = it.key() == QLatin1String("st_kup") ? 0 : it.key().back().digitValue();
            const int v = it.value().toString().toInt();
            record[18 + 2 * k] = char(v >> 8);
            record[19 + 2 * k] = char(v & 0xFF);
        }
    }
    doc.insert("fields", fields);
    doc.insert("record", QString::fromLatin1(record.toHex()));
    writeJson(path, doc);

    const QJsonObject before = p.config().fieldsShown();
    p.dialogs.boxes.clear();
    p.dialogs.fileNames = {path};
    p.ui().btn_compare->click();
    if (rows.isEmpty()) {
        QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("Отличий нет: поля страницы такие же, как в файле %1.")
                                                    .arg(QDir::toNativeSeparators(path))});
        QVERIFY(!p.compareWindow());
        return;
    }
    // A window instead of a box: no box may have appeared.
    QVERIFY(p.dialogs.boxes.isEmpty());
    config::CompareDialog* window = p.compareWindow();
    QVERIFY(window && window->isVisible());
    auto* list = window->findChild<QTreeWidget*>("tw_compare");
    QCOMPARE(rowsOf(list), rows);
    auto* transfer = window->findChild<QPushButton*>("btn_transfer");
    QCOMPARE(transfer->text(), QStringLiteral("Перенести отмеченные"));
    // Rows are ticked by caption in column 0; setCheckState ticks even rows the user cannot tick.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (ticked.contains(list->topLevelItem(i)->text(0))) list->topLevelItem(i)->setCheckState(0, Qt::Checked);
    // The transfer button is enabled only when some ticked row is one that can be transferred.
    QCOMPARE(transfer->isEnabled(), !transferred.isEmpty());
    transfer->click();

    QJsonObject expected = before;
    for (auto it = transferred.begin(); it != transferred.end(); ++it) expected.insert(it.key(), it.value());
    QCOMPARE(p.config().fieldsShown(), expected);
    // After a transfer the window closes; with nothing transferred it stays open.
    QCOMPARE(window->isVisible(), transferred.isEmpty());
    QVERIFY(p.sent().isEmpty());
    QVERIFY(p.dialogs.boxes.isEmpty());
}

void TestConfig::compareRefusesABadFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.json"));
    Page p;
    p.dialogs.fileNames = {path};
    p.ui().btn_save_file->click();
    QJsonObject doc = jsonOf(path);
    QJsonObject fields = doc.value("fields").toObject();
    // 171 is just above sp_uko's range, so the comparison must refuse the file as loading does.
    fields.insert("sp_uko", 171);
    doc.insert("fields", fields);
    writeJson(path, doc);
    const QJsonObject before = p.config().fieldsShown();
    p.dialogs.boxes.clear();
    p.dialogs.fileNames = {path};
    p.ui().btn_compare->click();
    QCOMPARE(p.dialogs.texts(), QStringList{QStringLiteral("Файл настроек %1 не загружен: поле sp_uko: значение 171 "
                                                           "вне диапазона 125…170.")
                                                .arg(path)});
    QCOMPARE(p.dialogs.boxes[0].icon, dialogs::Icon::Error);
    QVERIFY(!p.compareWindow());
    // The refused comparison changes nothing and opens no window.
    QCOMPARE(p.config().fieldsShown(), before);
}


void TestConfig::calibrationFarFromTheUnitsOwnAsksFirst_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("written when the engineer says so") << true;
    QTest::newRow("nothing written otherwise") << false;
}

void TestConfig::calibrationFarFromTheUnitsOwnAsksFirst() {
    QFETCH(bool, yes);
    ConfigRecord unit = sample();
    // Against samples giving 100 everywhere, only Uкп moves by more than 20 %: 90 → 100 and 110 →
    // 100 stay within it, and UК6's 9 is not compared.
    unit.coefficients = {516, 100, 110, 90, 100, 100, 9};  // Uкп far from 100; UК6 below 10 is no calibration
    Page p(unit);
    p.ui().ed_datak->setText(QStringLiteral("100"));
    // The second answer is for the question about coefficients far from the unit's own.
    p.dialogs.answers = {dialogs::Answer::Yes, yes ? dialogs::Answer::Yes : dialogs::Answer::No};
    p.ui().Button5->click();
    for (int n = 1; n <= 10; ++n) p.calibrationSample(1000);
    const QStringList texts = p.dialogs.texts();
    QCOMPARE(texts.value(1), QStringLiteral("Новые калибровочные коэффициенты отличаются от прежних больше чем на 20 %:\n"
                                            "Uкп: 516 → 100\nПроверьте эталонное напряжение и подключение каналов. "
                                            "Записать их?"));
    QCOMPARE(p.dialogs.boxes[1].icon, dialogs::Icon::Question);
    QByteArray record(1, '\1');
    for (int i = 0; i < 7; ++i) record.append(char(0x00)).append(char(0x64));
    const QList<QByteArray> sent = p.sent();
    if (yes) {
        // The last frame is the coefficient write of seven 100s.
        QCOMPARE(sent.last(), frameBytes(600, 3, record));
        QCOMPARE(p.coefficients(), QStringList(7, QStringLiteral("100")));
    } else {
        QCOMPARE(texts.value(2), QStringLiteral("Калибровка отменена"));
        QVERIFY(!sent.contains(frameBytes(600, 3, record)));
        // Declined: the unit's own coefficients stay shown, 9 included.
        QCOMPARE(p.coefficients(), (QStringList{"516", "100", "110", "90", "100", "100", "9"}));
    }
}

void TestConfig::coefficientsRestoredFromTheHistory() {
    Page p;  // coefficients 512, 1000, 10, 65535, 480, 481, 482
    QCOMPARE(p.calibrate().size(), 1);  // to 100 each, the unit's own kept in the history first
    p.acknowledge(1);
    ConfigRecord calibrated = sample();
    calibrated.coefficients = {100, 100, 100, 100, 100, 100, 100};
    p.readBack(calibrated.encode());
    p.dialogs.boxes.clear();

    p.ui().btn_history->click();
    // The restore button exists and is enabled once the history holds the coefficients kept before
    // the calibration.
    auto* restore = p.historyWindow()->findChild<QPushButton*>("btn_history_restore");
    QVERIFY(restore && restore->isEnabled());
    p.dialogs.answers = {dialogs::Answer::Yes};
    restore->click();
    // The question lists every coefficient as now → from history.
    QCOMPARE(p.dialogs.texts().value(0), QStringLiteral("Записать в устройство калибровочные коэффициенты из истории?\n"
                                                        "Uкп: 100 → 512\nUК1: 100 → 1000\nUК2: 100 → 10\n"
                                                        "UК3: 100 → 65535\nUК4: 100 → 480\nUК5: 100 → 481\nUК6: 100 → 482"));
    QByteArray record(1, '\1');
    // The restore is written as a coefficient write: kind byte 1, then the seven big-endian
    // values; 65535 gives 0xFF, 0xFF.
    for (int k : {512, 1000, 10, 65535, 480, 481, 482}) record.append(char(k >> 8)).append(char(k & 0xFF));
    QCOMPARE(p.sent(), QList<QByteArray>{frameBytes(600, 3, record)});
    // Written and checked like a calibration: the read-back confirms it.
    p.acknowledge(1);
    // The device reads back the sample's coefficients, so no difference warning follows.
    p.readBack(sample().encode());
    QCOMPARE(p.dialogs.texts().mid(1), (QStringList{"Внимание! Калибровка завершена.", "Конфигурация считана"}));
    QCOMPARE(p.coefficients(), (QStringList{"512", "1000", "10", "65535", "480", "481", "482"}));
}

void TestConfig::fieldsThatDifferFromTheUnitAreMarked() {
    Page p;  // sample(): Uпредельное 150
    QCOMPARE(p.config().fieldsMarked(), QStringList{});
    // Two edits: a number and a mark.
    p.ui().sp_uko->setValue(160);
    p.ui().chb_samoz->toggle();
    QCOMPARE(p.config().fieldsMarked(), (QStringList{"chb_samoz", "sp_uko"}));
    // The hint and the accessible description both end with the device's value, so the mark can be
    // read as well as seen.
    QVERIFY2(p.ui().sp_uko->toolTip().endsWith(QStringLiteral("Изменено: в устройстве 150")), qPrintable(p.ui().sp_uko->toolTip()));
    QVERIFY2(p.ui().sp_uko->accessibleDescription().endsWith(QStringLiteral("Изменено: в устройстве 150")),
             qPrintable(p.ui().sp_uko->accessibleDescription()));
    // Changed back: no longer marked, its hint as before.
    p.ui().chb_samoz->toggle();
    QCOMPARE(p.config().fieldsMarked(), QStringList{"sp_uko"});
    QVERIFY(!p.ui().chb_samoz->toolTip().contains(QStringLiteral("Изменено")));
    // The question before the write stays as it is.
    QCOMPARE(p.clickWrite().size(), 1);
    QCOMPARE(p.dialogs.texts().value(0), QStringLiteral("Внимание данные конфигурации будут изменены! Продолжить?"));
    // Writing alone does not clear the mark; the field stays marked until a read-back shows the
    // device holds it.
    QCOMPARE(p.config().fieldsMarked(), QStringList{"sp_uko"});  // until the unit holds it
    p.acknowledge(0);
    ConfigRecord written = sample();
    written.limitVoltage = 160;
    p.readBack(written.encode());
    QCOMPARE(p.config().fieldsMarked(), QStringList{});
    QVERIFY(!p.ui().sp_uko->toolTip().contains(QStringLiteral("Изменено")));
    QVERIFY(!p.ui().sp_uko->accessibleDescription().contains(QStringLiteral("Изменено")));
}

void TestConfig::lostAcknowledgementGivesOneBoxWithTheState_data() {
    QTest::addColumn<QString>("readBack");  // "new", "old" or "nothing"
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("the unit took it")
        << "new"
        << QStringList{"Конфигурация считана",
                       "Подтверждение записи потеряно, но устройство хранит записанное: конфигурация записана, проверено чтением."};
    QTest::newRow("the unit did not take it")
        << "old"
        << QStringList{"Конфигурация считана",
                       "Подтверждения записи нет, и устройство хранит прежние настройки: конфигурация не записана. "
                       "Повторите запись."};
    QTest::newRow("the unit says nothing more")
        << "nothing"
        << QStringList{"Подтверждения записи нет, и устройство не ответило на чтение (нет ответа): неизвестно, "
                       "записана ли конфигурация. Считайте конфигурацию."};
}

void TestConfig::lostAcknowledgementGivesOneBoxWithTheState() {
    QFETCH(QString, readBack);
    QFETCH(QStringList, boxes);
    Page p;
    // A short time-out, so the missing acknowledgement is noticed within the test's wait.
    p.core().requests().setTimeoutMs(50);
    p.ui().sp_uko->setValue(160);
    QCOMPARE(p.clickWrite().size(), 1);
    p.dialogs.boxes.clear();  // the question
    // No acknowledgement: after the time-out the configuration is read, once.
    QList<QByteArray> sent;
    // QTRY_VERIFY polls until something is sent; the frames are added up in case they arrive
    // across several polls.
    QTRY_VERIFY((sent += p.sent()).size() >= 1);
    // Exactly one read request follows the missing acknowledgement, never a second write.
    QCOMPARE(sent, QList<QByteArray>{frameBytes(600, 2, {})});
    ConfigRecord written = sample();
    written.limitVoltage = 160;
    if (readBack != "nothing") p.readBack(readBack == "new" ? written.encode() : sample().encode());
    // QTRY_COMPARE waits as well, for the "nothing" case, where the read's own time-out must pass
    // before the box shows.
    QTRY_COMPARE(p.dialogs.texts(), boxes);
    // "new" and "nothing" leave 160: the device holds it, or the fields keep what was typed. "old"
    // shows the device's 150.
    QCOMPARE(p.ui().sp_uko->value(), readBack == "new" ? 160 : readBack == "old" ? 150 : 160);
    QVERIFY(p.sent().isEmpty());  // the write is never sent again
}

// QTEST_MAIN makes the application and runs the test object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestConfig)
#include "tst_config.moc"
