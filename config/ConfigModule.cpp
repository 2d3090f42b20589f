#include "ConfigModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QToolTip>
#include <QValidator>

#include "app/DeviceContext.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/files/SaveFile.h"
#include "frameworks/widgets/Place.h"
#include "link/Exchange.h"
#include "link/LinkState.h"

namespace config {

namespace {

// The "Запись в протокол" group of one tab: "при вкл. двиг." and "при выкл. двиг.". Where
// a tab has two such groups, `about` tells them apart for assistive technology.
void protocolGroup(QWidget* tab, int x, int y, int w, const char* on, const char* off, QCheckBox*& onBox,
                   QCheckBox*& offBox, const QString& about = QString()) {
    QGroupBox* g = Place(tab).group(QStringLiteral("    Запись в протокол   "), x, y, w, 64);
    if (!about.isEmpty()) g->setAccessibleDescription(about);
    Place in(g);
    onBox = in.check(on, QStringLiteral("при вкл. двиг."), false, 10, 20, w - 20);
    offBox = in.check(off, QStringLiteral("при выкл. двиг."), false, 10, 40, w - 20);
}

void buildInputTabs(QWidget* page, PageWidgets& w) {
    w.PageControl2 = new QTabWidget(page);
    w.PageControl2->setObjectName(QStringLiteral("PageControl2"));
    w.PageControl2->setGeometry(6, 6, 484, 196);
    w.PageControl2->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 6px; }"));

    for (int n = 0; n < 4; ++n) {
        auto* tab = new QWidget;
        Place t(tab);
        const QByteArray sfx = QByteArray::number(n + 1);
        w.cb_tipko[n] = t.combo(("cb_tipko" + sfx).constData(),
                                {QStringLiteral("НЕТ"), QStringLiteral("СТОП1"), QStringLiteral("СТОП2"),
                                 QStringLiteral("ГАО"), QStringLiteral("ТРЗ")},
                                -1, 200, 12, 90);
        t.caption(QStringLiteral("Назначение контакта:"), w.cb_tipko[n], 10, 13, 185);
        w.sp_timko[n] = t.spin(("sp_timko" + sfx).constData(), 100, 500, 20, 240, 200, 42, 90);
        t.caption(QStringLiteral("Задержка сигнала., мС:"), w.sp_timko[n], 10, 43, 185);
        w.chb_iko[n] = t.check(("chb_iko" + sfx).constData(), QStringLiteral("Инвертировать сигнал"), true, 10, 72, 250);
        protocolGroup(tab, 10, 98, 220, ("chb_pdyko" + sfx).constData(), ("chb_pdnko" + sfx).constData(), w.chb_pdyko[n],
                      w.chb_pdnko[n]);
        w.PageControl2->addTab(tab, QStringLiteral("КО %1").arg(n + 1));
    }
    {
        auto* tab = new QWidget;
        Place t(tab);
        w.sp_timdvig = t.spin("sp_timdvig", 20, 200, 20, 40, 200, 12, 90);
        t.caption(QStringLiteral("Задер., мС:"), w.sp_timdvig, 10, 13, 185);
        w.chb_idvig = t.check("chb_idvig", QStringLiteral("Инвертировать"), false, 10, 42, 250);
        w.PageControl2->addTab(tab, QStringLiteral(" Двигатель "));
    }
    {
        auto* tab = new QWidget;
        Place t(tab);
        w.sp_timraz = t.spin("sp_timraz", 20, 500, 20, 100, 200, 12, 90);
        t.caption(QStringLiteral("Задержка сигнала., мС:"), w.sp_timraz, 10, 13, 185);
        w.chb_iraz = t.check("chb_iraz", QStringLiteral("Инвертировать"), false, 10, 42, 160);
        w.chb_yraz = t.check("chb_yraz", QStringLiteral("   Используется"), false, 170, 42, 170);
        protocolGroup(tab, 10, 72, 220, "chb_pdyraz", "chb_pdnraz", w.chb_pdyraz, w.chb_pdnraz);
        w.PageControl2->addTab(tab, QStringLiteral("Контакт разр."));
    }
    {
        auto* tab = new QWidget;
        Place t(tab);
        w.sp_unorma = t.spin("sp_unorma", 170, 240, 1, 205, 80, 10, 64);
        t.caption(QStringLiteral("Uнорма:"), w.sp_unorma, 10, 11, 68);
        t.label(QStringLiteral("В"), 148, 11, 16);
        w.sp_timun = t.spin("sp_timun", 20, 1000, 20, 100, 176, 10, 76);
        t.label(QStringLiteral("мС"), 256, 11, 30)->setBuddy(w.sp_timun);
        w.sp_ukrit = t.spin("sp_ukrit", 140, 200, 1, 170, 80, 38, 64);
        t.caption(QStringLiteral("Uкрит.:"), w.sp_ukrit, 10, 39, 68);
        t.label(QStringLiteral("В"), 148, 39, 16);
        w.sp_timuk = t.spin("sp_timuk", 20, 1000, 20, 240, 176, 38, 76);
        t.label(QStringLiteral("мС"), 256, 39, 30)->setBuddy(w.sp_timuk);
        w.sp_timun->setAccessibleName(QStringLiteral("Задержка контроля Uнорма, мС"));
        w.sp_timuk->setAccessibleName(QStringLiteral("Задержка контроля Uкрит., мС"));
        protocolGroup(tab, 6, 70, 172, "chb_pdyun", "chb_pdnun", w.chb_pdyun, w.chb_pdnun,
                      QStringLiteral("Запись в протокол: Uнорма"));
        protocolGroup(tab, 182, 70, 172, "chb_pdyuk", "chb_pdnuk", w.chb_pdyuk, w.chb_pdnuk,
                      QStringLiteral("Запись в протокол: Uкрит."));
        w.PageControl2->addTab(tab, QStringLiteral("Контроль напряж."));
    }
}

}  // namespace

