#pragma once

// Lengths of the report model are millimetres. Designs written for the old
// printing code give positions, widths and heights in report units of 1/96 inch;
// they are converted here and nowhere else.
struct Mm {
    double value = 0;

    constexpr Mm() = default;
    constexpr explicit Mm(double mm) : value(mm) {}

    constexpr Mm operator+(Mm o) const { return Mm(value + o.value); }
    constexpr Mm operator-(Mm o) const { return Mm(value - o.value); }
    constexpr Mm operator*(double f) const { return Mm(value * f); }
    constexpr Mm &operator+=(Mm o) { value += o.value; return *this; }
    // Plain operators rather than <=>: <compare> is not found everywhere this header is read.
    constexpr bool operator==(Mm o) const { return value == o.value; }
    constexpr bool operator!=(Mm o) const { return value != o.value; }
    constexpr bool operator<(Mm o) const { return value < o.value; }
    constexpr bool operator<=(Mm o) const { return value <= o.value; }
    constexpr bool operator>(Mm o) const { return value > o.value; }
    constexpr bool operator>=(Mm o) const { return value >= o.value; }
};

namespace Units {
constexpr double MmPerInch = 25.4;
constexpr double ReportUnitsPerInch = 96;

constexpr Mm fromReportUnits(double units) { return Mm(units * MmPerInch / ReportUnitsPerInch); }
constexpr double toReportUnits(Mm mm) { return mm.value * ReportUnitsPerInch / MmPerInch; }
// Device pixels at `dpi` dots per inch.
constexpr double toDevice(Mm mm, double dpi) { return mm.value * dpi / MmPerInch; }
}
