/*
 * Parses the command-line words into Options. A Words cursor hands out words and splits
 * "--name=value". A Parser first takes the run's options up to the command's name, then the
 * command's own words, among which the run's options may appear again. Every check records only
 * the first error message and returns false, so the first failure stops the parse. parseArguments
 * then refuses a command that changes the device without --yes, and Options' helpers derive the
 * request time-out, the command's words and the port's name.
 */
#include "Options.h"

#include <QRegularExpression>

#include "link/FrameCodec.h"
#include "link/PortList.h"

namespace cli {

namespace {

// Bounds for -n; 600 is also the default in Options.
constexpr int kMinDeviceNumber = 600;
constexpr int kMaxDeviceNumber = 65535;
// --timeout tops out at one hour: 3600000 ms.
constexpr int kMaxTimeoutMs = 3600000;
// The whole --time value must match this format, seconds included.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The speeds in baud, in code order and separated by spaces, for the usage text and the error
// messages.
QString speedList() {
    QStringList s;
    for (std::int32_t baud : frame::kSpeeds) s << QString::number(baud);
    return s.join(QLatin1Char(' '));
}

// A whole decimal number within [min, max], written with digits only.
std::optional<int> wholeNumber(const QString& text, int min, int max) {
    // The pattern allows at most ten digits and no sign, so toLongLong cannot overflow. "-3", "+5"
    // and "" are refused before the range check, while "007" passes as 7.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    if (!digits.match(text).hasMatch()) return std::nullopt;
    const qlonglong v = text.toLongLong();
    if (v < min || v > max) return std::nullopt;
    return int(v);
}

// The words of the command line, taken one at a time. "--name=value" is split into the
// option and its value.
class Words {
public:
    // Words keeps a reference to the list, so the list must outlive it.
    explicit Words(const QStringList& args) : args_(args) {}
    // A pending "=value" keeps the words from ending even after the last word has been read.
    bool atEnd() const { return i_ >= args_.size() && !pending_; }
    // The next word; an option's "=value" waits for value().
    QString next() {
        // While a value waits, no word is handed out, so the value is never read as the next word.
        if (pending_) return {};
        QString w = args_[i_++];
        // Only "--" options are split: "--port=COM3" gives "--port" now and leaves "COM3" for
        // value(), while "-p=COM3" stays one word.
        if (w.startsWith(QLatin1String("--")) && w.contains(QLatin1Char('='))) {
            pendingValue_ = w.mid(w.indexOf(QLatin1Char('=')) + 1);
            pending_ = true;
            w = w.left(w.indexOf(QLatin1Char('=')));
        }
        return w;
    }
    // Looks at the next word without moving the cursor and ignores any pending value.
    QString peek() const { return i_ < args_.size() ? args_[i_] : QString(); }
    // The value of option `name`; nothing when there is none.
    std::optional<QString> value() {
        if (pending_) {
            pending_ = false;
            return pendingValue_;
        }
        // At the end of the words there is no value, so "--port" as the last word fails in
        // valueOf.
        if (i_ >= args_.size()) return std::nullopt;
        // Without "=", the next word is the value even when it starts with '-'.
        return args_[i_++];
    }
    // An "=value" given to an option that takes none.
    bool valueGivenToFlag() {
        // The pending value is dropped, so the cursor can move on to the next word.
        if (!pending_) return false;
        pending_ = false;
        return true;
    }

private:
    const QStringList& args_;
    qsizetype i_ = 0;
    bool pending_ = false;
    QString pendingValue_;
};

struct Parser {
    Words words;
    Options o;
    QString error;

    explicit Parser(const QStringList& args) : words(args) {}

    // Only the first message is kept, so the user sees the first thing wrong. Returning false lets
    // callers write "return fail(...)".
    bool fail(const QString& message) {
        if (error.isEmpty()) error = message;
        return false;
    }
    // An option without a value: sets *on.
    bool flag(const QString& name, bool* on) {
        if (words.valueGivenToFlag()) return fail(QStringLiteral("параметр %1 не принимает значения").arg(name));
        *on = true;
        return true;
    }
    std::optional<QString> valueOf(const QString& name, const QString& what) {
        std::optional<QString> v = words.value();
        // An empty value, as in "--output=", counts as missing.
        if (!v || v->isEmpty()) {
            fail(QStringLiteral("параметру %1 нужно значение: %2").arg(name, what));
            return std::nullopt;
        }
        return v;
    }