PageWidgets ConfigModule::build(QWidget* page) {
    PageWidgets w;
    Place at(page);
    buildInputTabs(page, w);
    w.Button4 = at.button("Button4", QStringLiteral("По умолчанию"), 372, 204, 118, 26);

    // Self-start and control-input parameters.
    {
        QGroupBox* g = at.group(QStringLiteral("     Парамметры самозапуска      "), 6, 232, 250, 94);
        Place in(g);
        w.sp_timzs = in.spin("sp_timzs", 0, 55, 1, 3, 140, 20, 60);
        in.caption(QStringLiteral("Задержка времени:"), w.sp_timzs, 10, 21, 128);
        in.label(QStringLiteral("Сек"), 204, 21, 36);
        w.sp_timrs = in.spin("sp_timrs", 5, 60, 1, 15, 140, 45, 60);
        in.caption(QStringLiteral("Время разрешения:"), w.sp_timrs, 10, 46, 128);
        in.label(QStringLiteral("Сек"), 204, 46, 36);
        w.chb_samoz = in.check("chb_samoz", QStringLiteral("Разрешение самозапуска"), false, 10, 70, 230);
    }
    {
        QGroupBox* g = at.group(QStringLiteral(" Парамметры контроля КО "), 262, 232, 226, 94);
        Place in(g);
        w.sp_uko = in.spin("sp_uko", 125, 170, 1, 140, 110, 20, 60);
        in.caption(QStringLiteral("Uпредельное:"), w.sp_uko, 10, 21, 98);
        in.label(QStringLiteral("В"), 174, 21, 20);
        w.rb_indko = in.radio("rb_indko", QStringLiteral("Независимый контроль"), false, 10, 46, 210);
        w.rb_poslko = in.radio("rb_poslko", QStringLiteral(" Последоват. контроль"), true, 10, 68, 210);
    }

    // Equipment texts.
    {
        QGroupBox* g = at.group(QString(), 6, 330, 482, 56);
        Place in(g);
        w.tipo_text = in.edit("tipo_text", QString(), 140, 6, 200);
        w.tipo_text->setMaxLength(16);
        in.caption(QStringLiteral("Тип оборудования:"), w.tipo_text, 10, 7, 128);
        w.oust_text = in.edit("oust_text", QString(), 140, 30, 200);
        w.oust_text->setMaxLength(16);
        in.caption(QStringLiteral("Объек/установка:"), w.oust_text, 10, 31, 128);
        w.Button10 = in.button("Button10", QStringLiteral("По умолчанию"), 352, 16, 120);
    }
    // Settings files, in the free space beside "По умолчанию".
    w.btn_save_file = at.button("btn_save_file", QStringLiteral("Сохранить в файл…"), 6, 204, 176, 26);
    w.btn_load_file = at.button("btn_load_file", QStringLiteral("Загрузить из файла…"), 188, 204, 178, 26);
    w.btn_read_konf = at.button("btn_read_konf", QStringLiteral("Считать конфигурацию"), 6, 394, 238, 30);
    w.btn_write_konf = at.button("btn_write_konf", QStringLiteral("Записать конфигурацию"), 250, 394, 238, 30);

    // Calibration.
    {
        QGroupBox* g = at.group(QStringLiteral("Калибровка"), 496, 4, 214, 250);
        Place in(g);
        w.st_kup = in.edit("st_kup", QStringLiteral("0"), 60, 22, 80);
        in.caption(QStringLiteral("Uкп:"), w.st_kup, 14, 23, 44);
        for (int i = 0; i < 6; ++i) {
            const QByteArray name = "st_ku" + QByteArray::number(i + 1);
            w.st_ku[i] = in.edit(name.constData(), QStringLiteral("0"), 60, 48 + 24 * i, 80);
            in.caption(QStringLiteral("UК%1:").arg(i + 1), w.st_ku[i], 14, 49 + 24 * i, 44);
        }
        w.ed_datak = in.edit("ed_datak", QStringLiteral("0"), 60, 196, 80);
        w.ed_datak->setToolTip(QStringLiteral("Окно ввода эталонного напряжения для автокалибровки"));
        in.caption(QStringLiteral("Uэ, В:"), w.ed_datak, 14, 197, 44);
        w.Button5 = in.button("Button5", QStringLiteral("Авто-калибровка"), 10, 222, 124, 22);
        w.PBk = in.progress("PBk", 11, 140, 225, 66);
        w.PBk->setAccessibleName(QStringLiteral("Ход автокалибровки"));
    }

    // The device's bus settings.
    {
        QGroupBox* g = at.group(QString(), 496, 258, 214, 166);
        Place in(g);
        w.cb_speed = in.combo("cb_speed", speedItems(), 5, 80, 8, 80);
        in.caption(QStringLiteral("Скорость:"), w.cb_speed, 10, 9, 68);
        in.label(QStringLiteral("бод/сек"), 164, 9, 48);
        w.cb_uprotbus = in.combo("cb_uprotbus", {QStringLiteral("ZORBUS"), QStringLiteral("ZORMBR")}, 0, 80, 36, 80);
        w.cb_uprotbus->setToolTip(QStringLiteral("Протокол передачи данных"));
        w.cb_uprotbus->setAccessibleName(QStringLiteral("Протокол передачи данных"));
        in.label(QStringLiteral("Протокол:"), 10, 37, 68)->setBuddy(w.cb_uprotbus);
        w.sp_uaddr = in.spin("sp_uaddr", 1, 247, 1, 1, 80, 64, 64);
        w.sp_uaddr->setToolTip(QStringLiteral("Сетевой адрес устройства"));
        in.caption(QStringLiteral("Адрес:"), w.sp_uaddr, 10, 65, 68);
        w.sp_ute = in.spin("sp_ute", 2, 99, 1, 3, 80, 92, 64);
        w.sp_ute->setToolTip(QStringLiteral("Время окончания сообщения"));
        in.caption(QStringLiteral("Te:"), w.sp_ute, 10, 93, 68);
        in.label(QStringLiteral("мСек"), 150, 93, 40);
        w.sp_utb = in.spin("sp_utb", 3, 200, 1, 5, 80, 120, 64);
        w.sp_utb->setToolTip(QStringLiteral("Время тишины между сообщениями"));
        in.caption(QStringLiteral("Tb:"), w.sp_utb, 10, 121, 68);
        in.label(QStringLiteral("мСек"), 150, 121, 40);
    }
    return w;
}

