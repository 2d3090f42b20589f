// The page "Конфигурация" on an in-memory line: a configuration answer shown in the fields,
// the write with its checks, acknowledgement and read-back, the auto-calibration, the two
// text fields, and settings files.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <random>

#include "config/ConfigModule.h"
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
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

const QByteArray kReadRequest = QByteArray::fromHex("AA01025802000107");

QByteArray bytesOf(const RecordBytes& r) { return QByteArray(reinterpret_cast<const char*>(r.data()), int(r.size())); }

// A configuration answer carrying `record`, with `speed` in byte 0.
QByteArray configAnswer(const ConfigRecord& record, int speed = 5) {
    QByteArray d = bytesOf(record.encode());
    d[0] = char(speed);
    return frameBytes(600, 2, d);
}

// A record every field can show, with something set in most places.
ConfigRecord sample() {
    ConfigRecord r;
    r.limitVoltage = 150;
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
    r.coefficients = {512, 1000, 10, 65535, 480, 481, 482};
    r.equipmentType = *config::textToBytes(QStringLiteral("Насос №3"));
    r.installation = *config::textToBytes(QStringLiteral("КНС-2"));
    r.busProtocol = 1;
    r.address = 247;
    r.silenceMs = 200;
    r.endMs = 2;
    return r;
}

// The page of a window whose configuration has been read (boxes of the read cleared).
struct Page : FakeWindow {
    config::ConfigModule& config() { return form->configuration(); }
    const config::PageWidgets& ui() { return form->configuration().widgets(); }
    explicit Page(const ConfigRecord& record = sample()) {
        read(record);
        dialogs.boxes.clear();
    }
    // "Считать конфигурацию" and the device's answer with `record`.
    void read(const ConfigRecord& record, int speed = 5) {
        ui().btn_read_konf->click();
        sent();
        answer(configAnswer(record, speed));
    }
    void setCoefficients(const QStringList& texts) {
        ui().st_kup->setText(texts[0]);
        for (int i = 0; i < 6; ++i) ui().st_ku[i]->setText(texts[i + 1]);
    }
    QStringList coefficients() {
        QStringList t{ui().st_kup->text()};
        for (QLineEdit* e : ui().st_ku) t << e->text();
        return t;
    }
    // One calibration sample with every channel reading `value` (channel i: value + i * step).
    void calibrationSample(int value, int step = 0) {
        QByteArray d(15, '\0');
        d[0] = 4;
        for (int i = 0; i < 7; ++i) {
            d[1 + 2 * i] = char((value + i * step) >> 8);
            d[2 + 2 * i] = char((value + i * step) & 0xFF);
        }
        answer(frameBytes(600, 1, d));
    }
};

}  // namespace

class TestConfig : public QObject {
    Q_OBJECT
private slots:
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
};

void TestConfig::readShowsTheDeviceConfiguration() {
    FakeWindow w;
    QVERIFY(!w.child<QPushButton>("btn_load_file")->isEnabled());
    w.child<QPushButton>("btn_read_konf")->click();
    QCOMPARE(w.sent(), QList<QByteArray>{kReadRequest});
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

    QCOMPARE(w.dialogs.boxes.size(), 1);
    QCOMPARE(w.dialogs.boxes[0].text, QStringLiteral("Конфигурация считана"));
    QCOMPARE(w.dialogs.boxes[0].title, QStringLiteral("Считывание конфигурации"));
    QCOMPARE(w.dialogs.boxes[0].icon, dialogs::Icon::Information);
    for (const char* name : {"btn_write_konf", "Button5", "btn_save_file", "btn_load_file", "Button1", "Button7",
                             "Button8", "btn_save_prot"})
        QVERIFY2(w.child<QPushButton>(name)->isEnabled(), name);
    w.form->pages()->setCurrentWidget(w.form->protocolPage());
    QCOMPARE(w.form->pages()->currentWidget(), w.form->protocolPage());
    w.form->pages()->setCurrentWidget(w.form->configPage());
    // The event grid's header names the input types.
    auto* grid = w.child<StringGrid>("StGr_prot");
    QStringList header;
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
    QTest::newRow("sequential control") << 2 << 0x00 << "rb_poslko" << "true";
    QTest::newRow("only the contact inverted") << 2 << 0x20 << "chb_iraz" << "true";
}