    bool port(const QString& name) {
        const auto v = valueOf(name, QStringLiteral("порт COM1…COM256 или путь к устройству"));
        if (!v) return false;
        // Any '/' makes the value a device path. portNumber is zeroed and portName() then shows
        // the path.
        if (v->contains(QLatin1Char('/'))) {
            o.portPath = *v;
            o.portNumber = 0;
            return true;
        }
        // A bare number is the COM port of that number, as the window's --port takes it.
        if (const std::optional<int> n = wholeNumber(*v, 1, devlink::kMaxPortNumber)) {
            o.portNumber = *n;
            o.portPath.clear();
            return true;
        }
        // Otherwise the value must be a COM name: "COM" and one to three digits, in any case, with
        // an optional prefix, so "com7" matches.
        static const QRegularExpression com(QStringLiteral("^(\\\\\\\\\\.\\\\)?COM\\d{1,3}$"),
                                            QRegularExpression::CaseInsensitiveOption);
        // devlink::portNumberFromText reads the number from the upper-cased text. Both the pattern
        // and the range 1…devlink::kMaxPortNumber must hold, so a three-digit number above the
        // limit is refused even though it matches.
        const int n = devlink::portNumberFromText(v->toUpper());
        if (!com.match(*v).hasMatch() || n < 1 || n > devlink::kMaxPortNumber)
            return fail(QStringLiteral("%1: нужен порт COM1…COM%2 или путь к устройству (например /dev/ttyUSB0), "
                                       "а не «%3»")
                            .arg(name)
                            .arg(devlink::kMaxPortNumber)
                            .arg(*v));
        // A COM name clears any path from an earlier --port, so the last --port given wins.
        o.portNumber = n;
        o.portPath.clear();
        return true;
    }

    bool speed(const QString& name, int* code) {
        const auto v = valueOf(name, QStringLiteral("скорость, бод"));
        if (!v) return false;
        *code = speedCodeOf(*v);
        if (*code < 0)
            return fail(QStringLiteral("%1: нужна одна из скоростей %2, а не «%3»").arg(name, speedList(), *v));
        return true;
    }

    bool number(const QString& name, int min, int max, const QString& what, int* out) {
        const auto v = valueOf(name, what);
        if (!v) return false;
        const std::optional<int> n = wholeNumber(*v, min, max);
        if (!n) return fail(QStringLiteral("%1: нужно целое число %2…%3, а не «%4»").arg(name).arg(min).arg(max).arg(*v));
        *out = *n;
        return true;
    }

    // No means `w` is not an option of the run and the caller may try others. Failed means it was
    // one, but its value was refused and the error is already set.
    enum class Global { No, Taken, Failed };
    // `w` as an option of the whole run (port, speed, number, time-out, capture, --json),
    // before or after the command's words.
    Global globalOption(const QString& w) {
        bool ok = true;
        if (w == QLatin1String("-p") || w == QLatin1String("--port")) ok = port(w);
        else if (w == QLatin1String("-s") || w == QLatin1String("--speed")) ok = speed(w, &o.speedCode);
        else if (w == QLatin1String("-n") || w == QLatin1String("--number"))
            ok = number(w, kMinDeviceNumber, kMaxDeviceNumber, QStringLiteral("заводской номер"), &o.deviceNumber);
        else if (w == QLatin1String("--timeout"))
            ok = number(w, 1, kMaxTimeoutMs, QStringLiteral("миллисекунды"), &o.timeoutMs);
        else if (w == QLatin1String("--capture")) {
            const auto v = valueOf(w, QStringLiteral("файл pcap"));
            ok = v && !v->isEmpty();
            if (v && v->isEmpty()) ok = fail(QStringLiteral("--capture: нужно имя файла"));
            if (ok) o.capturePath = *v;
        } else if (w == QLatin1String("--json")) ok = flag(w, &o.json);
        else return Global::No;
        return ok ? Global::Taken : Global::Failed;
    }