namespace {

const QString kWriteTitle = QStringLiteral("Запись конфигурации");
const QString kCalibrationTitle = QStringLiteral("Автокалибровка");
const char* const kChannelNames[7] = {"Uкп", "UК1", "UК2", "UК3", "UК4", "UК5", "UК6"};

// Refuses, as the user types or pastes, what the device's 16 text bytes cannot carry, and
// remembers why.
class SendableText final : public QValidator {
public:
    using QValidator::QValidator;
    mutable QString refusal;
    State validate(QString& text, int&) const override {
        for (const QChar c : text) {
            if (canSend(c)) continue;
            refusal = QStringLiteral("Символ «%1» нельзя передать в устройство: его нет в кодировке Windows-1251.")
                          .arg(c.isNull() ? QStringLiteral("\\u0000") : QString(c));
            return Invalid;
        }
        if (text.size() > kTextSize) {
            refusal = QStringLiteral("Не более %1 символов.").arg(kTextSize);
            return Invalid;
        }
        return Acceptable;
    }
};

// The decimal value of a coefficient field's text.
std::optional<int> decimal(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

TextBytes sendable(const QString& text) {
    if (const auto bytes = textToBytes(text)) return *bytes;
    // The field's validator lets nothing else in; a text set around it loses what cannot go.
    QString kept;
    for (const QChar c : text)
        if (kept.size() < kTextSize && canSend(c)) kept += c;
    return *textToBytes(kept);
}

}  // namespace

ConfigModule::ConfigModule(DeviceContext& context, QWidget* page) : ctx_(context), w_(build(page)) {
    context.addDeviceButton(w_.btn_write_konf);
    context.addDeviceButton(w_.Button5);
    context.addDeviceButton(w_.btn_save_file);
    context.addDeviceButton(w_.btn_load_file);
    guardText(w_.tipo_text);
    guardText(w_.oust_text);

    devlink::Exchange& exchange = context.exchange();
    exchange.setHandler(2, [this] { ApplyConfigRecord(); });
    exchange.setHandler(3, [this] { onWriteAcknowledged(); });
    exchange.setHandler(1, 4, [this] { onCalibrationSample(); });
    exchange.setRecordBuilder(0, [this] { BuildConfigRecord(); });
    exchange.setRecordBuilder(1, [this] { BuildCalibrationRecord(); });

    context.on(w_.btn_read_konf, &QPushButton::clicked, this, [this] { btn_read_konfClick(); });
    context.on(w_.btn_write_konf, &QPushButton::clicked, this, [this] { btn_write_konfClick(); });
    context.on(w_.Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    context.on(w_.btn_save_file, &QPushButton::clicked, this, [this] { saveSettings(); });
    context.on(w_.btn_load_file, &QPushButton::clicked, this, [this] { loadSettings(); });
    // A protocol the user picks replaces an unknown one received.
    connect(w_.cb_uprotbus, &QComboBox::activated, this, [this](int item) { showProtocol(item); });
}

void ConfigModule::presetLists() {
    w_.cb_uprotbus->setCurrentIndex(0);
    w_.cb_speed->setCurrentIndex(5);
}

void ConfigModule::guardText(QLineEdit* field) {
    auto* validator = new SendableText(field);
    field->setValidator(validator);
    connect(field, &QLineEdit::inputRejected, this, [this, field, validator] {
        textRefusal_ = field->text().size() >= kTextSize ? QStringLiteral("Не более %1 символов.").arg(kTextSize)
                                                          : validator->refusal;
        QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), textRefusal_, field);
    });
    connect(field, &QLineEdit::textEdited, this, [this] { textRefusal_.clear(); });
}