void TestConfig::receivedValuesShownWithinTheFields() {
    QFETCH(int, byte);
    QFETCH(int, value);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    FakeWindow w;
    QByteArray d = bytesOf(sample().encode());
    d[byte] = char(value);
    w.child<QPushButton>("btn_read_konf")->click();
    w.answer(frameBytes(600, 2, d));
    QWidget* c = w.form->findChild<QWidget*>(field);
    QVERIFY(c);
    if (auto* s = qobject_cast<SpinEdit*>(c)) QCOMPARE(s->text(), shown);
    else if (auto* l = qobject_cast<QComboBox*>(c)) QCOMPARE(l->currentText(), shown);
    else QCOMPARE(qobject_cast<QAbstractButton*>(c)->isChecked(), shown == QLatin1String("true"));
    if (byte == 2 && value == 0x20) {  // the contact's mark alone
        const config::PageWidgets& ui = w.form->configuration().widgets();
        for (QCheckBox* b : ui.chb_iko) QVERIFY(!b->isChecked());
        QVERIFY(!ui.chb_idvig->isChecked() && !ui.chb_samoz->isChecked() && ui.rb_poslko->isChecked());
    }
}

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
    emit list->activated(1);
    QCOMPARE(p.config().fieldsRecord().encode()[65], 1);
    QVERIFY(list->accessibleDescription().isEmpty());
}

void TestConfig::randomRecordsSurviveTheFields() {
    // Whatever a field can show goes back to the device as it came.
    std::mt19937 rng(20261212);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Page p;
    for (int round = 0; round < 200; ++round) {
        ConfigRecord r;
        r.limitVoltage = pick(125, 170);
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
        for (auto& k : r.coefficients) k = std::uint16_t(pick(0, 65535));
        for (auto& b : r.equipmentType) b = std::uint8_t(pick(0, 255));  // any byte, printable or not
        for (auto& b : r.installation) b = std::uint8_t(pick(0, 255));
        r.busProtocol = pick(0, 255);
        r.address = pick(1, 247);
        r.silenceMs = pick(3, 200);
        r.endMs = pick(2, 99);
        p.read(r, pick(0, 10));
        RecordBytes expected = r.encode();
        QCOMPARE(bytesOf(p.config().fieldsRecord().encode()).toHex(), bytesOf(expected).toHex());
    }
}

void TestConfig::writeRefusals_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QStringList>("coefficients");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("title");
    const QStringList good(7, QStringLiteral("10"));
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
    p.dialogs.answers = {confirmed ? dialogs::Answer::Yes : dialogs::Answer::No};
    p.ui().btn_write_konf->click();
    QCOMPARE(p.dialogs.texts().last(), box);
    QCOMPARE(p.dialogs.boxes.last().title, title);
    QCOMPARE(p.dialogs.boxes.last().icon, confirmed ? dialogs::Icon::Error : dialogs::Icon::Information);
    QCOMPARE(p.dialogs.boxes.size(), 2);  // the question and this box
    QVERIFY(p.sent().isEmpty());
    QCOMPARE(p.coefficients(), coefficients);
}

void TestConfig::writeSendsTheRecordThenReadsBack() {
    Page p;
    p.ui().sp_uko->setValue(160);
    p.ui().sp_timko[0]->setValue(250);  // goes out as 12, reads back as 240
    p.setCoefficients(QStringList(7, QStringLiteral("10")));
    p.dialogs.answers = {dialogs::Answer::Yes};
    p.ui().btn_write_konf->click();
    QCOMPARE(p.dialogs.boxes[0].text, QStringLiteral("Внимание данные конфигурации будут изменены! Продолжить?"));
    QCOMPARE(p.dialogs.boxes[0].icon, dialogs::Icon::Question);
    QCOMPARE(p.dialogs.boxes[0].defaultButton, dialogs::Answer::No);
    const QList<QByteArray> sent = p.sent();
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].size(), 77);
    ConfigRecord expected = sample();
    expected.limitVoltage = 160;
    expected.inputs[0].delayMs = 240;
    expected.coefficients.fill(10);
    QCOMPARE(sent[0], frameBytes(600, 3, bytesOf(expected.encode())));

    // Acknowledged: the box, and only once it is closed, the read-back.
    int sentWhileBoxOpen = -1;
    p.dialogs.onShow = [&](const dialogs::Box&) { sentWhileBoxOpen = int(p.line.written.size()); };
    p.answer(frameBytes(600, 3, QByteArray(1, '\0')));
    QCOMPARE(p.dialogs.boxes.last().text, QStringLiteral("Конфигурация записана"));
    QCOMPARE(p.dialogs.boxes.last().title, QStringLiteral("Запись конфигурации"));
    QCOMPARE(sentWhileBoxOpen, 0);
    QCOMPARE(p.sent(), QList<QByteArray>{kReadRequest});
    p.dialogs.onShow = nullptr;
    p.answer(configAnswer(expected));
    QCOMPARE(p.dialogs.boxes.last().text, QStringLiteral("Конфигурация считана"));
    QCOMPARE(p.ui().sp_timko[0]->value(), 240);
}

