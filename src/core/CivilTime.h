#pragma once
// Calendar dates and times of day counted in seconds from 1970-01-01 00:00:00 of the same
// clock, in the proleptic Gregorian calendar, with no time zone or daylight saving involved
// (H. Hinnant's algorithms).

#include <cstdint>

namespace kx {

struct CivilTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Days from 1970-01-01 to the date (negative before it).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day);
// The date and time of day `seconds` after 1970-01-01 00:00:00 (before it when negative).
CivilTime CivilFromSeconds(std::int64_t seconds);

}  // namespace kx