// ---- Reading and writing -------------------------------------------------------------

void ConfigModule::btn_read_konfClick() {
    ctx_.state().RequestCode = 2;
    ctx_.exchange().TXD();
}

void ConfigModule::btn_write_konfClick() {
    dialogs::Dialogs& dialogs = ctx_.dialogs();
    if (!dialogs.confirm(QStringLiteral("Внимание данные конфигурации будут изменены! Продолжить?"))) {
        dialogs.information(QStringLiteral("Запись конфигурации отменена"), QStringLiteral("Запись конфиурации"));
        return;
    }
    const std::array<QLineEdit*, 7> coefficients = coefficientFields();
    for (int i = 0; i < 7; ++i) {
        const QString text = coefficients[i]->text();
        const std::optional<int> value = decimal(text);
        if (!value) {
            dialogs.error(QStringLiteral("'%1' is not a valid integer value").arg(text));
            return;
        }
        if (*value < 10) {
            dialogs.error(QStringLiteral("Запись конфигурации отменена! Калибровочные коэффициенты не корректны!"));
            return;
        }
        // The record carries 16 bits: a larger value would reach the device cut short.
        if (*value > 0xFFFF) {
            dialogs.error(QStringLiteral("Запись конфигурации отменена! Калибровочный коэффициент %1 = %2 больше 65535.")
                              .arg(QString::fromUtf8(kChannelNames[i]))
                              .arg(*value));
            return;
        }
    }
    ctx_.state().txData(0) = 0;
    ctx_.state().RequestCode = 3;
    ctx_.exchange().TXD();
}