    // The options before the command. Returns the command's first word, or an empty string.
    QString globalOptions() {
        while (!words.atEnd()) {
            const QString w = words.next();
            // The first word that does not start with '-', or a lone "-", is the command's name
            // and ends this loop.
            if (!w.startsWith(QLatin1Char('-')) || w == QLatin1String("-")) return w;
            bool ok = true;
            switch (globalOption(w)) {
            case Global::Taken: break;
            case Global::Failed: ok = false; break;
            case Global::No:
                // --help and --version are taken only before the command. After it, commandWords
                // refuses them as unknown.
                if (w == QLatin1String("-h") || w == QLatin1String("--help")) ok = flag(w, &o.help);
                else if (w == QLatin1String("--version")) ok = flag(w, &o.version);
                else ok = fail(QStringLiteral("неизвестный параметр «%1» (см. tirma2-cli --help)").arg(w));
                break;
            }
            // On an error the empty string is returned; parseArguments checks `error` before it
            // looks at the command's name.
            if (!ok) return {};
        }
        // The words ran out with no command. parseArguments refuses that unless --help or
        // --version was given.
        return {};
    }

    // The command's own words after its name: options from `allowed`, and up to `positional`
    // plain words (collected in *plain).
    bool commandWords(const QStringList& allowed, int positional, QStringList* plain) {
        while (!words.atEnd()) {
            const QString w = words.next();
            if (w.startsWith(QLatin1Char('-')) && w != QLatin1String("-")) {
                // The run's own options may follow the command too ("status --json").
                if (!allowed.contains(w)) {
                    // Only a word the command does not list is tried as an option of the run, so a
                    // command's own option is never taken by globalOption.
                    if (const Global g = globalOption(w); g != Global::No) {
                        if (g == Global::Failed) return false;
                        continue;
                    }
                }
                if (!allowed.contains(w))
                    return fail(QStringLiteral("команда «%1» не знает параметра «%2» (см. tirma2-cli --help)")
                                    .arg(o.commandName(), w));
                if (!commandOption(w)) return false;
                continue;
            }
            // Plain words beyond `positional` are refused: "config diff a b" fails on "b", and a
            // limit of 0 refuses any plain word.
            if (plain->size() >= positional)
                return fail(QStringLiteral("команде «%1» лишнее слово «%2»").arg(o.commandName(), w));
            *plain << w;
        }
        return true;
    }

    // Handles every name the commands list: the flags take no value, and the others take one value
    // each through valueOf.
    bool commandOption(const QString& w) {
        if (w == QLatin1String("--follow")) return flag(w, &o.follow);
        if (w == QLatin1String("--yes")) return flag(w, &o.yes);
        if (w == QLatin1String("--reset")) return flag(w, &o.reset);
        if (w == QLatin1String("--force")) return flag(w, &o.force);
        if (w == QLatin1String("--restore")) {
            const auto v = valueOf(w, QStringLiteral("запись истории (файл)"));
            if (!v) return false;
            o.restore = *v;
            return true;
        }
        if (w == QLatin1String("-o") || w == QLatin1String("--output")) {
            const auto v = valueOf(w, QStringLiteral("имя файла"));
            if (!v) return false;
            o.output = *v;
            return true;
        }
        if (w == QLatin1String("--time")) {
            const auto v = valueOf(w, QStringLiteral("\"ГГГГ-ММ-ДД чч:мм:сс\""));
            if (!v) return false;
            // fromString returns an invalid QDateTime when the text does not match kTimeFormat
            // exactly; the check below catches that.
            QDateTime t = QDateTime::fromString(*v, kTimeFormat);
            // Only years 2000…2099 are accepted, so a year of 1999 is refused.
            if (!t.isValid() || t.date().year() < 2000 || t.date().year() > 2099)
                return fail(QStringLiteral("--time: нужно время \"ГГГГ-ММ-ДД чч:мм:сс\" с 2000 по 2099 год, а не «%1»")
                                .arg(*v));
            o.time = t;
            return true;
        }
        // number() accepts 1…1000000 volts, so referenceVolts is above 0 exactly when --reference
        // was given.
        if (w == QLatin1String("--reference"))
            return number(w, 1, 1000000, QStringLiteral("эталонное напряжение, целое число вольт больше нуля"),
                          &o.referenceVolts);
        return fail(QStringLiteral("неизвестный параметр «%1»").arg(w));
    }