void TestConfig::answerInsideTheReportChainAsksForTheRecord() {
    Page p;
    p.form->core().report().start();  // "Сохранить протокол" reads the configuration first
    QCOMPARE(p.sent(), QList<QByteArray>{frameBytes(600, 2, {})});
    p.answer(configAnswer(sample()));
    QVERIFY(p.dialogs.boxes.isEmpty());
    QCOMPARE(p.sent(), QList<QByteArray>{frameBytes(600, 7, {})});
}

void TestConfig::otherAcknowledgementsChangeNothing() {
    Page p;
    const QJsonObject before = p.config().fieldsShown();
    p.ui().btn_read_konf->click();
    p.sent();
    p.answer(frameBytes(600, 3, QByteArray(1, '\2')));
    QVERIFY(p.dialogs.boxes.isEmpty());
    QVERIFY(p.sent().isEmpty());
    QCOMPARE(p.config().fieldsShown(), before);
}

void TestConfig::textFieldsTakeOnlyWhatTheDeviceCarries() {
    Page p;
    p.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.form.get()));
    QLineEdit* text = p.ui().tipo_text;
    text->clear();
    text->setFocus();
    type(text, QStringLiteral("Щит"));
    QCOMPARE(text->text(), QStringLiteral("Щит"));
    QVERIFY(p.config().textRefusal().isEmpty());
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
    r.installation = {0x41, 0x00, 0x1F, 0x7F, 0x98, 0xC0, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    p.read(r);
    QCOMPARE(p.ui().oust_text->text(), QString::fromUtf8("A\u2400\u241F\u2421\uFFFDА          "));
    QCOMPARE(p.config().fieldsRecord().installation, r.installation);
}