void ConfigModule::readBack() {
    ctx_.state().RequestCode = 2;
    ctx_.exchange().TXD();
}

void ConfigModule::onWriteAcknowledged() {
    switch (ctx_.state().rxData(0)) {
    case 0:
        ctx_.dialogs().information(QStringLiteral("Конфигурация записана"), kWriteTitle);
        readBack();
        break;
    case 1:
        ctx_.dialogs().information(QStringLiteral("Внимание! Калибровка завершена."), kCalibrationTitle);
        readBack();
        break;
    default:
        break;
    }
}

void ConfigModule::ApplyConfigRecord() {
    devlink::LinkState& s = ctx_.state();
    const std::uint8_t* data = s.rxDataPtr();
    emit ctx_.inputsConfigured(data[5], data[32]);  // protocol headers and diagram first
    ctx_.setConfigLoaded(true);
    // Showing the device's speed is not a choice of the user: no speed change starts.
    w_.cb_speed->setCurrentIndex(data[0] <= 10 ? data[0] : 5);
    showRecord(ConfigRecord::decode(data));
    ctx_.enabled();
    // Completion: inside the report chain the operating-time record comes next.
    if (s.ExchangeState == devlink::kStateReportConfig) {
        s.ExchangeState = devlink::kStateReportRecord;
        s.RequestCode = 7;
        ctx_.exchange().TXD();
        return;
    }
    ctx_.dialogs().information(QStringLiteral("Конфигурация считана"), QStringLiteral("Считывание конфигурации"));
}

void ConfigModule::BuildConfigRecord() {
    const RecordBytes bytes = fieldsRecord().encode();
    devlink::LinkState& s = ctx_.state();
    for (int k = 1; k < kRecordSize; ++k) s.txData(k) = bytes[k];
    s.txLength() = kRecordSize;
}

ConfigRecord ConfigModule::fieldsRecord() const {
    ConfigRecord r;
    r.speedCode = 0;
    r.limitVoltage = w_.sp_uko->readValue();
    for (int n = 0; n < 4; ++n) {
        InputSettings& in = r.inputs[n];
        // A list with no item chosen is not "НЕТ": such an input counts as in use, type code 0.
        const int item = w_.cb_tipko[n]->currentIndex();
        in.type = item < 0 ? kStop1 : item;
        in.delayMs = w_.sp_timko[n]->readValue();
        in.inverted = w_.chb_iko[n]->isChecked();
        in.logOn = w_.chb_pdyko[n]->isChecked();
        in.logOff = w_.chb_pdnko[n]->isChecked();
    }
    r.motorDelayMs = w_.sp_timdvig->readValue();
    r.motorInverted = w_.chb_idvig->isChecked();
    r.permissionDelayMs = w_.sp_timraz->readValue();
    r.permissionInverted = w_.chb_iraz->isChecked();
    r.permissionInUse = w_.chb_yraz->isChecked();
    r.permissionLogOn = w_.chb_pdyraz->isChecked();
    r.permissionLogOff = w_.chb_pdnraz->isChecked();
    r.normalVoltage = w_.sp_unorma->readValue();
    r.normalDelayMs = w_.sp_timun->readValue();
    r.normalLogOn = w_.chb_pdyun->isChecked();
    r.normalLogOff = w_.chb_pdnun->isChecked();
    r.criticalVoltage = w_.sp_ukrit->readValue();
    r.criticalDelayMs = w_.sp_timuk->readValue();
    r.criticalLogOn = w_.chb_pdyuk->isChecked();
    r.criticalLogOff = w_.chb_pdnuk->isChecked();
    r.selfStartDelayS = w_.sp_timzs->readValue();
    r.selfStartPermissionS = w_.sp_timrs->readValue();
    r.selfStart = w_.chb_samoz->isChecked();
    r.independentControl = w_.rb_indko->isChecked();
    const std::array<QLineEdit*, 7> coefficients = coefficientFields();
    for (int i = 0; i < 7; ++i) r.coefficients[i] = std::uint16_t(decimal(coefficients[i]->text()).value_or(0));
    r.equipmentType = sendable(w_.tipo_text->text());
    r.installation = sendable(w_.oust_text->text());
    r.busProtocol = unknownProtocol_ ? *unknownProtocol_ : std::max(0, w_.cb_uprotbus->currentIndex());
    r.address = w_.sp_uaddr->readValue();
    r.silenceMs = w_.sp_utb->readValue();
    r.endMs = w_.sp_ute->readValue();
    return r;
}

