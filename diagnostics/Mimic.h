#pragma once
// The mimic diagram of the device and its motor: which scheme element shows what, after
// start-up, for a status, when the poll stops and for a configuration.
#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class SchemeView;
struct SchemeElement;

namespace diag {

struct DeviceStatus;

class Mimic {
public:
    static inline const QColor kRed{255, 0, 0};
    static inline const QColor kGray{128, 128, 128};
    // Element names in the order they are looked up.
    static const std::array<const char*, 40> kElementNames;
    // Type labels of the inputs by type code 0..3.
    static QString typeLabel(int code);

    explicit Mimic(SchemeView* view) : view_(view) {}

    // Loads the scheme file, sets the page brush and the zoom and looks up the elements.
    // Returns an empty string on success, otherwise a short description of what is wrong
    // (the file, or the missing elements); what could be found is used all the same.
    QString load(const QString& path, const QColor& pageBrush);

    void reset();
    void statusUpdate(const DeviceStatus& status);
    void stopped();
    void notResponding() { stopped(); }
    void configUpdate(std::uint8_t inUse, std::uint8_t types);

    bool loaded() const { return loaded_; }

private:
    enum Id {
        ellEngine, grpK1, grpK1on, grpK1off, grpK2on, grpK2off, grpAon, grpAoff,
        btn1on, btn1off, btn2on, btn2off, btn3on, btn3off, btn4on, btn4off,
        grpkron, grpkroff, grlinr, grlin1, grlin2, grlin3, grlin4,
        btn1lin, btn2lin, btn3lin, btn4lin, btn1txt, btn2txt, btn3txt, btn4txt,
        grprtxt, uptxt, u1txt, u2txt, u3txt, u4txt, u5txt, u6txt, zstxt, kCount
    };
    void show(Id id, bool visible);
    void text(Id id, const QString& t);
    void brush(Id id, const QColor& c);
    void relays(bool on);
    // Input n (0..3): in use with its picture, or the placeholder line.
    void input(int n, bool inUse, bool onPicture, int typeCode);
    // The permission contact not in use: its pictures, line and label hidden.
    void contactUnused();

    SchemeView* view_;
    std::array<SchemeElement*, kCount> el_{};
    bool loaded_ = false;
};

}  // namespace diag
