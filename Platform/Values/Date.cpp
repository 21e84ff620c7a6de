#include "Platform/Values/Date.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace platform {

using namespace std::chrono;

namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;
// Below this many nanoseconds a count is exact in a double.
constexpr int64_t kExactNanoseconds = int64_t{1} << 53;

int64_t floorDivide(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }
int64_t floorModulo(int64_t a, int64_t b) { return a - floorDivide(a, b) * b; }

// `date` as a count of units (`unit` nanoseconds each, at most a second) since
// `epoch` seconds after 1970. Whole units and the rest stay integers until the
// end, so that a fraction is not lost against a sum near 1e9 seconds; a value
// a double cannot tell apart from a neighbour at nanosecond steps is rounded
// once, to the nearest double.
double countSince(Date date, seconds epoch, int64_t unit)
{
    const int64_t total = duration_cast<nanoseconds>(date.time_since_epoch()).count();
    const int64_t wholeSeconds = floorDivide(total, kNanosecondsPerSecond) - epoch.count();
    const int64_t restOfSecond = floorModulo(total, kNanosecondsPerSecond);
    const int64_t wholeUnits = wholeSeconds * (kNanosecondsPerSecond / unit) + restOfSecond / unit;
    const int64_t rest = restOfSecond % unit;
    if (wholeUnits > -kExactNanoseconds / unit && wholeUnits < kExactNanoseconds / unit)
        return static_cast<double>(wholeUnits * unit + rest) / static_cast<double>(unit);
    // Here a double's steps are at least 2 ns, so the sum rounds to the same
    // double as the exact count would.
    return static_cast<double>(wholeUnits) + static_cast<double>(rest) / static_cast<double>(unit);
}

// The inverse of countSince, to the nearest nanosecond. `count` must be
// representable (isRepresentableDate).
Date dateFromCount(double count, seconds epoch, int64_t unit)
{
    const double whole = std::floor(count);
    int64_t wholeUnits = static_cast<int64_t>(whole);
    // Exact: a double minus its floor loses nothing.
    int64_t rest = std::llround((count - whole) * static_cast<double>(unit));
    if (rest == unit) {
        ++wholeUnits;
        rest = 0;
    }
    const int64_t unitsPerSecond = kNanosecondsPerSecond / unit;
    const int64_t wholeSeconds = floorDivide(wholeUnits, unitsPerSecond) + epoch.count();
    const int64_t nanoseconds = floorModulo(wholeUnits, unitsPerSecond) * unit + rest;
    return Date(duration_cast<system_clock::duration>(std::chrono::nanoseconds(
        wholeSeconds * kNanosecondsPerSecond + nanoseconds)));
}

constexpr int64_t kSecond = kNanosecondsPerSecond;
constexpr int64_t kMillisecond = 1'000'000;

} // namespace

double secondsSince1970(Date date) { return countSince(date, seconds{0}, kSecond); }

Date dateFromSecondsSince1970(double seconds) { return dateFromCount(seconds, std::chrono::seconds{0}, kSecond); }

double millisecondsSince1970(Date date) { return countSince(date, seconds{0}, kMillisecond); }

Date dateFromMillisecondsSince1970(double milliseconds)
{
    return dateFromCount(milliseconds, seconds{0}, kMillisecond);
}

bool isRepresentableDate(double secondsSince1970)
{
    // A second short of each end, so that fractions and rounding stay inside.
    const double limit = duration<double>(system_clock::duration::max()).count() - 1;
    return std::isfinite(secondsSince1970) && std::abs(secondsSince1970) < limit;
}

double secondsSinceReferenceDate(Date date) { return countSince(date, kReferenceDateSinceUnixEpoch, kSecond); }

Date dateFromSecondsSinceReferenceDate(double seconds)
{
    return dateFromCount(seconds, kReferenceDateSinceUnixEpoch, kSecond);
}

std::string formatIso8601(Date date)
{
    const auto whole = floor<seconds>(date);
    const auto days = floor<std::chrono::days>(whole);
    const year_month_day ymd{days};
    const hh_mm_ss hms{whole - days};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
        static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
        static_cast<int>(hms.seconds().count()));
    return buffer;
}

std::optional<Date> parseIso8601(std::string_view text)
{
    auto digits = [&](size_t pos, size_t count, int& out) {
        if (pos + count > text.size())
            return false;
        out = 0;
        for (size_t i = pos; i < pos + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int y, mo, d, h, mi, s;
    if (!digits(0, 4, y) || text.size() < 20 || text[4] != '-' || !digits(5, 2, mo) || text[7] != '-'
        || !digits(8, 2, d) || (text[10] != 'T' && text[10] != 't') || !digits(11, 2, h) || text[13] != ':'
        || !digits(14, 2, mi) || text[16] != ':' || !digits(17, 2, s))
        return std::nullopt;
    size_t pos = 19;
    double fraction = 0;
    if (pos < text.size() && text[pos] == '.') {
        double scale = 0.1;
        ++pos;
        const size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fraction += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start)
            return std::nullopt;
    }
    int offsetMinutes = 0;
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        int oh, om;
        const int sign = text[pos] == '-' ? -1 : 1;
        if (!digits(pos + 1, 2, oh) || pos + 3 >= text.size() || text[pos + 3] != ':' || !digits(pos + 4, 2, om))
            return std::nullopt;
        offsetMinutes = sign * (oh * 60 + om);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!ymd.ok() || h > 23 || mi > 59 || s > 60)
        return std::nullopt;
    const auto base = sys_days{ymd} + hours{h} + minutes{mi} + seconds{s} - minutes{offsetMinutes};
    if (!isRepresentableDate(static_cast<double>(base.time_since_epoch().count())))
        return std::nullopt;
    return Date(duration_cast<system_clock::duration>(base.time_since_epoch())
        + duration_cast<system_clock::duration>(duration<double>(fraction)));
}

} // namespace platform