void ConfigModule::showRecord(const ConfigRecord& r) {
    w_.sp_uko->setValue(r.limitVoltage);
    for (int n = 0; n < 4; ++n) w_.chb_iko[n]->setChecked(r.inputs[n].inverted);
    w_.chb_idvig->setChecked(r.motorInverted);
    w_.chb_iraz->setChecked(r.permissionInverted);
    w_.rb_indko->setChecked(r.independentControl);
    w_.rb_poslko->setChecked(!r.independentControl);
    w_.chb_samoz->setChecked(r.selfStart);
    for (int n = 0; n < 4; ++n) w_.chb_pdyko[n]->setChecked(r.inputs[n].logOn);
    w_.chb_pdyraz->setChecked(r.permissionLogOn);
    w_.chb_pdyun->setChecked(r.normalLogOn);
    w_.chb_pdyuk->setChecked(r.criticalLogOn);
    for (int n = 0; n < 4; ++n) w_.chb_pdnko[n]->setChecked(r.inputs[n].logOff);
    w_.chb_pdnraz->setChecked(r.permissionLogOff);
    w_.chb_pdnun->setChecked(r.normalLogOff);
    w_.chb_pdnuk->setChecked(r.criticalLogOff);
    for (int n = 0; n < 4; ++n) w_.cb_tipko[n]->setCurrentIndex(r.inputs[n].type);
    w_.chb_yraz->setChecked(r.permissionInUse);
    for (int n = 0; n < 4; ++n) w_.sp_timko[n]->setValue(r.inputs[n].delayMs);
    w_.sp_timdvig->setValue(r.motorDelayMs);
    w_.sp_timraz->setValue(r.permissionDelayMs);
    w_.sp_timun->setValue(r.normalDelayMs);
    w_.sp_timuk->setValue(r.criticalDelayMs);
    w_.sp_unorma->setValue(r.normalVoltage);
    w_.sp_ukrit->setValue(r.criticalVoltage);
    w_.sp_timzs->setValue(r.selfStartDelayS);
    w_.sp_timrs->setValue(r.selfStartPermissionS);
    const std::array<QLineEdit*, 7> coefficients = coefficientFields();
    for (int i = 0; i < 7; ++i) coefficients[i]->setText(QString::number(r.coefficients[i]));
    w_.tipo_text->setText(textFromBytes(r.equipmentType));
    w_.oust_text->setText(textFromBytes(r.installation));
    showProtocol(r.busProtocol);
    w_.sp_uaddr->setValue(r.address);
    w_.sp_utb->setValue(r.silenceMs);
    w_.sp_ute->setValue(r.endMs);
}

void ConfigModule::showProtocol(int code) {
    QComboBox* list = w_.cb_uprotbus;
    if (code == 0 || code == 1) {
        unknownProtocol_.reset();
        list->setCurrentIndex(code);
        list->setAccessibleDescription(QString());
        return;
    }
    unknownProtocol_ = std::uint8_t(code);
    const QString unknown = QStringLiteral("неизвестен (%1)").arg(code);
    list->setPlaceholderText(unknown);
    list->setAccessibleDescription(unknown);
    list->setCurrentIndex(-1);
}

// ---- Auto-calibration ----------------------------------------------------------------

std::optional<int> ConfigModule::referenceVoltage() {
    const QString text = w_.ed_datak->text();
    const std::optional<int> volts = decimal(text);
    if (volts && *volts > 0) return volts;
    ctx_.dialogs().error(
        QStringLiteral("Эталонное напряжение «%1» не подходит: нужно целое число вольт больше нуля.").arg(text));
    return std::nullopt;
}

