#pragma once
// A capture of the line read back by tshark with the program's dissector: one row per
// packet, the values of the fields asked for in order (byte fields without their ':'). Empty,
// with a warning, when tshark fails.
#include <QProcess>
#include <QStringList>

inline const QString kDissector = QStringLiteral(TIRMA2_TESTS_DIR "/../resources/wireshark/tirma2.lua");

inline QList<QStringList> tsharkFields(const QString& capture, const QStringList& fields) {
    QStringList args{QStringLiteral("-r"), capture, QStringLiteral("-X"), QStringLiteral("lua_script:") + kDissector,
                     QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-E"), QStringLiteral("separator=|")};
    for (const QString& f : fields) args << QStringLiteral("-e") << f;
    QProcess tshark;
    tshark.start(QStringLiteral("tshark"), args);
    if (!tshark.waitForFinished(60000) || tshark.exitCode() != 0) {
        qWarning("tshark: %s", tshark.readAllStandardError().constData());
        return {};
    }
    QList<QStringList> rows;
    for (const QByteArray& line : tshark.readAllStandardOutput().split('\n')) {
        if (line.isEmpty()) continue;
        QStringList values = QString::fromUtf8(line).split(u'|');
        if (values.size() < fields.size()) continue;
        for (QString& v : values) v.remove(u':');
        rows << values;
    }
    return rows;
}
