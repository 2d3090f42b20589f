// The configuration answer's 69 data bytes (the input padded with zeros or cut) decoded and
// encoded again, and the record's two texts between bytes and text. The bytes after the
// first 69 are also read as a UTF-16 text, as a user could type it into a text field.
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "device/ConfigRecord.h"

using config::ConfigRecord;
using config::RecordBytes;
using config::TextBytes;

namespace {

void checkTextRoundTrip(const TextBytes& bytes) {
    const QString text = config::textFromBytes(bytes);
    if (text.size() != config::kTextSize) std::abort();
    for (QChar c : text)
        if (!config::canSend(c)) std::abort();
    const std::optional<TextBytes> back = config::textToBytes(text);
    if (!back || *back != bytes) std::abort();
}

// A typed text is either sent as bytes that read back as the same text (padded with spaces)
// or refused for its length or its first character that cannot be sent.
void checkTypedText(const QString& text) {
    const std::optional<TextBytes> bytes = config::textToBytes(text);
    const auto unsendable = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return !config::canSend(c); });
    const bool sendable = text.size() <= config::kTextSize && unsendable == text.cend();
    if (bytes.has_value() != sendable) std::abort();
    // The character a refusal names is that first one (a null QChar when there is none).
    if (config::firstUnsendable(text) != (unsendable == text.cend() ? QChar() : *unsendable)) std::abort();
    if (!bytes) return;
    const QString shown = config::textFromBytes(*bytes);
    if (shown.left(text.size()) != text) std::abort();
    for (qsizetype k = text.size(); k < shown.size(); ++k)
        if (shown[k] != QLatin1Char(' ')) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RecordBytes bytes{};
    std::copy_n(data, std::min(size, bytes.size()), bytes.begin());
    const ConfigRecord r = ConfigRecord::decode(bytes.data());
    const RecordBytes written = r.encode();
    if (written[0] != 0) std::abort();

    // What a write carries reads back as the same settings (the speed code is not written),
    // and writing those again gives the same bytes.
    ConfigRecord again = ConfigRecord::decode(written.data());
    if (again.speedCode != 0) std::abort();
    again.speedCode = r.speedCode;
    if (!(again == r)) std::abort();
    if (again.encode() != written) std::abort();

    checkTextRoundTrip(r.equipmentType);
    checkTextRoundTrip(r.installation);

    if (size > bytes.size()) {
        const std::size_t rest = size - bytes.size();
        QString typed(qsizetype(rest / 2), Qt::Uninitialized);
        std::memcpy(typed.data(), data + bytes.size(), (rest / 2) * 2);
        checkTypedText(typed);
    }
    return 0;
}