void ConfigModule::Button5Click() {
    if (!ctx_.dialogs().confirm(QStringLiteral("Внимание данные калибровки будут изменены! Продолжить?"))) {
        ctx_.dialogs().information(QStringLiteral("Калибровка отменена"), kCalibrationTitle);
        return;
    }
    // Without a usable reference no coefficient could be computed: no sample is taken.
    if (!referenceVoltage()) return;
    CalibrationSums.fill(0);
    CalibrationSampleCount = 1;
    w_.PBk->setValue(0);
    calibrating_ = true;
    sendSampleRequest();
}

void ConfigModule::sendSampleRequest() {
    devlink::LinkState& s = ctx_.state();
    s.RequestCode = 1;
    s.txLength() = 1;
    s.txData(0) = 4;
    ctx_.exchange().TXD();
}

void ConfigModule::onCalibrationSample() {
    // A sample that no calibration waits for (a late answer after the tenth) is dropped:
    // it must not write the coefficients a second time.
    if (!calibrating_) return;
    const devlink::LinkState& s = ctx_.state();
    for (int i = 0; i < 7; ++i) CalibrationSums[i] += s.rxData(2 * i + 1) * 256 + s.rxData(2 * i + 2);
    w_.PBk->setValue(CalibrationSampleCount);
    if (CalibrationSampleCount < kCalibrationSamples) {
        ++CalibrationSampleCount;
        sendSampleRequest();
        return;
    }
    calibrating_ = false;
    const std::optional<int> volts = referenceVoltage();  // the user may have changed it meanwhile
    if (!volts) return;
    std::array<std::int32_t, 7> result{};
    for (int i = 0; i < 7; ++i) {
        result[i] = CalibrationSums[i] / *volts;
        if (result[i] > 0xFFFF) {
            ctx_.dialogs().error(QStringLiteral("Калибровка отменена! Коэффициент %1 = %2 больше 65535: "
                                                "проверьте эталонное напряжение.")
                                     .arg(QString::fromUtf8(kChannelNames[i]))
                                     .arg(result[i]));
            return;
        }
    }
    const std::array<QLineEdit*, 7> coefficients = coefficientFields();
    for (int i = 0; i < 7; ++i) coefficients[i]->setText(QString::number(result[i]));
    ctx_.state().txData(0) = 1;
    ctx_.state().RequestCode = 3;
    ctx_.exchange().TXD();
}

void ConfigModule::BuildCalibrationRecord() {
    devlink::LinkState& s = ctx_.state();
    const std::array<QLineEdit*, 7> fields = coefficientFields();
    for (int i = 0; i < 7; ++i) {
        const auto value = std::uint16_t(decimal(fields[i]->text()).value_or(0));
        s.txData(1 + 2 * i) = std::uint8_t(value >> 8);
        s.txData(2 + 2 * i) = std::uint8_t(value & 0xFF);
    }
    s.txLength() = 15;
}

// ---- Settings files ------------------------------------------------------------------

QList<QWidget*> ConfigModule::recordFields() const {
    QList<QWidget*> f;
    for (int n = 0; n < 4; ++n) f << w_.cb_tipko[n] << w_.sp_timko[n] << w_.chb_iko[n] << w_.chb_pdyko[n] << w_.chb_pdnko[n];
    f << w_.sp_timdvig << w_.chb_idvig << w_.sp_timraz << w_.chb_iraz << w_.chb_yraz << w_.chb_pdyraz << w_.chb_pdnraz
      << w_.sp_unorma << w_.sp_timun << w_.sp_ukrit << w_.sp_timuk << w_.chb_pdyun << w_.chb_pdnun << w_.chb_pdyuk
      << w_.chb_pdnuk << w_.sp_timzs << w_.sp_timrs << w_.chb_samoz << w_.sp_uko << w_.rb_indko << w_.rb_poslko
      << w_.tipo_text << w_.oust_text;
    for (QLineEdit* k : coefficientFields()) f << k;
    f << w_.cb_speed << w_.cb_uprotbus << w_.sp_uaddr << w_.sp_utb << w_.sp_ute;
    return f;
}

std::array<QLineEdit*, 7> ConfigModule::coefficientFields() const {
    return {w_.st_kup, w_.st_ku[0], w_.st_ku[1], w_.st_ku[2], w_.st_ku[3], w_.st_ku[4], w_.st_ku[5]};
}