    // Takes the first plain word as the file; commandWords has already refused a second one.
    bool needFile(const QStringList& plain, const QString& what) {
        if (plain.isEmpty()) return fail(QStringLiteral("команде «%1» нужен %2").arg(o.commandName(), what));
        o.file = plain[0];
        return true;
    }

    bool command(const QString& first) {
        QStringList plain;
        // sub requires the exact next word, e.g. "set" after "clock", and only then sets the
        // command. "clock" alone or "clock get" fails here.
        auto sub = [&](const char* second, Command c) {
            if (words.atEnd() || words.peek() != QLatin1String(second))
                return fail(QStringLiteral("после «%1» нужно «%2» (см. tirma2-cli --help)").arg(first, QLatin1String(second)));
            words.next();
            o.command = c;
            return true;
        };
        if (first == QLatin1String("status")) {
            o.command = Command::Status;
            return commandWords({QStringLiteral("--follow")}, 0, &plain);
        }
        if (first == QLatin1String("version")) {
            o.command = Command::Version;
            return commandWords({}, 0, &plain);
        }
        if (first == QLatin1String("clock"))
            return sub("set", Command::ClockSet) && commandWords({QStringLiteral("--time"), QStringLiteral("--yes")}, 0, &plain);
        if (first == QLatin1String("config")) {
            // peek does not consume the word; it is taken only when it is "read", "diff" or
            // "write".
            const QString second = words.atEnd() ? QString() : words.peek();
            if (second == QLatin1String("read")) {
                words.next();
                o.command = Command::ConfigRead;
                return commandWords({QStringLiteral("-o"), QStringLiteral("--output")}, 0, &plain);
            }
            if (second == QLatin1String("diff")) {
                words.next();
                o.command = Command::ConfigDiff;
                // diff and write allow one plain word, and needFile fails when none was given.
                return commandWords({}, 1, &plain) && needFile(plain, QStringLiteral("файл настроек"));
            }
            if (second == QLatin1String("write")) {
                words.next();
                o.command = Command::ConfigWrite;
                return commandWords({QStringLiteral("--yes")}, 1, &plain) && needFile(plain, QStringLiteral("файл настроек"));
            }
            return fail(QStringLiteral("после «config» нужно «read», «diff» или «write» (см. tirma2-cli --help)"));
        }
        if (first == QLatin1String("calibrate")) {
            o.command = Command::Calibrate;
            if (!commandWords({QStringLiteral("--reference"), QStringLiteral("--yes"), QStringLiteral("--force"),
                               QStringLiteral("--restore")},
                              0, &plain))
                return false;
            // calibrate needs exactly one of --reference and --restore. referenceVolts stays 0
            // unless --reference was given.
            if (!o.restore.isEmpty() && o.referenceVolts > 0)
                return fail(QStringLiteral("команде «calibrate» нужно одно из двух: --reference V или --restore ЗАПИСЬ"));
            if (o.referenceVolts <= 0 && o.restore.isEmpty())
                return fail(QStringLiteral("команде «calibrate» нужно эталонное напряжение: --reference V"));
            return true;
        }
        if (first == QLatin1String("events")) {
            o.command = Command::Events;
            if (!commandWords({QStringLiteral("-o"), QStringLiteral("--output"), QStringLiteral("--force")}, 0, &plain))
                return false;
            // The events go out as CSV: a name of another type would mislead whoever opens it.
            if (!o.output.isEmpty() && !o.output.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
                return fail(QStringLiteral("файл событий «%1»: события пишутся в CSV, нужно имя с расширением .csv")
                                .arg(o.output));
            return true;
        }
        if (first == QLatin1String("record")) {
            o.command = Command::Record;
            return commandWords({QStringLiteral("--reset"), QStringLiteral("--yes")}, 0, &plain);
        }
        if (first == QLatin1String("report")) {
            o.command = Command::Report;
            if (!commandWords({QStringLiteral("--force")}, 1, &plain) ||
                !needFile(plain, QStringLiteral("файл отчёта (.doc или .pdf)")))
                return false;
            // The extension check ignores case, so "OUT.PDF" is accepted.
            if (!o.file.endsWith(QLatin1String(".doc"), Qt::CaseInsensitive) &&
                !o.file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
                return fail(QStringLiteral("файл отчёта «%1»: нужно имя с расширением .doc (документ) или .pdf").arg(o.file));
            return true;
        }
        if (first == QLatin1String("speed")) {
            // sub already set SpeedSet; the baud then comes as the single plain word.
            if (!sub("set", Command::SpeedSet) || !commandWords({QStringLiteral("--yes")}, 1, &plain)) return false;
            if (plain.isEmpty()) return fail(QStringLiteral("команде «speed set» нужна скорость: одна из %1").arg(speedList()));
            // targetSpeedCode holds the speed's index into frame::kSpeeds, not the baud itself.
            o.targetSpeedCode = speedCodeOf(plain[0]);
            if (o.targetSpeedCode < 0)
                return fail(QStringLiteral("speed set: нужна одна из скоростей %1, а не «%2»").arg(speedList(), plain[0]));
            return true;
        }
        if (first == QLatin1String("search")) {
            o.command = Command::Search;
            return commandWords({}, 0, &plain);
        }
        return fail(QStringLiteral("неизвестная команда «%1» (см. tirma2-cli --help)").arg(first));
    }

    // A command that changes the device is done only when asked with --yes.
    bool confirmed() {
        // record changes the device only with --reset, so a plain "record" runs without --yes.
        const bool changes = o.command == Command::ClockSet || o.command == Command::ConfigWrite ||
                             o.command == Command::Calibrate || (o.command == Command::Record && o.reset) ||
                             o.command == Command::SpeedSet;
        if (!changes || o.yes) return true;
        // For record the message names "record --reset", since commandName() gives only "record".
        return fail(QStringLiteral("команда «%1» меняет устройство и выполняется только с --yes. Ничего не сделано.")
                        .arg(o.command == Command::Record ? QStringLiteral("record --reset") : o.commandName()));
    }
};

}  // namespace

int Options::requestTimeoutMs() const {
    // An explicit --timeout wins. Otherwise the wait is ten poll intervals of the chosen speed,
    // e.g. an interval of 300 ms gives 3000 ms.
    if (timeoutMs > 0) return timeoutMs;
    return 10 * frame::kPollIntervalsMs[speedCode];
}

QString Options::commandName() const {
    switch (command) {
    case Command::Status: return QStringLiteral("status");
    case Command::Version: return QStringLiteral("version");
    case Command::ClockSet: return QStringLiteral("clock set");
    case Command::ConfigRead: return QStringLiteral("config read");
    case Command::ConfigDiff: return QStringLiteral("config diff");
    case Command::ConfigWrite: return QStringLiteral("config write");
    case Command::Calibrate: return QStringLiteral("calibrate");
    case Command::Events: return QStringLiteral("events");
    case Command::Record: return QStringLiteral("record");
    case Command::Report: return QStringLiteral("report");
    case Command::SpeedSet: return QStringLiteral("speed set");
    case Command::Search: return QStringLiteral("search");
    }
    // Reached only with a value outside the listed enumerators.
    return {};
}

// A set portPath means the user gave a device path; otherwise the name comes from
// devlink::portText for the number.
QString Options::portName() const { return portPath.isEmpty() ? devlink::portText(portNumber) : portPath; }

int speedCodeOf(const QString& baud) {
    // The returned code is the index into frame::kSpeeds of the speed whose decimal text equals
    // `baud`.
    for (int code = 0; code < frame::kSpeedCount; ++code)
        if (baud == QString::number(frame::kSpeeds[code])) return code;
    return -1;
}

ParseResult parseArguments(const QStringList& args) {
    // Parser's Words keeps a reference to `args`, which lives for the whole call.
    Parser p(args);
    const QString first = p.globalOptions();
    ParseResult r;
    // json is copied before the error check, so a refused line is still reported as JSON when
    // --json was read before the error.
    r.json = p.o.json;
    if (!p.error.isEmpty()) {
        r.error = p.error;
        return r;
    }
    // --help or --version returns options without a command; any words after them are left unread.
    if (p.o.help || p.o.version) {
        r.options = p.o;
        return r;
    }
    if (first.isEmpty()) {
        r.error = QStringLiteral("не указана команда (см. tirma2-cli --help)");
        return r;
    }
    // confirmed() runs only after command() succeeded, so the --yes check sees the command and all
    // its options.
    if (!p.command(first) || !p.confirmed()) {
        r.error = p.error;
        return r;
    }
    r.options = p.o;
    return r;
}

// %1 is filled with the list of speeds.
QString usageText() {
    return QStringLiteral(
        "Использование: tirma2-cli [параметры] команда [аргументы] [параметры]\n"
        "ТИРМА-2 из командной строки: те же запросы, что у окна tirma2.\n"
        "\n"
        "Параметры (перед командой или после неё):\n"
        "  -p, --port PORT     порт: COM1…COM256 (или номер), как в окне, или путь\n"
        "                      к устройству (/dev/ttyUSB0); по умолчанию COM1\n"
        "  -s, --speed BAUD    скорость порта, по умолчанию 14400:\n"
        "                      %1\n"
        "  -n, --number N      заводской номер устройства, 600…65535; по умолчанию 600\n"
        "      --json          вывод для программ: один документ JSON (status --follow:\n"
        "                      объект JSON на строку; config read без -o: сам файл\n"
        "                      настроек); ключи по-английски\n"
        "      --timeout MS    ожидание ответа на один запрос, мс; по умолчанию десять\n"
        "                      интервалов сторожевого таймера опроса (3000 на 14400)\n"
        "      --capture FILE  записать всё, что проходит по линии, в FILE (pcap:\n"
        "                      Wireshark, tirma2-sim --replay)\n"
        "  -h, --help          эта справка\n"
        "      --version       версия программы\n"
        "\n"
        "Команды:\n"
        "  status [--follow]           состояние: часы, дата, напряжения, ЗС, лампы,\n"
        "                              счётчики, моточасы, входы; --follow: опрос,\n"
        "                              строка на ответ, до Ctrl+C\n"
        "  version                     версия программы устройства\n"
        "  clock set [--time T] --yes  коррекция часов по времени ПК (или T,\n"
        "                              \"ГГГГ-ММ-ДД чч:мм:сс\"); калибровка и ход часов\n"
        "                              остаются, как в устройстве\n"
        "  config read [-o FILE]       конфигурация как файл настроек окна\n"
        "  config diff FILE            чем устройство отличается от файла настроек\n"
        "  config write FILE --yes     записать настройки файла (коэффициенты и\n"
        "                              скорость остаются) и проверить чтением\n"
        "  calibrate --reference V --yes  автокалибровка по эталону V вольт;\n"
        "                              коэффициенты, ушедшие от прежних больше чем\n"
        "                              на 20 %, пишутся только с --force;\n"
        "                              --restore ЗАПИСЬ вместо --reference:\n"
        "                              коэффициенты из записи истории\n"
        "  events [-o FILE.csv]        протокол событий, старые первыми; -o: CSV\n"
        "  record [--reset --yes]      учётная запись; --reset: обнулить\n"
        "  report FILE                 отчёт: документ (FILE.doc) или PDF (FILE.pdf)\n"
        "                              (report и events -o заменяют файл лишь с --force)\n"
        "  speed set BAUD --yes        сменить скорость устройства (две проверки,\n"
        "                              возврат при неудаче)\n"
        "  search                      найти скорость, на которой отвечает устройство\n"
        "\n"
        "Команда, которая меняет устройство, без --yes ничего не делает.\n"
        "\n"
        "Коды завершения:\n"
        "  0    сделано, как просили (config diff: отличий нет)\n"
        "  1    устройство ответило, но результат не тот: после записи считано\n"
        "       другое, найдены отличия, скорость не установлена, нет устройства\n"
        "  2    ошибка в командной строке или во входном файле; ничего не отправлено\n"
        "  3    устройство не ответило за время ожидания (названо, на какой запрос)\n"
        "  4    порт не открывается (нет устройства, занят, нет прав) или пропал\n"
        "  5    не удалось записать выходной файл (неполного файла не остаётся)\n"
        "  130  прервано сигналом SIGINT (Ctrl+C): ответ в пути дождались (или его\n"
        "       время вышло), новых запросов нет; status --follow кончается так с 0\n"
        "  143  то же по сигналу SIGTERM\n")
        .arg(speedList());
}

}  // namespace cli
