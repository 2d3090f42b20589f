// Event protocol pages as the device sends them, put into the tables and sorted.
//
// Input: two bytes that choose the current year (100..9999), then up to three page answers of
// 221 data bytes each (the last one padded with zeros); data byte 0 of each is its page
// number as the device echoed it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "device/EventProtocol.h"

using namespace records;

namespace {

bool before(const EventKey& a, const EventKey& b) {
    return a.when < b.when || (a.when == b.when && a.digit < b.digit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int currentYear = 100 + (data[0] << 8 | data[1]) % 9900;
    data += 2;
    size -= 2;

    EventTables tables;
    for (int p = 0; p < 3 && size > 0; ++p) {
        std::array<std::uint8_t, kPageDataSize> bytes{};
        const std::size_t n = std::min(size, bytes.size());
        std::copy_n(data, n, bytes.begin());
        data += n;
        size -= n;
        const ProtocolPage page = ProtocolPage::decode(bytes.data());
        if (page.page != bytes[0]) std::abort();
        const bool put = tables.putPage(page);
        if (put != (page.page < kTableRows / kEventsPerPage)) std::abort();
        if (!put) continue;
        // The first and the last record of the page land in their rows.
        for (int k : {0, kEventsPerPage - 1}) {
            const EventRow cells = page.records[k].row();
            const EventRow& row = tables.raw(page.page * kEventsPerPage + k + 1);
            if (!std::equal(cells.begin() + 1, cells.end(), row.begin() + 1)) std::abort();
        }
    }

    int valid = 0;
    for (int r = 1; r <= kShownRows; ++r) valid += readEventKey(tables.raw(r)[1], currentYear) ? 1 : 0;

    const int n = tables.finish(currentYear);
    if (n < 0 || n > kShownRows || n != valid) std::abort();
    std::optional<EventKey> last;
    for (int r = 1; r <= n; ++r) {
        EventKey key;
        if (!readEventKey(tables.sorted(r)[1], currentYear, &key)) std::abort();
        if (key.when.date().year() < currentYear - 50 || key.when.date().year() > currentYear + 49) std::abort();
        if (last && before(key, *last)) std::abort();
        last = key;
    }
    for (int r = n + 1; r <= kShownRows; ++r)
        if (!tables.sorted(r)[1].isEmpty()) std::abort();
    for (int r = 1; r <= kShownRows; ++r)
        if (tables.raw(r)[1] != QLatin1String("0")) std::abort();
    return 0;
}