QList<FieldSpec> ConfigModule::fieldSpecs() const {
    QList<FieldSpec> specs;
    for (QWidget* w : recordFields()) {
        FieldSpec spec;
        spec.name = w->objectName();
        if (auto* s = qobject_cast<SpinEdit*>(w)) {
            spec.kind = FieldSpec::Number;
            spec.min = s->minimum();
            spec.max = s->maximum();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            spec.kind = FieldSpec::List;
            for (int i = 0; i < c->count(); ++i) spec.items << c->itemText(i);
            spec.mayBeUnknown = c == w_.cb_uprotbus;
            spec.loaded = c != w_.cb_speed;  // the connected device's own speed
        } else if (qobject_cast<QAbstractButton*>(w)) {
            spec.kind = FieldSpec::Check;
        } else {
            spec.kind = FieldSpec::Text;
            // The coefficients belong to the device they were calibrated on.
            spec.loaded = w == w_.tipo_text || w == w_.oust_text;
        }
        specs << spec;
    }
    return specs;
}

QJsonObject ConfigModule::fieldsShown() const {
    QJsonObject fields;
    for (QWidget* w : recordFields()) {
        QJsonValue v;
        if (auto* s = qobject_cast<SpinEdit*>(w)) v = s->readValue();
        else if (auto* c = qobject_cast<QComboBox*>(w)) v = c->currentIndex() < 0 ? QJsonValue() : QJsonValue(c->currentText());
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) v = b->isChecked();
        else if (auto* e = qobject_cast<QLineEdit*>(w)) v = e->text();
        fields.insert(w->objectName(), v);
    }
    return fields;
}

void ConfigModule::saveSettings() {
    dialogs::Dialogs& dialogs = ctx_.dialogs();
    const int number = ctx_.deviceNumber();
    const QString path = dialogs.saveFileName(QStringLiteral("Сохранить настройки в файл"), QDir::homePath(),
                                              QStringLiteral("ТИРМА_№%1_настройки.json").arg(number),
                                              QStringLiteral("Настройки ТИРМА-2 (*.json)"));
    if (path.isEmpty()) return;
    QString why;
    if (!files::saveWhole(path, writeSettings(fieldsShown(), fieldsRecord().encode(), number), &why)) {
        dialogs.error(QStringLiteral("Файл настроек %1 не сохранён: %2.").arg(QDir::toNativeSeparators(path), why));
        return;
    }
    dialogs.information(QStringLiteral("Настройки сохранены в файл %1.").arg(QDir::toNativeSeparators(path)),
                        QStringLiteral("Сохранение настроек"));
}

void ConfigModule::loadSettings() {
    dialogs::Dialogs& dialogs = ctx_.dialogs();
    const QString path = dialogs.openFileName(QStringLiteral("Загрузить настройки из файла"), QDir::homePath(),
                                              QStringLiteral("Настройки ТИРМА-2 (*.json)"));
    if (path.isEmpty()) return;
    const QString shownPath = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        dialogs.error(QStringLiteral("Файл настроек %1 не загружен: %2.").arg(shownPath, file.errorString()));
        return;
    }
    const SettingsResult result = readSettings(file.read(1 << 20), fieldSpecs());
    if (!result.settings) {
        dialogs.error(QStringLiteral("Файл настроек %1 не загружен: %2.").arg(shownPath, result.error));
        return;
    }
    // Every value was checked: now all of them go into the fields.
    const Settings& s = *result.settings;
    for (QWidget* w : recordFields()) {
        const QJsonValue v = s.fields.value(w->objectName());
        if (v.isUndefined()) continue;  // not loaded
        if (auto* sp = qobject_cast<SpinEdit*>(w)) {
            sp->setValue(v.toInt());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c == w_.cb_uprotbus) {
                showProtocol(v.isNull() ? s.record[65] : c->findText(v.toString()));
            } else {
                c->setCurrentIndex(c->findText(v.toString()));
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setChecked(v.toBool());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(v.toString());
        }
    }
    dialogs.information(QStringLiteral("Настройки загружены из файла %1. Проверьте поля и запишите их в устройство "
                                       "кнопкой «Записать конфигурацию».")
                            .arg(shownPath),
                        QStringLiteral("Загрузка настроек"));
}

}  // namespace config