void TestConfig::calibrationComputesWritesAndReadsBack() {
    Page p;
    p.ui().ed_datak->setText(QStringLiteral("100"));
    p.dialogs.answers = {dialogs::Answer::Yes};
    p.ui().Button5->click();
    QCOMPARE(p.dialogs.boxes[0].text, QStringLiteral("Внимание данные калибровки будут изменены! Продолжить?"));
    const QByteArray sampleRequest = frameBytes(600, 1, QByteArray(1, '\4'));
    QCOMPARE(sampleRequest.size(), 9);
    QCOMPARE(p.sent(), QList<QByteArray>{sampleRequest});
    QList<int> progress;
    for (int n = 1; n <= 10; ++n) {
        p.calibrationSample(1000);
        progress << p.ui().PBk->value();
        if (n < 10) QCOMPARE(p.sent(), QList<QByteArray>{sampleRequest});
    }
    QCOMPARE(progress, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    QCOMPARE(p.coefficients(), QStringList(7, QStringLiteral("100")));
    QByteArray record(1, '\1');
    for (int i = 0; i < 7; ++i) record.append(char(0x00)).append(char(0x64));
    const QList<QByteArray> written = p.sent();
    QCOMPARE(written, QList<QByteArray>{frameBytes(600, 3, record)});
    QCOMPARE(written[0].size(), 23);
    QCOMPARE(p.dialogs.boxes.size(), 1);  // no further question before the write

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
    Page p;
    p.ui().ed_datak->setText(QStringLiteral("100"));
    p.dialogs.answers = {dialogs::Answer::Yes, dialogs::Answer::Yes};
    p.ui().Button5->click();
    for (int n = 1; n <= 5; ++n) p.calibrationSample(5000);
    QCOMPARE(p.ui().PBk->value(), 5);
    p.ui().Button5->click();  // start over: the five samples are lost
    QCOMPARE(p.ui().PBk->value(), 0);
    for (int n = 1; n <= 9; ++n) p.calibrationSample(1100, 1);
    p.calibrationSample(1099, 1);  // supply: 9 x 1100 + 1099 = 10999
    QCOMPARE(p.coefficients(), (QStringList{"109", "110", "110", "110", "110", "110", "110"}));
}

void TestConfig::calibrationRefusesBadReference_data() {
    QTest::addColumn<QString>("reference");
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-5";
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
    QCOMPARE(p.dialogs.boxes.size(), 2);
    QCOMPARE(p.dialogs.boxes[1].text,
             QStringLiteral("Эталонное напряжение «%1» не подходит: нужно целое число вольт больше нуля.").arg(reference));
    QCOMPARE(p.dialogs.boxes[1].icon, dialogs::Icon::Error);
    QVERIFY(p.sent().isEmpty());
    QVERIFY(!p.config().calibrating());
    QCOMPARE(p.coefficients(), before);
}

void TestConfig::calibrationRefusesCoefficientsAbove16Bits() {
    Page p;
    const QStringList before = p.coefficients();
    p.ui().ed_datak->setText(QStringLiteral("1"));
    p.dialogs.answers = {dialogs::Answer::Yes};
    p.ui().Button5->click();
    p.sent();
    for (int n = 1; n <= 10; ++n) p.calibrationSample(6000, 100);  // sums 60000, 61000 ... 66000
    QCOMPARE(p.dialogs.boxes.last().text,
             QStringLiteral("Калибровка отменена! Коэффициент UК6 = 66000 больше 65535: проверьте эталонное напряжение."));
    QCOMPARE(p.coefficients(), before);
    QCOMPARE(p.sent().size(), 9);  // the sample requests only
}

void TestConfig::settingsFileRoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    Page p;
    p.dialogs.fileNames = {path};
    p.ui().btn_save_file->click();
    QCOMPARE(p.dialogs.proposedNames, QStringList{QStringLiteral("ТИРМА_№600_настройки.json")});
    QCOMPARE(p.dialogs.boxes.last().text, QStringLiteral("Настройки сохранены в файл %1.").arg(path));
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
    p.read(other, 8);
    const QStringList ownCoefficients = p.coefficients();
    p.dialogs.fileNames = {path};
    p.ui().btn_load_file->click();
    QVERIFY(p.sent().isEmpty());  // loading sends nothing
    QCOMPARE(p.dialogs.boxes.last().title, QStringLiteral("Загрузка настроек"));
    QJsonObject loaded = p.config().fieldsShown();
    QCOMPARE(p.coefficients(), ownCoefficients);
    QCOMPARE(p.ui().cb_speed->currentText(), QStringLiteral("38400"));  // the connected device's speed
    for (const char* kept : {"st_kup", "st_ku1", "st_ku2", "st_ku3", "st_ku4", "st_ku5", "st_ku6", "cb_speed"}) {
        loaded.remove(QLatin1String(kept));
    }
    QJsonObject expected = saved;
    for (auto it = loaded.begin(); it != loaded.end(); ++it) QCOMPARE(it.value(), expected.value(it.key()));
    QCOMPARE(loaded.size(), expected.size() - 8);
}

void TestConfig::badSettingsFilesChangeNothing_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    // A good file to spoil: made by the page itself below.
    QTest::newRow("not JSON") << QByteArray("{ oops") << "это не файл настроек ТИРМА-2 (не документ JSON)";
    QTest::newRow("wrong format") << QByteArray("FORMAT") << "это не файл настроек ТИРМА-2 (нет формата «tirma2-settings»)";
    QTest::newRow("out of range") << QByteArray("sp_uko=171") << "поле sp_uko: значение 171 вне диапазона 125…170";
    QTest::newRow("not in Windows-1251")
        << QByteArray("oust_text=ä") << "поле oust_text: символ «ä» не передаётся устройству (его нет в кодировке Windows-1251)";
    QTest::newRow("a field missing") << QByteArray("-chb_samoz") << "поле chb_samoz: поля нет в файле";
    QTest::newRow("an item no list has") << QByteArray("cb_tipko2=СТОП3")
                                         << "поле cb_tipko2: нужен один из пунктов: НЕТ, СТОП1, СТОП2, ГАО, ТРЗ";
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
    if (bytes.isEmpty()) bytes = QJsonDocument(doc).toJson();
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();

    // Change the page, then load the spoilt file: nothing of it may come in.
    p.ui().sp_uko->setValue(125);
    p.ui().oust_text->setText(QStringLiteral("до загрузки"));
    const QJsonObject before = p.config().fieldsShown();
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
        p.ui().btn_save_file->click();
    }
    QCOMPARE(p.dialogs.boxes.size(), 1);
    QVERIFY2(p.dialogs.boxes[0].text.startsWith(QStringLiteral("Файл настроек %1 не сохранён: ").arg(path)),
             qPrintable(p.dialogs.boxes[0].text));
    QCOMPARE(p.dialogs.boxes[0].icon, dialogs::Icon::Error);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());  // no temporary left either
}

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
