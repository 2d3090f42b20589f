// A settings file as a user could hand it to "Загрузить из файла…", checked against the
// fields of the page "Конфигурация" (the same names, kinds, ranges and lists the page
// gives, in its order).
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "device/SettingsFile.h"

using config::FieldSpec;

namespace {

// A whole-number field: accepted settings must hold a double that is whole and lies in min..max,
// both ends included.
FieldSpec number(const char* name, int min, int max) {
    FieldSpec s;
    s.name = QLatin1String(name);
    s.kind = FieldSpec::Number;
    s.min = min;
    s.max = max;
    return s;
}
// A tick-box field: accepted settings must hold a JSON bool for it.
FieldSpec check(const char* name) {
    FieldSpec s;
    s.name = QLatin1String(name);
    s.kind = FieldSpec::Check;
    return s;
}
// A choice field: the value must be one of `items`; with `loaded` false the field must be absent
// from accepted settings, and with `mayBeUnknown` a null also passes.
FieldSpec list(const char* name, const QStringList& items, bool loaded = true, bool mayBeUnknown = false) {
    FieldSpec s;
    s.name = QLatin1String(name);
    s.kind = FieldSpec::List;
    s.items = items;
    s.loaded = loaded;
    s.mayBeUnknown = mayBeUnknown;
    return s;
}
// A text field: when loaded, its value must convert through textToBytes, so its length and
// characters must be sendable.
FieldSpec text(const char* name, bool loaded) {
    FieldSpec s;
    s.name = QLatin1String(name);
    s.kind = FieldSpec::Text;
    s.loaded = loaded;
    return s;
}

// The order of the list is the order the page gives its fields, and readSettings gets the specs in
// that order.
QList<FieldSpec> pageSpecs() {
    QList<FieldSpec> specs;
    const QStringList types{QStringLiteral("НЕТ"), QStringLiteral("СТОП1"), QStringLiteral("СТОП2"),
                            QStringLiteral("ГАО"), QStringLiteral("ТРЗ")};
    for (int n = 1; n <= 4; ++n) {
        // For n = 2 the names become "cb_tipko2", "sp_timko2", "chb_iko2" and so on.
        const QByteArray k = QByteArray::number(n);
        specs << list(("cb_tipko" + k).constData(), types) << number(("sp_timko" + k).constData(), 100, 500)
              << check(("chb_iko" + k).constData()) << check(("chb_pdyko" + k).constData())
              << check(("chb_pdnko" + k).constData());
    }
    specs << number("sp_timdvig", 20, 200) << check("chb_idvig") << number("sp_timraz", 20, 500) << check("chb_iraz")
          << check("chb_yraz") << check("chb_pdyraz") << check("chb_pdnraz") << number("sp_unorma", 170, 240)
          << number("sp_timun", 20, 1000) << number("sp_ukrit", 140, 200) << number("sp_timuk", 20, 1000)
          << check("chb_pdyun") << check("chb_pdnun") << check("chb_pdyuk") << check("chb_pdnuk")
          << number("sp_timzs", 0, 55) << number("sp_timrs", 5, 60) << check("chb_samoz") << number("sp_uko", 125, 170)
          << check("rb_indko") << check("rb_poslko") << text("tipo_text", true) << text("oust_text", true)
          << text("st_kup", false);
    // st_ku1 to st_ku6 are not loaded, so accepted settings must not carry them.
    for (int n = 1; n <= 6; ++n) specs << text(("st_ku" + QByteArray::number(n)).constData(), false);
    // cb_speed is listed but not loaded; cb_uprotbus is loaded and may be null.
    specs << list("cb_speed",
                  {QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"), QStringLiteral("2400"),
                   QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("14400"), QStringLiteral("19200"),
                   QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")},
                  false)
          << list("cb_uprotbus", {QStringLiteral("ZORBUS"), QStringLiteral("ZORMBR")}, true, true)
          << number("sp_uaddr", 1, 247) << number("sp_utb", 3, 200) << number("sp_ute", 2, 99);
    return specs;
}

// A whole number is never refused as not whole, and one out of range is named as the file has
// it: "поле sp_uko: значение 1000 вне диапазона…".
void checkRangeRefusal(const QByteArray& content, const QString& error) {
    // Both patterns capture the field name; the refusal also captures the value exactly as the
    // message writes it, up to the first space.
    static const QRegularExpression notWhole(QStringLiteral("^поле (\\w+): нужно целое число"));
    static const QRegularExpression refusal(QStringLiteral("^поле (\\w+): значение (\\S+) вне диапазона"));
    auto valueInFile = [&](const QString& field) {
        return QJsonDocument::fromJson(content).object().value(QStringLiteral("fields")).toObject().value(field);
    };
    if (const QRegularExpressionMatch m = notWhole.match(error); m.hasMatch()) {
        const QJsonValue v = valueInFile(m.captured(1));
        // A value such as 150.0 or -3 must not be refused as not whole; 150.5, "150" or a bool may
        // be.
        if (v.isDouble() && std::isfinite(v.toDouble()) && v.toDouble() == std::trunc(v.toDouble())) {
            std::fprintf(stderr, "whole number %g refused as not whole\n", v.toDouble());
            std::abort();
        }
        return;
    }
    const QRegularExpressionMatch m = refusal.match(error);
    // Any other refusal, such as a bad list item, is not checked here.
    if (!m.hasMatch()) return;
    const double inFile = valueInFile(m.captured(1)).toDouble();
    bool ok = false;
    const double shown = m.captured(2).toDouble(&ok);
    // The allowed gap is relative: for 1000 in the file, a message naming "1000" passes and one
    // naming "1e3" passes too, since both read back as 1000; for 0 it must match exactly.
    if (!ok || std::abs(shown - inFile) > std::abs(inFile) * 1e-12) {
        std::fprintf(stderr, "refusal names %s for %g\n", qPrintable(m.captured(2)), inFile);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once per process and reused by every input.
    static const QList<FieldSpec> specs = pageSpecs();
    // The program reads at most 1 MiB of a file.
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(std::min<std::size_t>(size, 1 << 20)));
    const config::SettingsResult result = config::readSettings(content, specs);
    // Each result must carry exactly one of settings or an error text.
    if (result.settings.has_value() == !result.error.isEmpty()) std::abort();
    // FUZZ_VERBOSE=1 tells what became of each input (to check that a seed is accepted).
    static const bool verbose = qEnvironmentVariableIsSet("FUZZ_VERBOSE");
    if (verbose) std::fprintf(stderr, "%s\n", result.settings ? "accepted" : qPrintable(result.error));
    if (!result.settings) {
        checkRangeRefusal(content, result.error);
        return 0;
    }

    // Accepted settings hold every loaded field, each a value its field can show.
    const config::Settings& s = *result.settings;
    for (const FieldSpec& spec : specs) {
        const QJsonValue v = s.fields.value(spec.name);
        if (!spec.loaded) {
            if (!v.isUndefined()) std::abort();
            continue;
        }
        switch (spec.kind) {
        case FieldSpec::Number:
            if (!v.isDouble() || v.toInt() < spec.min || v.toInt() > spec.max || v.toDouble() != v.toInt()) std::abort();
            break;
        case FieldSpec::Check:
            if (!v.isBool()) std::abort();
            break;
        case FieldSpec::List:
            // A null is let through only for a field that may be unknown; anything else must be
            // one of the items as text.
            if (!(v.isNull() && spec.mayBeUnknown) && !spec.items.contains(v.toString())) std::abort();
            break;
        case FieldSpec::Text:
            if (!config::textToBytes(v.toString())) std::abort();
            break;
        }
    }
    // Settings written from them read back the same.
    const config::SettingsResult again = config::readSettings(config::writeSettings(s.fields, s.record, 1), specs);
    // The second read must accept the bytes and give equal fields and an equal record.
    if (!again.settings || again.settings->fields != s.fields || again.settings->record != s.record) std::abort();
    return 0;
}
