/*
 * Drives the mimic diagram through 40 scheme elements looked up by name. The Id enum indexes both
 * kElementNames and el_, and every setter skips an element that was not found. load must run
 * before the others. reset gives the start-up picture, statusUpdate shows a status, stopped ends a
 * poll and configUpdate shows the inputs of a record.
 */
#include "Mimic.h"

#include "device/DeviceStatus.h"
#include "device/TextRules.h"
#include "frameworks/scheme/SchemeView.h"

namespace diag {

// The order must match the Id enum, since the same index is used for both.
const std::array<const char*, 40> Mimic::kElementNames = {
    "ellEngine", "grpK1",   "grpK1on", "grpK1off", "grpK2on", "grpK2off", "grpAon",  "grpAoff",
    "btn1on",    "btn1off", "btn2on",  "btn2off",  "btn3on",  "btn3off",  "btn4on",  "btn4off",
    "grpkron",   "grpkroff", "grlinr", "grlin1",   "grlin2",  "grlin3",   "grlin4",  "btn1lin",
    "btn2lin",   "btn3lin", "btn4lin", "btn1txt",  "btn2txt", "btn3txt",  "btn4txt", "grprtxt",
    "uptxt",     "u1txt",   "u2txt",   "u3txt",    "u4txt",   "u5txt",    "u6txt",   "zstxt"};

// Only the low two bits pick the name, so every code maps to one of four labels.
QString Mimic::typeLabel(int code) { return text::alignedName(text::inputTypeNames()[std::size_t(code & 3)]); }

QString Mimic::load(const QString& path, const QColor& pageBrush) {
    // Cleared first, so a failed load leaves no pointers into an earlier scheme.
    el_.fill(nullptr);
    QString error;
    loaded_ = view_->load(path, &error);
    if (!loaded_) return error;
    view_->setPageBrush(pageBrush);
    view_->setZoom(126);
    QStringList missing;
    for (int i = 0; i < kCount; ++i) {
        el_[i] = view_->find(QLatin1String(kElementNames[i]));
        if (!el_[i]) missing << QLatin1String(kElementNames[i]);
    }
    return missing.isEmpty() ? QString() : missing.join(QStringLiteral(", "));
}

void Mimic::show(Id id, bool visible) {
    if (el_[id]) view_->setVisible(el_[id], visible);
}
void Mimic::text(Id id, const QString& t) {
    if (el_[id]) view_->setText(el_[id], t);
}
void Mimic::brush(Id id, const QColor& c) {
    if (el_[id]) view_->setGradientStart(el_[id], c);
}

void Mimic::relays(bool on) {
    show(grpK1on, on);
    show(grpK1off, !on);
    show(grpK2on, on);
    show(grpK2off, !on);
    brush(ellEngine, on ? kRed : kGray);
    brush(grpK1, on ? kRed : kGray);
}

void Mimic::input(int n, bool inUse, bool onPicture, int typeCode) {
    // On and off pictures alternate, while placeholders, lines and labels run one per input. For n
    // = 2 this gives btn3on, btn3off, btn3lin, grlin3 and btn3txt.
    const Id on = Id(btn1on + 2 * n), off = Id(btn1off + 2 * n);
    const Id placeholder = Id(btn1lin + n), line = Id(grlin1 + n), label = Id(btn1txt + n);
    // An unused input shows only its placeholder line.
    if (!inUse) {
        show(on, false);
        show(off, false);
        show(placeholder, true);
        show(line, false);
        show(label, false);
        return;
    }
    show(placeholder, false);
    show(line, true);
    show(on, onPicture);
    show(off, !onPicture);
    text(label, typeLabel(typeCode));
    show(label, true);
}

void Mimic::reset() {
    relays(false);
    show(grpkron, false);
    show(grpkroff, true);
    show(grpAon, false);
    show(grpAoff, true);
    for (int n = 0; n < 4; ++n) {
        show(Id(btn1on + 2 * n), true);
        show(Id(btn1off + 2 * n), false);
        show(Id(btn1lin + n), false);
        show(Id(grlin1 + n), true);
        show(Id(btn1txt + n), true);
    }
    show(grlinr, true);
    show(grprtxt, true);
}

void Mimic::statusUpdate(const DeviceStatus& s) {
    text(uptxt, QString::number(s.supply));
    for (int i = 0; i < 6; ++i) text(Id(u1txt + i), QString::number(s.channels[i]));
    text(zstxt, QString::number(s.oneByte));
    show(grpAon, true);
    show(grpAoff, false);
    for (int n = 0; n < 4; ++n) {
        const bool inUse = s.inUse & (1u << n);
        const bool stateBit = s.flags & (1u << n);
        // A set state bit shows the off picture. Types take two bits per input, so 0xB4 gives 0,
        // 1, 3 and 2 for inputs 0 to 3.
        input(n, inUse, !stateBit, (s.types >> (2 * n)) & 3);
    }
    relays(s.flags & kFlagRelays);
    // The permission contact is drawn only when its in-use bit is set; otherwise all four of its
    // elements are hidden.
    if (s.inUse & kPermissionInUse) {
        show(grlinr, true);
        const bool on = s.flags & kFlagPermission;
        show(grpkron, on);
        show(grpkroff, !on);
        show(grprtxt, true);
    } else {
        contactUnused();
    }
}

void Mimic::stopped() {
    show(grpAon, false);
    show(grpAoff, true);
    relays(false);
}

void Mimic::configUpdate(std::uint8_t inUse, std::uint8_t types) {
    // A configuration shows each input in use with its on picture, since no state is known yet.
    for (int n = 0; n < 4; ++n) input(n, inUse & (1u << n), true, (types >> (2 * n)) & 3);
    if (inUse & kPermissionInUse) {
        show(grlinr, true);
        show(grpkroff, true);
        show(grprtxt, true);
    } else {
        contactUnused();
    }
}

void Mimic::contactUnused() {
    show(grpkron, false);
    show(grpkroff, false);
    show(grlinr, false);
    show(grprtxt, false);
}

}  // namespace diag
