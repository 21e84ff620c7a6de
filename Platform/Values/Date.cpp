#include "Platform/Values/Date.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace platform {

using namespace std::chrono;

double secondsSince1970(Date date)
{
    return duration<double>(date.time_since_epoch()).count();
}

Date dateFromSecondsSince1970(double seconds)
{
    return Date(duration_cast<system_clock::duration>(duration<double>(seconds)));
}

bool isRepresentableDate(double secondsSince1970)
{
    // A second short of each end, so that fractions and rounding stay inside.
    const double limit = duration<double>(system_clock::duration::max()).count() - 1;
    return std::isfinite(secondsSince1970) && std::abs(secondsSince1970) < limit;
}

double secondsSinceReferenceDate(Date date)
{
    return secondsSince1970(date) - static_cast<double>(kReferenceDateSinceUnixEpoch.count());
}

Date dateFromSecondsSinceReferenceDate(double seconds)
{
    return dateFromSecondsSince1970(seconds + static_cast<double>(kReferenceDateSinceUnixEpoch.count()));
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
